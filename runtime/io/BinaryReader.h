#pragma once
// Sequential little-endian reader over a byte span at a signed 32-bit position.
// A plain value: copy it to read a structure at another offset.

#include "runtime/io/Bytes.h"
#include "runtime/math/Vector3.h"

#include <cstdint>

namespace Qor::Formats {

class BinaryReader {
public:
    BinaryReader() = default;
    explicit BinaryReader(ByteSpan data, std::int32_t position = 0) : m_data(data), m_position(position) {}

    ByteSpan Data() const { return m_data; }
    std::int32_t Position() const { return m_position; }
    void Seek(std::int32_t position) { m_position = position; }
    std::int64_t Remaining() const { return static_cast<std::int64_t>(m_data.size()) - m_position; }

    std::uint8_t ReadByte() { return Take<std::uint8_t>(); }
    std::uint16_t ReadUInt16() { return Take<std::uint16_t>(); }
    std::int16_t ReadInt16() { return Take<std::int16_t>(); }
    std::int32_t ReadInt32() { return Take<std::int32_t>(); }
    std::uint32_t ReadUInt32() { return Take<std::uint32_t>(); }
    float ReadSingle() { return Take<float>(); }

    Vector3 ReadVector3() {
        float x = ReadSingle();
        float y = ReadSingle();
        float z = ReadSingle();
        return Vector3(x, y, z);
    }

    // Fixed-width name of n bytes; the position always moves on by n.
    std::string ReadString(std::int32_t n) {
        std::int32_t at = m_position;
        Advance(n);
        return Bytes::StringAt(m_data, at, n);
    }

    ByteVector ReadBytes(std::int32_t n) {
        std::int32_t at = m_position;
        Advance(n);
        return Bytes::Slice(m_data, at, n);
    }

    void Skip(std::int32_t n) { Advance(n); }

private:
    // Moves the position without wrapping; a position pushed past the end fails the next read.
    void Advance(std::int32_t n) {
        std::int64_t next = static_cast<std::int64_t>(m_position) + n;
        if (next > INT32_MAX) {
            next = INT32_MAX;
        } else if (next < INT32_MIN) {
            next = INT32_MIN;
        }
        m_position = static_cast<std::int32_t>(next);
    }

    template <typename T>
    T Take() {
        T value = Bytes::LoadAt<T>(m_data, m_position);
        m_position += static_cast<std::int32_t>(sizeof(T));
        return value;
    }

    ByteSpan m_data;
    std::int32_t m_position = 0;
};

} // namespace Qor::Formats
