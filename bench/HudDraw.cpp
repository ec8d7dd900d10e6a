// HudView::Draw on the renderer of a hidden window (software Vulkan under Xvfb), measured in the
// main thread's CPU time of Draw alone; each iteration's frame is rendered outside the timing so
// the queue never fills. The archive: SC_STAT and SC_BSTAT 128 x 128, SKULL 64 x 64, SNIP_TXT
// 80 x 12, PICKUPS of 8 frames of 32 x 32, the scope's images at their screen sizes, and the
// data-folder fixture's font archive.
//   Frame: both flashes at 128, eight items with counts 2 to 9, the health bar at 300 of 900, a
//     two-line message at full size and the time fraction of the frame before (no ring refresh).
//   RingRefresh: every frame lowers the time fraction by two degrees' worth, with a folder mod's
//     256 x 256 replacement of "SC_STAT": one re-upload and recomposition of the replacement per
//     frame.

#include "bench/ThreadClock.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/hud/HudView.h"
#include "game/menu/Ui.h"
#include "game/mods/ModFiles.h"
#include "game/mods/ModImages.h"
#include "game/views/RendererTarget.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/HudFixtures.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;
using Game::Hud::HudState;
using Game::Hud::HudView;
using Game::Hud::ItemPair;

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;

struct HudBench {
    explicit HudBench(std::shared_ptr<const Game::Mods::ModImages> mods)
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
          target(renderer) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        fonts.FontArchive();
        ui = std::make_unique<Game::Menu::Ui>(std::make_shared<const Formats::QorData>(fonts.Root()));
        Tests::HudSpriteSizes sizes;
        sizes.Ring = 128;
        sizes.EmptyRing = 128;
        sizes.Skull = 64;
        sizes.Pickup = 32;
        sizes.PickupFrames = 8;
        archive = Formats::Bni::FromBytes(
            std::make_shared<const Formats::ByteVector>(Authoring::BniFile(Tests::HudSprites(sizes))));
        auto description = std::make_shared<Formats::Dti>();
        description->Palette = Formats::Palette::FromRgb(Authoring::GradientRgb(256));
        hud = std::make_unique<HudView>(target, *archive, description, *ui, std::move(mods));
        for (std::int32_t k = 1; k <= 8; ++k) {
            items.push_back({k, k + 1});
        }
        hud->GetMessages()->AddText("AgA\\nAAgg", 0, 1e9f);
        hud->GetMessages()->Update(0.1f);
        state.Health = 87;
        state.RedFlash = 128;
        state.WhiteFlash = 128;
        state.Items = items;
        state.Selected = 2;
        state.BarValue = 300;
        state.BarMax = 900;
        state.TimeFraction = 0.9f;
    }

    // Draw's CPU time; the frame is rendered afterwards.
    double DrawFrame() {
        const double start = ThreadSeconds();
        hud->Draw(state);
        const double seconds = ThreadSeconds() - start;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        return seconds;
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Game::Level::RendererTarget target;
    Tests::DataFolderBuilder fonts;
    std::unique_ptr<Game::Menu::Ui> ui;
    std::shared_ptr<Formats::Bni> archive;
    std::unique_ptr<HudView> hud;
    std::vector<ItemPair> items;
    HudState state;
};

void BM_HudFrame(benchmark::State& state) {
    HudBench bench(nullptr);
    bench.DrawFrame(); // the ring's first wedge
    for (auto _ : state) {
        state.SetIterationTime(bench.DrawFrame());
    }
}
BENCHMARK(BM_HudFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_HudRingRefresh(benchmark::State& state) {
    Tests::TempFolder folder;
    const std::string mod = folder / "mod";
    Directory::CreateDirectory(Path::Combine(mod, "images"));
    File::WriteAllBytes(Path::Combine(mod, "images/SC_STAT.png"),
                        Formats::Png::Encode(256, 256, Formats::ByteVector(256 * 256 * 4, 200), true));
    HudBench bench(Game::Mods::ModImages::Load({Game::Mods::FolderFiles::Make(mod)}, std::nullopt));
    bench.DrawFrame();
    const float twoDegrees = 2.0f / 360;
    for (auto _ : state) {
        bench.state.TimeFraction -= twoDegrees;
        state.SetIterationTime(bench.DrawFrame());
    }
}
BENCHMARK(BM_HudRingRefresh)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
