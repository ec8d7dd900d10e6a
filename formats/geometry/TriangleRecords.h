#pragma once
// The 36-byte triangle record that models and arena geometry share: three int16 corner indices,
// an int16 material, three (u, v) float pairs and a trailing 32-bit word.

#include "formats/geometry/TexCoord.h"
#include "runtime/io/BinaryReader.h"

#include <cstdint>
#include <vector>

namespace Qor::Formats::TriangleRecords {

inline constexpr std::int32_t RecordSize = 36;

// Triangle lists sized for a count: three corners and texture coordinates per triangle, one
// material per triangle.
struct Lists {
    std::vector<std::int32_t>* Indices;
    std::vector<std::int32_t>* Materials;
    std::vector<TexCoord>* TexCoords;

    void Resize(std::int32_t count) const;
    // Reads triangle t from the reader (16-bit values sign-extended) and returns the trailing word.
    std::int32_t ReadAt(BinaryReader& reader, std::int32_t t) const;
};

// One byte per triangle: 1 when any corner lies outside a vertex list of vertexCount entries.
std::vector<std::uint8_t> MarkOutside(const std::vector<std::int32_t>& indices, std::size_t vertexCount);

} // namespace Qor::Formats::TriangleRecords
