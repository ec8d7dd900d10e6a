/*
 * Turns an archive's record table into a map from names to byte ranges over one shared buffer. The
 * table holds no sizes, so Read sorts the records by position and lets each one reach to the start
 * of the next. The look-ups all pass through TryFind and differ in what they do about a missing
 * name. Add swaps in a longer buffer that keeps the old bytes in front, so existing ranges stay
 * correct.
 */
#include "formats/pictures/ArchiveIndex.h"

#include "runtime/io/BinaryReader.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Qor::Formats {
namespace {

struct Record {
    std::int32_t Position;
    std::string Name;
};

// Positions ascending; equal positions by name as unsigned bytes, a prefix first.
bool PositionThenName(const Record& a, const Record& b) {
    if (a.Position != b.Position) {
        return a.Position < b.Position;
    }
    return std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
                                        [](char x, char y) {
                                            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                        });
}

// The distance between two 32-bit positions can need 33 bits: from -1 to 2147483647 is 2147483648,
// which becomes 2147483647 here.
std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::vector<Record> ReadRecords(ByteSpan data, std::int32_t nameWidth) {
    BinaryReader reader(data, 4);
    auto count = static_cast<std::uint32_t>(reader.ReadInt32());
    std::int64_t recordSize = std::int64_t{nameWidth} + 4;
    // Tested before the reserve, so a damaged count cannot ask for a huge allocation. The 64-bit
    // product holds even the largest count; with 12-character names each record takes 16 bytes.
    if (std::int64_t{count} * recordSize > reader.Remaining()) {
        ThrowOutOfRange(); // the records would run past the data
    }
    std::vector<Record> records;
    records.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = reader.ReadString(nameWidth);
        // Stored offsets count from position 4; the sum wraps like the stored 32-bit field.
        auto position = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.ReadInt32()) + 4u);
        records.push_back({position, std::move(name)});
    }
    return records;
}

} // namespace

std::shared_ptr<ArchiveIndex> ArchiveIndex::Read(std::shared_ptr<const ByteVector> bytes, std::int32_t nameWidth) {
    auto index = std::make_shared<ArchiveIndex>();
    std::vector<Record> records = ReadRecords(*bytes, nameWidth);
    // The sizes below are differences between neighbours, so they depend on this order.
    std::sort(records.begin(), records.end(), PositionThenName);
    auto fileLength = static_cast<std::int64_t>(bytes->size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        // Records at 100 and 150 in a 200-byte file get 50 bytes each. Of two records at the same
        // position, the first by name gets size 0.
        std::int64_t end = k + 1 < records.size() ? records[k + 1].Position : fileLength;
        // A repeated name overwrites the earlier entry in its slot.
        index->m_entries.GetOrAdd(records[k].Name) = {records[k].Position, Saturate(end - records[k].Position)};
    }
    index->m_bytes = std::move(bytes);
    return index;
}

const ArchiveIndex::Entry* ArchiveIndex::TryFind(std::string_view name) const {
    return m_entries.Find(std::string(name));
}

bool ArchiveIndex::Contains(std::string_view name) const {
    return TryFind(name) != nullptr;
}

const ArchiveIndex::Entry& ArchiveIndex::Find(std::string_view name) const {
    const Entry* entry = TryFind(name);
    if (entry == nullptr) {
        throw std::out_of_range(Messages::KeyNotFound);
    }
    return *entry;
}

ByteVector ArchiveIndex::GetBytes(std::string_view name) const {
    const Entry& entry = Find(name);
    return Bytes::Slice(*m_bytes, entry.Offset, entry.Size);
}

ByteVector ArchiveIndex::GetText(std::string_view name) const {
    if (!Contains(name)) {
        return {};
    }
    ByteVector bytes = GetBytes(name);
    // Without a zero byte, find returns the end and nothing is erased.
    bytes.erase(std::find(bytes.begin(), bytes.end(), std::uint8_t{0}), bytes.end());
    return bytes;
}

std::string ArchiveIndex::GetString(std::string_view name, std::string_view defaultText) const {
    const Entry* entry = TryFind(name);
    if (entry == nullptr) {
        return std::string(defaultText);
    }
    return String::Replace(Bytes::StringAt(*m_bytes, entry->Offset, entry->Size), "\\n", "\n");
}

// The data may lie in the current buffer, since it is copied before that buffer is released. A
// replaced entry's old bytes stay in the archive, unreferenced by that name.
void ArchiveIndex::Add(const std::string& name, ByteSpan data) {
    auto grown = std::make_shared<ByteVector>();
    grown->reserve(m_bytes->size() + data.size());
    grown->insert(grown->end(), m_bytes->begin(), m_bytes->end());
    grown->insert(grown->end(), data.begin(), data.end());
    // Comes before the table is touched, so a refusal leaves the index as it was.
    if (grown->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        ThrowOutOfRange(); // positions are 32-bit
    }
    // Needs the old buffer still in m_bytes, because its length is where the new data starts: 20
    // bytes added to 1000 give offset 1000, size 20.
    m_entries.GetOrAdd(name) = {static_cast<std::int32_t>(m_bytes->size()), static_cast<std::int32_t>(data.size())};
    m_bytes = std::move(grown);
}

} // namespace Qor::Formats
