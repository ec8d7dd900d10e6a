// The main menu on the renderer of a hidden window (software Vulkan under Xvfb) with a muted
// audio engine, measured in the main thread's CPU time of the timed call alone; each frame is
// rendered and mixed outside the timing.
//   MenuFrame: MainMenu::Update while the title movie plays, a 600 x 360 FLC of 100 frames of
//     byte runs (one picture decoded and uploaded about every other frame at 60 frames a second),
//     with the main page's rows and the version text; the frame's present is left out.
//   SlideshowStart: Slideshow::Start with ten 600 x 360 GIF slides of noise, the LZW table
//     filling and clearing over and over (the worst case for the reader): the slides are read and
//     the movie's last picture shown.

#include "bench/ThreadClock.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/GameState.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/menu/MainMenu.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Slideshow.h"
#include "game/menu/Ui.h"
#include "game/menu/VideoPlayer.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/MovieFixtures.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/TempFolder.h"
#include "tools/authoring/media/WaveWriter.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <optional>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;

constexpr int TargetWidth = 600;
constexpr int TargetHeight = 360;
constexpr float Frame60 = 1.0f / 60;
constexpr std::uint16_t MovieFrames = 100;
constexpr int SlideCount = 10;

Authoring::Bytes Wave() { return Authoring::WaveWriter().Format(1, 22050, 8).Chunk("data", Authoring::Bytes(22050, 140)).Take(); }

struct MenuBench {
    MenuBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          audio(true), saves(user.Path()) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        data.File("MISC/QORFONT.FTI", Tests::DataFolderBuilder::FontArchiveBytes({{"SND_PUSH", Wave()}}));
        data.File("MISC/OPTIONS.BNI",
                  Authoring::BniFile({{"QOROPT", Authoring::LbbFile(Authoring::GradientRgb(256), 4, 4, Authoring::Bytes(16, 3))},
                                  {"MAINSONG", Wave()}}));
        data.File("MISC/FLIC/QOR12.FLC", Tests::TitleFlc(MovieFrames));
        for (int i = 1; i <= SlideCount; ++i) {
            data.File(fmt::format("MISC/QORS_{:03}.GIF", i),
                      Tests::NoiseGif(TargetWidth, TargetHeight, static_cast<std::uint32_t>(i)));
        }
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), window, renderer,
                                              audio, input, settings, user.Path());
        state.ShowSplash = false;
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Engine::Audio::AudioEngine audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    Game::Flow::GameState state;
    Game::Flow::SaveGames saves;
    std::unique_ptr<Game::Menu::Ui> ui;
};

void BM_MenuFrame(benchmark::State& state) {
    MenuBench bench;
    // The frame is presented after the timed call.
    auto menu = std::make_unique<Game::Menu::MainMenu>(*bench.ui, bench.state, bench.saves,
                                                       Game::Menu::MenuPage::Main,
                                                       [](const std::string*) {});
    for (auto _ : state) {
        if (menu->VideoStarted() && !menu->Video().IsPlaying()) {
            menu = std::make_unique<Game::Menu::MainMenu>(*bench.ui, bench.state, bench.saves,
                                                          Game::Menu::MenuPage::Main, [](const std::string*) {});
        }
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(menu->Update(Frame60, nullptr));
        state.SetIterationTime(ThreadSeconds() - start);
        bench.ui->Present(std::nullopt);
        bench.audio.Mix(Frame60);
    }
}
BENCHMARK(BM_MenuFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_SlideshowStart(benchmark::State& state) {
    MenuBench bench;
    Game::Menu::VideoPlayer player(*bench.ui);
    if (!player.Play("MISC/FLIC/QOR12.FLC")) {
        state.SkipWithError("the movie does not play");
        return;
    }
    player.Stop();
    for (auto _ : state) {
        Game::Menu::Slideshow slideshow(*bench.ui, player);
        const double start = ThreadSeconds();
        slideshow.Start();
        state.SetIterationTime(ThreadSeconds() - start);
        if (slideshow.SlideCount() != SlideCount) {
            state.SkipWithError("the slides do not read");
            return;
        }
        bench.ui->View->Fit();
        player.Draw();
        bench.ui->Present(std::nullopt);
    }
}
BENCHMARK(BM_SlideshowStart)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
