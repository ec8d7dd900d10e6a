/*
 * Parses the name tables of a CMI buffer in one of two layouts and hands out the models and
 * animations stored in it. The constructor does the parsing: ReadTables fills four tables and the
 * entry points, then a step for each layout replaces every arena's record position with what the
 * record yields. Beta paths are converted last, which swaps Bytes for a longer buffer that begins
 * with the old one, so positions found earlier stay valid. Models and animations are decoded on
 * request and cached.
 */
#include "formats/levels/Cmi.h"

#include "runtime/io/BinaryReader.h"
#include "runtime/io/File.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

namespace Qor::Formats {
namespace {

constexpr std::int32_t kReleaseTablesStart = 20;
constexpr std::int32_t kBetaTablesStart = 4;
// Smallest table entry: a length byte and an offset.
constexpr std::int64_t kMinimumEntryBytes = 5;
constexpr std::int32_t kPathPointBytes = 40;

// Stored offsets count from file position 4; 0 means none.
std::int32_t ToPosition(std::int32_t stored) {
    // Added as unsigned, so a very large stored value wraps instead of overflowing a signed
    // integer. A stored 100 gives 104.
    return stored == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(stored) + 4u);
}

std::string ReadPrefixed(BinaryReader& reader) {
    return reader.ReadString(reader.ReadByte());
}

// Copies the bytes as they lie in memory, so the output has the machine's own byte order.
void AppendInt32(ByteVector& out, std::int32_t value) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendVector(ByteVector& out, const Vector3& v) {
    for (float f : {v.X, v.Y, v.Z}) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&f);
        out.insert(out.end(), bytes, bytes + 4);
    }
}

} // namespace

// A null buffer becomes an empty one, so the parsers can dereference Bytes. Any layout other than
// BetaLayout is parsed as release.
Cmi::Cmi(SharedBytes bytes, std::int32_t layout, const PathTargetFinder& findPathTargets)
    : Bytes(bytes ? std::move(bytes) : std::make_shared<const ByteVector>()), Layout(layout) {
    if (Layout == BetaLayout) {
        ParseBeta(findPathTargets);
    } else {
        ParseRelease();
    }
}

std::shared_ptr<Cmi> Cmi::Load(std::string_view path) {
    auto bytes = std::make_shared<const ByteVector>(File::ReadAllBytes(path));
    return std::make_shared<Cmi>(std::move(bytes), ReleaseLayout);
}

std::shared_ptr<Cmi> Cmi::ReadBeta(SharedBytes bytes, const PathTargetFinder& findPathTargets) {
    return std::make_shared<Cmi>(std::move(bytes), BetaLayout, findPathTargets);
}

void Cmi::ReadTables(BinaryReader& reader, bool upperCase) {
    // This is the order in which the tables follow each other in the data.
    NameTable* tables[] = {&ObjectScripts, &Templates, &SpawnScripts, &ArenaScripts};
    for (int t = 0; t < 4; ++t) {
        auto count = static_cast<std::uint32_t>(reader.ReadInt32());
        // A negative count fails here too: -1 becomes 4294967295, which would need over 21 billion
        // bytes.
        if (static_cast<std::int64_t>(count) * kMinimumEntryBytes > reader.Remaining()) {
            ThrowOutOfRange();
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name = ReadPrefixed(reader);
            if (upperCase) {
                name = String::ToUpperInvariant(name);
            }
            std::int32_t position = ToPosition(reader.ReadInt32());
            // A repeated name keeps its last position, while EntryPoints collects the nonzero
            // positions of every repeat.
            tables[t]->GetOrAdd(name) = position;
            // Tables 0 and 2 hold script positions directly. Table 1 points to models and table 3
            // to arena records, whose controllers ParseRelease adds later.
            if ((t == 0 || t == 2) && position != 0) {
                EntryPoints.push_back(position);
            }
        }
    }
}

void Cmi::ParseRelease() {
    BinaryReader reader(*Bytes, kReleaseTablesStart);
    ReadTables(reader, false);
    // The names are copied so that the loop below can rewrite the table's values without iterating
    // over the table.
    std::vector<std::string> arenas;
    for (const auto& [name, position] : ArenaScripts) {
        arenas.push_back(name);
    }
    for (const std::string& name : arenas) {
        BinaryReader record(*Bytes, ArenaScripts.At(name));
        // The leading string is read just to move past it to the music name and the controller
        // offset.
        ReadPrefixed(record);
        MusicTracks.GetOrAdd(name) = ReadPrefixed(record);
        std::int32_t controller = ToPosition(record.ReadInt32());
        ArenaScripts.At(name) = controller;
        if (controller != 0) {
            EntryPoints.push_back(controller);
        }
    }
}

void Cmi::ParseBeta(const PathTargetFinder& findPathTargets) {
    BinaryReader reader(*Bytes, kBetaTablesStart);
    ReadTables(reader, true);
    std::vector<std::string> arenas;
    for (const auto& [name, position] : ArenaScripts) {
        arenas.push_back(name);
    }
    for (const std::string& name : arenas) {
        BinaryReader record(*Bytes, ArenaScripts.At(name));
        MusicTracks.GetOrAdd(name) = String::ToUpperInvariant(ReadPrefixed(record));
        AmbienceSounds.GetOrAdd(name) = String::ToUpperInvariant(ReadPrefixed(record));
        // No controller is read from a beta record, so the record's position gives way to 0, which
        // means none.
        ArenaScripts.At(name) = 0;
    }
    // Comes last because it needs the complete EntryPoints and replaces the buffer that the
    // readers above were opened on.
    ConvertBetaPaths(findPathTargets);
}

void Cmi::ConvertBetaPaths(const PathTargetFinder& findPathTargets) {
    if (!findPathTargets) {
        return;
    }
    std::vector<std::int32_t> targets = findPathTargets(Bytes, EntryPoints);
    ByteVector converted(Bytes->begin(), Bytes->end());
    for (std::int32_t target : targets) {
        // The record will start where the buffer now ends, so its position is taken before the
        // insert. The source is still read from the old Bytes, which does not move while converted
        // grows.
        PathPositions.GetOrAdd(target) = static_cast<std::int32_t>(converted.size());
        ByteVector record = ReadBetaPath(*Bytes, target);
        converted.insert(converted.end(), record.begin(), record.end());
    }
    Bytes = std::make_shared<const ByteVector>(std::move(converted));
}

ByteVector Cmi::ReadBetaPath(ByteSpan bytes, std::int32_t position) {
    std::int32_t n = Formats::Bytes::Int32At(bytes, position);
    std::vector<Vector3> points;
    if (n > 0) {
        // The first point and n - 1 steps must all be there before anything is sized by n.
        std::int64_t needed = 12 + 12 * (static_cast<std::int64_t>(n) - 1);
        // A path of n = 3 needs 12 + 24 = 36 bytes after its count.
        Formats::Bytes::Check(bytes, static_cast<std::int64_t>(position) + 4, needed);
        BinaryReader reader(bytes, position + 4);
        points.reserve(static_cast<std::size_t>(n) + 1);
        points.push_back(reader.ReadVector3());
        for (std::int32_t k = 1; k < n; ++k) {
            points.push_back(points.back() + reader.ReadVector3());
        }
    } else {
        points.emplace_back();
    }
    // Closes the path by repeating its first point. A start of (0,0,0) with steps (10,0,0) and
    // (0,10,0) gives four points ending at (0,0,0), and a record of 4 + 4 * 40 = 164 bytes. A
    // count of zero or less gives two points at the origin.
    points.push_back(points.front());
    auto count = static_cast<std::int32_t>(points.size());
    ByteVector out;
    out.reserve(4 + static_cast<std::size_t>(kPathPointBytes) * points.size());
    AppendInt32(out, count);
    for (std::int32_t i = 0; i < count; ++i) {
        const Vector3& p = points[static_cast<std::size_t>(i)];
        Vector3 incoming = i == 0 ? Vector3() : p - points[static_cast<std::size_t>(i - 1)];
        // Clamped to the last point, whose outgoing step is therefore zero, just as the first
        // point's incoming step is.
        std::int32_t next = std::min(i + 1, count - 1);
        AppendInt32(out, i);
        AppendVector(out, p);
        AppendVector(out, incoming);
        AppendVector(out, points[static_cast<std::size_t>(next)] - p);
    }
    return out;
}

std::shared_ptr<const Model> Cmi::Model(const std::string& typeName) const {
    std::int32_t position = 0;
    // An unknown name and a template without a position both give null.
    if (!Templates.TryGetValue(typeName, position) || position == 0) {
        return nullptr;
    }
    // A reference to the cache slot: if Read throws, the slot stays empty and the next call
    // decodes again.
    std::shared_ptr<const Formats::Model>& cached = m_modelCache[typeName];
    if (!cached) {
        cached = Formats::Model::Read(typeName, *Bytes, position);
    }
    return cached;
}

std::shared_ptr<const ModelAnimation> Cmi::GetModelAnimation(std::int32_t position) const {
    std::shared_ptr<const ModelAnimation>& cached = m_animationCache[position];
    if (!cached) {
        // The name is made from the position in hexadecimal: 500 gives @1f4. The animation shares
        // the buffer and can decode its parts later.
        cached = ModelAnimation::ReadBeta(fmt::format("@{:x}", position), Bytes, position);
    }
    return cached;
}

} // namespace Qor::Formats
