/*
 * Turns a level's description and layout into the level's files. WriteLevel compiles the arena,
 * derives the scripts from the cast, and then writes the description, geometry, materials, two
 * sound banks and scripts into the folder. LayoutOf comes first, because WriteLevel needs its
 * layout for the geometry, the start position and the cast alike. Random choices come from the
 * level's own generator, through numbered forks and a few direct draws, so their numbers and order
 * decide what a seed gives.
 */
#include "tools/demo/DemoLevels.h"

#include "tools/authoring/level/BspCheck.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/demo/DemoMaterials.h"
#include "tools/demo/DemoCast.h"
#include "tools/demo/DemoPalette.h"
#include "tools/demo/DemoScripts.h"
#include "tools/demo/DemoSounds.h"
#include "tools/demo/Writers.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Qor::Demo {
namespace {

constexpr std::int32_t SkyWidth = 1024;
constexpr std::int32_t SkyHeight = 128;
constexpr std::uint16_t LoopFlag = 1;
// The skies' zenith and horizon colours, one pair per level.
constexpr std::array<std::array<Rgb, 2>, 6> Skies = {{
    {{{20, 60, 140}, {170, 200, 235}}},
    {{{40, 20, 90}, {240, 150, 90}}},
    {{{10, 40, 90}, {120, 190, 220}}},
    {{{60, 70, 90}, {200, 200, 205}}},
    {{{5, 10, 40}, {90, 60, 140}}},
    {{{30, 90, 160}, {230, 230, 200}}},
}};

std::string LevelFile(std::int32_t level, std::string_view suffix) {
    return fmt::format("TRAVERSE/LEVEL{}/LEVEL{}{}", level, level, suffix);
}

// The level's arena, compiled and checked; an arena an MTO file cannot index is refused.
GeometryFixture CompileArena(const DemoLevel& level, const DemoLayout& layout) {
    // Compiling and both checks come before WriteLevel's first write, so a level refused here
    // leaves none of its files half done.
    const Authoring::CompiledLevel compiled = Authoring::LevelCompiler::Compile(layout.Description);
    const Formats::Arena& arena = *compiled.Arena;
    // The largest signed 16-bit number. Triangles, vertices and nodes are each held to it
    // separately, and a count of exactly 32767 still passes.
    constexpr std::size_t Limit = 32767;
    if (static_cast<std::size_t>(arena.TriangleCount()) > Limit || arena.Vertices.size() > Limit ||
        arena.Nodes.size() > Limit) {
        throw std::runtime_error(fmt::format("Level {} has {} triangles, {} vertices and {} nodes: more than an arena "
                                             "file can index",
                                             level.Number, arena.TriangleCount(), arena.Vertices.size(),
                                             arena.Nodes.size()));
    }
    const Authoring::BspCheckResult check = Authoring::BspCheck::Check(arena);
    if (!check.Passed()) {
        throw std::runtime_error(fmt::format("Level {} fails the collision tree check:\n{}", level.Number, check.Describe()));
    }
    return Authoring::GeometryOf(arena);
}

DtiFile Description(const DemoLevel& level, const DemoLayout& layout, const std::vector<DtiSpotRecord>& spots,
                    DemoRandom& random) {
    // Level 3 takes the first pair and level 8 the last; the remainder would give a level 9 the
    // first pair again.
    const auto& sky = Skies[static_cast<std::size_t>(level.Number - 3) % Skies.size()];
    DtiFile dti;
    dti.PaletteRgb = LevelPaletteRgb(sky[0], sky[1]);
    dti.StartArena = 0;
    dti.StartPosition = {layout.Start.X, layout.Start.Y, layout.Start.Z};
    dti.StartYaw = layout.StartYaw;
    dti.WrapWidth = SkyWidth;
    dti.SkyHeight = SkyHeight;
    dti.HorizonRow = SkyHeight - 16;
    dti.TopColour = Colours::Sky.First;
    dti.BottomColour = Colours::Sky.At(1);
    // The rows of this picture are SkyWidth + 4 pixels long, as SkyPanorama adds four columns that
    // repeat the first ones, while WrapWidth stays at 1024.
    dti.Sky = SkyPanorama(SkyWidth, SkyHeight, random.Fork(1));
    DtiArenaRecord arena;
    arena.Name = ArenaName;
    // The player's start is also a spot, put ahead of the scripts' spots. Its point must stay the
    // same as StartPosition, so both are read from layout.Start.
    DtiSpotRecord start;
    start.Kind = 2;
    start.Number = 1;
    start.Point = {layout.Start.X, layout.Start.Y, layout.Start.Z};
    arena.Spots = {start};
    arena.Spots.insert(arena.Spots.end(), spots.begin(), spots.end());
    dti.Arenas = {arena};
    return dti;
}

// Every sound gets a seed of its own, an offset from the level's. Entries of the same kind, such
// as PICKUP with seed + 4 and COLLECT with seed + 7, are therefore made from different seeds. A
// new entry needs an unused offset.
std::vector<SniEntry> LevelSounds(std::uint64_t seed) {
    return {
        {"MUSIC", LoopFlag, 70, SynthesiseMusic(seed, 16)},
        {"DOOR", 0, 90, SynthesiseSound(SoundKind::Door, seed + 1)},
        {"SHOT", 0, 90, SynthesiseSound(SoundKind::Shot, seed + 2)},
        {"HIT", 0, 90, SynthesiseSound(SoundKind::Hit, seed + 3)},
        {"PICKUP", 0, 90, SynthesiseSound(SoundKind::Pickup, seed + 4)},
        {"BLAST", 0, 100, SynthesiseSound(SoundKind::Blast, seed + 5)},
        // What the scripts' things and the inventory play.
        {"EXPLODE", 0, 100, SynthesiseSound(SoundKind::Blast, seed + 6)},
        {"COLLECT", 0, 90, SynthesiseSound(SoundKind::Pickup, seed + 7)},
        {"APPLE", 0, 90, SynthesiseSound(SoundKind::Pickup, seed + 8)},
        {"ZIBBO", 0, 90, SynthesiseSound(SoundKind::Pickup, seed + 9)},
        {"WMIB", 0, 90, SynthesiseSound(SoundKind::Pickup, seed + 10)},
        {"COW", 0, 90, SynthesiseSound(SoundKind::Hit, seed + 11)},
        {"NUKE", 0, 100, SynthesiseSound(SoundKind::Blast, seed + 12)},
        {"TORNADO", 0, 90, SynthesiseSound(SoundKind::Wind, seed + 13)},
    };
}

} // namespace

const std::array<DemoLevel, 6>& DemoLevels() {
    // The fields are number, title, storeys, columns and panel. A smaller panel cuts the faces
    // into more pieces, so lowering it, or adding storeys or columns, brings a level nearer to the
    // limit in CompileArena.
    static const std::array<DemoLevel, 6> levels = {{
        {3, "The Yard", 2, 2, 2},
        {4, "Three Floors", 3, 2, 2.2f},
        {5, "The Long House", 2, 3, 2.1f},
        {6, "Stairwells", 3, 2, 2.2f},
        {7, "The Tower", 2, 4, 2.2f},
        {8, "The Core", 3, 2, 2.2f},
    }};
    return levels;
}

// Fork 2 belongs to the layout; the sky uses fork 1 and the materials fork 3. Sharing a number
// would tie two of them to the same random stream.
DemoLayout LayoutOf(const DemoLevel& level, const DemoRandom& random) {
    return DescribeLevel(level.Storeys, level.Columns, level.Panel, random.Fork(2));
}

LevelReport WriteLevel(DemoFolder& folder, const DemoLevel& level, const DemoLayout& layout, DemoRandom random) {
    ArenaFixture arena;
    arena.Name = ArenaName;
    // The argument runs from -2 for level 3 to 3 for level 8, so it can be negative.
    arena.Colours = ArenaColoursRgb(level.Number - 5);
    arena.Geometry = CompileArena(level, layout);

    // The scripts are made before the first write because their spots go into the description
    // file, while the scripts themselves are written last.
    const LevelScripts scripts = ScriptsOf(CastOf(level, layout), ArenaName);

    folder.Write(LevelFile(level.Number, ".DTI"), BuildDti(Description(level, layout, scripts.Spots, random)));
    folder.Write(LevelFile(level.Number, "O.MTO"), MtoFile({arena}));
    folder.Write(LevelFile(level.Number, "S.MTI"), MtiFile(LevelMaterials(random.Fork(3))));
    // This draw and the one for LevelSounds come from the same generator in turn; swapping the two
    // lines would change both banks for a given seed.
    folder.Write(LevelFile(level.Number, "O.SNI"), BuildSni({{"STEP", 0, 100, SynthesiseSound(SoundKind::Step, random.Next())}}));
    folder.Write(LevelFile(level.Number, "S.SNI"), BuildSni(LevelSounds(random.Next())));
    folder.Write(LevelFile(level.Number, ".CMI"), BuildCmi(scripts.Scripts));
    return {arena.Geometry.Triangles.size(), arena.Geometry.Vertices.size(), arena.Geometry.Nodes.size()};
}

} // namespace Qor::Demo
