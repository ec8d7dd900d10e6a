/*
 * Exports the pictures and models of a small made-up campaign and checks the files, the console
 * lines and the summary. Most tests build a data folder, run AssetExport::Run into the fixture's
 * temporary folder and then read the results back through PIL, the PNG decoder or the glTF reader.
 * The last two close the circle: they copy exported files into a mod folder and compare what the
 * mod loaders make of them with the game's own data. Console output is captured while the export
 * runs, because its progress and its complaints are part of what is checked.
 */
#include "game/assets/AssetExport.h"

#include "formats/data/GameFiles.h"
#include "formats/levels/Cmi.h"
#include "game/audio/SoundBank.h"
#include "game/level/LevelData.h"
#include "game/assets/AssetSources.h"
#include "game/mods/Gltf.h"
#include "game/mods/ModFiles.h"
#include "game/mods/ModImages.h"
#include "game/mods/ModModels.h"
#include "game/mods/ModelSwap.h"
#include "runtime/core/Exceptions.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "../flow/ConsoleCapture.h"
#include "CampaignData.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

namespace Qor::Game::Mods {
namespace {

using HdTextures::HdSource;
using Tests::Rgb;

// Numbers the pixels in one run across all frames, cut to a byte. Frames(2, 3, 4) holds 0 to 23
// with no value twice, so a picture made from the wrong frame cannot match. A width of 0 gives no
// pixels.
Formats::Texture Frames(std::int32_t width, std::int32_t height, std::int32_t frames) {
    Formats::Texture texture;
    texture.Width = width;
    texture.Height = height;
    texture.FrameCount = frames;
    for (std::int32_t i = 0; i < width * height * frames; ++i) {
        texture.Pixels.push_back(static_cast<std::uint8_t>(i));
    }
    return texture;
}

// Every file below the folder, as paths relative to it.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> files;
    for (const std::string& file : Directory::GetFiles(folder, "*", true)) {
        // The generic form has forward slashes on every platform, which the prefix checks on these
        // paths need.
        files.push_back(std::filesystem::relative(file, folder).generic_string());
    }
    return files;
}

// The files of one folder, without those below it.
std::vector<std::string> FilesIn(const std::string& folder) {
    // The names are not sorted here although the tests compare them as ordered lists. Those lists
    // are in byte order, where J comes before the underscore: K_SURFJ_0.png stands ahead of
    // K_SURF_0.png.
    std::vector<std::string> names;
    for (const std::string& file : Directory::GetFiles(folder)) {
        names.push_back(Path::GetFileName(file));
    }
    return names;
}

// The RGBA pixels PIL reads from a PNG file, or none when PIL does not read it as RGBA.
std::optional<Formats::ByteVector> PilRgba(const std::string& png) {
    // The script leaves the pixels in a file beside the PNG. It is deleted after reading so that
    // it does not turn up among the exported files.
    const std::string raw = png + ".raw";
    const Tests::ToolRun run = Tests::RunTool({Tests::Python, Tests::FixturePath("png/pil_decode.py"), png, raw});
    // A failed run is reported here with the tool's output. A picture read in another mode only
    // gives no value, which the caller has to check before using it.
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    if (run.ExitCode != 0 || !run.Output.starts_with("RGBA ")) {
        return std::nullopt;
    }
    Formats::ByteVector pixels = File::ReadAllBytes(raw);
    File::Delete(raw);
    return pixels;
}

Formats::ByteVector Rgba(const Rgb& rgb) { return {rgb[0], rgb[1], rgb[2], 255}; }

Formats::ByteVector PixelAt(const Formats::ByteVector& rgba, std::int32_t width, std::int32_t x, std::int32_t y) {
    // Four bytes a pixel, row by row: in a picture 2 wide, (1, 1) starts at (1 * 2 + 1) * 4 = 12.
    // The width must be the picture's own and the point must lie inside it, as nothing is checked
    // here.
    const auto at = static_cast<std::size_t>((y * width + x) * 4);
    return {rgba.begin() + at, rgba.begin() + at + 4};
}

class AssetExportTests : public ::testing::Test {
protected:
    // Without an argument this is the root of the export. The mod folders of the later tests stand
    // beside it in the same tree, not in it.
    std::string Out(std::string_view relative = {}) const { return Path::Combine(tree / "out", relative); }

    // GoogleTest makes a new fixture object for each test, so no test sees the files of another.
    Tests::TempFolder tree;
};

TEST_F(AssetExportTests, WriteImageWritesOnePngPerFrameAndGivesTheFrameCount) {
    Formats::ByteVector palette(1024);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Gives all four bytes of entry k the value 255 - k, so each index has a colour of its
        // own: entry 0 is 255 throughout and entry 255 is 0.
        palette[i] = static_cast<std::uint8_t>(255 - i / 4);
    }
    const std::string folder = Out("textures/LEVEL4");
    // Only a texture with several frames gets numbers after its name; a single frame keeps the
    // plain one. A texture without width writes no file and counts 0.
    EXPECT_EQ(AssetExport::WriteImage(folder, "WATER", Frames(2, 3, 4), palette), 4);
    EXPECT_EQ(AssetExport::WriteImage(folder, "TILE", Frames(3, 1, 1), palette), 1);
    EXPECT_EQ(AssetExport::WriteImage(folder, "EMPTY", Frames(0, 4, 1), palette), 0);
    EXPECT_EQ(FilesIn(folder),
              (std::vector<std::string>{"TILE.png", "WATER_0.png", "WATER_1.png", "WATER_2.png", "WATER_3.png"}));
    const Formats::Png::Image frame = Formats::Png::Decode(File::ReadAllBytes(Path::Combine(folder, "WATER_2.png")));
    EXPECT_EQ(frame.Width, 2);
    EXPECT_EQ(frame.Height, 3);
    EXPECT_EQ(frame.Pixels, AssetSources::TextureFrameRgba(Frames(2, 3, 4), palette, 2));
}

TEST_F(AssetExportTests, DistinctByNameKeepsTheFirstRecordOfEachName) {
    std::vector<HdSource> records(5);
    const std::vector<std::string> names = {"STONE", "WOOD", "STONE", "stone", "WOOD"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].name = names[i];
        // The key is the record's place in the list, so the joined result tells which of two
        // records with one name was kept. STONE0 means the first was kept and the one at 2
        // dropped; stone3 stays because case makes it another name.
        records[i].key = std::to_string(i);
    }
    std::vector<std::string> kept;
    for (const HdSource& record : AssetExport::DistinctByName(records)) {
        kept.push_back(record.name + record.key);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"STONE0", "WOOD1", "stone3"}));
}

TEST_F(AssetExportTests, TheCampaignInTheLayoutModsUse) {
    const auto data = Tests::CampaignData();
    Tests::ScopedConsoleCapture console;
    const std::string summary = AssetExport::Run(*data, Out());
    EXPECT_EQ(console.Error(), "");

    // Texture counts are records: WATER's four frames count once.
    const std::map<std::int32_t, std::int32_t> textures = {{3, 10}, {4, 6}, {5, 5}, {6, 5}, {7, 5}, {8, 5}};
    // Models expected for each level. A level with 0 must have no file in its model folder.
    const std::map<std::int32_t, std::int32_t> models = {{3, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 0}, {8, 0}};
    std::string lines;
    std::int32_t textureTotal = 0;
    std::int32_t imageTotal = 0;
    std::int32_t modelTotal = 0;
    for (const std::int32_t level : Tests::CampaignLevels) {
        SCOPED_TRACE(level);
        const std::string folder = fmt::format("LEVEL{}", level);
        textureTotal += textures.at(level);
        // Images are counted from the files on disk, not from a table, so the console line is
        // checked against what was really written.
        imageTotal += static_cast<std::int32_t>(FilesIn(Out("images/" + folder)).size());
        modelTotal += models.at(level);
        EXPECT_EQ(static_cast<std::int32_t>(FilesIn(Out("models/" + folder)).size()), models.at(level));
        // The counts run on from level to level: with 10 textures in level 3 and 6 in level 4, the
        // second line says 16 textures and 2 models.
        lines += fmt::format("LEVEL{}: {} textures, {} images, {} models so far\n", level, textureTotal, imageTotal,
                             modelTotal);
    }
    EXPECT_EQ(console.Out(), lines);
    const std::vector<std::string> gameImages = FilesIn(Out("images"));
    EXPECT_EQ(gameImages, (std::vector<std::string>{"FONTBIG.png", "FONTSML.png", "LOAD_3.png", "LOAD_4.png",
                                                    "LOAD_7.png", "LOAD_8.png", "PICKUPS_0.png", "PICKUPS_1.png",
                                                    "PICKUPS_2.png", "PICKUPS_3.png", "PICKUPS_4.png", "PICKUPS_5.png",
                                                    "QOROPT.png", "SC_STAT.png", "SKULL.png", "SNIP_TXT.png"}));
    // The game-wide pictures belong to no level, so they appear in no progress line and join the
    // total only in the summary.
    imageTotal += static_cast<std::int32_t>(gameImages.size());
    EXPECT_EQ(summary, fmt::format("{} textures, {} images, {} models", textureTotal, imageTotal, modelTotal));

    // Level 3: the arena and model textures, the player's frames, the script model's spelling.
    EXPECT_EQ(FilesIn(Out("textures/LEVEL3")),
              (std::vector<std::string>{"FLOOR.png", "K_STILL_0.png", "K_SURFJ_0.png", "K_SURFJ_1.png", "K_SURF_0.png",
                                        "K_SURF_1.png", "K_SURF_2.png", "K_SURF_3.png", "STONE.png", "WOOD.png"}));
    EXPECT_EQ(FilesIn(Out("models/LEVEL3")), (std::vector<std::string>{"GUARD.glb"}));
    EXPECT_EQ(FilesIn(Out("textures/LEVEL4")),
              (std::vector<std::string>{"K_STILL_0.png", "K_SURFJ_0.png", "K_SURFJ_1.png", "K_SURF_0.png", "TILE.png",
                                        "WATER_0.png", "WATER_1.png", "WATER_2.png", "WATER_3.png"}));
    // The same picture name may stand in a level's folder and in the game-wide one; SC_STAT is
    // expected in both.
    EXPECT_TRUE(File::Exists(Out("images/LEVEL3/SC_STAT.png")));
    EXPECT_TRUE(File::Exists(Out("images/LEVEL3/BOMBTARG_0.png")));
}

TEST_F(AssetExportTests, PicturesShowTheFirstPaletteTheyAreListedWithAndModelsTheScriptFilesSpelling) {
    const auto data = Tests::CampaignData();
    {
        Tests::ScopedConsoleCapture console;
        AssetExport::Run(*data, Out());
    }
    // One exported file with the points to look at. Each point is x, then y, followed by its
    // expected RGBA bytes; Width is needed to find the point in the flat pixel data.
    struct Row {
        std::string File;
        std::int32_t Width;
        std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, Formats::ByteVector>> Pixels;
    };
    const Formats::ByteVector clear = {0, 0, 0, 0};
    const std::vector<Row> rows = {
        // STONE under HALL's colours, not YARD's; index 0 transparent.
        {"textures/LEVEL3/STONE.png", 2, {{{0, 0}, clear}, {{1, 0}, Rgba(Tests::ArenaColour(1, 64))},
                                          {{1, 1}, Rgba(Tests::ArenaColour(1, 66))}}},
        {"textures/LEVEL4/WATER_2.png", 2, {{{1, 1}, Rgba(Tests::ArenaColour(4, 91))}}},
        // The player's frames and the HUD under the level palette.
        {"textures/LEVEL3/K_SURF_3.png", 2, {{{0, 0}, clear}, {{1, 0}, Rgba(Tests::LevelColour(109))}}},
        {"images/LEVEL5/SC_STAT.png", 4, {{{0, 0}, Rgba(Tests::LevelColour(1))}}},
        // The fall sprites under FALLP1; the loading screens and the options picture under their own.
        {"images/SC_STAT.png", 64, {{{1, 0}, {100, 40, 155, 255}}, {{8, 0}, {101, 40, 154, 255}}}},
        {"images/LOAD_7.png", 4, {{{1, 0}, {71, 184, 71 ^ 0x5A, 255}}}},
        {"images/QOROPT.png", 4, {{{0, 0}, clear}, {{3, 3}, {15, 240, 15 ^ 0x5A, 255}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.File);
        // PIL reads the files instead of the project's own decoder, so an error shared by the
        // encoder and that decoder would still be noticed.
        const std::optional<Formats::ByteVector> rgba = PilRgba(Out(row.File));
        ASSERT_TRUE(rgba.has_value());
        for (const auto& [at, pixel] : row.Pixels) {
            EXPECT_EQ(PixelAt(*rgba, row.Width, at.first, at.second), pixel) << at.first << "," << at.second;
        }
    }
    // GUARD's own square, three units high, not the arena's Guard of one unit.
    const GltfModel guard = Gltf::Read(File::ReadAllBytes(Out("models/LEVEL3/GUARD.glb")));
    ASSERT_EQ(guard.Meshes.size(), 1u);
    EXPECT_EQ(guard.Meshes[0].Name, "GUARD");
    float highest = 0;
    for (const GltfPrimitive& primitive : guard.Meshes[0].Primitives) {
        for (const Vector3& p : primitive.Positions) {
            highest = std::max(highest, p.Y);
        }
    }
    // Can be compared exactly because 3 has an exact float form. The arena's model of nearly the
    // same name would give 1.
    EXPECT_EQ(highest, 3.0f);
    ASSERT_EQ(guard.Materials.size(), 2u);
    EXPECT_EQ(guard.Materials[0].Name, "WOOD");
    EXPECT_TRUE(guard.Materials[0].Png.has_value());
    EXPECT_EQ(guard.Materials[1].Name, "PEN_7");
}

TEST_F(AssetExportTests, NamesThatCannotBeFileNamesAreLeftOutWithALineEach) {
    Tests::CampaignFixture campaign = Tests::Campaign();
    Tests::LevelFixture& level = campaign.Level(3);
    const std::vector<std::string> badNames = {"../x", "..", "a\\b", "t\tx"};
    for (std::size_t i = 0; i < badNames.size(); ++i) {
        // Each bad name is entered as a texture of the level and as a material of its first arena.
        // The last byte differs from name to name, 5 to 8.
        level.Textures.push_back({badNames[i], 0, 0, {1, 0, 1, 0, static_cast<std::uint8_t>(5 + i)}});
        level.Arenas[0].Geometry.Materials.push_back(badNames[i]);
    }
    // Reuses the geometry of the arena's first model, so only the name can be the reason for
    // leaving it out.
    level.Arenas[0].Models.push_back({"../m", level.Arenas[0].Models[0].second});
    Tests::DataFolderBuilder folder;
    folder.Campaign(campaign);

    Tests::ScopedConsoleCapture console;
    AssetExport::Run(Formats::QorData(folder.Root()), Out());
    // One line per name, textures before the model. The tab is written as \x09 so the message
    // stays readable, while a backslash is printed as it is.
    EXPECT_EQ(console.Error(), "Not exported: '../x' cannot be a file name\n"
                               "Not exported: '..' cannot be a file name\n"
                               "Not exported: 'a\\b' cannot be a file name\n"
                               "Not exported: 't\\x09x' cannot be a file name\n"
                               "Not exported: '../m' cannot be a file name\n");
    // Still the 10 textures of the unchanged campaign: names that are left out are not counted.
    EXPECT_TRUE(console.Out().starts_with("LEVEL3: 10 textures, "));
    // Walks the whole temporary tree and not just the export, so a file that climbed out through
    // ".." is found too. From a level's texture folder "../x" would land in out/textures/x.png,
    // which fits none of the allowed prefixes.
    for (const std::string& file : Tree(tree.Path())) {
        EXPECT_TRUE(file.starts_with("out/textures/LEVEL") || file.starts_with("out/images/") ||
                    file.starts_with("out/models/LEVEL"))
            << file;
        // Also rules out a bad name being cut down to its last part and written inside a level's
        // folder.
        EXPECT_FALSE(file.ends_with("/x.png") || file.ends_with("/m.glb") || file.ends_with("b.png")) << file;
    }
}

TEST_F(AssetExportTests, AStillNamedLikeAnEarlierFrameIsTheFileThatStays) {
    Tests::CampaignFixture campaign = Tests::Campaign();
    Tests::LevelFixture& level = campaign.Level(4);
    // The still's file name, WATER_1.png, is also that of the second frame of the animated WATER.
    // The still is 1 pixel wide and the frames are 2, so the width tells which one was written
    // last.
    level.Textures.push_back({"WATER_1", 0, 0, {1, 0, 1, 0, 33}});
    level.Arenas[0].Geometry.Materials.push_back("WATER_1");
    Tests::DataFolderBuilder folder;
    folder.Campaign(campaign);
    Tests::ScopedConsoleCapture console;
    AssetExport::Run(Formats::QorData(folder.Root()), Out());
    const Formats::Png::Image still = Formats::Png::Decode(File::ReadAllBytes(Out("textures/LEVEL4/WATER_1.png")));
    EXPECT_EQ(still.Width, 1);
    EXPECT_EQ(Formats::Png::Decode(File::ReadAllBytes(Out("textures/LEVEL4/WATER_2.png"))).Width, 2);
}

TEST_F(AssetExportTests, AMissingGameFileStopsTheExportAndKeepsWhatWasWritten) {
    Tests::DataFolderBuilder folder;
    folder.Campaign(Tests::Campaign());
    // Taken away only after the whole campaign was built, so the levels before 6 are complete and
    // level 6 lacks nothing but its scripts.
    std::filesystem::remove(folder.PathOf(Tests::DataFolderBuilder::LevelFileName(6, ".cmi")));
    const std::string scripts = Formats::QorData(folder.Root())
                                    .GetPath(Formats::GameFiles::LevelFile(6, Formats::GameFiles::LevelScriptsSuffix));
    Tests::ScopedConsoleCapture console;
    try {
        AssetExport::Run(Formats::QorData(folder.Root()), Out());
        FAIL() << "no exception";
    } catch (const FileNotFoundException& error) {
        EXPECT_EQ(std::string(error.what()), "Could not find file '" + scripts + "'.");
    }
    // A level's line comes once the level is done, so levels 3, 4 and 5 make three lines and level
    // 6 none.
    EXPECT_EQ(std::count(console.Out().begin(), console.Out().end(), '\n'), 3);
    EXPECT_TRUE(console.Out().starts_with("LEVEL3: "));
    for (const std::string level : {"LEVEL3", "LEVEL4", "LEVEL5"}) {
        EXPECT_FALSE(FilesIn(Out("textures/" + level)).empty()) << level;
        EXPECT_FALSE(FilesIn(Out("images/" + level)).empty()) << level;
    }
    // The scripts of a level are needed before its first texture is written, so not even the
    // folder exists.
    EXPECT_FALSE(Directory::Exists(Out("textures/LEVEL6")));
    // The game-wide pictures come after all levels and were not reached. The level folders below
    // do not count, since FilesIn looks at one folder only.
    EXPECT_TRUE(FilesIn(Out("images")).empty());
}

TEST_F(AssetExportTests, AnExportedPictureIsWhatTheModImagesFindForItsTexture) {
    const auto data = Tests::CampaignData();
    {
        Tests::ScopedConsoleCapture console;
        AssetExport::Run(*data, Out());
    }
    const std::string mod = tree / "mods/m";
    // Two arena textures and one frame of the player, so both kinds of source pass through the mod
    // folder.
    for (const std::string name : {"STONE", "WOOD", "K_SURF_2"}) {
        const std::string target = Path::Combine(mod, "textures/LEVEL3/" + name + ".png");
        Directory::CreateDirectory(Path::GetDirectoryName(target));
        File::Copy(Out("textures/LEVEL3/" + name + ".png"), target);
    }

    Level::LevelData level(*data, 3);
    const auto scripts = Formats::Cmi::Load(data->GetPath(Formats::GameFiles::LevelFile(3, Formats::GameFiles::LevelScriptsSuffix)));
    // Gathers the records again from the game data, arena and model textures first and the
    // player's frames after them, to have the original indices and palettes to compare with.
    std::vector<HdSource> sources = AssetSources::LevelTextures(level, *scripts);
    const auto sprites = Formats::Bni::Load(data->GetPath(Formats::GameFiles::SpriteArchive));
    const auto bank = Audio::SoundBank::LoadWithSounds(*data, 3, {});
    for (HdSource& frame : AssetSources::YeltSpriteFrames(
             level, *sprites, [&bank](const std::string& name) { return bank->GetSpriteAnimation(name); })) {
        sources.push_back(std::move(frame));
    }
    const std::shared_ptr<ModImages> images = ModImages::Load({FolderFiles::Make(mod)}, 3);
    std::int32_t compared = 0;
    // STONE is listed under more than one palette. Taking the first record of each name picks the
    // palette the export used and keeps the count below at one per name.
    for (const HdSource& source : AssetExport::DistinctByName(sources)) {
        if (source.name != "STONE" && source.name != "WOOD" && source.name != "K_SURF_2") {
            continue;
        }
        SCOPED_TRACE(source.name);
        const std::optional<ModImage> found =
            images->Find(ModImages::Kind::Textures, source.name, *source.image, source.palette->Colours);
        ASSERT_TRUE(found.has_value());
        Formats::ByteVector expected = AssetSources::TextureFrameRgba(*source.image, source.palette->Colours, 0);
        // The loader hands out colours already multiplied by their alpha, so the expected pixels
        // must go through the same step before they are compared.
        ModImages::Premultiply(expected);
        EXPECT_EQ(found->Width, source.image->Width);
        EXPECT_EQ(found->Height, source.image->Height);
        EXPECT_EQ(found->Pixels, expected);
        ++compared;
    }
    // Without this count the test would pass even if none of the three names turned up in the
    // list.
    EXPECT_EQ(compared, 3);
}

TEST_F(AssetExportTests, AnExportedModelComesBackAsASwapOfTheGameModelsOwnShapeAndColours) {
    const auto data = Tests::CampaignData();
    {
        Tests::ScopedConsoleCapture console;
        AssetExport::Run(*data, Out());
    }
    const std::string mod = tree / "mods/m";
    Directory::CreateDirectory(Path::Combine(mod, "models/LEVEL3"));
    File::Copy(Out("models/LEVEL3/GUARD.glb"), Path::Combine(mod, "models/LEVEL3/GUARD.glb"));

    const auto scripts =
        Formats::Cmi::Load(data->GetPath(Formats::GameFiles::LevelFile(3, Formats::GameFiles::LevelScriptsSuffix)));
    const std::shared_ptr<const Formats::Model> guard = scripts->Model("GUARD");
    ASSERT_TRUE(guard);
    Tests::ScopedConsoleCapture console;
    const std::shared_ptr<ModModels> models = ModModels::Load({FolderFiles::Make(mod)}, 3, {guard});
    // The loader complains on the error stream, so silence means the exported model was accepted
    // as it is.
    EXPECT_EQ(console.Error(), "");
    const std::shared_ptr<ModelSwap> swap = models->Find(*guard);
    ASSERT_TRUE(swap);
    // The loop below indexes both lists of parts with the game model's count, so they must be
    // equally long.
    ASSERT_EQ(swap->Parts.size(), guard->Parts.size());
    const auto near = [](const Vector3& a, const Vector3& b) {
        return std::abs(a.X - b.X) <= 1e-5f && std::abs(a.Y - b.Y) <= 1e-5f && std::abs(a.Z - b.Z) <= 1e-5f;
    };
    for (std::size_t p = 0; p < guard->Parts.size(); ++p) {
        ASSERT_TRUE(swap->Parts[p].has_value()) << p;
        const std::vector<Vector3>& game = guard->Parts[p]->Vertices;
        // Checked in both directions: no position of the swap may be new, and no vertex of the
        // game model may be lost. The order of the vertices and how often one is repeated do not
        // matter.
        for (const Vector3& position : swap->Parts[p]->Positions) {
            EXPECT_TRUE(std::any_of(game.begin(), game.end(), [&](const Vector3& v) { return near(v, position); }))
                << position.X << " " << position.Y << " " << position.Z;
        }
        for (const Vector3& vertex : game) {
            EXPECT_TRUE(std::any_of(swap->Parts[p]->Positions.begin(), swap->Parts[p]->Positions.end(),
                                    [&](const Vector3& v) { return near(v, vertex); }))
                << vertex.X << " " << vertex.Y << " " << vertex.Z;
        }
    }
    // WOOD is its picture under white; PEN_7 the level palette's entry 7.
    ASSERT_EQ(swap->Materials.size(), 2u);
    const Rgb pen = Tests::LevelColour(7);
    const std::array<std::array<float, 4>, 2> colours = {{{1, 1, 1, 1}, {pen[0] / 255.0f, pen[1] / 255.0f, pen[2] / 255.0f, 1}}};
    for (std::size_t m = 0; m < 2; ++m) {
        for (std::size_t c = 0; c < 4; ++c) {
            // Allows one step of an 8-bit channel, since the pen's colour started out as whole
            // bytes from 0 to 255.
            EXPECT_NEAR(swap->Materials[m].Colour[c], colours[m][c], 1.0 / 255.0) << m << " " << c;
        }
    }
    EXPECT_TRUE(swap->Materials[0].Image.has_value());
    EXPECT_FALSE(swap->Materials[1].Image.has_value());
}

} // namespace
} // namespace Qor::Game::Mods
