#pragma once
// The named-entry index shared by BNI and FTI archives: an entry count, fixed-width names with
// stored offsets, and the entry data. Sizes are derived from the sorted positions.

#include "runtime/io/Bytes.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Qor::Formats {

class ArchiveIndex {
public:
    struct Entry {
        std::int32_t Offset = 0; // file position of the entry's data (stored offset + 4)
        std::int32_t Size = 0;
    };
    using EntryTable = Dictionary<std::string, Entry>;

    // Reads the index of a whole archive file; nameWidth is 12 for BNI and 8 for FTI.
    static std::shared_ptr<ArchiveIndex> Read(std::shared_ptr<const ByteVector> bytes, std::int32_t nameWidth);

    // Entries in position order (one per distinct name), then entries added later.
    const EntryTable& Entries() const { return m_entries; }
    const std::shared_ptr<const ByteVector>& Bytes() const { return m_bytes; }

    bool Contains(std::string_view name) const;
    // The entry of that exact name; the standard out-of-range exception when it is missing.
    const Entry& Find(std::string_view name) const;
    // Copy of the entry's bytes; a missing name throws the key-not-found out-of-range exception.
    ByteVector GetBytes(std::string_view name) const;
    // The entry's bytes before the first zero byte; empty for a missing name.
    ByteVector GetText(std::string_view name) const;
    // The entry as text with every backslash-n turned into a line feed; the default when missing.
    std::string GetString(std::string_view name, std::string_view defaultText) const;

    // Appends the bytes to a new copy of the data and points the name at them; holders of the old
    // buffer keep seeing the old data.
    void Add(const std::string& name, ByteSpan data);

private:
    const Entry* TryFind(std::string_view name) const;

    EntryTable m_entries;
    std::shared_ptr<const ByteVector> m_bytes;
};

} // namespace Qor::Formats
