/*
 * Decodes a model record front to back with a single reader: optional layout flag, material names,
 * parts, bounding box, marker points. Nothing is found by offset after the start, so each helper
 * must consume exactly its own bytes or the later fields are misread. Model::Read picks the layout
 * and passes it to Part::Read, which reads the extra fields of named parts and marks triangles
 * with bad corners.
 */
#include "formats/geometry/Model.h"

#include "formats/Counts.h"
#include "formats/geometry/TriangleRecords.h"

namespace Qor::Formats {
namespace {

constexpr std::int32_t MaterialNameWidth = 16;
constexpr std::size_t MaterialNameLength = 10;
constexpr std::int32_t PartNameWidth = 12;
constexpr std::int32_t VectorSize = 12;
constexpr std::int32_t BoxSize = 24;
// The smallest part records: counts only, plus name, origin and box when named.
constexpr std::int32_t UnnamedPartMinSize = 8;
// 12 + 12 + 8 + 24 = 56 bytes: a named part without vertices or triangles.
constexpr std::int32_t NamedPartMinSize = PartNameWidth + VectorSize + UnnamedPartMinSize + BoxSize;

std::vector<Vector3> ReadVectors(BinaryReader& reader) {
    std::int32_t count = Counts::Read(reader, VectorSize);
    std::vector<Vector3> vectors;
    vectors.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        vectors.push_back(reader.ReadVector3());
    }
    return vectors;
}

std::vector<std::string> ReadMaterialNames(BinaryReader& reader) {
    std::int32_t count = Counts::Read(reader, MaterialNameWidth);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name = reader.ReadString(MaterialNameWidth);
        // The field takes 16 bytes in the file, but at most 10 characters of it are kept; the
        // reader has already moved past all 16.
        if (name.size() > MaterialNameLength) {
            name.resize(MaterialNameLength);
        }
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

std::shared_ptr<const Model::Part> Model::Part::Read(BinaryReader& reader, bool named) {
    auto part = std::make_shared<Part>();
    // An unnamed part keeps an empty Name and the default Origin and Bounds; its extent is found
    // only in the model's own box.
    if (named) {
        part->Name = reader.ReadString(PartNameWidth);
        part->Origin = reader.ReadVector3();
    }
    part->Vertices = ReadVectors(reader);
    std::int32_t triangles = Counts::Read(reader, TriangleRecords::RecordSize);
    TriangleRecords::Lists lists{&part->Indices, &part->TriangleMaterials, &part->TexCoords};
    lists.Resize(triangles);
    // The returned flags are dropped, since a part has no list for them; the call is still needed
    // to fill the three lists and advance the reader.
    for (std::int32_t t = 0; t < triangles; ++t) {
        (void)lists.ReadAt(reader, t);
    }
    if (named) {
        part->Bounds = Box::Read(reader);
    }
    part->MarkedTriangles = TriangleRecords::MarkOutside(part->Indices, part->Vertices.size());
    return part;
}

std::shared_ptr<const Model> Model::Read(const std::string& name, ByteSpan bytes, std::int32_t offset,
                                         std::optional<bool> multiPart) {
    auto model = std::make_shared<Model>();
    model->Name = name;
    BinaryReader reader(bytes, offset);
    // The flag word is consumed only when the caller leaves the layout open. With multiPart given,
    // offset must point straight at the material count.
    bool named = multiPart.has_value() ? *multiPart : reader.ReadInt32() != 0;
    model->Materials = ReadMaterialNames(reader);
    if (named) {
        std::int32_t parts = Counts::Read(reader, NamedPartMinSize);
        model->Parts.reserve(static_cast<std::size_t>(parts));
        for (std::int32_t i = 0; i < parts; ++i) {
            model->Parts.push_back(Part::Read(reader, true));
        }
    } else {
        // The single-part layout stores no part count, so none may be read here.
        model->Parts.push_back(Part::Read(reader, false));
    }
    model->Bounds = Box::Read(reader);
    model->Points = ReadVectors(reader);
    return model;
}

// Parts are shared and read-only, so a caller that wants to move vertices works on these copies.
// Marked triangles may still index outside them.
std::vector<std::vector<Vector3>> Model::GetPartVertices() const {
    std::vector<std::vector<Vector3>> copies;
    copies.reserve(Parts.size());
    for (const auto& part : Parts) {
        copies.push_back(part->Vertices);
    }
    return copies;
}

} // namespace Qor::Formats
