// A stream frame on the renderer of a hidden 1280 x 960 window (software Vulkan under Xvfb), over
// the tests' stream archive: a seed-1 ride two seconds in, its tube made straight so that all 30
// segments face the eye (2,880 tube vertices), 64 floaters, Yelt, Zibbo and the chased thing with their meshes already built, the HUD and all
// three fades.
//   Build: the view's Draw and BuildCamera, in the main thread's CPU time; the frame is rendered
//     outside the timing so the queue never fills.
//   Render: the same frame built and rendered, in wall time (the GPU work runs on the CPU).

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/stream/StreamSim.h"
#include "game/stream/StreamTube.h"
#include "game/stream/StreamView.h"
#include "game/stream/WatcomRandom.h"

#include "fixtures/StreamFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Stream::StreamSim;
using Game::Stream::StreamTube;
using Game::Stream::StreamView;

constexpr int TargetWidth = 1280;
constexpr int TargetHeight = 960;
constexpr std::size_t FloaterCount = 64;
constexpr float Frame = 1.0f / 30.0f;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The generated segments made straight and round (radius 12 along +y), with their walls, so that
// all 30 drawable segments face an eye on the centre line: the tube's most vertices.
void Straighten(StreamTube& tube) {
    constexpr float Radius = 12;
    for (std::int32_t segment = tube.First; segment < tube.Next; ++segment) {
        const auto slot = static_cast<std::size_t>(segment % StreamTube::Slots);
        const float y = StreamTube::SegmentLength * static_cast<float>(segment);
        tube.Centres[slot] = {0, y, 0};
        tube.Axes[slot] = Game::Stream::Identity3;
        std::vector<Vector3> ring(StreamTube::RingPoints);
        for (int k = 0; k < StreamTube::RingPoints; ++k) {
            const double theta = k * (2.0 * 3.141592653589793) / StreamTube::RingPoints;
            ring[static_cast<std::size_t>(k)] = {static_cast<float>(std::sin(theta) * Radius), y,
                                                 static_cast<float>(std::cos(theta) * Radius)};
        }
        tube.Rings[slot] = std::move(ring);
    }
    for (std::int32_t segment = tube.First; segment + 1 < tube.Next; ++segment) {
        const auto slot = static_cast<std::int32_t>(segment % StreamTube::Slots);
        const auto& e = tube.Rings[static_cast<std::size_t>(slot)];
        const auto& f = tube.Rings[static_cast<std::size_t>((segment + 1) % StreamTube::Slots)];
        for (std::size_t j = 0; j < StreamTube::RingPoints; ++j) {
            const std::size_t j1 = (j + 1) % StreamTube::RingPoints;
            tube.SetPlane(slot, static_cast<std::int32_t>(2 * j), e[j], f[j1], e[j1]);
            tube.SetPlane(slot, static_cast<std::int32_t>(2 * j + 1), e[j], f[j], f[j1]);
        }
    }
}

struct StreamBench {
    StreamBench()
        : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        auto archive =
            Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::StreamArchive()));
        view = std::make_unique<StreamView>(renderer, archive, Formats::Palette::FromRgb(Tests::StreamPaletteRgb()),
                                            Formats::TextureArchive::Read(Tests::StreamTextureFile(), 4, 16, false,
                                                                          false),
                                            nullptr);
        auto random = std::make_shared<Game::Stream::WatcomRandom>(1);
        auto tube = std::make_shared<StreamTube>(0, 1, 0, random);
        sim = std::make_unique<StreamSim>(tube, 0, 1, random, 100, Timing("YELTANIM"), Timing("ZIBBOANIM"),
                                          Timing("SWHANM"));
        for (int frame = 0; frame < 60; ++frame) {
            sim->Step(Frame, 0, 0);
        }
        Straighten(*tube);
        // On the centre line near the tube's start, looking along it: every wall faces the eye.
        sim->Player->T = static_cast<float>(tube->First) + 1.5f;
        sim->Player->X = sim->Player->Y = 0;
        sim->Position = tube->PointAt(sim->Player->T, 0, 0);
        sim->Eye = tube->PointAt(static_cast<float>(tube->First) + 0.25f, 0, 0);
        sim->Look = {0, 1, 0};
        sim->Up = {0, 0, 1};
        sim->Right = {1, 0, 0};
        // Floaters spread along the visible tube, the rescuer beside the player, every fade up.
        const Game::Stream::Floater light = sim->Floaters.front();
        sim->Floaters.assign(FloaterCount, light);
        for (std::size_t i = 0; i < FloaterCount; ++i) {
            sim->Floaters[i].Body = std::make_shared<Game::Stream::Thing>(*light.Body);
            sim->Floaters[i].Body->T = sim->Player->T + 1 + static_cast<float>(i % 25);
            sim->Floaters[i].Record.Kind = i % 8 == 0 ? 1 : 0;
        }
        sim->Rescuer = std::make_shared<Game::Stream::Thing>(*sim->Player);
        sim->FadeLevels = {0.5f, 0.5f, 0.5f};
        Draw(); // builds the three meshes
        renderer.RenderFrame({}, {0, 0, 0, 1});
    }

    Game::AnimationTiming Timing(const std::string& name) {
        const auto animation = view->GetAnimation(name);
        return {animation->FrameCount, animation->FramesPerSecond};
    }

    Engine::Render::View Draw() {
        view->Draw(*sim, "ZIBBOANIM", "SWH150", "SWHANM");
        return view->BuildCamera(*sim).ToRenderView();
    }

    // The tube vertices of the frame just queued.
    std::int32_t TubeVertices() const {
        for (const Engine::Render::DrawItem& item : renderer.Queue.MainList()) {
            if (item.Buffer == view->TubeBuffer()) {
                return item.Count;
            }
        }
        return 0;
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    std::unique_ptr<StreamView> view;
    std::unique_ptr<StreamSim> sim;
};

void BM_StreamFrameBuild(benchmark::State& state) {
    StreamBench bench;
    const std::size_t meshes = bench.renderer.VertexBuffers.size();
    std::int32_t tube = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        const Engine::Render::View camera = bench.Draw();
        state.SetIterationTime(ThreadSeconds() - start);
        tube = bench.TubeVertices();
        bench.renderer.RenderFrame(camera, {0, 0, 0, 1});
    }
    state.counters["tube_vertices"] = tube;
    state.counters["new_meshes"] = static_cast<double>(bench.renderer.VertexBuffers.size() - meshes);
}
BENCHMARK(BM_StreamFrameBuild)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_StreamFrameRender(benchmark::State& state) {
    StreamBench bench;
    for (auto _ : state) {
        bench.renderer.RenderFrame(bench.Draw(), {0, 0, 0, 1});
    }
}
BENCHMARK(BM_StreamFrameRender)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
