// DevUiView::Draw on the renderer of a hidden window (software Vulkan under Xvfb), measured in the
// main thread's CPU time of Draw alone, with the heap allocations Draw makes; each iteration's
// frame is rendered outside the timing so the renderer's 2D queue never fills. The overlay is on
// with a level screen's description (4 + 2 + 2 lines), the console fully open at Scroll 0 over a
// ring of 500 lines of 60 ASCII bytes, and the data-folder fixture's small font.
//   BetweenRebuilds: frames 1 ms apart on the injected clock, after the first rebuild; each
//     reports its allocations per frame (the goal is none).
//   Rebuild: every frame 0.25 s after the one before, so that each rebuilds the overlay's text.

#include "bench/AllocationCounter.h"
#include "bench/ThreadClock.h"
#include "engine/diagnostics/LogRing.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/devtools/CommandHistory.h"
#include "game/devtools/CommandRegistry.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/DevUi.h"
#include "game/devtools/DevUiView.h"
#include "game/devtools/OverlayView.h"
#include "game/hud/Fonts.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

#include "fixtures/DataFolderBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;

constexpr int TargetWidth = 1280;
constexpr int TargetHeight = 720;
constexpr std::int64_t Millisecond = 1'000'000;

std::int64_t g_now = 0;
std::int64_t Now() { return g_now; }

struct DevUiBench {
    DevUiBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          target(renderer), ring(500), session(ring) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        data.FontArchive();
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()));
        fonts = std::make_unique<Game::Menu::Fonts>(target, *ui->MenuArchive, nullptr, nullptr);
        view = std::make_unique<Game::DevTools::DevUiView>(target, fonts->Small, &Now);
        auto console = std::make_shared<Game::DevTools::DevConsole>(
            std::make_shared<Game::DevTools::CommandRegistry>(), std::make_shared<Game::DevTools::CommandHistory>(),
            ring, [](const std::string&) {});
        devUi = std::make_unique<Game::DevTools::DevUi>(console, [] {});
        for (int k = 0; k < 500; ++k) {
            std::string line = "log line " + std::to_string(k) + " ";
            line.resize(60, 'x');
            ring.Add(line);
        }
        console->IsOpen = 1;
        console->Slide = 1;
        console->Line = "tp 120 -45 30";
        session.Overlay = 1;
        view->StatusLines = {"display 1280x720 windowed, Vulkan, VSYNC, 60 Hz",
                             "layout safe 0 0 1280 720, render scale 100 %, Full"};
        screen = Game::DevTools::OverlayView::LevelLines({3, "YARD", {120.5f, -45.25f, 30}, 90}, 87, "Run");
        screen.push_back("mods 1: 4 images, 0 models");
        screen.push_back("pause menu");
        g_now = 1000 * Millisecond;
    }

    // Draw's CPU time and allocations; the frame is rendered afterwards.
    double DrawFrame(std::int64_t& allocations) {
        const std::int64_t before = Bench::AllocationCount();
        const double start = ThreadSeconds();
        view->Draw(*devUi, session, [this] { return screen; });
        const double seconds = ThreadSeconds() - start;
        allocations += Bench::AllocationCount() - before;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        return seconds;
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Game::Level::RendererTarget target;
    Engine::Diagnostics::LogRing ring;
    Game::DevTools::DevSession session;
    Tests::DataFolderBuilder data;
    std::unique_ptr<Game::Menu::Ui> ui;
    std::unique_ptr<Game::Menu::Fonts> fonts;
    std::unique_ptr<Game::DevTools::DevUiView> view;
    std::unique_ptr<Game::DevTools::DevUi> devUi;
    std::vector<std::string> screen;
};

void BM_DevUiBetweenRebuilds(benchmark::State& state) {
    DevUiBench bench;
    std::int64_t warm = 0;
    bench.DrawFrame(warm); // the rebuild, and the storage of the prompt, the lines and the buffer
    bench.DrawFrame(warm);
    std::int64_t allocations = 0;
    for (auto _ : state) {
        g_now += Millisecond;
        if (g_now - bench.view->LastRebuild >= Game::DevTools::DevUiView::RebuildNanoseconds) {
            bench.view->LastRebuild = g_now; // stays between rebuilds
        }
        state.SetIterationTime(bench.DrawFrame(allocations));
    }
    state.counters["allocations/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DevUiBetweenRebuilds)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_DevUiRebuild(benchmark::State& state) {
    DevUiBench bench;
    std::int64_t allocations = 0;
    bench.DrawFrame(allocations);
    allocations = 0;
    for (auto _ : state) {
        g_now += Game::DevTools::DevUiView::RebuildNanoseconds;
        state.SetIterationTime(bench.DrawFrame(allocations));
    }
    state.counters["allocations/frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DevUiRebuild)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
