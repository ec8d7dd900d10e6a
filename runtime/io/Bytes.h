#pragma once
// Bounds-checked little-endian reads at an index of a byte span. Every read outside the span
// throws std::out_of_range with the fixed out-of-range text. Lives in the support layer because
// the PNG codec needs it below the file-format readers.

#include "runtime/core/Exceptions.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace Qor::Formats {

using ByteSpan = std::span<const std::uint8_t>;
using ByteVector = std::vector<std::uint8_t>;

namespace Bytes {

// True when width bytes at index lie inside a span of the given size (64-bit arithmetic).
inline bool InBounds(std::int64_t index, std::int64_t width, std::uint64_t size) {
    return index >= 0 && width >= 0 && static_cast<std::uint64_t>(index) + static_cast<std::uint64_t>(width) <= size;
}

inline void Check(ByteSpan data, std::int64_t index, std::int64_t width) {
    if (!InBounds(index, width, data.size())) {
        ThrowOutOfRange();
    }
}

template <typename T>
inline T LoadAt(ByteSpan data, std::int32_t index) {
    Check(data, index, sizeof(T));
    T value;
    std::memcpy(&value, data.data() + index, sizeof(T));
    return value;
}

inline std::uint16_t UInt16At(ByteSpan data, std::int32_t index) { return LoadAt<std::uint16_t>(data, index); }
inline std::int16_t Int16At(ByteSpan data, std::int32_t index) { return LoadAt<std::int16_t>(data, index); }
inline std::uint32_t UInt32At(ByteSpan data, std::int32_t index) { return LoadAt<std::uint32_t>(data, index); }
inline std::int32_t Int32At(ByteSpan data, std::int32_t index) { return LoadAt<std::int32_t>(data, index); }
inline float SingleAt(ByteSpan data, std::int32_t index) { return LoadAt<float>(data, index); }
inline std::uint8_t ByteAt(ByteSpan data, std::int32_t index) { return LoadAt<std::uint8_t>(data, index); }

// Fixed-width name: the length is cut to the bytes left, the text cut at the first zero byte,
// and every byte of 0x80 or above becomes "?".
std::string StringAt(ByteSpan data, std::int32_t index, std::int32_t length);

// Copy of length bytes from index.
ByteVector Slice(ByteSpan data, std::int32_t index, std::int32_t length);

// The whole span as text of the same length; bytes of 0x80 or above become "?", zeros stay.
std::string ToAsciiString(ByteSpan data);

} // namespace Bytes
} // namespace Qor::Formats
