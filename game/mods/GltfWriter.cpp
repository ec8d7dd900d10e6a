/*
 * Turns a GltfModel into the bytes of one binary glTF 2.0 file. Write walks the meshes and then
 * the materials, and each vertex array, index array and PNG passes through AddBufferView into one
 * shared GlbBuffer. The JSON refers to views, accessors, meshes and images by position, so indices
 * come from the current list sizes and nothing may be reordered or removed afterwards. Once
 * everything is laid out, the lists move into the root object, and JoinGlb sets the JSON text and
 * the binary data behind a GLB header.
 */
#include "game/mods/Gltf.h"

#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Qor::Game::Mods::Gltf {

namespace {

constexpr const char* NonFiniteNumber =
    ".NET number values such as positive and negative infinity cannot be written as valid JSON.";
constexpr std::int32_t FloatComponents = 5126;
constexpr std::int32_t UnsignedIntComponents = 5125;

// The values' own bytes (little-endian on every platform this builds for), without a copy.
template <typename T>
ByteSpan AsBytes(const std::vector<T>& values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

// A buffer of 5 bytes grows to 8 with zeros, and one of 8 stays as it is.
void PadBuffer(ByteVector& bytes) { bytes.resize(static_cast<std::size_t>(Pad4(static_cast<std::int64_t>(bytes.size()))), 0); }

// GLB stores its integers low byte first, so the shifts pick the bytes from low to high whatever
// the host's order: 2 becomes 02 00 00 00.
void AppendUInt32(ByteVector& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A primitive the writer can lay out: one without positions or indices draws nothing, and its
// empty accessors are not valid glTF.
bool IsDrawn(const GltfPrimitive& primitive) { return !primitive.Positions.empty() && !primitive.Indices.empty(); }

OrderedJson WritePrimitive(GlbBuffer& buffer, const GltfPrimitive& primitive) {
    // Starting from the first position keeps the box tight: points with X 5 and 7 give 5 to 7,
    // where a start at zero would give 0 to 7.
    Vector3 min = primitive.Positions.empty() ? Vector3{} : primitive.Positions.front();
    Vector3 max = min;
    for (const Vector3& p : primitive.Positions) {
        min = Vector3::Min(min, p);
        max = Vector3::Max(max, p);
    }
    // AsBytes hands the vectors over as raw memory, so padding inside them would end up in the
    // file and shift the components that follow.
    static_assert(sizeof(Vector3) == 12 && sizeof(Vector2) == 8, "vectors are packed floats");
    // glTF demands min and max on the POSITION accessor; the other two go without.
    std::int32_t positions = AddAccessor(buffer, AsBytes(primitive.Positions),
                                         static_cast<std::int32_t>(primitive.Positions.size()), FloatComponents,
                                         "VEC3", VertexTarget, min, max);
    std::int32_t coords = AddAccessor(buffer, AsBytes(primitive.TexCoords),
                                      static_cast<std::int32_t>(primitive.TexCoords.size()), FloatComponents, "VEC2",
                                      VertexTarget);
    std::int32_t indices = AddAccessor(buffer, AsBytes(primitive.Indices),
                                       static_cast<std::int32_t>(primitive.Indices.size()), UnsignedIntComponents,
                                       "SCALAR", IndexTarget);
    OrderedJson result;
    result["attributes"] = {{"POSITION", positions}, {"TEXCOORD_0", coords}};
    result["indices"] = indices;
    // A negative index means that the primitive has no material, and the property is then left
    // out.
    if (primitive.Material >= 0) {
        result["material"] = primitive.Material;
    }
    // In glTF, mode 4 is a triangle list: each three indices make one triangle.
    result["mode"] = 4;
    return result;
}

OrderedJson WriteMaterial(GlbBuffer& buffer, const GltfMaterial& material, std::vector<std::int32_t>& images) {
    OrderedJson pbr;
    pbr["baseColorFactor"] = {JsonNumber(material.BaseColor[0]), JsonNumber(material.BaseColor[1]),
                              JsonNumber(material.BaseColor[2]), JsonNumber(material.BaseColor[3])};
    if (material.Png) {
        // The index is read before the push, so it is the place this image is about to take. Write
        // later makes texture i point at image i, so one number serves for both: the second
        // material with a PNG gets 1, wherever it stands among the materials.
        pbr["baseColorTexture"] = {{"index", images.size()}};
        images.push_back(AddBufferView(buffer, *material.Png, std::nullopt));
    }
    // glTF takes an absent metallicFactor as 1, fully metallic, so the 0 has to be written out.
    pbr["metallicFactor"] = 0;
    pbr["roughnessFactor"] = 1;
    OrderedJson result;
    result["name"] = material.Name;
    result["doubleSided"] = true;
    result["pbrMetallicRoughness"] = std::move(pbr);
    return result;
}

// glTF wants at least one element in a top-level array that is present, so an empty list must
// leave no property behind.
void SetUnlessEmpty(OrderedJson& root, const char* name, OrderedJson array) {
    if (!array.empty()) {
        root[name] = std::move(array);
    }
}

// The BIN chunk's length, padding included, so that it is allocated once.
std::size_t BufferLength(const GltfModel& model) {
    std::size_t length = 0;
    for (const GltfMesh& mesh : model.Meshes) {
        for (const GltfPrimitive& p : mesh.Primitives) {
            // Each primitive takes three views, and the 12 bytes leave 4 for the alignment of
            // each. Primitives that Write skips are counted too, which costs only reserved memory.
            length += p.Positions.size() * sizeof(Vector3) + p.TexCoords.size() * sizeof(Vector2) +
                      p.Indices.size() * sizeof(std::int32_t) + 12;
        }
    }
    for (const GltfMaterial& material : model.Materials) {
        length += material.Png ? material.Png->size() + 4 : 0;
    }
    return length;
}

} // namespace

// The float goes through its decimal text so that the JSON gets the short form: 0.1f widened
// directly is about 0.100000001490116, while parsing "0.1" gives the double 0.1. If the text
// cannot be parsed, the widened value stays. Infinity and NaN throw, as JSON has no spelling for
// them.
double JsonNumber(float value) {
    if (!std::isfinite(value)) {
        throw ArgumentException(NonFiniteNumber);
    }
    double result = value;
    double parsed = 0;
    if (Double::TryParse(Single::ToString(value), parsed)) {
        result = parsed;
    }
    return result;
}

OrderedJson JsonVector3(Vector3 value) {
    return OrderedJson::array({JsonNumber(value.X), JsonNumber(value.Y), JsonNumber(value.Z)});
}

std::int32_t AddBufferView(GlbBuffer& buffer, ByteSpan data, std::optional<std::int32_t> target) {
    PadBuffer(buffer.Bytes);
    // Offset and length are stored as signed 32-bit numbers; testing the sum first keeps both
    // casts below from wrapping.
    if (buffer.Bytes.size() + data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw ArgumentException("glTF buffer over 2 GB");
    }
    buffer.Views.push_back({static_cast<std::int32_t>(buffer.Bytes.size()), static_cast<std::int32_t>(data.size()), target});
    buffer.Bytes.insert(buffer.Bytes.end(), data.begin(), data.end());
    return static_cast<std::int32_t>(buffer.Views.size() - 1);
}

// Each accessor gets a view of its own and so needs no byteOffset, which glTF takes as 0 when
// absent. The caller keeps count in step with the data: 36 bytes of float "VEC3" are 3 elements.
std::int32_t AddAccessor(GlbBuffer& buffer, ByteSpan data, std::int32_t count, std::int32_t componentType,
                         const char* typeName, std::optional<std::int32_t> target, const std::optional<Vector3>& min,
                         const std::optional<Vector3>& max) {
    std::int32_t view = AddBufferView(buffer, data, target);
    OrderedJson accessor;
    accessor["bufferView"] = view;
    accessor["componentType"] = componentType;
    accessor["count"] = count;
    accessor["type"] = typeName;
    if (min && max) {
        accessor["min"] = JsonVector3(*min);
        accessor["max"] = JsonVector3(*max);
    }
    buffer.Accessors.push_back(std::move(accessor));
    return static_cast<std::int32_t>(buffer.Accessors.size() - 1);
}

ByteVector Write(const GltfModel& model) {
    GlbBuffer buffer;
    buffer.Bytes.reserve(BufferLength(model));
    OrderedJson nodes = OrderedJson::array();
    OrderedJson meshes = OrderedJson::array();
    for (const GltfMesh& mesh : model.Meshes) {
        OrderedJson primitives = OrderedJson::array();
        for (const GltfPrimitive& primitive : mesh.Primitives) {
            if (IsDrawn(primitive)) {
                primitives.push_back(WritePrimitive(buffer, primitive));
            }
        }
        if (primitives.empty()) {
            continue; // a mesh without primitives is not valid glTF; it draws nothing
        }
        // The mesh index is the size before the push below, so skipped meshes leave no gap: if the
        // first of two meshes has nothing to draw, the second becomes mesh 0.
        nodes.push_back({{"name", mesh.Name}, {"mesh", meshes.size()}});
        meshes.push_back({{"name", mesh.Name}, {"primitives", std::move(primitives)}});
    }
    OrderedJson materials = OrderedJson::array();
    std::vector<std::int32_t> images;
    for (const GltfMaterial& material : model.Materials) {
        // Unused materials are written too, because the primitives hold indices into
        // model.Materials that must go on matching.
        materials.push_back(WriteMaterial(buffer, material, images));
    }

    OrderedJson root;
    root["asset"] = {{"version", "2.0"}, {"generator", "qor-sdl"}};
    root["scene"] = 0;
    OrderedJson scene = OrderedJson::object();
    // The scene lists each node as a root, and this has to happen before nodes is moved into the
    // document.
    if (!nodes.empty()) {
        OrderedJson list = OrderedJson::array();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            list.push_back(i);
        }
        scene["nodes"] = std::move(list);
    }
    root["scenes"] = OrderedJson::array({std::move(scene)});
    SetUnlessEmpty(root, "nodes", std::move(nodes));
    SetUnlessEmpty(root, "meshes", std::move(meshes));
    SetUnlessEmpty(root, "materials", std::move(materials));
    if (!images.empty()) {
        OrderedJson textures = OrderedJson::array();
        OrderedJson imageList = OrderedJson::array();
        for (std::size_t i = 0; i < images.size(); ++i) {
            textures.push_back({{"source", i}});
            imageList.push_back({{"bufferView", images[i]}, {"mimeType", "image/png"}});
        }
        root["textures"] = std::move(textures);
        root["images"] = std::move(imageList);
    }
    SetUnlessEmpty(root, "accessors", std::move(buffer.Accessors));
    // JoinGlb writes the buffer as it comes, so the end is padded here, before byteLength is
    // taken: GLB chunks have lengths divisible by 4.
    PadBuffer(buffer.Bytes);
    OrderedJson views = OrderedJson::array();
    for (const ViewRecord& record : buffer.Views) {
        OrderedJson view;
        view["buffer"] = 0;
        view["byteOffset"] = record.ByteOffset;
        view["byteLength"] = record.ByteLength;
        if (record.Target) {
            view["target"] = *record.Target;
        }
        views.push_back(std::move(view));
    }
    SetUnlessEmpty(root, "bufferViews", std::move(views));
    if (!buffer.Bytes.empty()) {
        root["buffers"] = OrderedJson::array({{{"byteLength", buffer.Bytes.size()}}});
    }
    return JoinGlb(root.dump(), buffer.Bytes);
}

// The buffer's length must already be divisible by 4, since only the JSON is padded here. An empty
// buffer gives a file without a BIN chunk.
ByteVector JoinGlb(const std::string& json, ByteSpan buffer) {
    const std::int64_t paddedJson = Pad4(static_cast<std::int64_t>(json.size()));
    const std::int64_t bufferLength = static_cast<std::int64_t>(buffer.size());
    // The file header takes 12 bytes and each chunk header 8. With 21 bytes of JSON, padded to 24,
    // and a buffer of 36, the total is 12 + 8 + 24 + 8 + 36 = 88.
    const std::int64_t total = 12 + 8 + paddedJson + (bufferLength > 0 ? 8 + bufferLength : 0);
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        throw ArgumentException("glTF file over 4 GB");
    }
    ByteVector out;
    out.reserve(static_cast<std::size_t>(total));
    AppendUInt32(out, 0x46546C67); // "glTF"
    AppendUInt32(out, 2);
    AppendUInt32(out, static_cast<std::uint32_t>(total));
    AppendUInt32(out, static_cast<std::uint32_t>(paddedJson));
    AppendUInt32(out, 0x4E4F534A); // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    // GLB pads the JSON chunk with spaces, which JSON parsers ignore; zero bytes would not be
    // valid there.
    out.resize(out.size() + static_cast<std::size_t>(paddedJson) - json.size(), ' ');
    if (bufferLength > 0) {
        AppendUInt32(out, static_cast<std::uint32_t>(bufferLength));
        AppendUInt32(out, 0x004E4942); // "BIN\0"
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

} // namespace Qor::Game::Mods::Gltf
