#pragma once
// Builds SNI sound archives from the layout: a header (20 bytes in the release, 4 in the beta
// demo), the int32 entry count, 24-byte entries (12-byte name, u16 flags, u16 volume, int32
// offset counted from file position 4, int32 size), then the entries' data.

#include "tools/authoring/io/ByteWriter.h"

#include <string>
#include <vector>

namespace Qor::Authoring {

struct SniEntry {
    std::string Name;
    std::uint16_t Flags = 0;
    std::uint16_t Volume = 0;
    ByteWriter::Bytes Data;
    // Index of an earlier entry whose data this entry names (offset and size) instead of its own.
    std::int32_t DataOf = -1;
};

// The entries' data follow the table in entry order; headerSize 4 gives the beta demo's layout.
ByteWriter::Bytes BuildSni(const std::vector<SniEntry>& entries, std::size_t headerSize = 20);

} // namespace Qor::Authoring
