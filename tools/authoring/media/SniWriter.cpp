/*
 * Lays out a sound archive in two passes: the header, count and table come first with open slots
 * for offset and size, then the data, each slot being filled once its position is known.
 */
#include "tools/authoring/media/SniWriter.h"

namespace Qor::Authoring {

ByteWriter::Bytes BuildSni(const std::vector<SniEntry>& entries, std::size_t headerSize) {
    ByteWriter w;
    w.Zeros(headerSize).I32(static_cast<std::int32_t>(entries.size()));
    std::vector<std::size_t> offsets;
    std::vector<std::size_t> sizes;
    for (const SniEntry& entry : entries) {
        w.Name(entry.Name, 12).U16(entry.Flags).U16(entry.Volume);
        offsets.push_back(w.Reserve32());
        sizes.push_back(w.Reserve32());
    }
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SniEntry& entry = entries[i];
        const SniEntry& owner = entry.DataOf >= 0 ? entries.at(static_cast<std::size_t>(entry.DataOf)) : entry;
        // An alias adds no bytes and takes its owner's position; at() throws if the index isn't
        // that of an earlier entry.
        if (entry.DataOf >= 0) {
            positions.push_back(positions.at(static_cast<std::size_t>(entry.DataOf)));
        } else {
            positions.push_back(w.Size());
            w.Append(entry.Data);
        }
        // With one entry and a 20-byte header the data start at 48, stored as 44.
        w.Patch32(offsets[i], static_cast<std::int32_t>(positions.back() - 4));
        w.Patch32(sizes[i], static_cast<std::int32_t>(owner.Data.size()));
    }
    return w.Take();
}

} // namespace Qor::Authoring
