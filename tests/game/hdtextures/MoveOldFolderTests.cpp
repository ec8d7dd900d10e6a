// The take-over of the older output folder textures-hd into the mod folder.

#include "game/hdtextures/HdGenerator.h"

#include "game/mods/ModInfo.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::HdTextures {
namespace {

using Qor::Tests::TempFolder;

// Works on a temporary user folder that holds both the old folder and the mod folder. The place of
// the mod folder is asked from HdGenerator, so the tests do not depend on where it lies.
class MoveOldFolderTests : public testing::Test {
protected:
    std::string Old(const std::string& relative = {}) const { return Path::Combine(user / "textures-hd", relative); }
    std::string New(const std::string& relative = {}) const {
        return Path::Combine(HdGenerator::ModFolder(user.Path()), relative);
    }

    static void Write(const std::string& path, const std::string& text) {
        Directory::CreateDirectory(Path::GetDirectoryName(path));
        File::WriteAllText(path, text);
    }

    // The older layout: three entries, the third of whose files is missing.
    void WriteOldFolder(const std::vector<std::string>& extraLines = {}) {
        // File paths here are relative to the old folder and have no textures/ in front; the entry
        // of level 0 lies in misc.
        std::vector<std::string> lines = {"format=1", "model=realesr-animevideov3", "scale=4",
                                          "00000000000000aa 3 ST_1.B 2 2 1 LEVEL3/stone.png",
                                          "00000000000000bb 0 QOROPT 4 4 1 misc/qoropt.png",
                                          "00000000000000cc 5 GONE 2 2 1 LEVEL5/gone.png"};
        lines.insert(lines.end(), extraLines.begin(), extraLines.end());
        // Creates the old folder with an empty manifest, since only Write makes missing
        // directories; the next line fills it.
        Write(Old("manifest.txt"), "");
        File::WriteAllLines(Old("manifest.txt"), lines);
        Write(Old("LEVEL3/stone.png"), "stone");
        Write(Old("misc/qoropt.png"), "qoropt");
    }

    TempFolder user;
};

TEST_F(MoveOldFolderTests, TheOldPicturesMoveUnderTexturesAndTheOldFolderGoes) {
    WriteOldFolder();
    // Counts moved pictures, not entries: GONE has no file, so three entries give 2.
    EXPECT_EQ(HdGenerator::MoveOldFolder(user.Path()), 2);
    EXPECT_FALSE(Directory::Exists(Old()));
    // The new file name is built from the entry's name and key, not from stone.png. The dot
    // becomes an underscore in the file name only, while the entry keeps ST_1.B as its name. Level
    // 0 gets no level folder.
    EXPECT_EQ(File::ReadAllText(New("textures/LEVEL3/ST_1_B@00000000000000aa.png")), "stone");
    EXPECT_EQ(File::ReadAllText(New("textures/QOROPT@00000000000000bb.png")), "qoropt");

    const std::shared_ptr<HdManifest> manifest = HdManifest::Load(New());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->model, "realesr-animevideov3");
    EXPECT_EQ(manifest->scale, 4);
    ASSERT_EQ(manifest->entries.Count(), 2);
    EXPECT_EQ(manifest->entries.At("00000000000000aa"),
              (HdManifest::Entry{"00000000000000aa", 3, "ST_1.B", 2, 2, 1, "textures/LEVEL3/ST_1_B@00000000000000aa.png"}));
    EXPECT_EQ(manifest->entries.At("00000000000000bb").File, "textures/QOROPT@00000000000000bb.png");
    const Mods::ModInfo info = Mods::ModInfo::Parse("hd-textures", File::ReadAllText(New("mod.txt")));
    EXPECT_EQ(info.Description, "realesr-animevideov3, 4x");
    EXPECT_EQ(info.Priority, -100);
    // Once moved there is nothing left to move.
    EXPECT_EQ(HdGenerator::MoveOldFolder(user.Path()), 0);
}

TEST_F(MoveOldFolderTests, WithTheModsOwnManifestNothingMoves) {
    WriteOldFolder();
    // Three setting lines without entries are enough to block the move, so pictures already in the
    // mod folder are never mixed with old ones.
    Write(New("manifest.txt"), "format=1\nmodel=realesrgan-x4plus\nscale=2\n");
    EXPECT_EQ(HdGenerator::MoveOldFolder(user.Path()), 0);
    EXPECT_EQ(File::ReadAllText(Old("LEVEL3/stone.png")), "stone");
    EXPECT_TRUE(File::Exists(Old("manifest.txt")));
    EXPECT_EQ(HdManifest::Load(New())->entries.Count(), 0);
    // Nor without an old manifest that loads.
    TempFolder other;
    Write(Path::Combine(other / "textures-hd", "manifest.txt"), "not a manifest");
    EXPECT_EQ(HdGenerator::MoveOldFolder(other.Path()), 0);
    // Not even an empty mod folder is left behind when the old manifest does not load.
    EXPECT_FALSE(Directory::Exists(HdGenerator::ModFolder(other.Path())));
}

TEST_F(MoveOldFolderTests, AnEntryNamingAFileOutsideTheOldFolderIsDroppedAndThatFileUntouched) {
    // Both files really exist, so their entries cannot be dropped merely for a missing file, as
    // GONE is.
    Write(user / "secret.png", "mine");
    Write(user / "elsewhere/keep.png", "keep");
    // One path climbs out of the old folder, the other is absolute. The count stays at 2, the same
    // as without these lines.
    WriteOldFolder({"00000000000000dd 3 SECRET 2 2 1 ../secret.png",
                    "00000000000000ee 3 KEEP 2 2 1 " + (user / "elsewhere/keep.png")});
    EXPECT_EQ(HdGenerator::MoveOldFolder(user.Path()), 2);
    EXPECT_EQ(File::ReadAllText(user / "secret.png"), "mine");
    EXPECT_EQ(File::ReadAllText(user / "elsewhere/keep.png"), "keep");
    const std::shared_ptr<HdManifest> manifest = HdManifest::Load(New());
    EXPECT_FALSE(manifest->entries.ContainsKey("00000000000000dd"));
    EXPECT_FALSE(manifest->entries.ContainsKey("00000000000000ee"));
}

} // namespace
} // namespace Qor::Game::HdTextures
