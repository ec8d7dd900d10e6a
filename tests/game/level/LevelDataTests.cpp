/*
 * Checks what LevelData puts together from a game data folder or a beta demo folder: the list of
 * arenas, their session flags, palettes, texture archives and which of them are solid. Builders
 * write small fixture files to disk, a test may change the fixture or the files, and the LevelData
 * constructor then reads them back. Changes therefore have to be made before the load. Missing or
 * damaged files must make the constructor throw, while bad BSP nodes of a beta arena are reported
 * on the console and mended.
 */
#include "game/level/LevelData.h"

#include "formats/beta/BetaDemo.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Palette.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/Expect.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/RecordingWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Names = std::vector<std::string>;
using Rgb = std::array<int, 3>;

// A palette holds four bytes per colour, the fourth being alpha, which is left out here. Entry 5
// starts at byte 20, while TripletOf finds the same colour at byte 15 of a plain RGB list.
Rgb EntryOf(const Formats::Palette& palette, std::size_t entry) {
    return {palette.Colours[entry * 4], palette.Colours[entry * 4 + 1], palette.Colours[entry * 4 + 2]};
}

Rgb TripletOf(const Authoring::Bytes& rgb, std::size_t k) {
    return {rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]};
}

// Keeps order, repeated names and empty names, so a comparison checks the whole arena list
// exactly.
Names NamesOf(const LevelData& level) {
    Names names;
    for (const auto& arena : level.Arenas) {
        names.push_back(arena->Name);
    }
    return names;
}

// A data folder holding one level.
struct LevelFolder {
    explicit LevelFolder(const Tests::LevelFixture& level = Tests::DataFolderBuilder::TinyLevel()) { Builder.Level(level); }

    // Each call reads the folder anew, so files replaced or removed through Builder beforehand
    // take effect. The default is the number of the level that TinyLevel describes.
    std::shared_ptr<LevelData> Load(std::int32_t level = 3) const {
        return std::make_shared<LevelData>(Formats::QorData(Builder.Root()), level);
    }

    Tests::DataFolderBuilder Builder;
};

// An object archive entry with a single triangle. It brings no colours of its own, so the arena
// made from it has to borrow a palette.
Authoring::SniEntry GeometryEntry(const std::string& name, std::vector<std::string> materials) {
    Authoring::GeometryFixture geometry;
    geometry.Materials = std::move(materials);
    geometry.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    geometry.Triangles = {Authoring::TriangleFixture{0, 1, 2, 0, {}, 0}};
    return {name, 0, 0, Tests::DataFolderBuilder::GeometryEntry(geometry)};
}

TEST(LevelDataTests, TheTinyLevelLoadsItsArenasInArchiveOrderThenTheObjectArchiveArenas) {
    LevelFolder folder;
    auto level = folder.Load();
    EXPECT_EQ(level->Level, 3);
    EXPECT_EQ(NamesOf(*level), (Names{"HALL", "YARD", "CAVE", "CHALL"})) << "no wave, no NONE-only entry";
    // Compares pointers, not contents: the level shares the arena with its archive instead of
    // decoding it twice.
    EXPECT_EQ(level->Arenas[0], level->Mto->GetArena("HALL")) << "the archive's own decoded arena";
    ASSERT_EQ(level->TriangleFlags.size(), level->Arenas.size());
    for (std::size_t i = 0; i < level->Arenas.size(); ++i) {
        EXPECT_EQ(level->FlagsOf(i), level->Arenas[i]->TriangleFlags);
        // The addresses have to differ because flags change during play. With a shared list, a
        // change would reach the decoded arena as well.
        EXPECT_NE(level->FlagsOf(i).data(), level->Arenas[i]->TriangleFlags.data()) << "a session copy";
    }
    EXPECT_EQ(level->FlagsOf(0), (std::vector<std::int32_t>{0x01000000, 0x02000002}));
    EXPECT_THROW(level->FlagsOf(4), std::out_of_range);

    EXPECT_EQ(level->FindArena("YARD"), level->Arenas[1]);
    EXPECT_EQ(level->FindArena("yard"), nullptr) << "names compare exactly";
    EXPECT_EQ(level->FindArena("NOTHING"), nullptr);
    ASSERT_NE(level->FindArenaInfo("YARD"), nullptr);
    // The result points into the description's own list, so the address is compared. CHALL comes
    // from the object archive and has no record there.
    EXPECT_EQ(level->FindArenaInfo("YARD"), &level->Dti->ArenaInfos[1]);
    EXPECT_EQ(level->FindArenaInfo("CHALL"), nullptr);
    EXPECT_EQ(level->IndexOf(*level->Arenas[3]), 3u);
    EXPECT_EQ(level->IndexOf(Formats::Arena()), std::nullopt);

    // The fixture's other files read back with their readers.
    auto scripts = Formats::Cmi::Load(Formats::QorData(folder.Builder.Root()).GetPath("TRAVERSE/LEVEL3/LEVEL3.CMI"));
    EXPECT_EQ(scripts->MusicTracks.At("HALL"), "TUNE1");
    EXPECT_EQ(scripts->ArenaScripts.Count(), 3);
}

TEST(LevelDataTests, PalettesMergeTheSystemColoursTheLevelColoursAndEachArenasOwn) {
    LevelFolder folder;
    auto level = folder.Load();
    const Authoring::Bytes system = Authoring::GradientRgb(256);
    const Authoring::Bytes described = Tests::DataFolderBuilder::LevelPaletteRgb();
    const Formats::Palette& merged = *level->Dti->Palette;
    EXPECT_EQ(EntryOf(merged, 0), (Rgb{0, 0, 0})) << "entry 0 stays as the description gave it";
    // Three ranges make up the merged palette: entry 0 from the description, 1 to 63 from the
    // system colours and 64 to 255 from the description again.
    for (std::size_t i = 1; i < 64; ++i) {
        EXPECT_EQ(EntryOf(merged, i), TripletOf(system, i)) << i;
    }
    for (std::size_t i = 64; i < 256; ++i) {
        EXPECT_EQ(EntryOf(merged, i), TripletOf(described, i)) << i;
    }

    const auto hall = level->FindArena("HALL");
    auto palette = level->PaletteFor(*hall);
    EXPECT_EQ(level->PaletteFor(*hall), palette) << "cached per arena";
    const Authoring::Bytes colours = Tests::DataFolderBuilder::ArenaColours(1);
    EXPECT_EQ(EntryOf(*palette, 5), TripletOf(system, 5));
    // The arena's own 112 colours replace entries 64 to 175. Entry 176 is the first one above them
    // and still has the level's colour.
    for (std::size_t k = 0; k < 112; ++k) {
        EXPECT_EQ(EntryOf(*palette, 64 + k), TripletOf(colours, k)) << k;
    }
    EXPECT_EQ(EntryOf(*palette, 176), TripletOf(described, 176)) << "above the arena's colours";
    EXPECT_EQ(palette->Colours[64 * 4 + 3], merged.Colours[64 * 4 + 3]) << "alpha stays";

    // The collision arena CHALL has no colours and borrows those of HALL.
    auto collision = level->PaletteFor(*level->FindArena("CHALL"));
    // CHALL without its first letter is HALL, whose colours it takes. It still gets a palette
    // object of its own, so the pointers differ while the colours match.
    EXPECT_NE(collision, palette);
    EXPECT_EQ(collision->Colours, palette->Colours);
    EXPECT_NE(level->PaletteFor(*level->FindArena("YARD"))->Colours, palette->Colours);
    // Palettes are made when first asked for: HALL, CHALL and YARD have one by now, while nobody
    // has asked for CAVE's.
    EXPECT_EQ(level->Palettes.size(), 3u);
}

TEST(LevelDataTests, ArenasWithoutColoursBorrowTheNamesakesOrTheFirstArenas) {
    auto fixture = Tests::DataFolderBuilder::TinyLevel();
    // Replaces the object archive, so CHALL is gone. The three entries cover a name that leads to
    // YARD, one whose shorter form ALL matches no arena, and an empty name.
    fixture.Objects = {GeometryEntry("XYARD", {"ROCK"}), GeometryEntry("HALL", {"ROCK"}), GeometryEntry("", {"ROCK"})};
    LevelFolder folder(fixture);
    auto level = folder.Load();
    EXPECT_EQ(NamesOf(*level), (Names{"HALL", "YARD", "CAVE", "XYARD", "HALL", ""}));
    EXPECT_EQ(level->FindArena("HALL"), level->Arenas[0]) << "the first of two arenas of one name";

    // These references outlive the pointers returned here because the level's cache keeps the
    // palettes.
    const auto& yard = level->PaletteFor(*level->Arenas[1])->Colours;
    const auto& hall = level->PaletteFor(*level->Arenas[0])->Colours;
    EXPECT_EQ(level->PaletteFor(*level->Arenas[3])->Colours, yard) << "XYARD borrows YARD's";
    auto second = level->PaletteFor(*level->Arenas[4]);
    EXPECT_EQ(second->Colours, hall) << "no arena ALL: the first arena's colours";
    EXPECT_NE(second, level->PaletteFor(*level->Arenas[0])) << "two arena objects, two palettes";
    // The first letter is cut off to find the namesake, which an empty name doesn't have, so the
    // search ends in an exception and not in the first arena's colours.
    EXPECT_THROW(level->PaletteFor(*level->Arenas[5]), std::out_of_range) << "an empty name has no shorter form";
}

TEST(LevelDataTests, ObjectArchiveEntriesBecomeArenasUnlessTheirOnlyMaterialIsNone) {
    struct Case {
        const char* What;
        std::vector<Authoring::SniEntry> Objects;
        Names Extra;
    };
    // Only a material list of exactly one name, spelled NONE in capitals, keeps an entry out. Two
    // NONEs, small letters or an empty list all let it in.
    const std::vector<Case> cases = {
        {"only waves", {{"STEP", 0, 0, Tests::DataFolderBuilder::WaveSound()}}, {}},
        {"NONE alone", {GeometryEntry("A", {"NONE"})}, {}},
        {"NONE twice", {GeometryEntry("B", {"NONE", "NONE"})}, {"B"}},
        {"none in small letters", {GeometryEntry("C", {"none"})}, {"C"}},
        {"another single name", {GeometryEntry("D", {"ROCK"})}, {"D"}},
        {"no material at all", {GeometryEntry("E", {})}, {"E"}},
        {"entry order kept", {GeometryEntry("G", {"X"}), GeometryEntry("F", {"NONE"}), GeometryEntry("A", {"X"})}, {"G", "A"}},
    };
    for (const Case& c : cases) {
        auto fixture = Tests::DataFolderBuilder::TinyLevel();
        // The new list replaces CHALL, so the expected names start from the three arenas of the
        // level archive alone.
        fixture.Objects = c.Objects;
        LevelFolder folder(fixture);
        Names expected = {"HALL", "YARD", "CAVE"};
        expected.insert(expected.end(), c.Extra.begin(), c.Extra.end());
        EXPECT_EQ(NamesOf(*folder.Load()), expected) << c.What;
    }
}

TEST(LevelDataTests, TextureArchivesAreSearchedOwnThenLevelThenEveryArenas) {
    LevelFolder folder;
    auto level = folder.Load();
    const auto& yard = *level->Arenas[1];
    auto archives = level->TextureArchivesFor(yard);
    // The arena's own table comes first, then the level's, then those of all arenas in list order.
    // YARD's table therefore appears twice, at 0 and at 3, and CHALL's, the fourth arena, at 5.
    ASSERT_EQ(archives.size(), level->Arenas.size() + 2);
    EXPECT_EQ(archives[0], yard.TextureTable);
    EXPECT_EQ(archives[1], level->Textures);
    for (std::size_t i = 0; i < level->Arenas.size(); ++i) {
        EXPECT_EQ(archives[i + 2], level->Arenas[i]->TextureTable) << i;
    }
    EXPECT_TRUE(archives[0]->Textures.ContainsKey("GRASS"));
    EXPECT_TRUE(archives[1]->Textures.ContainsKey("WALL"));
    ASSERT_TRUE(archives[5]);
    EXPECT_EQ(archives[5]->Textures.Count(), 0) << "CHALL's table is empty";
}

TEST(LevelDataTests, SolidArenasAreTheStartArenaPortalArenasAndUnlistedOnes) {
    LevelFolder folder;
    auto level = folder.Load();
    EXPECT_TRUE(level->IsSolidArena("HALL")) << "at the start position";
    EXPECT_TRUE(level->IsSolidArena("YARD")) << "a portal spot";
    EXPECT_FALSE(level->IsSolidArena("CAVE")) << "listed, no portal spot";
    EXPECT_TRUE(level->IsSolidArena("CHALL")) << "not listed";
    EXPECT_TRUE(level->IsSolidArena("hall"));

    auto fixture = Tests::DataFolderBuilder::TinyLevel();
    // The start moves to the record of CAVE, and YARD loses its spots, so neither HALL nor YARD
    // has a reason left to be solid.
    fixture.Description.StartArena = 2;
    fixture.Description.Arenas[1].Spots.clear();
    // A second record of the name CAVE goes to the end of the list. The start index still means
    // the first one.
    fixture.Description.Arenas.push_back({"CAVE", 0, {{6, 0, 0, {}, Authoring::Bytes(12, 0)}}});
    LevelFolder moved(fixture);
    auto other = moved.Load();
    EXPECT_FALSE(other->IsSolidArena("HALL"));
    EXPECT_FALSE(other->IsSolidArena("YARD")) << "a record without spots";
    EXPECT_TRUE(other->IsSolidArena("CAVE")) << "the first record of the name sits at the start position";

    auto empty = Tests::DataFolderBuilder::TinyLevel();
    // With no records the start index points at nothing and must not be looked up. Each name then
    // counts as unlisted, even the empty one.
    empty.Description.Arenas.clear();
    LevelFolder unlisted(empty);
    auto none = unlisted.Load();
    for (const char* name : {"HALL", "YARD", "CAVE", "CHALL", ""}) {
        EXPECT_TRUE(none->IsSolidArena(name)) << name;
    }
}

TEST(LevelDataTests, MissingFilesAndEntriesFailTheConstruction) {
    LevelFolder folder;
    EXPECT_THROW(folder.Load(4), FileNotFoundException) << "no level 4";

    const std::vector<const char*> files = {"Traverse/Level3/level3o.mto", "Traverse/Level3/level3s.mti",
                                            "Traverse/Level3/level3o.sni", "misc/QorFont.FTI"};
    for (const char* file : files) {
        // A fresh folder for each file, so that exactly one is missing. Removing a path that
        // doesn't exist is no error, so a misspelt name in the list shows up as a load that
        // doesn't throw.
        LevelFolder partial;
        std::filesystem::remove(partial.Builder.PathOf(file));
        EXPECT_THROW(partial.Load(), FileNotFoundException) << file;
    }

    LevelFolder noSystemColours;
    // The font archive is there but holds FONTBIG alone. The failure is thus a key that isn't
    // found, told apart from a missing file by its message.
    noSystemColours.Builder.File(Tests::DataFolderBuilder::MixedCaseFontArchive, Authoring::FtiFile({{"FONTBIG", {1}}}));
    Tests::ExpectOutOfRange([&] { noSystemColours.Load(); }, Messages::KeyNotFound);

    LevelFolder cut;
    // The file exists, so opening it works and the failure comes from reading its contents, as
    // out_of_range.
    cut.Builder.File("Traverse/Level3/level3o.mto", Authoring::Bytes(30, 0xFF));
    EXPECT_THROW(cut.Load(), std::out_of_range);
}

TEST(LevelDataTests, BetaLevelsListTheConvertedArenasThenTheCollisionArenas) {
    Tests::BetaFolderBuilder beta;
    beta.SyntheticLevel();
    // Has to stand before the level is built, because warnings are written while the constructor
    // runs.
    Tests::ConsoleCapture console;
    LevelData level(Formats::BetaDemo(beta.Root()), 961);
    EXPECT_EQ(level.Level, 961);
    EXPECT_EQ(NamesOf(level), (Names{"ROOM1", "LAB2", "CAVE", "C2"}));
    EXPECT_EQ(console.Output.Text, "") << "every node holds its triangles";
    // Entry 5 comes from the level's own colours here. In a level of the data folder it lies in
    // the range 1 to 63 that the system colours fill.
    EXPECT_EQ(EntryOf(*level.Dti->Palette, 5), TripletOf(Tests::BetaFolderBuilder::LevelRgb(), 5)) << "no system colours";
    EXPECT_EQ(level.TriangleFlags.size(), 4u);
    EXPECT_EQ(level.FlagsOf(2), level.Arenas[2]->TriangleFlags);
    EXPECT_EQ(level.PaletteFor(*level.Arenas[2])->Colours, level.PaletteFor(*level.Arenas[0])->Colours)
        << "no arena AVE: the first arena's colours";
}

TEST(LevelDataTests, BetaArenasWithBadNodesAreReportedAndStillLoad) {
    Tests::BetaFolderBuilder beta;
    beta.SyntheticLevel();
    Authoring::GeometryFixture bad = Tests::BetaFolderBuilder::CollisionGeometry();
    // The node is copied before either is changed, so each of the two has one fault of its own and
    // the warning counts 2.
    bad.Nodes.push_back(bad.Nodes[0]);
    bad.Nodes[0].Back = 7;        // no such node
    bad.Nodes[1].FirstCount = 4;  // past the only triangle
    // Takes the place of the collision file that SyntheticLevel wrote for c2. The arena is listed
    // and reported as C2, in capitals.
    beta.Bsp(1, "c2", bad);
    Tests::ConsoleCapture console;
    LevelData level(Formats::BetaDemo(beta.Root()), 961);
    EXPECT_EQ(NamesOf(level), (Names{"ROOM1", "LAB2", "CAVE", "C2"}));
    EXPECT_EQ(console.Output.Text, "Warning: C2: 2 BSP nodes don't hold their triangles\n");
    const auto& c2 = *level.Arenas[3];
    // Both faults are mended in the loaded arena, so code walking the tree finds no child outside
    // the node list and no range past the last triangle.
    EXPECT_EQ(c2.Nodes[0].BackChild(), -1) << "a bad child counts as none";
    EXPECT_LE(c2.Nodes[1].First.End, c2.TriangleCount()) << "a bad range is clipped";
}

} // namespace
} // namespace Qor::Game::Level
