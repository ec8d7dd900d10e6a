// The game object of a program run, built in this process on software Vulkan over a synthetic
// data folder: the named user folder, the hidden window's size, and the command line's overrides
// that change the settings record but not the settings file. Every folder is in the test's tree.

#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/devtools/DevUiView.h"
#include "game/flow/DevOverlayLink.h"
#include "game/flow/Game.h"
#include "game/flow/RunDevices.h"
#include "game/hdtextures/HdJob.h"
#include "game/menu/Ui.h"
#include "runtime/core/AppContext.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "../game/hdtextures/HdFixture.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Flow {
namespace {

// Builds a game from command-line arguments and checks its settings record, devices, folders and
// log. Where a test needs files in place, it writes them into the user folder before construction.
// The run loop is never entered, so the results come from construction, teardown or a direct call
// in the test. Tests that read the log hold the game in an inner block and open the log once that
// block has destroyed it.
class GameConstructionTests : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the tree and the user path exist before the
    // two overrides that use them. On destruction the overrides go first, while the folders are
    // still there.
    GameConstructionTests()
        : m_folders({tree / "program", tree / "roaming", tree / "local"}),
          m_user("QOR_USER_DIR", user.c_str()) {
        data.SpriteArchive().FontArchive();
        // The user folder must exist before a test can write its settings file there, which
        // happens ahead of the game.
        Directory::CreateDirectory(tree / "program");
        Directory::CreateDirectory(user);
    }

    // The parsed options are dereferenced without a check, so pass only arguments that the parser
    // accepts. Each call opens the same data folder anew.
    std::unique_ptr<Game> Build(const std::vector<std::string>& arguments) {
        GameOptions options = *GameOptions::FromArguments(GameOptions::ReadArguments(arguments));
        return std::make_unique<Game>(std::make_shared<const Formats::QorData>(data.Root()), std::move(options));
    }
    std::string User(std::string_view name) const { return Path::Combine(user, name); }

    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;
    std::string user = tree / "user";

private:
    AppContext::ScopedOverride m_folders;
    Tests::ScopedEnvironmentVariable m_user;
};

TEST_F(GameConstructionTests, NamedUserFolderIsUsedUnprobedForLogSettingsAndSaves) {
    // An older local folder that a probed program folder would have copied from.
    Directory::CreateDirectory(tree / "local/qor-sdl/saves");
    // The decoy value: a gamma of 0.7 in the record would mean this folder was read, while 1.5 can
    // only come from the named one.
    File::WriteAllText(tree / "local/qor-sdl/settings.cfg", "gamma=0.7\n");
    File::WriteAllText(User("settings.cfg"), "gamma=1.5\n");
    {
        const auto game = Build({"--menu", "--hidden"});
        EXPECT_EQ(game->UserFolder, user);
        EXPECT_FLOAT_EQ(game->Settings->Gamma, 1.5f);
        ASSERT_TRUE(game->SavedGames.has_value());
        EXPECT_EQ(game->SavedGames->Folder(), User("saves"));
    }
    EXPECT_TRUE(File::Exists(User("qor.log")));
    // A probe or a settings file written beside the program would show up here.
    EXPECT_TRUE(Directory::GetFiles(tree / "program").empty());
    EXPECT_FALSE(Directory::Exists(tree / "roaming/qor-sdl"));
}

TEST_F(GameConstructionTests, TheConsolePanelsCloseBoxFollowsTheWindowsTouchControlSet) {
    // The views are made while the pointer is free, when no touch controls are active.
    for (const bool touch : {false, true}) {
        // The options are built by hand because the touch switch is set on them directly, not
        // through an argument.
        GameOptions options = *GameOptions::FromArguments(GameOptions::ReadArguments({"--menu", "--hidden"}));
        options.TouchControls = touch;
        const Game game(std::make_shared<const Formats::QorData>(data.Root()), std::move(options));
        // This holds in both passes, so the close box depends on the set being present, not on its
        // being active.
        EXPECT_EQ(game.Devices->Window->ActiveTouchControls(), nullptr);
        const auto* overlay = dynamic_cast<const DevOverlayLink*>(game.DevUiView.get());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->View().Console->ShowCloseBox, touch ? 1 : 0);
    }
}

TEST_F(GameConstructionTests, OnlyTheTouchLayoutStartAsksTheMenusForTheTouchPage) {
    // The window has no touch controls: only the start on the touch-layout editor offers the
    // options' Touch page.
    struct Row {
        std::vector<std::string> arguments;
        bool touchPage;
    };
    const std::vector<Row> rows = {
        {{"--touch-layout", "--hidden"}, true},
        {{"--menu", "--hidden"}, false},
        {{"--controls", "--hidden"}, false},
        {{"--options", "--hidden"}, false},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, as the checks below are the same for each.
        SCOPED_TRACE(row.arguments.front());
        const auto game = Build(row.arguments);
        ASSERT_FALSE(game->Devices->Window->HasTouchControls());
        EXPECT_EQ(game->Devices->Ui->StartOnTouchLayout, row.touchPage);
    }
}

TEST_F(GameConstructionTests, HiddenWindowIsTheFixedSizeAndNeverShown) {
    // A stored size different from the fixed one, so the check below shows that a hidden window
    // ignores it.
    File::WriteAllText(User("settings.cfg"), "window_size=800x600\n");
    const auto game = Build({"--menu", "--hidden"});
    const Engine::Platform::Window& window = *game->Devices->Window;
    EXPECT_TRUE(window.IsHidden());
    EXPECT_EQ(window.GetSize(), (Engine::Platform::WindowSize{1280, 960}));
    // Asks SDL itself, independently of the wrapper's own answer above.
    EXPECT_NE(SDL_GetWindowFlags(window.Handle()) & SDL_WINDOW_HIDDEN, 0u);
}

TEST_F(GameConstructionTests, OverridesChangeTheRecordOnlyUntilASaveWritesThem) {
    // Both values are the opposite of, or differ from, what the arguments ask for: gamma 0.8
    // becomes 1.2 and gore goes from on to off. The graphics choice is absent from the file.
    const std::string text = "gamma=0.8\ngore=on\n";
    File::WriteAllText(User("settings.cfg"), text);
    const auto game = Build({"--menu", "--hidden", "--enhanced", "--nobloodno", "--gamma=1.2"});
    EXPECT_EQ(game->Settings->Graphics, Engine::Render::Shading::Enhanced);
    EXPECT_FALSE(game->Settings->Gore);
    EXPECT_FLOAT_EQ(game->Settings->Gamma, 1.2f);
    EXPECT_TRUE(game->Devices->Renderer->EnhancedLook);
    // Comparing the whole text also catches a rewrite that keeps the same values.
    EXPECT_EQ(File::ReadAllText(User("settings.cfg")), text);

    ASSERT_TRUE(game->Settings->Save(Settings::PathIn(user)));
    // A fresh load, so the values below come from the file and not from the game's record.
    const Settings saved = Settings::Load(Settings::PathIn(user));
    EXPECT_EQ(saved.Graphics, Engine::Render::Shading::Enhanced);
    EXPECT_FALSE(saved.Gore);
    EXPECT_FLOAT_EQ(saved.Gamma, 1.2f);
}

TEST_F(GameConstructionTests, ModNameWithoutAnInstalledModIsReportedIntoTheLog) {
    { const auto game = Build({"--menu", "--hidden", "--mod=Foo,bar"}); }
    // The comma separates two names, and each gets its own line with its letter case kept.
    const std::string log = File::ReadAllText(User("qor.log"));
    const std::string mods = Path::Combine(user, "mods");
    EXPECT_NE(log.find("No mod Foo in " + mods + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("No mod bar in " + mods + "\n"), std::string::npos) << log;
}

TEST_F(GameConstructionTests, AnOlderHdTexturesFolderIsMovedIntoTheModsBeforeTheCatalogueIsRead) {
    Directory::CreateDirectory(User("textures-hd/LEVEL3"));
    File::WriteAllLines(User("textures-hd/manifest.txt"),
                        {"format=1", "model=realesrgan-x4plus", "scale=2",
                         "00000000000000aa 3 STONE 2 2 1 LEVEL3/stone.png", "00000000000000bb 4 TILE 2 2 1 tile.png"});
    // Plain text is enough here, as the move is expected to count both files without their being
    // real pictures.
    File::WriteAllText(User("textures-hd/LEVEL3/stone.png"), "stone");
    File::WriteAllText(User("textures-hd/tile.png"), "tile");
    {
        const auto game = Build({"--menu", "--hidden"});
        EXPECT_FALSE(Directory::Exists(User("textures-hd")));
        EXPECT_TRUE(File::Exists(User("mods/hd-textures/textures/LEVEL4/TILE@00000000000000bb.png")));
    }
    const std::string log = File::ReadAllText(User("qor.log"));
    EXPECT_NE(log.find("HD textures: 2 images moved into mods/hd-textures\n"), std::string::npos) << log;
    // The catalogue, read after the move, lists the mod.
    EXPECT_NE(log.find("mods: hd-textures\n"), std::string::npos) << log;
}

TEST_F(GameConstructionTests, TheGamesTeardownCancelsAndWaitsForAnHdJobStillRunning) {
    namespace Hd = HdTextures::Tests;
    const std::string tools = HdTextures::HdGenerator::ToolFolder(user);
    Directory::CreateDirectory(tools);
    Engine::Upscale::Tests::WriteMode(tools, "sleep=60");
    HdTextures::HdOptions options = HdTextures::HdOptions::Default();
    options.levels = {3};
    options.source = Hd::ToolServer::Instance().Source();
    // Declared outside the block so that its progress can still be read after the game is
    // destroyed.
    std::shared_ptr<HdTextures::HdJob> job;
    {
        const auto game = Build({"--menu", "--hidden"});
        job = HdTextures::HdJob::Start(std::make_shared<const Formats::QorData>(Hd::HdCampaignFolder().Root()), user,
                                       options);
        // Without this wait the teardown could cancel the job before the tool had started, and
        // there would be no recorded process to check below.
        ASSERT_TRUE(Hd::WaitUntil([&tools] { return !Engine::Upscale::Tests::Starts(tools).empty(); }));
    }
    // Read at once, with no waiting: the phase is final only if the teardown itself waited for the
    // job.
    EXPECT_EQ(job->progress->Snapshot().phase, HdTextures::HdPhase::Cancelled);
    // Cancelling must also end the tool's process group, not just the job that launched it.
    EXPECT_TRUE(Hd::GroupGone(Hd::RecordedPid(Engine::Upscale::Tests::Starts(tools)[0])));
    EXPECT_FALSE(Directory::Exists(User("mods/hd-textures/work")));
}

} // namespace
} // namespace Qor::Game::Flow
