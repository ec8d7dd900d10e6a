// Movie playback on the renderer of a hidden window (software Vulkan under Xvfb) with a muted
// audio engine, measured in the main thread's CPU time of the timed call alone; each frame is
// mixed and rendered outside the timing. The movies are the media benchmark's: the 640 x 480 MVE
// whose blocks cycle through every block mode, with sound, and the 320 x 200 FLC of byte runs and
// deltas.
//   MveFrame: VideoPlayer::Update per picture it decodes and uploads with its sound. The movie's
//     frames bring less sound than their time, so the player decodes ahead while less than a
//     quarter second is queued; the time of each Update is divided by the pictures it showed.
//   FlcFrame: VideoPlayer::Update of 0.034 s, one picture each.
//   SplashDraw/part:0: IntroSplash::Draw mid-cross-fade: the palette blend, its 1 KB upload and the
//     draw; part:1 the blend alone, part:2 the upload alone.

#include "bench/ThreadClock.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Bni.h"
#include "game/run/Settings.h"
#include "game/menu/IntroSplash.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/menu/VideoPlayer.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/MovieFixtures.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;
constexpr float Frame60 = 1.0f / 60;
constexpr std::uint16_t Frames = 60;

struct MovieBench {
    MovieBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          audio(true) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        data.FontArchive("MISC/QORFONT.FTI");
        data.File("MISC/FLIC/BENCH.MVE", Tests::BenchMve(Frames));
        data.File("MISC/FLIC/BENCH.FLC", Tests::BenchFlc(Frames));
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), window, renderer,
                                              audio, input, settings, user.Path());
        player = std::make_unique<Game::Menu::VideoPlayer>(*ui);
        player->FrameCallback = [this](std::int32_t) { ++shown; };
    }

    // The frame loop's part after the timed call.
    void EndFrame(float dt) {
        player->Draw();
        ui->Present(std::nullopt);
        audio.Mix(dt);
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Engine::Audio::AudioEngine audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    std::unique_ptr<Game::Menu::Ui> ui;
    std::unique_ptr<Game::Menu::VideoPlayer> player;
    int shown = 0;
};

void BM_MveFrame(benchmark::State& state) {
    MovieBench bench;
    for (auto _ : state) {
        double seconds = 0;
        int pictures = 0;
        while (pictures == 0) {
            if (!bench.player->IsPlaying()) {
                bench.player->Stop();
                if (!bench.player->PlayMve("MISC/FLIC/BENCH.MVE")) {
                    state.SkipWithError("the movie does not play");
                    return;
                }
            }
            bench.shown = 0;
            const double start = ThreadSeconds();
            bench.player->Update(Frame60);
            seconds += ThreadSeconds() - start;
            pictures = bench.shown;
            bench.EndFrame(Frame60);
        }
        state.SetIterationTime(seconds / pictures);
    }
}
BENCHMARK(BM_MveFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_FlcFrame(benchmark::State& state) {
    MovieBench bench;
    for (auto _ : state) {
        if (!bench.player->IsPlaying() && !bench.player->Play("MISC/FLIC/BENCH.FLC")) {
            state.SkipWithError("the movie does not play");
            return;
        }
        const double start = ThreadSeconds();
        bench.player->Update(Game::Menu::VideoPlayer::FlcFrameSeconds);
        state.SetIterationTime(ThreadSeconds() - start);
        bench.EndFrame(Game::Menu::VideoPlayer::FlcFrameSeconds);
    }
}
BENCHMARK(BM_FlcFrame)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The whole Draw, or only its blend or its palette upload.
enum class SplashPart { Draw = 0, Blend = 1, Upload = 2, Quad = 3 };

void BM_SplashDraw(benchmark::State& state) {
    MovieBench bench;
    std::vector<std::uint8_t> entry = Tests::MoviePalette(1);
    const std::vector<std::uint8_t> second = Tests::MoviePalette(90);
    entry.insert(entry.end(), second.begin(), second.end());
    for (int y = 0; y < Game::Menu::IntroSplash::Height; ++y) {
        for (int band = 0; band < 15; ++band) {
            entry.insert(entry.end(), {40, static_cast<std::uint8_t>(band + y)});
        }
    }
    const auto archive =
        Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile({{"INTRO1A", entry}})));
    Game::Menu::IntroSplash splash(*bench.ui, *archive);
    splash.Update(bench.input, 1.0f);
    splash.Update(bench.input, 3.0f);
    splash.Update(bench.input, 0.7f);
    bench.ui->View->Fit();
    const Game::Menu::IntroSplash::Palette palette = splash.CurrentPalette();
    const auto part = static_cast<SplashPart>(state.range(0));
    for (auto _ : state) {
        const double start = ThreadSeconds();
        switch (part) {
        case SplashPart::Draw: splash.Draw(); break;
        case SplashPart::Blend: benchmark::DoNotOptimize(splash.CurrentPalette()); break;
        case SplashPart::Upload: splash.Image()->SetPalette(palette); break;
        case SplashPart::Quad: splash.Image()->Draw(*bench.ui->View, {0, 0}); break;
        }
        state.SetIterationTime(ThreadSeconds() - start);
        bench.ui->Present(std::nullopt);
    }
}
BENCHMARK(BM_SplashDraw)
    ->UseManualTime()
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond)
    ->ArgName("part")
    ->Arg(static_cast<int>(SplashPart::Draw))
    ->Arg(static_cast<int>(SplashPart::Blend))
    ->Arg(static_cast<int>(SplashPart::Upload))
    ->Arg(static_cast<int>(SplashPart::Quad));

} // namespace

BENCHMARK_MAIN();
