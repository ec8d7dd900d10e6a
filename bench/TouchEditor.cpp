// The touch-layout editor.
//   ReleaseWithoutFreePlace: a Release whose toolbar search tries every candidate row and
//     placement and finds none free: a 640 x 480 layout at 96 / 25.4 units per millimetre with
//     five buttons at their largest side (25 units) stacked in one column that crosses the
//     centred, left and right toolbar places at every height. Goal: under 50 us of CPU.
//   PageUpdateUnchanged: the editor page's Update on a hidden window (software Vulkan under
//     Xvfb) with no input and nothing changed: the window geometry read, the unchanged layout
//     skipped, the keys and pointer looked at. Goal: under 2 us.

#include "bench/ThreadClock.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/Settings.h"
#include "game/hud/TouchView.h"
#include "game/hud/Fonts.h"
#include "game/menu/TouchEditor.h"
#include "game/menu/TouchLayoutPage.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;
using Engine::Platform::TouchControl;
using Game::Menu::TouchEditor;

void BM_ReleaseWithoutFreePlace(benchmark::State& state) {
    constexpr float Upm = 96.0f / 25.4f;
    TouchEditor editor(Engine::Platform::TouchLayout{});
    editor.Layout(640, 480, {0, 0, 640, 480}, Upm);
    const float side = 25 * Upm;
    const TouchControl column[] = {TouchControl::Pause, TouchControl::Fire, TouchControl::Jump, TouchControl::Use,
                                   TouchControl::Sniper};
    for (int i = 0; i < 5; ++i) {
        editor.SetControlRect(column[i], {270, static_cast<float>(i) * side, side, side});
    }
    const Engine::Platform::TouchRect use = editor.Rects().at(TouchControl::Use);
    const Engine::Platform::TouchPoint centre{use.X + use.Width / 2, use.Y + use.Height / 2};
    double seconds = 0;
    for (auto _ : state) {
        editor.Press(centre);
        editor.Drag(centre);
        const double start = ThreadSeconds();
        editor.Release();
        seconds += ThreadSeconds() - start;
        benchmark::DoNotOptimize(editor.Toolbar().data());
    }
    state.counters["cpu_us"] = benchmark::Counter(seconds * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReleaseWithoutFreePlace)->Unit(benchmark::kMicrosecond);

void BM_PageUpdateUnchanged(benchmark::State& state) {
    Engine::Platform::Window window("QOR", 1280, 720, true, true);
    Engine::Render::Renderer renderer(window, Engine::Render::GpuBackend::Auto);
    Engine::Audio::AudioEngine audio(true);
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    data.File("misc/QorFont.FTI",
              Tests::DataFolderBuilder::FontArchiveBytes({{"SND_PUSH", Tests::DataFolderBuilder::WaveSound()}}));
    Game::Menu::Ui ui(std::make_shared<const Formats::QorData>(data.Root()), window, renderer, audio, input, settings,
                      user.Path());
    Game::Level::RendererTarget target(renderer);
    Game::Menu::Fonts fonts(target, *ui.MenuArchive, nullptr, nullptr);
    Game::Hud::TouchView view(target, fonts.Small);
    Game::Menu::TouchLayoutPage page(ui, view, [] {});
    page.Update();
    double seconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        page.Update();
        seconds += ThreadSeconds() - start;
    }
    state.counters["cpu_us"] = benchmark::Counter(seconds * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PageUpdateUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
