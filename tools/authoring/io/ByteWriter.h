#pragma once
// Little-endian byte writer for building game files, written from the file layouts,
// never by calling the readers.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Authoring {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    using Bytes = Authoring::Bytes;

    ByteWriter& U8(std::uint8_t v) { m_bytes.push_back(v); return *this; }
    ByteWriter& U16(std::uint16_t v) { return Raw(&v, 2); }
    ByteWriter& I16(std::int16_t v) { return Raw(&v, 2); }
    ByteWriter& U32(std::uint32_t v) { return Raw(&v, 4); }
    ByteWriter& I32(std::int32_t v) { return Raw(&v, 4); }
    ByteWriter& F32(float v) { return Raw(&v, 4); }
    ByteWriter& Vec3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    // Big-endian forms, for formats such as PNG.
    ByteWriter& U16BE(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v >> 8)).U8(static_cast<std::uint8_t>(v)); }
    ByteWriter& U32BE(std::uint32_t v) { return U16BE(static_cast<std::uint16_t>(v >> 16)).U16BE(static_cast<std::uint16_t>(v)); }

    // A fixed-width name: the text, then zero bytes up to the width (cut when longer).
    ByteWriter& Name(std::string_view text, std::size_t width);
    ByteWriter& Text(std::string_view text);
    ByteWriter& Append(const Bytes& bytes);
    ByteWriter& Zeros(std::size_t count);
    // Pads with zero bytes until the size is a multiple of the alignment.
    ByteWriter& Align(std::size_t alignment);

    // Places for values known only later: Reserve writes a zero int32 and returns its offset.
    std::size_t Reserve32();
    void Patch32(std::size_t offset, std::int32_t value);
    void PatchU16(std::size_t offset, std::uint16_t value);
    void PatchU8(std::size_t offset, std::uint8_t value) { m_bytes.at(offset) = value; }

    std::size_t Size() const { return m_bytes.size(); }
    const Bytes& Data() const { return m_bytes; }
    Bytes Take() { return std::move(m_bytes); }

private:
    ByteWriter& Raw(const void* value, std::size_t width);

    Bytes m_bytes;
};

} // namespace Qor::Authoring
