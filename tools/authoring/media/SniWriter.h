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
};

ByteWriter::Bytes BuildSni(const std::vector<SniEntry>& entries, std::size_t headerSize = 20);

} // namespace Qor::Authoring
