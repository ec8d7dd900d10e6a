// The menu row engine on the renderer of a hidden window (software Vulkan under Xvfb).
//   PageFrame: Update and Draw of a 20-row page of 30-byte labels in the data-folder fixture's
//     fonts, every row easing (each iteration starts the rows off their targets), queued into the
//     renderer's 2D queue; the main thread's CPU time of the two calls, the frame rendered
//     outside the timing. Goal: under 40 us, a quarter of a percent of a 60 Hz frame.
//   OptionStep: one option step (the change, the settings applied to the engine, "settings.cfg"
//     written whole, the rows relabelled), in real time.

#include "bench/ThreadClock.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/Settings.h"
#include "game/hud/Fonts.h"
#include "game/menu/MenuItems.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;
using Game::Menu::MenuItems;

constexpr int TargetWidth = 1280;
constexpr int TargetHeight = 960;
constexpr int PageRows = 20;

struct MenuBench {
    MenuBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          audio(true) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes(
                                          {{"SND_PUSH", Tests::DataFolderBuilder::WaveSound()}}));
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), window,
                                              renderer, audio, input, settings, user.Path());
        Game::Level::RendererTarget target(renderer);
        auto fonts = std::make_shared<Game::Menu::Fonts>(target, *ui->MenuArchive, nullptr, nullptr);
        menu = std::make_unique<MenuItems>(*ui, fonts, 1.0f);
        for (int i = 0; i < PageRows; ++i) {
            menu->AddOption([this, i] { return fmt::format("aAg {:02} value {:>5.2f} aaaaaaa", i, settings.Gamma); },
                            [this](std::int32_t delta) { settings.Gamma += 0.1f * static_cast<float>(delta); });
        }
        ui->View->Fit();
    }

    // Update and Draw's CPU time with every row off its target; the frame is rendered afterwards.
    double Frame() {
        for (const MenuItems::EntryPtr& row : menu->Rows()) {
            row->Scale = 0.8f;
        }
        const double start = ThreadSeconds();
        menu->Update(1.0f / 60);
        menu->Draw();
        const double seconds = ThreadSeconds() - start;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        return seconds;
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Engine::Audio::AudioEngine audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    std::unique_ptr<Game::Menu::Ui> ui;
    std::unique_ptr<MenuItems> menu;
};

void BM_MenuPageFrame(benchmark::State& state) {
    MenuBench bench;
    bench.Frame();
    for (auto _ : state) {
        state.SetIterationTime(bench.Frame());
    }
}
BENCHMARK(BM_MenuPageFrame)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_MenuOptionStep(benchmark::State& state) {
    MenuBench bench;
    std::int32_t delta = 1;
    const auto changer = [&bench](std::int32_t d) { bench.settings.Gamma += 0.1f * static_cast<float>(d); };
    for (auto _ : state) {
        bench.menu->StepOption(changer, delta);
        delta = -delta;
    }
}
BENCHMARK(BM_MenuOptionStep)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
