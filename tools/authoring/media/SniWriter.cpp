#include "tools/authoring/media/SniWriter.h"

namespace Qor::Authoring {

ByteWriter::Bytes BuildSni(const std::vector<SniEntry>& entries, std::size_t headerSize) {
    ByteWriter w;
    w.Zeros(headerSize).I32(static_cast<std::int32_t>(entries.size()));
    std::vector<std::size_t> offsets;
    for (const SniEntry& entry : entries) {
        w.Name(entry.Name, 12).U16(entry.Flags).U16(entry.Volume);
        offsets.push_back(w.Reserve32());
        w.I32(static_cast<std::int32_t>(entry.Data.size()));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        w.Patch32(offsets[i], static_cast<std::int32_t>(w.Size() - 4));
        w.Append(entries[i].Data);
    }
    return w.Take();
}

} // namespace Qor::Authoring
