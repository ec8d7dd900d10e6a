// The game object over the real window, renderer and audio engine on software Vulkan, with the
// real screens: a screenshot run on the main menu writes its picture and says so, a picture that
// cannot be written is reported and still ends the run, and the save prompt screen asks, saves
// and plays on.

#include "GpuTestSupport.h"
#include "MenuFixture.h"
#include "RealGameParts.h"

#include "engine/audio/AudioEngine.h"
#include "engine/diagnostics/LogRing.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/DevUi.h"
#include "game/flow/ConsoleLinks.h"
#include "game/flow/DevSessionLink.h"
#include "game/devtools/DevUiView.h"
#include "game/flow/DevOverlayLink.h"
#include "game/flow/EngineLinks.h"
#include "game/flow/SystemReportLink.h"
#include "game/run/Event.h"
#include "game/flow/Game.h"
#include "game/flow/GameScreens.h"
#include "game/run/SaveGames.h"
#include "game/flow/SavePromptScreen.h"
#include "game/hud/Fonts.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Flow {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;
using Tests::ScopedOutCapture;

constexpr int Width = 320;
constexpr int Height = 240;

class GameFrameLoopTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        data.File(Tests::DataFolderBuilder::MixedCaseFontArchive,
                  Tests::DataFolderBuilder::FontArchiveBytes(Tests::DataFolderBuilder::LevelFontEntries()));
        data.MenuArchives();
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer,
                                        *audio, input, settings, user.Path());
        presenter = std::make_unique<Menu::FramePresenter>(*ui);
    }
    void TearDown() override {
        presenter.reset();
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // Runs a game of the real screens with those arguments to its end.
    void RunGame(const std::vector<std::string>& arguments) {
        GameOptions options = *GameOptions::FromArguments(GameOptions::ReadArguments(arguments));
        Level::RendererTarget target(*renderer);
        Game game(std::move(options),
                  Tests::RealGameParts(*ui, *presenter, std::make_shared<GameState>(), user.Path(), target));
        game.Run();
    }

    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    Tests::TempFolder folder;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Settings settings;
    std::unique_ptr<Menu::Ui> ui;
    std::unique_ptr<Menu::FramePresenter> presenter;
};

TEST_F(GameFrameLoopTests, ScreenshotRunOnTheMainMenuWritesItsPicture) {
    ScopedOutCapture out;
    const std::string path = Path::Combine(folder.Path(), "s.bmp");
    RunGame({"--menu", "--screenshot=" + path, "--wait=0.05"});
    EXPECT_NE(out.Text().find("Saved " + path + "\n"), std::string::npos) << out.Text();
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    EXPECT_EQ(image.Width, Width);
    EXPECT_EQ(image.Height, Height);
}

TEST_F(GameFrameLoopTests, PictureThatCannotBeWrittenIsReportedAndEndsTheRun) {
    ScopedOutCapture out;
    // A folder that is a regular file: the write fails even for root.
    const std::string blocker = Path::Combine(folder.Path(), "file");
    File::WriteAllText(blocker, "x");
    const std::string path = Path::Combine(blocker, "s.bmp");
    RunGame({"--menu", "--screenshot=" + path});
    // The main menu's "Saved Game" row is logged with its page; no picture is.
    EXPECT_EQ(out.Text().find("Saved " + path), std::string::npos) << out.Text();
    EXPECT_NE(out.Text().find("Not saved " + path + ": "), std::string::npos) << out.Text();
}

TEST_F(GameFrameLoopTests, SavePromptScreenAsksSavesThenPlays) {
    GameState state;
    state.Level = 5;
    SavePromptScreen screen(*ui, *presenter, SaveGame::FromState(state, SaveGame::LevelStart), "6");
    EXPECT_EQ(screen.Describe(), std::vector<std::string>{"save prompt"});
    EXPECT_FALSE(screen.IsTextEntryActive());
    // The question first: Accept on its first answer opens the name entry.
    window->PumpEvents(input);
    EXPECT_EQ(screen.Update(1.0f / 60.0f, nullptr), 0);
    Tests::MenuDevices::PushKey(SDL_SCANCODE_RETURN, true);
    window->PumpEvents(input);
    EXPECT_EQ(screen.Update(1.0f / 60.0f, nullptr), 0);
    EXPECT_TRUE(screen.IsTextEntryActive());
    EXPECT_FALSE(SaveGames(user.Path()).Read("6").has_value());
    // Accept on the default name saves and plays in the same frame.
    Tests::MenuDevices::PushKey(SDL_SCANCODE_RETURN, true);
    window->PumpEvents(input);
    EXPECT_EQ(screen.Update(1.0f / 60.0f, nullptr), static_cast<std::int32_t>(Event::Play));
    EXPECT_FALSE(screen.IsTextEntryActive());
    const auto saved = SaveGames(user.Path()).Read("6");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->Level, 5);
    EXPECT_EQ(saved->Type, SaveGame::LevelStart);
}

TEST_F(GameFrameLoopTests, TheMenuServicesSessionHoldsTheProcessLogAndTheConsolesHistory) {
    const std::shared_ptr<DevTools::DevSession> session = ui->Dev;
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(&session->Log, &Engine::Diagnostics::LogRing::Install(1));
    EXPECT_TRUE(session->History->Lines.empty());

    GameState runState;
    const ConsoleParts console = ConsoleParts::Build(*ui, runState, nullptr);
    {
        ScopedOutCapture out;
        console.DevUi->Console->Submit("god");
        EXPECT_EQ(out.Text(), "] god\ngod on from the next level\n");
    }
    EXPECT_EQ(session->History->Lines, std::vector<std::string>{"god"});
    EXPECT_EQ(session->God, 1);
    // The console prints into the process's log, which clear empties.
    session->Log.Add("a line of the log");
    console.DevUi->Console->Submit("clear");
    EXPECT_TRUE(session->Log.Tail(10).empty());
    // Settings changes go through the menu services' save.
    console.DevUi->Console->Submit("difficulty hard");
    EXPECT_EQ(Settings::Load(Settings::PathIn(user.Path())).Difficulty, Difficulty::Hard);
    // The overlay key flips the session's overlay.
    input.OnKey(SDL_SCANCODE_F3, true, false);
    console.DevUi->RouteInput(input, 0.0f);
    EXPECT_EQ(session->Overlay, 1);
}

} // namespace
} // namespace Qor::Game::Flow
