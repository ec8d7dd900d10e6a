#pragma once
// An MTO file: a named list of arena records, each decoded on first request and then kept.

#include "formats/geometry/Arena.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {

class Mto {
public:
    struct Entry {
        std::string Name;
        std::int32_t Offset = 0;
    };

    std::vector<Entry> ArenaEntries;
    std::shared_ptr<const ByteVector> Bytes;
    std::unordered_map<std::string, std::shared_ptr<const Arena>> ArenaCache;

    static std::shared_ptr<Mto> Load(const std::string& path);
    // The entry list only; no arena is decoded yet.
    static std::shared_ptr<Mto> Read(std::shared_ptr<const ByteVector> bytes);

    // Entry names in file order, repeats included.
    std::vector<std::string> GetArenaNames() const;
    // True when an entry has exactly this name (case-sensitive).
    bool Contains(const std::string& name) const;
    // The arena of the first entry of this name, decoded on first request. No such entry throws
    // InvalidOperationException "Sequence contains no matching element".
    std::shared_ptr<const Arena> GetArena(const std::string& name);
    // Lists the arena under its name (offset 0) and caches it, replacing a cached arena of that name.
    void Add(std::shared_ptr<const Arena> arena);
};

} // namespace Qor::Formats
