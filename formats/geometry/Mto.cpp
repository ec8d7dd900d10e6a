/*
 * Lists the arenas of an MTO buffer and decodes an arena when it is first asked for. Read takes
 * just the table of names and offsets and keeps the buffer, from which GetArena decodes later.
 * Arenas passed to Add go straight into the cache that GetArena asks first, so their entry's
 * offset 0 is not used while they are cached.
 */
#include "formats/geometry/Mto.h"

#include "formats/Counts.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include <algorithm>

namespace Qor::Formats {
namespace {

constexpr std::int32_t CountPosition = 20;
constexpr std::int32_t EntrySize = 12;
constexpr std::int32_t NameWidth = 8;

} // namespace

std::shared_ptr<Mto> Mto::Load(const std::string& path) {
    return Read(std::make_shared<const ByteVector>(File::ReadAllBytes(path)));
}

std::shared_ptr<Mto> Mto::Read(std::shared_ptr<const ByteVector> bytes) {
    auto mto = std::make_shared<Mto>();
    mto->Bytes = std::move(bytes);
    BinaryReader reader(ByteSpan(*mto->Bytes), CountPosition);
    std::int32_t count = Counts::Read(reader, EntrySize);
    mto->ArenaEntries.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.Name = reader.ReadString(NameWidth);
        entry.Offset = reader.ReadInt32();
        mto->ArenaEntries.push_back(std::move(entry));
    }
    return mto;
}

std::vector<std::string> Mto::GetArenaNames() const {
    std::vector<std::string> names;
    names.reserve(ArenaEntries.size());
    for (const Entry& entry : ArenaEntries) {
        names.push_back(entry.Name);
    }
    return names;
}

bool Mto::Contains(const std::string& name) const {
    return std::any_of(ArenaEntries.begin(), ArenaEntries.end(), [&](const Entry& e) { return e.Name == name; });
}

std::shared_ptr<const Arena> Mto::GetArena(const std::string& name) {
    // An added arena hides a file entry of the same name, since the cache is asked before the
    // entry list.
    auto cached = ArenaCache.find(name);
    if (cached != ArenaCache.end()) {
        return cached->second;
    }
    auto entry = std::find_if(ArenaEntries.begin(), ArenaEntries.end(), [&](const Entry& e) { return e.Name == name; });
    if (entry == ArenaEntries.end()) {
        throw InvalidOperationException(Messages::NoMatchingElement);
    }
    // An Mto built only from added arenas has no bytes: reading from them fails out of range.
    static const auto noBytes = std::make_shared<const ByteVector>();
    std::shared_ptr<const Arena> arena = Arena::Read(name, Bytes ? Bytes : noBytes, entry->Offset);
    // Stored only after decoding has returned, so a read that throws leaves no cache entry and the
    // next request tries again.
    ArenaCache[name] = arena;
    return arena;
}

void Mto::Add(std::shared_ptr<const Arena> arena) {
    // The name is copied into the entry first, because the next line gives the pointer away.
    ArenaEntries.push_back(Entry{arena->Name, 0});
    ArenaCache[arena->Name] = std::move(arena);
}

} // namespace Qor::Formats
