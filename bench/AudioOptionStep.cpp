// One step of the Audio options page's master-volume row on a shown window under Xvfb, the
// renderer on software Vulkan and the audio engine on SDL's dummy driver. Held Left or Right
// repeats a step every 0.06 s, so a step must never cost a frame.
//   StepWithoutWrite: the volume step, Settings::Apply to the window, renderer, audio engine and
//     input, and every row of the page relabelled: the work of a step but the file. Goal: under
//     1 ms.
//   SettingsWrite: the atomic write of settings.cfg in a temporary folder (built in memory,
//     written to a temporary file, flushed and renamed over the old one).
//   WholeStep: the row's own step as a key press runs it, the write included.
// All three in real time.

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/Settings.h"
#include "game/hud/Fonts.h"
#include "game/menu/MenuItems.h"
#include "game/menu/OptionSteps.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_hints.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Qor;
using Game::Menu::MenuItems;

constexpr int Width = 640;
constexpr int Height = 480;

struct AudioPageBench {
    AudioPageBench() : window(MakeWindow()), renderer(*window, Engine::Render::GpuBackend::Auto), audio(false) {
        renderer.OffscreenWidth = Width;
        renderer.OffscreenHeight = Height;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes(
                                          {{"SND_PUSH", Tests::DataFolderBuilder::WaveSound()}}));
        settings.WindowSize = window->GetSize();
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window,
                                              renderer, audio, input, settings, user.Path());
        Game::Level::RendererTarget target(renderer);
        auto fonts = std::make_shared<Game::Menu::Fonts>(target, *ui->MenuArchive, nullptr, nullptr);
        menu = std::make_unique<MenuItems>(*ui, fonts, 1.0f);
        ui->View->Fit();
        menu->ShowAudio([] {});
        master = menu->Rows().front();
        ui->SaveSettings(); // the display mode and present mode are in effect from here on
    }

    static std::unique_ptr<Engine::Platform::Window> MakeWindow() {
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        return std::make_unique<Engine::Platform::Window>("QOR", Width, Height, false);
    }

    // The step as StepOption makes it, without the file.
    void StepWithoutWrite(std::int32_t step) {
        settings.MasterVolume = Game::Menu::OptionSteps::StepVolume(settings.MasterVolume, step);
        settings.Apply(audio, *window, renderer, input);
        for (const MenuItems::EntryPtr& row : menu->Rows()) {
            if (row->LabelGetter) {
                row->Label = row->LabelGetter();
            }
        }
    }

    std::unique_ptr<Engine::Platform::Window> window;
    Engine::Render::Renderer renderer;
    Engine::Audio::AudioEngine audio;
    Engine::Platform::Input input;
    Game::Flow::Settings settings;
    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    std::unique_ptr<Game::Menu::Ui> ui;
    std::unique_ptr<MenuItems> menu;
    MenuItems::EntryPtr master;
};

void BM_StepWithoutWrite(benchmark::State& state) {
    AudioPageBench bench;
    for (auto _ : state) {
        bench.StepWithoutWrite(1);
    }
    benchmark::DoNotOptimize(bench.master->Label);
}
BENCHMARK(BM_StepWithoutWrite)->UseRealTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrite(benchmark::State& state) {
    AudioPageBench bench;
    const std::string path = Game::Flow::Settings::PathIn(bench.user.Path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.settings.Save(path));
    }
}
BENCHMARK(BM_SettingsWrite)->UseRealTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_WholeStep(benchmark::State& state) {
    AudioPageBench bench;
    for (auto _ : state) {
        bench.master->Step(1);
    }
}
BENCHMARK(BM_WholeStep)->UseRealTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
