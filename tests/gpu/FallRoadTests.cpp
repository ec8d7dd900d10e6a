// The fall inside a whole game run with the real screens: a run started on the fall of level 3
// plays the fall (on Easy) to its end through the game object's frame loop and starts the level
// with the fall's health and pickups; the run's clock is the test's (50 ms a frame).

#include "GpuTestSupport.h"
#include "RealGameParts.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/fall/FallScreen.h"
#include "game/flow/Game.h"
#include "game/flow/GameScreens.h"
#include "game/flow/LevelScreenMaker.h"
#include "game/run/Settings.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/FallFixtures.h"
#include "fixtures/PlayerAnimations.h"
#include "fixtures/RuntimeLevelBuilder.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace Qor::Game::Flow {
namespace {

using Tests::ScopedOutCapture;

constexpr std::int64_t FrameNanoseconds = 50'000'000; // two calls of the clock a frame
constexpr int LevelFrames = 5;

TEST(FallRoadTests, AFallStartedRunPlaysTheFallThenTheLevelWithItsHealthAndPickups) {
    Tests::ValidationLayer::Instance().TakeNewReports();
    Tests::DataFolderBuilder data;
    Tests::LevelFixture level = Tests::RuntimeLevel();
    level.Description.StartPosition = {3, 6, 0};
    for (auto& entry : Tests::PlayerAnimations()) {
        level.Sprites.push_back(std::move(entry));
    }
    data.Level(level); // level 3, the third of the play order: fall 3
    Tests::FallDataOptions fall;
    fall.Falls = {3};
    Tests::WriteFallData(data, fall);
    Tests::TempFolder user;
    ScopedOutCapture out;
    {
        auto window = std::make_unique<Engine::Platform::Window>("QOR", 320, 240, true);
        auto renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = 320;
        renderer->OffscreenHeight = 240;
        auto audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        Engine::Platform::Input input;
        Settings settings;
        settings.Difficulty = Difficulty::Easy; // four points a hit: the fall is survived
        auto ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer,
                                             *audio, input, settings, user.Path());
        Menu::FramePresenter presenter(*ui);

        GameOptions options = *GameOptions::FromArguments(GameOptions::ReadArguments({"--fall=3"}));
        auto runState = std::make_shared<GameState>();
        Level::RendererTarget target(*renderer);
        GameParts parts = Tests::RealGameParts(*ui, presenter, runState, user.Path(), target);
        parts.Screens = std::make_unique<GameScreens>(*ui, runState, presenter, MakeLevelScreenMaker(*ui, runState));
        // The clock: 50 ms a frame; a few frames into the level the window is closed.
        Game* running = nullptr;
        bool sawFall = false;
        int levelCalls = 0;
        int calls = 0;
        parts.Nanoseconds = [&, now = std::int64_t{0}]() mutable {
            if (running != nullptr) {
                sawFall = sawFall || dynamic_cast<Fall::FallScreen*>(running->CurrentScreen.get()) != nullptr;
                // A run that never reaches the level ends after 100 s.
                const bool late = ++calls == 4000;
                if ((running->LevelSession && ++levelCalls == 2 * LevelFrames) || late) {
                    SDL_Event quit{};
                    quit.type = SDL_EVENT_QUIT;
                    SDL_PushEvent(&quit);
                }
            }
            return now += FrameNanoseconds / 2;
        };
        Game game(std::move(options), std::move(parts));
        game.RunState = runState;
        running = &game;
        game.Run();
        EXPECT_TRUE(sawFall);
        ASSERT_NE(game.LevelSession, nullptr);
        // The level took the fall's outcome out of the run state.
        EXPECT_FALSE(runState->FallResult.has_value());
    }
    const std::string& text = out.Text();
    EXPECT_NE(text.find("Fall: index 2 difficulty 0 "), std::string::npos) << text;
    std::smatch ended;
    const std::regex endLine(R"(\nFall ended t [\d.]+ .* health (\d+) pickups ([^\n]*)\n)");
    ASSERT_TRUE(std::regex_search(text, ended, endLine)) << text;
    const std::string started =
        "Level starts with the fall's health " + ended[1].str() + " and pickups " + ended[2].str() + "\n";
    EXPECT_NE(text.find(started), std::string::npos) << text;
    Tests::ValidationLayer::Instance().ExpectNoReports();
}

} // namespace
} // namespace Qor::Game::Flow
