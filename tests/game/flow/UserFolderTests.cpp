// The user folder of a run: the program's folder when it is writable, else the roaming "qor-sdl"
// folder, and the one-time copy of an older local folder's settings and saves. Every folder is
// pointed into the test's temporary tree; the writability test is handed in because tests run as
// root, who writes even where the folder's mode forbids it.

#include "game/flow/Game.h"
#include "runtime/core/AppContext.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Flow {
namespace {

class UserFolderTests : public ::testing::Test {
protected:
    UserFolderTests()
        : program(tree / "program"), roaming(tree / "roaming"), local(tree / "local"),
          folders({program, roaming, local}) {
        Directory::CreateDirectory(program);
    }

    // An older local folder with settings and two saves.
    void PlantOlderFolder() {
        Directory::CreateDirectory(Path::Combine(olderFolder(), "saves"));
        File::WriteAllText(Path::Combine(olderFolder(), "settings.cfg"), "gamma=1.5\n");
        File::WriteAllText(Path::Combine(olderFolder(), "saves/a.sav"), "A");
        File::WriteAllText(Path::Combine(olderFolder(), "saves/b.sav"), "B");
    }
    std::string olderFolder() const { return Path::Combine(local, "qor-sdl"); }

    Tests::TempFolder tree;
    std::string program;
    std::string roaming;
    std::string local;
    AppContext::ScopedOverride folders;
};

TEST_F(UserFolderTests, ProgramFolderThatCannotBeWrittenGivesTheCreatedRoamingFolderWithoutCopy) {
    PlantOlderFolder();
    std::vector<std::string> probed;
    const std::string folder = Game::FindUserFolder([&probed](std::string_view path) {
        probed.emplace_back(path);
        return false;
    });
    EXPECT_EQ(folder, Path::Combine(roaming, "qor-sdl"));
    EXPECT_TRUE(Directory::Exists(folder));
    EXPECT_EQ(probed, std::vector<std::string>{program});
    EXPECT_TRUE(Directory::GetFiles(folder).empty());
    EXPECT_FALSE(File::Exists(Path::Combine(program, "settings.cfg")));
}

TEST_F(UserFolderTests, WritableProgramFolderTakesTheOlderSettingsAndSavesOnce) {
    PlantOlderFolder();
    const auto writable = [](std::string_view) { return true; };
    ASSERT_EQ(Game::FindUserFolder(writable), program);
    EXPECT_EQ(File::ReadAllText(Path::Combine(program, "settings.cfg")), "gamma=1.5\n");
    EXPECT_EQ(File::ReadAllText(Path::Combine(program, "saves/a.sav")), "A");
    EXPECT_EQ(File::ReadAllText(Path::Combine(program, "saves/b.sav")), "B");

    // The next start finds settings.cfg and copies nothing, not even a new save.
    File::WriteAllText(Path::Combine(olderFolder(), "settings.cfg"), "gamma=2\n");
    File::WriteAllText(Path::Combine(olderFolder(), "saves/c.sav"), "C");
    ASSERT_EQ(Game::FindUserFolder(writable), program);
    EXPECT_EQ(File::ReadAllText(Path::Combine(program, "settings.cfg")), "gamma=1.5\n");
    EXPECT_FALSE(File::Exists(Path::Combine(program, "saves/c.sav")));
}

TEST_F(UserFolderTests, CopyNeverReplacesASaveTheProgramFolderHas) {
    PlantOlderFolder();
    Directory::CreateDirectory(Path::Combine(program, "saves"));
    File::WriteAllText(Path::Combine(program, "saves/a.sav"), "mine");
    ASSERT_EQ(Game::FindUserFolder([](std::string_view) { return true; }), program);
    EXPECT_EQ(File::ReadAllText(Path::Combine(program, "saves/a.sav")), "mine");
    EXPECT_EQ(File::ReadAllText(Path::Combine(program, "saves/b.sav")), "B");
}

TEST_F(UserFolderTests, OlderFolderWithoutSettingsCopiesNoSaves) {
    Directory::CreateDirectory(Path::Combine(olderFolder(), "saves"));
    File::WriteAllText(Path::Combine(olderFolder(), "saves/a.sav"), "A");
    ASSERT_EQ(Game::FindUserFolder([](std::string_view) { return true; }), program);
    EXPECT_FALSE(Directory::Exists(Path::Combine(program, "saves")));
}

} // namespace
} // namespace Qor::Game::Flow
