/*
 * Grows a byte buffer by appending, and most calls return the writer so that they chain. Reserve32
 * hands out an offset that Patch32 fills in later. Numbers are copied as they lie in memory, so
 * little-endian output relies on a little-endian host.
 */
#include "tools/authoring/io/ByteWriter.h"

#include <stdexcept>

namespace Qor::Authoring {

ByteWriter& ByteWriter::Raw(const void* value, std::size_t width) {
    auto* bytes = static_cast<const std::uint8_t*>(value);
    m_bytes.insert(m_bytes.end(), bytes, bytes + width);
    return *this;
}

// Exactly width bytes are added. A text that fills the width gets no closing zero.
ByteWriter& ByteWriter::Name(std::string_view text, std::size_t width) {
    std::size_t n = text.size() < width ? text.size() : width;
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    return Zeros(width - n);
}

ByteWriter& ByteWriter::Text(std::string_view text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

ByteWriter& ByteWriter::Append(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::Zeros(std::size_t count) {
    m_bytes.resize(m_bytes.size() + count, 0);
    return *this;
}

ByteWriter& ByteWriter::Align(std::size_t alignment) {
    // Size 10 with alignment 4 gains 2 bytes; alignment 0 adds nothing and avoids a division by
    // zero.
    while (alignment != 0 && m_bytes.size() % alignment != 0) {
        m_bytes.push_back(0);
    }
    return *this;
}

std::size_t ByteWriter::Reserve32() {
    std::size_t offset = m_bytes.size();
    I32(0);
    return offset;
}

void ByteWriter::Patch32(std::size_t offset, std::int32_t value) {
    // Patching overwrites and never grows the buffer, so the last valid offset is size - 4.
    if (offset + 4 > m_bytes.size()) {
        throw std::out_of_range("ByteWriter::Patch32 past the end");
    }
    std::memcpy(m_bytes.data() + offset, &value, 4);
}

void ByteWriter::PatchU16(std::size_t offset, std::uint16_t value) {
    if (offset + 2 > m_bytes.size()) {
        throw std::out_of_range("ByteWriter::PatchU16 past the end");
    }
    std::memcpy(m_bytes.data() + offset, &value, 2);
}

} // namespace Qor::Authoring
