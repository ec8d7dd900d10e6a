#pragma once
// Writers of BNI and FTI archives: 4 unread bytes, an int32 entry count, fixed-width names with
// int32 offsets counted from file position 4, then the entry data.

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Authoring {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t BniNameWidth = 12;
inline constexpr std::size_t FtiNameWidth = 8;

struct ArchiveEntry {
    std::string Name;
    Bytes Data;
    // Index of an earlier entry whose data this entry's offset names instead of its own Data (an
    // alias: the reader gives the name that sorts first at a shared position no bytes).
    std::int32_t DataOf = -1;
};

// The entries' data back to back after the index, in the given order; an empty list gives the
// 8-byte archive of no entries.
Bytes ArchiveFile(const std::vector<ArchiveEntry>& entries, std::size_t nameWidth);
inline Bytes BniFile(const std::vector<ArchiveEntry>& entries) { return ArchiveFile(entries, BniNameWidth); }
inline Bytes FtiFile(const std::vector<ArchiveEntry>& entries) { return ArchiveFile(entries, FtiNameWidth); }

// An index whose records name the given file positions (the stored offset is position - 4),
// padded with the bytes 0, 1, 2, ... to the given file length.
struct PlacedEntry {
    std::string Name;
    std::int32_t Position;
};
Bytes PlacedArchiveFile(const std::vector<PlacedEntry>& entries, std::size_t nameWidth, std::size_t fileLength);

} // namespace Qor::Authoring
