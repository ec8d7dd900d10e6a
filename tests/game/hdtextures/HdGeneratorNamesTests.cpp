// The generator's naming and bookkeeping: the made file's path, the mod's description, the
// choice of what to make and what to delete, the report line and the picture cap.

#include "game/hdtextures/HdGenerator.h"

#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/RecordingWriter.h"
#include "fixtures/TempFolder.h"


#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Qor::Game::HdTextures {
namespace {

using Qor::Tests::TempFolder;

// A source of that size; its pixels are left out when withPixels is false (only the sizes are read).
HdSource Source(std::string key, std::int32_t width = 2, std::int32_t height = 2, std::int32_t frames = 1,
                std::int32_t level = 3, bool withPixels = true) {
    auto texture = std::make_shared<Formats::Texture>();
    texture->Name = key;
    texture->Width = width;
    texture->Height = height;
    texture->FrameCount = frames;
    if (withPixels) {
        texture->Pixels.assign(static_cast<std::size_t>(width) * height * frames, 7);
    }
    return {level, "T" + key, std::move(key), texture, std::make_shared<Formats::Palette>(), 0, false};
}

std::vector<std::string> Keys(const std::vector<HdSource>& sources) {
    std::vector<std::string> keys;
    for (const HdSource& source : sources) {
        keys.push_back(source.key);
    }
    return keys;
}

TEST(HdGeneratorNamesTests, MadePathPutsKindLevelSafeNameAndKeyTogether) {
    struct Row {
        std::int32_t level;
        std::string name;
        bool isImage;
        std::string expected;
    };
    const std::string key = "0123456789abcdef";
    for (const Row& row : {Row{3, "ST 1.B", false, "textures/LEVEL3/ST_1_B@0123456789abcdef.png"},
                           Row{0, "QOROPT", true, "images/QOROPT@0123456789abcdef.png"},
                           Row{12, "HUD-ring", true, "images/LEVEL12/HUD-ring@0123456789abcdef.png"},
                           Row{0, "K_SURF_3", false, "textures/K_SURF_3@0123456789abcdef.png"}}) {
        EXPECT_EQ(HdGenerator::MadePath(row.level, row.name, key, row.isImage), row.expected) << row.name;
    }
    // Only ASCII letters, digits and "-" stay; every other byte, UTF-8 and separators included, is one "_".
    EXPECT_EQ(HdGenerator::SafeName("a/b\\c..d-E9\xc3\xa9 "), "a_b_c__d-E9___");
    EXPECT_EQ(HdGenerator::SafeName(""), "");
}

TEST(HdGeneratorNamesTests, FoldersAndTheModsDescription) {
    EXPECT_EQ(HdGenerator::ToolFolder("/u"), "/u/tools/realesrgan");
    EXPECT_EQ(HdGenerator::ModFolder("/u"), "/u/mods/hd-textures");
    const Mods::ModInfo info = HdGenerator::MakeModInfo("realesrgan-x4plus", 2);
    EXPECT_EQ(info.Key, "hd-textures");
    const Mods::ModInfo read = Mods::ModInfo::Parse("hd-textures", Mods::ModInfo::Write(info));
    EXPECT_EQ(read.Name, "HD textures (Real-ESRGAN)");
    EXPECT_EQ(read.Author, "made on this computer");
    EXPECT_EQ(read.Version, "");
    EXPECT_EQ(read.Description, "realesrgan-x4plus, 2x");
    EXPECT_EQ(read.Priority, -100);
}

TEST(HdGeneratorNamesTests, DistinctByKeyKeepsTheFirstOfEachKeyInOrder) {
    std::vector<HdSource> list = {Source("b"), Source("a"), Source("b"), Source("c"), Source("a")};
    list[2].name = "second b";
    const std::vector<HdSource> distinct = HdGenerator::DistinctByKey(list);
    EXPECT_EQ(Keys(distinct), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(distinct[0].name, "Tb");
}

// A mod folder whose manifest lists made pictures of levels 3 and 0, each file on disk.
class HdChoiceTests : public testing::Test {
protected:
    void Made(const std::string& key, std::int32_t level) {
        const std::string file = HdGenerator::MadePath(level, "T" + key, key, false);
        Directory::CreateDirectory(Path::GetDirectoryName(mod / file));
        File::WriteAllText(mod / file, "png");
        manifest.entries.GetOrAdd(key) = {key, level, "T" + key, 2, 2, 1, file};
    }
    bool OnDisk(const std::string& key, std::int32_t level) const {
        return File::Exists(mod / HdGenerator::MadePath(level, "T" + key, key, false));
    }

    TempFolder mod;
    HdManifest manifest;
};

TEST_F(HdChoiceTests, RemoveStaleDeletesOnlyTheScannedLevelsUnlistedPictures) {
    Made("a", 3);
    Made("b", 3);
    Made("c", 4);
    Made("d", 0);
    HdGenerator::RemoveStale(mod.Path(), manifest, 3, {Source("a"), Source("c")});
    EXPECT_TRUE(manifest.entries.ContainsKey("a"));
    EXPECT_FALSE(manifest.entries.ContainsKey("b"));
    EXPECT_FALSE(OnDisk("b", 3));
    // Level 4 is not scanned here; "c" listed under level 3 does not matter for it.
    EXPECT_TRUE(manifest.entries.ContainsKey("c"));
    EXPECT_TRUE(OnDisk("c", 4));
    HdGenerator::RemoveStale(mod.Path(), manifest, 0, {});
    EXPECT_FALSE(manifest.entries.ContainsKey("d"));
    EXPECT_FALSE(OnDisk("d", 0));
    // A file already gone is no error.
    File::Delete(mod / manifest.entries.At("a").File);
    EXPECT_NO_THROW(HdGenerator::RemoveStale(mod.Path(), manifest, 3, {}));
    EXPECT_EQ(manifest.entries.Count(), 1);
}

TEST_F(HdChoiceTests, AddMissingTakesUnmadeOrVanishedPicturesOncePerRun) {
    Made("made", 3);
    Made("gone", 3);
    File::Delete(mod / manifest.entries.At("gone").File);
    std::vector<HdSource> todo;
    std::unordered_set<std::string> seen;
    HdGenerator::AddMissing(todo, seen, {Source("made"), Source("gone"), Source("new")}, manifest, mod.Path());
    EXPECT_EQ(Keys(todo), (std::vector<std::string>{"gone", "new"}));
    // The next level lists a picture already taken and one of its own.
    HdGenerator::AddMissing(todo, seen, {Source("new", 2, 2, 1, 4), Source("four", 2, 2, 1, 4)}, manifest, mod.Path());
    EXPECT_EQ(Keys(todo), (std::vector<std::string>{"gone", "new", "four"}));
    EXPECT_EQ(todo[1].level, 3);
}

TEST(HdGeneratorNamesTests, LevelLineSumsTheMipChainsOfEveryFrameAtBothSizes) {
    const std::vector<HdSource> list = {Source("a", 256, 256, 4), Source("b", 512, 256, 1), Source("c", 2, 2, 1)};
    // Worked out by hand: 4 x 349,524 + 699,052 + 20 bytes, and 4 x 5,592,404 + 11,184,812 + 340.
    EXPECT_EQ(HdGenerator::LevelLine(7, list, 4), "LEVEL7: 3 textures, colour textures 2 MB, HD 32 MB");
    EXPECT_EQ(HdGenerator::LevelLine(3, {}, 2), "LEVEL3: 0 textures, colour textures 0 MB, HD 0 MB");
}

TEST(HdGeneratorNamesTests, FolderBytesCountsEveryFileBelowTheFolder) {
    TempFolder folder;
    File::WriteAllText(folder / "a.txt", "12345");
    Directory::CreateDirectory(folder / "x/y");
    File::WriteAllText(folder / "x/y/b.png", std::string(1000, 'b'));
    EXPECT_EQ(HdGenerator::FolderBytes(folder.Path()), 1005);
}

TEST(HdGeneratorNamesTests, PicturesOverTheCapAreLeftOutOfTheToDoListWithOneLineEach) {
    struct Row {
        std::int32_t width, height, frames, scale, toolScale;
        bool fits;
    };
    for (const Row& row : {
             Row{64, 32, 1, 2, 4, true},
             Row{2032, 2032, 1, 2, 4, true},         // the tool's frame is 8192 x 8192
             Row{2033, 16, 1, 2, 4, false},          // the tool's frame is wider than a PNG may be
             Row{1024, 1024, 16, 2, 4, true},        // 2^26 made pixels exactly
             Row{1024, 1024, 17, 2, 4, false},       // over 2^26 made pixels
             Row{2, 2, 2147483647, 4, 4, false},     // a frame count that would overflow 32 bits
             Row{0, 4, 1, 2, 4, false},              // no pixels
             Row{4, 4, 0, 2, 4, false},
         }) {
        EXPECT_EQ(HdGenerator::FitsPictureCap(Source("k", row.width, row.height, row.frames, 3, false), row.scale,
                                              row.toolScale),
                  row.fits)
            << row.width << " x " << row.height << " x " << row.frames;
    }
    std::vector<HdSource> todo = {Source("a"), Source("huge", 1024, 1024, 17, 3, false), Source("b")};
    todo[1].name = "HUGE";
    Qor::Tests::OutputCapture output;
    HdGenerator::LeaveOutOversized(todo, 2, 4);
    EXPECT_EQ(Keys(todo), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(output.Error.Text, "HD textures: HUGE left out: 1024 x 1024 in 17 frames is too large to make\n");
    EXPECT_EQ(output.Out.Text, "");
}

} // namespace
} // namespace Qor::Game::HdTextures
