#include "formats/geometry/TriangleRecords.h"

namespace Qor::Formats::TriangleRecords {

void Lists::Resize(std::int32_t count) const {
    std::size_t n = static_cast<std::size_t>(count);
    Indices->resize(3 * n);
    Materials->resize(n);
    TexCoords->resize(3 * n);
}

std::int32_t Lists::ReadAt(BinaryReader& reader, std::int32_t t) const {
    std::size_t first = 3 * static_cast<std::size_t>(t);
    for (std::size_t corner = 0; corner < 3; ++corner) {
        (*Indices)[first + corner] = reader.ReadInt16();
    }
    (*Materials)[static_cast<std::size_t>(t)] = reader.ReadInt16();
    for (std::size_t corner = 0; corner < 3; ++corner) {
        float u = reader.ReadSingle();
        float v = reader.ReadSingle();
        (*TexCoords)[first + corner] = TexCoord{u, v};
    }
    return reader.ReadInt32();
}

std::vector<std::uint8_t> MarkOutside(const std::vector<std::int32_t>& indices, std::size_t vertexCount) {
    std::vector<std::uint8_t> marks(indices.size() / 3, 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        std::int32_t index = indices[i];
        if (index < 0 || static_cast<std::size_t>(index) >= vertexCount) {
            marks[i / 3] = 1;
        }
    }
    return marks;
}

} // namespace Qor::Formats::TriangleRecords
