/*
 * Unpacks triangle records into three parallel lists and flags triangles with corners outside a
 * vertex list. Resize must run before ReadAt, which writes by index and does not grow the lists.
 * MarkOutside then works on a filled index list and leaves it unchanged.
 */
#include "formats/geometry/TriangleRecords.h"

#include <cstring>

namespace Qor::Formats::TriangleRecords {

void Lists::Resize(std::int32_t count) const {
    std::size_t n = static_cast<std::size_t>(count);
    Indices->resize(3 * n);
    Materials->resize(n);
    TexCoords->resize(3 * n);
}

std::int32_t Lists::ReadAt(BinaryReader& reader, std::int32_t t) const {
    // One bounds check for the whole record, then its fields straight from its bytes.
    const std::int32_t at = reader.Position();
    Bytes::Check(reader.Data(), at, RecordSize);
    const std::uint8_t* const record = reader.Data().data() + at;
    reader.Skip(RecordSize);
    // memcpy is used because a field need not be aligned for its type in the buffer. The second
    // argument selects the type; its value is overwritten.
    const auto load = [record]<typename T>(std::size_t offset, T value) {
        std::memcpy(&value, record + offset, sizeof(T));
        return value;
    };
    // Triangle 2 fills entries 6 to 8 of the corner lists and entry 2 of the materials.
    std::size_t first = 3 * static_cast<std::size_t>(t);
    for (std::size_t corner = 0; corner < 3; ++corner) {
        (*Indices)[first + corner] = load(2 * corner, std::int16_t{});
    }
    (*Materials)[static_cast<std::size_t>(t)] = load(6, std::int16_t{});
    for (std::size_t corner = 0; corner < 3; ++corner) {
        (*TexCoords)[first + corner] = TexCoord{load(8 + 8 * corner, 0.0f), load(12 + 8 * corner, 0.0f)};
    }
    return load(32, std::int32_t{});
}

std::vector<std::uint8_t> MarkOutside(const std::vector<std::int32_t>& indices, std::size_t vertexCount) {
    // Indices after the last full triple get no mark: 7 indices give 2 marks.
    std::vector<std::uint8_t> marks(indices.size() / 3, 0);
    for (std::size_t t = 0; t < marks.size(); ++t) {
        // A negative index reads as a very large one.
        std::uint8_t outside = 0;
        for (std::size_t corner = 0; corner < 3; ++corner) {
            outside |= static_cast<std::size_t>(static_cast<std::uint32_t>(indices[3 * t + corner])) >= vertexCount;
        }
        marks[t] = outside;
    }
    return marks;
}

} // namespace Qor::Formats::TriangleRecords
