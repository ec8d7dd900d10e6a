// Frames of the statistics screen over the menu services on the renderer of a hidden window
// (software Vulkan under Xvfb), the audio engine muted, in the main thread's CPU time; each frame
// is rendered outside the timing.
//   ScoreFrame: the Dirir-I-raviz page with its five rows in place and 16 heads of the fixture's
//     head model spinning.
//   DebriefingFrame: the debriefing page with three texts of 1 KB each, the first two finished
//     and the third typing, every text laid out again in the frame.
//   LayoutText: one of those texts laid out, in CPU time.

#include "bench/ThreadClock.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/GameState.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/menu/StatsScreen.h"
#include "game/menu/TextLayout.h"
#include "game/menu/Ui.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/StatsFixtures.h"
#include "fixtures/StatsScreenFixtures.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;
using Game::Menu::StatsScreen;

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;
constexpr float Step = 1.0f / 60.0f;
constexpr std::int32_t Heads = 16;
constexpr std::size_t TextBytes = 1024;

// About 1 KB of words and line codes.
Authoring::Bytes LongText(char letter) {
    std::string text;
    while (text.size() + 12 < TextBytes) {
        text += std::string(7, letter) + " ";
        if (text.size() % 48 < 8) {
            text += "\\n";
        }
    }
    Authoring::Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

struct StatsBench {
    StatsBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          audio(true), saves(user.Path()) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        data.File("misc/QorFont.FTI", Tests::StatsFontArchive({{"DEBTOP", LongText('T')},
                                                               {"DEB1S", LongText('L')},
                                                               {"DEBBOT", LongText('B')}}));
        data.File("misc/Stats.bni", Tests::StatsScreenArchive());
        data.File("misc/Stats.mti", Tests::StatsTextures());
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), window, renderer,
                                              audio, input, settings, user.Path());
        run.Stats->Shots = 120;
        run.Stats->ShotHits = 54;
        run.Stats->SniperShots = 10;
        run.Stats->SniperHits = 7;
        run.Stats->Kills = 30;
        run.Stats->Enemies = 35;
        run.Stats->HeadShots = Heads;
    }

    std::unique_ptr<StatsScreen> Make(StatsScreen::Phase phase) {
        auto screen = std::make_unique<StatsScreen>(*ui, run, saves, Game::Menu::StatsPages::Statistics, phase,
                                                    [](const std::string*) {});
        screen->Seed(1);
        return screen;
    }

    // One frame, with Back pressed when asked; the frame is rendered.
    void Frame(StatsScreen& screen, bool back) {
        input.ClearFrameEvents();
        if (back) {
            input.PressMenuKey(Engine::Platform::MenuKey::Back);
        }
        screen.Update(Step, nullptr);
        renderer.RenderFrame({}, {0, 0, 0, 1});
        audio.Mix(Step);
    }

    void Measure(benchmark::State& state, StatsScreen& screen) {
        input.ClearFrameEvents();
        for (auto _ : state) {
            const double start = ThreadSeconds();
            screen.Update(Step, nullptr);
            state.SetIterationTime(ThreadSeconds() - start);
            renderer.RenderFrame({}, {0, 0, 0, 1});
            audio.Mix(Step);
        }
    }

    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Engine::Audio::AudioEngine audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    Game::Flow::GameState run;
    Game::Flow::SaveGames saves;
    std::unique_ptr<Game::Menu::Ui> ui;
};

void BM_ScoreFrame(benchmark::State& state) {
    StatsBench bench;
    const std::unique_ptr<StatsScreen> screen = bench.Make(StatsScreen::Phase::Score);
    // Back completes one step of the rows per frame; the heads then come one per second (a
    // Back would show them all and end the page).
    for (std::int32_t i = 0; i < 3000 && screen->Score().HeadsShown < Heads; ++i) {
        bench.Frame(*screen, screen->FadeIn() >= 1 && screen->Score().RowIndex < 6);
    }
    for (std::int32_t i = 0; i < 60; ++i) {
        bench.Frame(*screen, false); // the rows reach their places
    }
    if (screen->Score().HeadsShown != Heads || screen->FadeOut() >= 0) {
        state.SkipWithError("the score page did not reach its heads");
        return;
    }
    bench.Measure(state, *screen);
}
BENCHMARK(BM_ScoreFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_DebriefingFrame(benchmark::State& state) {
    StatsBench bench;
    const std::unique_ptr<StatsScreen> screen = bench.Make(StatsScreen::Phase::Debriefing);
    for (std::int32_t i = 0; i < 60 && screen->FadeIn() < 1; ++i) {
        bench.Frame(*screen, false);
    }
    bench.Frame(*screen, true);
    bench.Frame(*screen, true);
    for (std::int32_t i = 0; i < 120; ++i) {
        bench.Frame(*screen, false); // the third text types
    }
    if (screen->TextIndex() != 2) {
        state.SkipWithError("the debriefing page is not at its third text");
        return;
    }
    bench.Measure(state, *screen);
}
BENCHMARK(BM_DebriefingFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_LayoutText(benchmark::State& state) {
    const Authoring::Bytes text = LongText('L');
    for (auto _ : state) {
        benchmark::DoNotOptimize(Game::Menu::LayoutText(Formats::ByteSpan(text.data(), text.size() - 1), 120).Total);
    }
}
BENCHMARK(BM_LayoutText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
