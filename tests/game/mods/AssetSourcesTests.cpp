/*
 * Checks the picture lists that AssetSources gathers from levels, sprite archives and game-wide
 * files, and two helpers that turn bytes into colours. The list tests load fixture data, call one
 * listing function and compare the names in order, then look into the records for picture, palette
 * and the key computed from both. A picture met again is listed again only if the colours its
 * pixels use differ, so palettes and keys matter as much as names. Expected colours are worked out
 * from the fixtures' formulas.
 */
#include "game/assets/AssetSources.h"

#include "formats/data/GameFiles.h"
#include "formats/levels/Cmi.h"
#include "game/audio/SoundBank.h"
#include "game/level/LevelData.h"
#include "game/mods/ContentKey.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

#include "CampaignData.h"
#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace Qor::Game::Mods {
namespace {

using HdTextures::HdSource;
using Tests::Rgb;

std::vector<std::string> Names(const std::vector<HdSource>& sources) {
    std::vector<std::string> names;
    for (const HdSource& source : sources) {
        names.push_back(source.name);
    }
    return names;
}

// A palette holds four bytes for each entry, so entry 200 starts at byte 800. The fourth byte is
// dropped, and the index is not checked here, so callers must pass one that the palette holds.
Rgb ColourOf(const Formats::Palette& palette, std::int32_t index) {
    const auto at = static_cast<std::size_t>(index) * 4;
    return {palette.Colours[at], palette.Colours[at + 1], palette.Colours[at + 2]};
}

// One level of the campaign, loaded as the export loads it.
struct LoadedLevel {
    LoadedLevel(const Formats::QorData& data, std::int32_t number)
        : Level(data, number),
          Scripts(Formats::Cmi::Load(data.GetPath(Formats::GameFiles::LevelFile(number, Formats::GameFiles::LevelScriptsSuffix)))),
          Sounds(Audio::SoundBank::LoadWithSounds(data, number, {})) {}

    // The lambda holds its own shared pointer to the sound bank, so the lookup stays usable even
    // after the LoadedLevel is gone.
    AssetSources::SpriteLookup Lookup() const {
        return [sounds = Sounds](const std::string& name) { return sounds->GetSpriteAnimation(name); };
    }

    Level::LevelData Level;
    std::shared_ptr<Formats::Cmi> Scripts;
    std::shared_ptr<Audio::SoundBank> Sounds;
};

std::shared_ptr<Formats::Bni> CampaignSprites(const Formats::QorData& data) {
    return Formats::Bni::Load(data.GetPath(Formats::GameFiles::SpriteArchive));
}

// A level of three arenas with the given colours, each showing the level texture ROCK.
Tests::LevelFixture ThreeArenaLevel(const std::array<std::uint8_t, 3>& seeds, const Authoring::Bytes& pixels) {
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    level.Textures = {{"ROCK", 0, 0, Authoring::PictureRecord(2, 2, pixels)}};
    for (std::size_t i = 0; i < 3; ++i) {
        level.Arenas[i].Colours = Tests::DataFolderBuilder::ArenaColours(seeds[i]);
        // Arena textures come ahead of the level's, so they are emptied to make ROCK resolve to
        // the texture set above.
        level.Arenas[i].Textures = {};
        level.Arenas[i].Geometry.Materials = {"ROCK"};
    }
    level.Objects = {};
    return level;
}

TEST(AssetSources, AMaterialInThreeArenasGivesOneRecordPerDistinctSetOfTheColoursItsPixelsUse) {
    struct Row {
        std::array<std::uint8_t, 3> Seeds;
        Authoring::Bytes Pixels;
        std::vector<std::size_t> RecordArenas; // the arena whose palette each record carries
    };
    // Entries 64 to 175 come from the arena, the others from the level. With seeds 1, 2, 1, entry
    // 64 is (1, 1, 0), then (2, 2, 1), then (1, 1, 0) again, so the third arena adds nothing.
    // Entries 10, 11, 200 and 201 lie outside that range, so even three different seeds give one
    // record.
    const std::vector<Row> rows = {
        {{1, 1, 1}, {64, 65, 66, 67}, {0}},       // the same arena colours everywhere
        {{1, 2, 1}, {64, 65, 66, 67}, {0, 1}},    // the second arena's differ
        {{1, 2, 3}, {64, 65, 66, 67}, {0, 1, 2}}, // all three differ
        {{1, 2, 3}, {10, 11, 200, 201}, {0}},     // the entries used are the level's in all three
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.Pixels) + " " + ::testing::PrintToString(row.RecordArenas));
        Tests::DataFolderBuilder folder;
        folder.Level(ThreeArenaLevel(row.Seeds, row.Pixels));
        const Formats::QorData data(folder.Root());
        Level::LevelData level(data, 3);
        const std::vector<HdSource> sources =
            AssetSources::LevelTextures(level, *Formats::Cmi::Load(data.GetPath(Formats::GameFiles::LevelFile(3, Formats::GameFiles::LevelScriptsSuffix))));
        ASSERT_EQ(sources.size(), row.RecordArenas.size());
        std::set<std::string> keys;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const HdSource& source = sources[i];
            // PaletteFor has to hand out the same palette object each time it is asked about an
            // arena, because the check below compares shared pointers and not colours.
            const std::shared_ptr<const Formats::Palette> palette = level.PaletteFor(*level.Arenas[row.RecordArenas[i]]);
            EXPECT_EQ(source.name, "ROCK");
            EXPECT_EQ(source.level, 3);
            EXPECT_EQ(source.palette, palette);
            EXPECT_EQ(source.key, ContentKey(*source.image, palette->Colours));
            EXPECT_EQ(source.alphaMode, 0);
            EXPECT_FALSE(source.isImage);
            keys.insert(source.key);
        }
        EXPECT_EQ(keys.size(), sources.size());
    }
}

TEST(AssetSources, LevelTexturesTakeArenaModelAndScriptModelMaterialsArenaByArena) {
    const auto data = Tests::CampaignData();
    struct Row {
        std::int32_t Level;
        std::vector<std::string> Names;
    };
    const std::vector<Row> rows = {
        // HALL: its materials, then Guard's (PEN_7 is no texture), then GUARD's (met already);
        // YARD: STONE and the script model's WOOD again, both under other colours.
        {3, {"FLOOR", "STONE", "WOOD", "STONE", "WOOD"}},
        {4, {"WATER", "TILE"}},
        // The arena's own alias GLASS comes ahead of the level's texture GLASS: no record.
        {5, {"BRICK"}},
        {6, {"PLANK"}},
        // SLATE uses entries below 64 only, the same in both arenas.
        {7, {"SLATE"}},
        {8, {"METAL"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Level);
        LoadedLevel level(*data, row.Level);
        EXPECT_EQ(Names(AssetSources::LevelTextures(level.Level, *level.Scripts)), row.Names);
    }
    // Level 3 lists STONE at 1 and 3, once for each arena. Both records point at one image, so
    // only the palette sets their keys apart.
    LoadedLevel level(*data, 3);
    const std::vector<HdSource> sources = AssetSources::LevelTextures(level.Level, *level.Scripts);
    EXPECT_EQ(sources[1].palette, level.Level.PaletteFor(*level.Level.Arenas[0]));
    EXPECT_EQ(sources[3].palette, level.Level.PaletteFor(*level.Level.Arenas[1]));
    EXPECT_EQ(sources[1].image, sources[3].image);
    EXPECT_NE(sources[1].key, sources[3].key);
    EXPECT_EQ(sources[0].image->Width, 2);
}

TEST(AssetSources, PlayerFramesTakeRidesFromTheLookupFirstAndEveryOtherAnimationFromTheArchive) {
    const auto data = Tests::CampaignData();
    const auto sprites = CampaignSprites(*data);
    struct Row {
        std::int32_t Level;
        std::vector<std::string> Names;
        // Tells the two sources of K_SURF apart: 100 is in the picture from the level's sounds,
        // 120 in the one from the archive. K_SURF_0 is at index 1 in both rows.
        std::uint8_t FirstSurfPixel; // pixel 1 of K_SURF_0
    };
    const std::vector<Row> rows = {
        // Every state's 4 x 8 frame is the same picture: one record, under the first name. The
        // level's sounds hold K_SURF with four frames; K_SURFJ only the archive has.
        {3, {"K_STILL_0", "K_SURF_0", "K_SURF_1", "K_SURF_2", "K_SURF_3", "K_SURFJ_0", "K_SURFJ_1"}, 100},
        // Without it in the sounds, the archive's one-frame K_SURF.
        {4, {"K_STILL_0", "K_SURF_0", "K_SURFJ_0", "K_SURFJ_1"}, 120},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Level);
        LoadedLevel level(*data, row.Level);
        const std::vector<HdSource> sources = AssetSources::YeltSpriteFrames(level.Level, *sprites, level.Lookup());
        ASSERT_EQ(Names(sources), row.Names);
        EXPECT_EQ(sources[1].image->Pixels.at(1), row.FirstSurfPixel);
        for (const HdSource& source : sources) {
            EXPECT_EQ(source.palette, level.Level.Dti->Palette);
            EXPECT_EQ(source.key, ContentKey(*source.image, source.palette->Colours));
            EXPECT_EQ(source.alphaMode, 1);
            EXPECT_FALSE(source.isImage);
        }
    }
}

// The lookup is asked for K_SURF first, and its animation without frames hides the archive's
// K_SURF, which has one. An animation that was found but is empty is thus no reason to fall back
// on the archive, and only K_IDLE_0 is left.
TEST(AssetSources, AnAnimationOfNoFramesAddsNothing) {
    const auto data = Tests::CampaignData();
    LoadedLevel level(*data, 4);
    // K_RUN without frames in the archive, K_SURF without frames from the lookup.
    const auto bytes = std::make_shared<const Formats::ByteVector>(Tests::DataFolderBuilder::SpriteArchiveBytes(
        {{"K_RUN", Authoring::SpriteEntry({})}, {"K_SURF", Authoring::SpriteEntry({Authoring::CodedFrame(2, 1, {3, 4})})},
         {"K_IDLE", Authoring::SpriteEntry({Authoring::CodedFrame(2, 1, {5, 6})})}}));
    const auto sprites = Formats::Bni::FromBytes(bytes);
    const auto empty = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(
        Authoring::BniFile({{"K_SURF", Authoring::SpriteEntry({})}})));
    // Null tells the caller that the lookup has no such animation, which is different from an
    // animation without frames. The capture is by reference, so empty must outlive the lookup.
    const AssetSources::SpriteLookup lookup = [&empty](const std::string& name) {
        return empty->Contains(name) ? empty->GetSpriteAnimation(name) : nullptr;
    };
    EXPECT_EQ(Names(AssetSources::YeltSpriteFrames(level.Level, *sprites, lookup)),
              (std::vector<std::string>{"K_IDLE_0"}));
}

TEST(AssetSources, HudImagesAreTheHudsThenTheScopesThenTheBombSightsUnderTheLevelPalette) {
    const auto data = Tests::CampaignData();
    const auto sprites = CampaignSprites(*data);
    LoadedLevel level(*data, 7);
    const std::vector<HdSource> sources = AssetSources::HudImages(level.Level, *sprites);
    const std::vector<std::string> names = Names(sources);
    // Guards the reads below: begin() + 6 and names[6] need at least seven names.
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"SC_STAT", "SKULL", "SNIP_TXT", "PICKUPS_0", "PICKUPS_1", "PICKUPS_2"}));
    EXPECT_EQ(names[6], "SNIPERS1");
    EXPECT_EQ(names.back(), "CROSS_0");
    EXPECT_EQ(std::count(names.begin(), names.end(), "BOMBTARG_0"), 1);
    for (const HdSource& source : sources) {
        EXPECT_EQ(source.level, 7);
        EXPECT_EQ(source.palette, level.Level.Dti->Palette);
        EXPECT_EQ(source.alphaMode, 1);
        EXPECT_TRUE(source.isImage);
    }
}

TEST(AssetSources, GameImagesSkipMissingAndShortLoadingScreensListFallSpritesFivefoldAndEndWithTheFonts) {
    const auto data = Tests::CampaignData();
    const std::vector<std::string> fallSprites = {"SC_STAT",   "SKULL",     "SNIP_TXT",  "PICKUPS_0", "PICKUPS_1",
                                                  "PICKUPS_2", "PICKUPS_3", "PICKUPS_4", "PICKUPS_5"};
    // One options picture and four loading screens come first, then nine fall sprites five times,
    // so the list has 5 + 45 = 50 names without the fonts and 52 with them.
    std::vector<std::string> expected = {"QOROPT", "LOAD_3", "LOAD_4", "LOAD_7", "LOAD_8"};
    for (int v = 0; v < 5; ++v) {
        expected.insert(expected.end(), fallSprites.begin(), fallSprites.end());
    }
    // The second argument decides about the fonts: with 1 they are absent, with 0 they close the
    // list.
    const std::vector<HdSource> withoutFonts = AssetSources::GameImages(*data, 1);
    EXPECT_EQ(Names(withoutFonts), expected);
    expected.insert(expected.end(), {"FONTBIG", "FONTSML"});
    const std::vector<HdSource> sources = AssetSources::GameImages(*data, 0);
    ASSERT_EQ(Names(sources), expected);

    for (const HdSource& source : sources) {
        EXPECT_EQ(source.level, 0);
        EXPECT_EQ(source.alphaMode, 1);
        EXPECT_TRUE(source.isImage);
        EXPECT_EQ(source.key, ContentKey(*source.image, source.palette->Colours));
    }
    // The options picture under its own colours.
    EXPECT_EQ(sources[0].image->Width, 4);
    EXPECT_EQ(sources[0].image->Pixels, Tests::OptionsPixels());
    EXPECT_EQ(ColourOf(*sources[0].palette, 9), (Rgb{9, 246, 9 ^ 0x5A}));
    // Each fall sprite five times under the palettes FALLP1 to FALLP5, so with five keys.
    for (std::size_t s = 0; s < fallSprites.size(); ++s) {
        std::set<std::string> keys;
        for (std::size_t v = 0; v < 5; ++v) {
            // The five pictures before the fall sprites are skipped, then whole rounds of nine.
            // For v = 2 and s = 1 the index is 5 + 18 + 1 = 24, which is SKULL in the third round,
            // under FALLP3.
            const HdSource& source = sources[5 + v * fallSprites.size() + s];
            EXPECT_EQ(source.image, sources[5 + s].image);
            // Green in entry 3 runs 40, 80, 120, 160, 200 over the rounds, which tells the five
            // palettes apart and fits in a byte.
            EXPECT_EQ(ColourOf(*source.palette, 3), (Rgb{3, static_cast<std::uint8_t>((v + 1) * 40), 252}));
            keys.insert(source.key);
        }
        EXPECT_EQ(keys.size(), 5u) << fallSprites[s];
    }
}

TEST(AssetSources, AMissingFallPaletteThrowsOutOfGameImages) {
    Tests::CampaignFixture campaign = Tests::Campaign();
    std::erase_if(campaign.Fall, [](const Authoring::ArchiveEntry& entry) { return entry.Name == "FALLP4"; });
    Tests::DataFolderBuilder folder;
    folder.Campaign(campaign);
    try {
        AssetSources::GameImages(Formats::QorData(folder.Root()), 1);
        // Reached only if the call came back without throwing. An exception of another type is not
        // caught below and fails the test as well.
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "The given key was not present in the dictionary.");
    }
}

TEST(AssetSources, TextureFrameRgbaReadsOneFrameThroughThePalette) {
    Formats::Texture texture;
    texture.Width = 4;
    texture.Height = 4;
    texture.FrameCount = 4;
    // Each of the four frames has sixteen pixels, so frame 2 covers pixels 32 to 47. A pixel's
    // palette index is its own position, so the output shows which frame was read.
    for (std::int32_t i = 0; i < 64; ++i) {
        texture.Pixels.push_back(static_cast<std::uint8_t>(i));
    }
    // Frame 2 now starts with index 0, whose palette entry is (0, 1, 2, 3). The expected result is
    // (0, 0, 0, 0) instead, so index 0 means transparent and is not looked up.
    texture.Pixels[32] = 0;
    Formats::ByteVector palette(1024);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i / 4 + i % 4); // entry n is (n, n + 1, n + 2, n + 3)
    }
    const Formats::ByteVector rgba = AssetSources::TextureFrameRgba(texture, palette, 2);
    ASSERT_EQ(rgba.size(), 64u);
    EXPECT_EQ(Formats::ByteVector(rgba.begin(), rgba.begin() + 4), (Formats::ByteVector{0, 0, 0, 0}));
    for (std::size_t p = 1; p < 16; ++p) {
        // Pixel 1 has index 33 and gives (33, 34, 35, 255): the colour comes from the palette,
        // while alpha is 255 and not the palette's fourth byte, 36.
        const auto index = static_cast<std::uint8_t>(32 + p);
        EXPECT_EQ(Formats::ByteVector(rgba.begin() + 4 * p, rgba.begin() + 4 * p + 4),
                  (Formats::ByteVector{index, static_cast<std::uint8_t>(index + 1), static_cast<std::uint8_t>(index + 2),
                                       255}));
    }
    EXPECT_THROW(AssetSources::TextureFrameRgba(texture, palette, 4), std::out_of_range);
    EXPECT_THROW(AssetSources::TextureFrameRgba(texture, palette, -1), std::out_of_range);
}

TEST(AssetSources, PaletteAtReadsTheColoursAtTheOffsetAndRefusesBytesPastTheEnd) {
    Formats::ByteVector bytes(10, 7);
    const Formats::ByteVector rgb = Authoring::GradientRgb(256);
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    // Ten filler bytes and 256 colours of three bytes make 778 bytes. A palette at offset 10 ends
    // exactly with the last one, while at offset 11 it would need one byte more.
    const auto palette = AssetSources::PaletteAt(bytes, 10);
    EXPECT_EQ(ColourOf(*palette, 200), (Rgb{200, 55, 200 ^ 0x5A}));
    EXPECT_EQ(palette->Colours[200 * 4 + 3], 255);
    EXPECT_THROW(AssetSources::PaletteAt(bytes, 11), std::out_of_range);
}

} // namespace
} // namespace Qor::Game::Mods
