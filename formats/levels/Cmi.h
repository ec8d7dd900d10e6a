#pragma once
// A level's script container: four name tables pointing into the file, the arenas' music and
// ambience, the script entry points, the file's bytes and lazily read models and animations.
// The 1996 beta demo's layout is converted at load: its path blocks are rewritten into the
// release's path records and appended to the bytes.

#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "runtime/io/Bytes.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {

class Cmi {
public:
    using SharedBytes = std::shared_ptr<const ByteVector>;
    using NameTable = Qor::Dictionary<std::string, std::int32_t>;
    using SoundTable = Qor::Dictionary<std::string, std::string>;
    // Finds the beta path blocks that the scripts reachable from the entry points name, in the
    // order first reached (the beta script decoder provides it).
    using PathTargetFinder = std::function<std::vector<std::int32_t>(const SharedBytes&, const std::vector<std::int32_t>&)>;

    static constexpr std::int32_t ReleaseLayout = 0;
    static constexpr std::int32_t BetaLayout = 1;

    // Parses the bytes in the given layout; the beta layout needs the path finder.
    Cmi(SharedBytes bytes, std::int32_t layout, const PathTargetFinder& findPathTargets = {});

    static std::shared_ptr<Cmi> Load(std::string_view path);
    static std::shared_ptr<Cmi> ReadBeta(SharedBytes bytes, const PathTargetFinder& findPathTargets);

    // The template model of a type name; empty when the name is missing or has no record.
    std::shared_ptr<const Formats::Model> Model(const std::string& typeName) const;
    // The beta-layout animation stored at a position, named "@" and the position in hexadecimal.
    std::shared_ptr<const ModelAnimation> GetModelAnimation(std::int32_t position) const;

    // The release path record made from the beta path block at a position of the given bytes.
    static ByteVector ReadBetaPath(ByteSpan bytes, std::int32_t position);

    NameTable ObjectScripts;
    NameTable Templates;
    NameTable SpawnScripts;
    NameTable ArenaScripts;
    SoundTable MusicTracks;
    SoundTable AmbienceSounds;
    Qor::Dictionary<std::int32_t, std::int32_t> PathPositions;
    std::vector<std::int32_t> EntryPoints;
    SharedBytes Bytes;
    std::int32_t Layout = ReleaseLayout;

private:
    void ParseRelease();
    void ParseBeta(const PathTargetFinder& findPathTargets);
    void ReadTables(BinaryReader& reader, bool upperCase);
    void ConvertBetaPaths(const PathTargetFinder& findPathTargets);

    mutable std::unordered_map<std::string, std::shared_ptr<const Formats::Model>> m_modelCache;
    mutable std::unordered_map<std::int32_t, std::shared_ptr<const ModelAnimation>> m_animationCache;
};

} // namespace Qor::Formats
