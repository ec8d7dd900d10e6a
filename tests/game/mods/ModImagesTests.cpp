/*
 * Checks how replacement pictures from mod folders and archives are indexed, chosen, decoded and
 * handed to the renderer. A test writes real PNG files into a temporary folder, loads the mods for
 * a level (or for none) in order of priority, then looks up a game texture by kind, name and
 * pixels. What comes back is compared by its first pixel or its size, and problems are read from
 * the captured console. Palette and textures are fixed helper values, because a keyed file is
 * found by a hash of both. The later tests replace the file source or hook the archive reads to
 * watch the early decoding done by the load itself.
 */
#include "game/mods/ModImages.h"

#include "game/mods/ContentKey.h"
#include "game/mods/ZipFiles.h"

#include "ModFixtures.h"

#include "runtime/threading/Parallel.h"

#include "../flow/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace Qor::Game::Mods {
namespace {

using Kind = ModImages::Kind;
using Palette = std::vector<std::uint8_t>;

// Pixels are palette indices, one byte each, with the frames one after another. Without a list
// every index is 1, so two calls of the same size give the same content key; a list given must
// hold width * height * frames entries, as its length isn't checked here.
Formats::Texture Image(std::int32_t width, std::int32_t height, std::int32_t frames = 1,
                       std::vector<std::uint8_t> pixels = {}) {
    Formats::Texture texture;
    texture.Width = width;
    texture.Height = height;
    texture.FrameCount = frames;
    texture.Pixels = pixels.empty() ? std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * frames), 1)
                                    : std::move(pixels);
    return texture;
}

// 256 entries of four bytes, where entry n is n in all four: bytes 4 to 7 are 1, bytes 8 to 11 are
// 2.
Palette GreyPalette() {
    Palette palette(1024);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i / 4);
    }
    return palette;
}

// The first pixel's red, green, blue and alpha.
std::vector<std::uint8_t> FirstPixel(const ModImage& image) {
    // Needs an image of at least one pixel, as the range isn't checked. The colour is already
    // multiplied by its alpha.
    return {image.Pixels.begin(), image.Pixels.begin() + 4};
}

// With alpha 255 premultiplying changes nothing, so the expected colour equals the one written in
// the PNG item: 102030ff is Colour(16, 32, 48).
std::vector<std::uint8_t> Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

// Each test gets its own temporary folder with the mods side by side under mods/. Lookups go
// through Find with the one grey palette; m_still, a single 4x4 frame of index 1, serves where the
// size of the game's texture doesn't matter.
class ModImagesTests : public ::testing::Test {
protected:
    std::string Mod(const std::string& name) const { return m_folder / ("mods/" + name); }
    ModFilesPtr Folder(const std::string& name) const { return FolderFiles::Make(Mod(name)); }
    std::optional<ModImage> Find(const std::shared_ptr<ModImages>& images, const std::string& name,
                                 const Formats::Texture& texture, Kind kind = Kind::Textures) const {
        return images->Find(kind, name, texture, m_palette);
    }

    Tests::TempFolder m_folder;
    Palette m_palette = GreyPalette();
    Formats::Texture m_still = Image(4, 4);
};

// Level 3 gives green and level 5 blue from their own folders; level 4 and no level fall back to
// the plain red file. Files in a folder that isn't a level's, or one folder deeper inside a
// level's, don't answer.
TEST_F(ModImagesTests, LevelFilesBeforePlainFilesForTheirLevelOnly) {
    Tests::MakePngs({Mod("one/textures/wall.png=2x2:ff0000ff"), Mod("one/textures/LEVEL3/wall.png=2x2:00ff00ff"),
                     Mod("one/textures/LEVEL5/wall.png=2x2:0000ffff"), Mod("one/textures/extra/stone.png=2x2:ffffffff"),
                     Mod("one/textures/LEVEL3/deep/sky.png=2x2:ffffffff"), Mod("two/textures/level3/WALL.PNG=2x2:808080ff")});
    const std::vector<std::pair<std::optional<std::int32_t>, std::vector<std::uint8_t>>> cases = {
        {3, Colour(0, 255, 0)}, {4, Colour(255, 0, 0)}, {5, Colour(0, 0, 255)}, {std::nullopt, Colour(255, 0, 0)}};
    for (const auto& [level, colour] : cases) {
        const auto images = ModImages::Load({Folder("one")}, level);
        const std::optional<ModImage> wall = Find(images, "WALL", m_still);
        ASSERT_TRUE(wall);
        EXPECT_EQ(FirstPixel(*wall), colour);
        EXPECT_FALSE(Find(images, "stone", m_still));
        EXPECT_FALSE(Find(images, "sky", m_still));
        EXPECT_FALSE(Find(images, "wall", m_still, Kind::Images));
        // Exactly one name for levels 3 and 5 also shows that LEVEL3/deep/sky.png stays out of the
        // index, rather than being indexed and then refused.
        EXPECT_EQ(images->Indexes().front().at(Kind::Textures)->LevelNames.size(), level == 3 || level == 5 ? 1u : 0u);
    }
    // Folder and file differ in case from what is asked: level3/WALL.PNG answers for level 3 and
    // the name wall.
    const auto two = ModImages::Load({Folder("two")}, 3);
    ASSERT_TRUE(Find(two, "wall", m_still));
    EXPECT_EQ(FirstPixel(*Find(two, "wall", m_still)), Colour(128, 128, 128));
    EXPECT_TRUE(two->IsDecoded({two->Indexes().front().at(Kind::Textures)->LevelNames.begin()->second}));
}

// The part after @ is the content key of the game's texture, and it answers whatever name is
// asked. Its LEVEL5 folder only decides whether the load decodes it ahead of time.
TEST_F(ModImagesTests, KeyedFilesAnswerEverywhereAndDecodeEarlyOnlyInTheirLevel) {
    const std::string key = ContentKey(m_still, m_palette);
    Tests::MakePngs({Mod(fmt::format("keyed/textures/LEVEL5/wall@{}.png=2x2:102030ff", key)),
                     Mod("keyed/textures/LEVEL5/plain.png=2x2:ffffffff"),
                     Mod(fmt::format("both/textures/other@{}.png=2x2:0000ffff", String::ToUpperInvariant(key))),
                     Mod("both/textures/wall.png=2x2:ff0000ff"), Mod("plain/textures/wall.png=2x2:00ff00ff")});
    for (const std::optional<std::int32_t> level : {std::optional<std::int32_t>(5), std::optional<std::int32_t>(1),
                                                    std::optional<std::int32_t>()}) {
        const auto images = ModImages::Load({Folder("keyed")}, level);
        const ModFile file = images->Indexes().front().at(Kind::Textures)->Keys.begin()->second;
        // Has to come before the first lookup, which would decode the file itself and hide whether
        // the load did.
        EXPECT_EQ(images->IsDecoded(file), level == 5);
        const std::optional<ModImage> wall = Find(images, "any name", m_still);
        ASSERT_TRUE(wall);
        EXPECT_EQ(FirstPixel(*wall), Colour(16, 32, 48));
        // Same name and size, but filled with index 2 instead of 1: the key differs and no plain
        // file has that name, so nothing answers.
        EXPECT_FALSE(Find(images, "any name", Image(4, 4, 1, std::vector<std::uint8_t>(16, 2))));
    }
    // Mods one after another: a higher-priority plain name beats a lower keyed file; within one
    // mod the keyed file wins.
    EXPECT_EQ(FirstPixel(*Find(ModImages::Load({Folder("plain"), Folder("keyed")}, 1), "wall", m_still)),
              Colour(0, 255, 0));
    // Blue is the keyed file, whose key is spelt in upper case here, so this also holds the key
    // comparison to ignoring case.
    EXPECT_EQ(FirstPixel(*Find(ModImages::Load({Folder("both")}, 1), "wall", m_still)), Colour(0, 0, 255));
}

// A texture of several frames can be replaced by one tall file or by files numbered from _0. The
// replacement may be larger than the original: 64x256 for four frames of 32x32 gives four frames
// of 64x64.
TEST_F(ModImagesTests, FramesStackedInOneFileOrInFrameFiles) {
    Tests::ScopedConsoleCapture console;
    Tests::MakePngs({Mod("tall/textures/anim.png=64x256:ff0000ff"), Mod("short/textures/anim.png=64x250:ff0000ff"),
                     Mod("parts/textures/anim_0.png=64x64:000000ff"), Mod("parts/textures/anim_1.png=64x64:010000ff"),
                     Mod("parts/textures/anim_2.png=64x64:020000ff"), Mod("parts/textures/anim_3.png=64x64:030000ff"),
                     Mod("gap/textures/anim_0.png=64x64:000000ff"), Mod("gap/textures/anim_1.png=64x64:000000ff"),
                     Mod("gap/textures/anim_3.png=64x64:000000ff"), Mod("sizes/textures/anim_0.png=64x64:000000ff"),
                     Mod("sizes/textures/anim_1.png=64x64:000000ff"), Mod("sizes/textures/anim_2.png=64x64:000000ff"),
                     Mod("sizes/textures/anim_3.png=64x32:000000ff"), Mod("still/textures/wall_0.png=4x4:ffffffff")});
    const Formats::Texture anim = Image(32, 32, 4);
    const std::optional<ModImage> tall = Find(ModImages::Load({Folder("tall")}, 1), "anim", anim);
    ASSERT_TRUE(tall);
    EXPECT_EQ((std::vector<std::int32_t>{tall->Width, tall->Height, tall->Frames}), (std::vector<std::int32_t>{64, 64, 4}));
    EXPECT_EQ(tall->Pixels.size(), 64u * 256 * 4);
    // Rows that do not divide into the frames pass the file over, and the next mod answers.
    const std::optional<ModImage> parts = Find(ModImages::Load({Folder("short"), Folder("parts")}, 1), "anim", anim);
    ASSERT_TRUE(parts);
    // Height is that of one frame, not of the four together.
    EXPECT_EQ(parts->Height, 64);
    for (std::size_t frame = 0; frame < 4; ++frame) {
        // The red byte of each file is its frame number, so this proves the order. A frame takes
        // 64 * 64 * 4 = 16384 bytes, so frame 2 starts at byte 32768.
        EXPECT_EQ(parts->Pixels[frame * 64 * 64 * 4], frame);
    }
    // Frame 2 is missing, so the set is incomplete and frames 0, 1 and 3 aren't used.
    EXPECT_FALSE(Find(ModImages::Load({Folder("gap")}, 1), "anim", anim));
    EXPECT_FALSE(Find(ModImages::Load({Folder("sizes")}, 1), "anim", anim));
    // A texture with a single frame doesn't take a _0 file.
    EXPECT_FALSE(Find(ModImages::Load({Folder("still")}, 1), "wall", m_still));
    // Compares the whole output: the uneven file (250 / 4 leaves 2 rows over) and the mixed sizes
    // get a line each, while the gap and the lone _0 file are passed over silently.
    EXPECT_EQ(console.Error(),
              fmt::format("Mod image {}: 250 rows aren't 4 frames\nMod image anim: frames of different sizes\n",
                          Mod("short/textures/anim.png")));
}

// A failed decode is remembered, so a texture asked for again and again doesn't fill the console.
// Releasing the decoded images forgets the failure too, and the next lookup tries the file and
// reports it again.
TEST_F(ModImagesTests, BrokenFileIsReportedOnceUntilReleased) {
    Tests::ScopedConsoleCapture console;
    Tests::WriteText(Mod("bad/textures/wall.png"), "not a png");
    Tests::MakePngs({Mod("bad/textures/huge.png=8193x1:ffffffff")});
    const auto images = ModImages::Load({Folder("bad")}, 1);
    EXPECT_FALSE(Find(images, "wall", m_still));
    EXPECT_FALSE(Find(images, "wall", m_still));
    const std::string line = fmt::format("Mod image {}: ", Mod("bad/textures/wall.png"));
    EXPECT_TRUE(console.Error().starts_with(line)) << console.Error();
    // The search starts at position 1 to skip the report at position 0; finding nothing means the
    // second lookup was silent.
    EXPECT_EQ(console.Error().find(line, 1), std::string::npos);
    images->ReleaseDecoded();
    EXPECT_FALSE(Find(images, "wall", m_still));
    EXPECT_NE(console.Error().find(line, 1), std::string::npos);
    EXPECT_FALSE(Find(images, "huge", m_still));
    EXPECT_NE(console.Error().find("8193"), std::string::npos) << console.Error();
    // Only successful replacements count, and none of these lookups had one.
    EXPECT_TRUE(images->Replaced().empty());
}

TEST_F(ModImagesTests, ADamagedReplacementIsOneLineAndLeftOutOrDecodedWholeAtEveryCut) {
    Tests::MakePngs({Mod("whole/textures/wall.png=6x5:20406080")});
    const std::vector<std::uint8_t> png = File::ReadAllBytes(Mod("whole/textures/wall.png"));
    // Every cut of the file, and the whole file with a byte of its image data inverted.
    std::vector<std::vector<std::uint8_t>> damaged;
    // Starts with the empty file and ends one byte short of the whole one.
    for (std::size_t length = 0; length < png.size(); ++length) {
        damaged.emplace_back(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length));
    }
    damaged.push_back(png);
    // A PNG ends with a 12-byte IEND chunk, preceded by the 4-byte CRC of the image data chunk, so
    // 20 bytes from the end still lies within that chunk's data.
    damaged.back()[png.size() - 20] ^= 0xFF;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        // A new capture for each round, so the line counted below belongs to this file alone.
        Tests::ScopedConsoleCapture console;
        const std::string mod = fmt::format("cut{}", i);
        Directory::CreateDirectory(Mod(mod + "/textures"));
        File::WriteAllBytes(Mod(mod + "/textures/wall.png"), damaged[i]);
        std::shared_ptr<ModImages> images;
        ASSERT_NO_THROW(images = ModImages::Load({Folder(mod)}, 1));
        std::optional<ModImage> found;
        ASSERT_NO_THROW(found = Find(images, "wall", m_still));
        // Both outcomes are allowed, but nothing between them: a picture of full width with a
        // silent console, or no picture and exactly one line.
        if (found) {
            // Cut only in what follows the picture's data.
            EXPECT_EQ(found->Width, 6);
            EXPECT_EQ(console.Error(), "");
            continue;
        }
        const std::string line = fmt::format("Mod image {}: ", Mod(mod + "/textures/wall.png"));
        EXPECT_TRUE(console.Error().starts_with(line)) << console.Error();
        EXPECT_EQ(std::count(console.Error().begin(), console.Error().end(), '\n'), 1) << console.Error();
    }
}

// Replaced lists the names as they were asked for, each once and in order of first use: three
// lookups of wall make one entry, while Wall is a second one although the same file answers.
TEST_F(ModImagesTests, ReplacedNamesAndTheRenderersAnswer) {
    Tests::MakePngs({Mod("m/textures/wall.png=2x6:ff000080"), Mod("m/images/logo.png=3x2:00ff00ff")});
    const auto images = ModImages::Load({Folder("m")}, std::nullopt);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Find(images, "wall", m_still));
    }
    EXPECT_TRUE(Find(images, "Wall", m_still));
    EXPECT_FALSE(Find(images, "logo", m_still));
    EXPECT_EQ(images->Replaced(), (std::vector<std::string>{"wall", "Wall"}));
    // Through the renderer's interface the kind is a plain number: 0 finds the textures, 1 the
    // images, and 2 finds nothing.
    const Engine::Render::IReplacementImages& renderer = *images;
    const auto stacked = renderer.Find(0, "wall", Image(2, 2, 3), m_palette);
    ASSERT_TRUE(stacked);
    // Here the height covers all frames stacked, 3 * 2 = 6 rows, unlike ModImage, which gives the
    // height of one frame.
    EXPECT_EQ((std::vector<std::int32_t>{stacked->Width, stacked->Height}), (std::vector<std::int32_t>{2, 6}));
    EXPECT_EQ(std::vector<std::uint8_t>(stacked->Rgba.begin(), stacked->Rgba.begin() + 4),
              (std::vector<std::uint8_t>{128, 0, 0, 128}));
    const auto logo = renderer.Find(1, "logo", m_still, m_palette);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->Rgba.size(), 3u * 2 * 4);
    EXPECT_FALSE(renderer.Find(2, "logo", m_still, m_palette));
}

// Each colour becomes colour * alpha / 255: 200 * 128 / 255 is about 100.4 and gives 100. Alpha 0
// clears the colour, alpha 255 keeps it, and alpha itself never changes.
TEST(ModImagePixelsTests, PremultipliedByAlpha) {
    std::vector<std::uint8_t> pixels = {200, 100, 50, 128, 200, 100, 50, 0, 200, 100, 50, 255, 255, 255, 255, 1};
    ModImages::Premultiply(pixels);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{100, 50, 25, 128, 0, 0, 0, 0, 200, 100, 50, 255, 1, 1, 1, 1}));
}

// Index 5 takes its colour from bytes 20 to 22 of the palette. Entry 0 doesn't count even though
// the image uses index 0, nor do alpha bytes or entries the image doesn't use; one step in a used
// colour, 30 to 31, gives another key.
TEST(ModImagePixelsTests, ContentKeyHashesSizeIndicesAndUsedColours) {
    const Formats::Texture image = Image(2, 1, 1, {0, 5});
    Palette palette(1024, 0);
    palette[20] = 10;
    palette[21] = 20;
    palette[22] = 30;
    EXPECT_EQ(ContentKey(image, palette), "e18e505c006c3dfe");
    Palette unused = palette;
    unused[0] = 99;      // entry 0
    unused[23] = 7;      // entry 5's alpha
    unused[4 * 6] = 1;   // an unused entry
    EXPECT_EQ(ContentKey(image, unused), "e18e505c006c3dfe");
    palette[22] = 31;
    EXPECT_EQ(ContentKey(image, palette), "523aac0d8ce6bd0b");
}

// A source whose reads throw an exception outside the file family.
class ThrowingFiles final : public ModFiles {
public:
    ThrowingFiles() : ModFiles("throwing") {}
    bool Exists(std::string_view) const override { return true; }
    // Lists sixteen files in the level's folder whatever folder is asked for, so a load for level
    // 1 has files to decode early and reaches ReadAll.
    std::vector<std::string> List(std::string_view folder) const override {
        std::vector<std::string> paths;
        for (int i = 0; i < 16; ++i) {
            paths.push_back(fmt::format("{}/LEVEL1/f{}.png", folder, i));
        }
        return paths;
    }
    Formats::ByteVector ReadAll(std::string_view) const override {
        ++Reads;
        throw std::logic_error("not a file problem");
    }
    std::string FullPath(std::string_view path) const override { return std::string(path); }
    // Atomic because a load may read on several threads, and mutable because ReadAll is const.
    mutable std::atomic<int> Reads{0};
};

// A damaged picture is reported and left out, but an exception of another kind must not vanish in
// the decoding threads: it comes out of Load with its type kept.
TEST(ModImagesDecodeTests, ExceptionsOutsideTheFileFamilyReachTheCaller) {
    const auto source = std::make_shared<ThrowingFiles>();
    EXPECT_THROW(ModImages::Load({source}, 1), std::logic_error);
    EXPECT_GE(source->Reads.load(), 1);
}

// Counts, per archive, the positioned reads in progress, and the most seen at once for one archive
// and over all archives.
struct ReadWatch {
    // Called on entering and on leaving a positioned read. The lock is released before the sleep,
    // so that other threads can enter and be counted; the sleep holds the read open for 2 ms,
    // which makes an overlap likely to show.
    static void Hook(const ZipFiles& archive, bool entering) {
        std::unique_lock lock(Mutex);
        int& inside = Inside[&archive];
        inside += entering ? 1 : -1;
        Total += entering ? 1 : -1;
        MostInOne = std::max(MostInOne, inside);
        MostInAll = std::max(MostInAll, Total);
        lock.unlock();
        if (entering) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static inline std::mutex Mutex;
    // Static like the rest, since the hook is a plain function without an object. Nothing resets
    // the peaks, so another test using this hook would start from them.
    static inline std::map<const ZipFiles*, int> Inside;
    static inline int Total = 0;
    static inline int MostInOne = 0;
    static inline int MostInAll = 0;
};

// Two archives with the same twelve entries give the load work it can share out between archives,
// while the reads within one must take turns.
TEST(ModImagesDecodeTests, ReadsOfOneArchiveNeverOverlapWhileArchivesDecodeTogether) {
    Tests::TempFolder folder;
    std::vector<std::string> pngs;
    std::vector<std::string> entries;
    for (int i = 0; i < 12; ++i) {
        pngs.push_back(folder / fmt::format("png/f{}.png=8x8:ff00ff80", i));
        entries.push_back(fmt::format("textures/LEVEL2/f{}.png=@{}", i, folder / fmt::format("png/f{}.png", i)));
    }
    Tests::MakePngs(pngs);
    const auto a = ZipFiles::Open(Tests::MakeModZip(folder / "a.zip", entries));
    const auto b = ZipFiles::Open(Tests::MakeModZip(folder / "b.zip", entries));
    ASSERT_TRUE(a && b);
    // Set after opening and cleared before the lookup, so only the reads of the load are counted.
    ZipFiles::SetReadHook(&ReadWatch::Hook);
    const auto images = ModImages::Load({a, b}, 2);
    ZipFiles::SetReadHook(nullptr);
    // One, not zero, also proves that the hook ran.
    EXPECT_EQ(ReadWatch::MostInOne, 1);
    // With a single processor nothing has to run side by side, so an overlap is asked for only
    // with more.
    if (Threading::Parallel::ProcessorCount() > 1) {
        EXPECT_GE(ReadWatch::MostInAll, 2);
    }
    const std::optional<ModImage> found = images->Find(Kind::Textures, "f3", Image(8, 8), GreyPalette());
    ASSERT_TRUE(found);
    EXPECT_EQ(FirstPixel(*found), (std::vector<std::uint8_t>{128, 0, 128, 128}));
}

// Preload takes the names with their textures and decodes the file a lookup would try first. The
// LEVEL4 file plays no part without a level, and a name without any file is passed over.
TEST_F(ModImagesTests, PreloadDecodesWhatTheLookupsTryFirst) {
    Tests::MakePngs({Mod("m/textures/run_0.png=2x2:ff0000ff"), Mod("m/textures/stand.png=2x2:ff0000ff"),
                     Mod("m/textures/LEVEL4/stand.png=2x2:00ff00ff")});
    const auto images = ModImages::Load({Folder("m")}, std::nullopt);
    const Formats::Texture still = Image(2, 2);
    images->Preload({{"stand", &still}, {"run", &still}, {"none", &still}}, GreyPalette());
    const auto& names = images->Indexes().front().at(Kind::Textures)->Names;
    EXPECT_TRUE(images->IsDecoded(names.at("stand")));
    // The texture of run has one frame, so its lookup wouldn't try run_0 and the preload leaves
    // that file alone.
    EXPECT_FALSE(images->IsDecoded(names.at("run_0")));
    images->ReleaseDecoded();
    // Releasing drops the decoded pixels but keeps the index, so the name can still be looked up
    // here.
    EXPECT_FALSE(images->IsDecoded(names.at("stand")));
}

} // namespace
} // namespace Qor::Game::Mods
