#pragma once
// One level's game data for the length of a level session: the level description with the
// level palette, the arena archive, the level's texture archive and every arena of the level in
// a fixed order, plus the session's own copy of each arena's triangle flags. Built once per
// session and shared; the decoded files are never changed, only the flag copies are.

#include "formats/geometry/Arena.h"
#include "formats/geometry/Mto.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Palette.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {
class BetaDemo;
class QorData;
} // namespace Qor::Formats

namespace Qor::Game::Level {

class LevelData {
public:
    // The levels of the beta demo are numbered from this one on (961 is its level 1).
    static constexpr std::int32_t FirstBetaLevel = 960;

    // A level of the installed game: description, system colours, arenas, textures and the extra
    // arena geometry of the level's object sound archive. A missing or damaged file
    // throws Formats::GameFileException naming it.
    LevelData(const Formats::QorData& data, std::int32_t level);
    // A level of the beta demo (961 and up), converted into the same structures. Prints a warning
    // line for every arena whose collision tree has nodes that do not hold their triangles.
    LevelData(const Formats::BetaDemo& beta, std::int32_t level);

    // The arena's palette: the level palette with the arena's own colours from entry 64 on. One
    // palette per arena object, made on first request and then handed out again.
    std::shared_ptr<const Formats::Palette> PaletteFor(const Formats::Arena& arena);
    // The archives searched for the arena's material names, in order: its own table, the level's
    // textures, then the table of every arena of the level in list order.
    std::vector<std::shared_ptr<const Formats::TextureArchive>> TextureArchivesFor(const Formats::Arena& arena) const;
    // The first arena of that exact name, or empty.
    std::shared_ptr<const Formats::Arena> FindArena(const std::string& name) const;
    // The description's record of that name, or null; the description keeps owning it.
    const Formats::Dti::ArenaInfo* FindArenaInfo(const std::string& name) const;
    // True when the arena takes part in collision and is drawn while no arena list is active.
    bool IsSolidArena(const std::string& name) const;

    // The position of this arena object in Arenas, or nothing for an arena of another level.
    std::optional<std::size_t> IndexOf(const Formats::Arena& arena) const;
    // The session's triangle flags of the arena at that position of Arenas.
    std::vector<std::int32_t>& FlagsOf(std::size_t arenaIndex) { return TriangleFlags.at(arenaIndex); }
    const std::vector<std::int32_t>& FlagsOf(std::size_t arenaIndex) const { return TriangleFlags.at(arenaIndex); }

    // Members are released in reverse order: the palette cache first, the description last.
    std::int32_t Level = 0;
    // A copy of the level description whose palette has the system colours merged in.
    std::shared_ptr<const Formats::Dti> Dti;
    std::shared_ptr<Formats::Mto> Mto;
    std::shared_ptr<const Formats::TextureArchive> Textures;
    std::vector<std::shared_ptr<const Formats::Arena>> Arenas;
    // One list per arena, parallel to Arenas: the arena's flags, changed by the triangle groups.
    std::vector<std::vector<std::int32_t>> TriangleFlags;
    std::unordered_map<const Formats::Arena*, std::shared_ptr<const Formats::Palette>> Palettes;

private:
    void AddArena(std::shared_ptr<const Formats::Arena> arena);
    void AddArchiveArenas();
    void AddObjectArchiveArenas(const std::string& path);
    void WarnOfBadNodes() const;
};

} // namespace Qor::Game::Level
