#pragma once
// Record counts and computed positions read from game files are checked before they size
// anything: a count whose records cannot fit in the bytes left, a negative count, and a position
// outside the 32-bit range all fail with the reader's out-of-range exception.

#include "runtime/io/BinaryReader.h"

#include <cstdint>

namespace Qor::Formats::Counts {

// Fails unless count records of recordSize bytes each fit in the reader's remaining bytes.
inline void CheckFits(const BinaryReader& reader, std::int64_t count, std::int64_t recordSize) {
    std::int64_t left = reader.Remaining();
    if (count < 0 || left < 0 || (recordSize > 0 && count > left / recordSize)) {
        ThrowOutOfRange();
    }
}

// Reads an int32 count and checks that its records fit in the bytes after it.
inline std::int32_t Read(BinaryReader& reader, std::int64_t recordSize) {
    std::int32_t count = reader.ReadInt32();
    CheckFits(reader, count, recordSize);
    return count;
}

// A position computed in 64-bit arithmetic as a reader index; outside the 32-bit range no read
// could succeed, so it fails the same way a read there would.
inline std::int32_t Position(std::int64_t position) {
    if (position < INT32_MIN || position > INT32_MAX) {
        ThrowOutOfRange();
    }
    return static_cast<std::int32_t>(position);
}

} // namespace Qor::Formats::Counts
