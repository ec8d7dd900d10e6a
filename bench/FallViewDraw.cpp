// A busy fall frame of the fall view over the tests' fall archive and models on the renderer of a
// hidden 1280 x 960 window (software Vulkan under Xvfb): 24 missiles with full trails, eight
// pickups with open chutes, the player, two explosions, the radar, a cloud layer and the speed
// lines at full wind, every mesh already built.
//   Draw: the main thread's CPU time of FallView::Draw (building the backdrop, refilling the three
//     dynamic buffers and queueing the models); the frame is rendered outside the timing.
//   Frame: the wall time of Draw and RenderFrame together.

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "game/fall/FallSim.h"
#include "game/fall/FallView.h"
#include "runtime/math/Random.h"

#include "ThreadClock.h"
#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/FallFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace Qor;
using Game::Fall::FallMissile;
using Game::Fall::FallSim;
using Game::Fall::FallView;

constexpr int TargetWidth = 1280;
constexpr int TargetHeight = 960;
constexpr int Missiles = 24;
constexpr int Pickups = 8;
constexpr float CameraZ = 4600;

FallSim BusyFall() {
    Game::Fall::FallSetup setup;
    setup.Fall = {3, 0.5f};
    setup.Hit = {3, 0.5f};
    setup.Zibbo = {3, 0.5f};
    FallSim sim(setup, std::make_shared<Random>(1));
    sim.IntroTicks = 0;
    sim.FallTime = 10;
    sim.Camera = {0, 0, CameraZ};
    sim.Position = {0, 0, CameraZ - 10};
    sim.AnimationOn = true;
    sim.WindSpeed = 3072;
    sim.CloudPhase = 0;
    sim.RadarActive = true;
    sim.RadarTip = {20, 10};
    sim.RadarLength = CameraZ - 200;
    sim.RadarGlow = 40;
    for (int m = 0; m < Missiles; ++m) {
        auto missile = std::make_shared<FallMissile>(1, *sim.RandomSource);
        const float x = static_cast<float>(m % 6) * 20 - 50;
        missile->Velocity = {10, 5, 250};
        for (int p = 0; p < static_cast<int>(FallMissile::TrailLength); ++p) {
            const float z = CameraZ - 400 + static_cast<float>(m * 4 + p * 8);
            missile->PositionTrail.push_back({x, static_cast<float>(m), z});
            missile->VelocityTrail.push_back(missile->Velocity);
        }
        missile->Position = missile->PositionTrail.back();
        sim.Missiles.push_back(missile);
    }
    const Tests::FallDataOptions options;
    for (int p = 0; p < Pickups; ++p) {
        auto pickup = std::make_shared<FallSim::Pickup>();
        pickup->Name = options.Pickups[static_cast<std::size_t>(p) % options.Pickups.size()];
        pickup->Position = {static_cast<float>(p * 6 - 24), 10, CameraZ - 100 - static_cast<float>(p * 10)};
        pickup->ChuteOpen = true;
        pickup->ChuteTime = static_cast<float>(p * 20);
        sim.Pickups.push_back(pickup);
    }
    for (int e = 0; e < 2; ++e) {
        auto explosion = std::make_shared<FallSim::Explosion>();
        explosion->Position = {static_cast<float>(e * 10), 0, CameraZ - 60};
        explosion->Age = 5;
        sim.Explosions.push_back(explosion);
    }
    return sim;
}

struct ViewBench {
    ViewBench() : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        auto archive = Formats::Bni::FromBytes(
            std::make_shared<const Formats::ByteVector>(Authoring::BniFile(Tests::FallDataEntries())));
        auto textures = Formats::TextureArchive::Read(Tests::FallTextureFile(), 4, 16, false, false);
        auto fonts = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::FallFontArchive()));
        view = std::make_unique<FallView>(renderer, archive, textures, 0, fonts, nullptr);
        // Builds every mesh and reveals the strip once.
        renderer.RenderFrame(view->Draw(sim), {0, 0, 0, 1});
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    std::unique_ptr<FallView> view;
    FallSim sim = BusyFall();
};

void BM_FallViewDraw(benchmark::State& state) {
    ViewBench bench;
    for (auto _ : state) {
        const double start = Bench::ThreadSeconds();
        const Engine::Render::View camera = bench.view->Draw(bench.sim);
        state.SetIterationTime(Bench::ThreadSeconds() - start);
        bench.renderer.RenderFrame(camera, {0, 0, 0, 1});
    }
    state.counters["trail vertices"] = static_cast<double>(bench.view->Trails().size());
    state.counters["draws"] = static_cast<double>(bench.renderer.LastDrawCalls);
}
BENCHMARK(BM_FallViewDraw)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

void BM_FallViewFrame(benchmark::State& state) {
    ViewBench bench;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench.renderer.RenderFrame(bench.view->Draw(bench.sim), {0, 0, 0, 1});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FallViewFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
