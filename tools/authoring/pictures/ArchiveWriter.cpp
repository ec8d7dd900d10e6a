/*
 * Writes archives as a header, an index of names and offsets, and the bytes after it. ArchiveFile
 * works out each position before any data are written, while PlacedArchiveFile stores the
 * positions it is given without checking them.
 */
#include "tools/authoring/pictures/ArchiveWriter.h"

#include "tools/authoring/io/ByteWriter.h"

namespace Qor::Authoring {
namespace {

void WriteHeader(ByteWriter& w, std::size_t count) {
    w.Text("ARCH").I32(static_cast<std::int32_t>(count));
}

} // namespace

Bytes ArchiveFile(const std::vector<ArchiveEntry>& entries, std::size_t nameWidth) {
    ByteWriter w;
    WriteHeader(w, entries.size());
    // Two entries with 12-byte names put the first data at 8 + 2 x 16 = 40, stored as 36.
    std::size_t position = 8 + entries.size() * (nameWidth + 4);
    std::vector<std::size_t> positions;
    for (const ArchiveEntry& entry : entries) {
        if (entry.DataOf >= 0) {
            positions.push_back(positions.at(static_cast<std::size_t>(entry.DataOf)));
        } else {
            positions.push_back(position);
            position += entry.Data.size();
        }
        w.Name(entry.Name, nameWidth).I32(static_cast<std::int32_t>(positions.back() - 4));
    }
    // Must skip the same entries as the loop above, or the stored offsets no longer match the
    // data.
    for (const ArchiveEntry& entry : entries) {
        if (entry.DataOf < 0) {
            w.Append(entry.Data);
        }
    }
    return w.Take();
}

Bytes PlacedArchiveFile(const std::vector<PlacedEntry>& entries, std::size_t nameWidth, std::size_t fileLength) {
    ByteWriter w;
    WriteHeader(w, entries.size());
    for (const PlacedEntry& entry : entries) {
        w.Name(entry.Name, nameWidth).I32(entry.Position - 4);
    }
    // Each filler byte is the low byte of its own file position.
    while (w.Size() < fileLength) {
        w.U8(static_cast<std::uint8_t>(w.Size()));
    }
    return w.Take();
}

} // namespace Qor::Authoring
