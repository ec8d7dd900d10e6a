// The whole level lighting of a large level: 40 arenas of 20,000 triangles each (a rough
// terrain of 100 x 100 squares) under a 1024 x 256 sky, built by LevelLight on as many threads
// as the affinity mask allows. The argument is the number of processors the mask keeps.

#include "engine/render/AreaLight.h"
#include "engine/render/LightSet.h"
#include "formats/geometry/Arena.h"
#include "formats/levels/Dti.h"
#include "game/level/LevelLight.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace Qor;

constexpr int ArenaCount = 40;
constexpr int GridSide = 100; // 2 x 100 x 100 = 20,000 triangles
constexpr int SkyWidth = 1024;
constexpr int SkyHeight = 256;

// The seed shifts the sine's phase along x, so arenas differ in shape while keeping the same
// counts. Heights stay within 4 units of zero.
std::shared_ptr<const Formats::Arena> Terrain(int seed) {
    auto arena = std::make_shared<Formats::Arena>();
    arena->Name = "ARENA" + std::to_string(seed);
    for (int y = 0; y <= GridSide; ++y) {
        for (int x = 0; x <= GridSide; ++x) {
            float z = std::sin(static_cast<float>(x * 7 + seed) * 0.3f) * std::cos(static_cast<float>(y * 5) * 0.2f) * 4;
            arena->Vertices.push_back({static_cast<float>(x) * 10, static_cast<float>(y) * 10, z});
        }
    }
    // Relies on the vertices having been pushed row by row, 101 to a row: at(2, 1) is 103.
    auto at = [](int x, int y) { return y * (GridSide + 1) + x; };
    for (int y = 0; y < GridSide; ++y) {
        for (int x = 0; x < GridSide; ++x) {
            // Both triangles share the diagonal from (x, y) to (x + 1, y + 1) and wind the same
            // way, so their normals agree in side.
            arena->Indices.insert(arena->Indices.end(), {at(x, y), at(x + 1, y + 1), at(x + 1, y)});
            arena->Indices.insert(arena->Indices.end(), {at(x, y), at(x, y + 1), at(x + 1, y + 1)});
        }
    }
    std::size_t triangles = arena->Indices.size() / 3;
    // The per-triangle arrays must be as long as the index list has triples, so they are sized
    // from it after the loops.
    arena->TriangleMaterials.assign(triangles, 0);
    arena->TriangleFlags.assign(triangles, 0);
    arena->MarkedTriangles.assign(triangles, 0);
    return arena;
}

std::shared_ptr<const Formats::Dti> Level() {
    auto dti = std::make_shared<Formats::Dti>();
    auto palette = std::make_shared<Formats::Palette>();
    for (std::size_t i = 0; i < Formats::Palette::EntryCount; ++i) {
        palette->Colours[i * 4] = static_cast<std::uint8_t>(i);
        palette->Colours[i * 4 + 1] = static_cast<std::uint8_t>(255 - i);
        // The narrowing wraps this channel: entry 100 gives 300, stored as 44.
        palette->Colours[i * 4 + 2] = static_cast<std::uint8_t>(i * 3);
        palette->Colours[i * 4 + 3] = 255;
    }
    dti->Palette = palette;
    auto sky = std::make_shared<Formats::Texture>();
    sky->Width = SkyWidth;
    sky->Height = SkyHeight;
    sky->Pixels.resize(static_cast<std::size_t>(SkyWidth) * SkyHeight);
    for (std::size_t i = 0; i < sky->Pixels.size(); ++i) {
        // A multiplicative hash, keeping bits 24 to 31 of the product: pixels 0, 1 and 2 become 0,
        // 158 and 60. Neighbours get scattered palette entries, yet each run sees the same sky.
        sky->Pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    }
    dti->Sky = sky;
    // Each stored row is four pixels wider than the wrap, here 1,020 of 1,024.
    dti->WrapWidth = SkyWidth - 4;
    dti->HorizonRow = SkyHeight / 2;
    dti->TopColour = 10;
    dti->BottomColour = 200;
    return dti;
}

// Keeps the process on its first n allowed processors while alive.
class AffinityScope {
public:
    // Takes the lowest-numbered allowed processors. If fewer than n are allowed, all of them are
    // kept.
    explicit AffinityScope(int n) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < n; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &chosen);
                ++kept;
            }
        }
        // Pid 0 means the calling thread. Threads it starts later inherit the mask, while those
        // already running keep their own.
        sched_setaffinity(0, sizeof chosen, &chosen);
    }
    // Without this the run for 2 processors would start from the single one left by the run
    // before.
    ~AffinityScope() { sched_setaffinity(0, sizeof saved_, &saved_); }
    // A copy would restore the saved mask at its own end, while the original is still in use.
    AffinityScope(const AffinityScope&) = delete;
    AffinityScope& operator=(const AffinityScope&) = delete;

private:
    cpu_set_t saved_{};
};

void BM_LevelLighting(benchmark::State& state) {
    auto dti = Level();
    Game::Level::Arenas arenas;
    for (int i = 0; i < ArenaCount; ++i) {
        arenas.push_back(Terrain(i));
    }
    // Comes after the terrain is built, so only the lighting runs under the reduced mask, and
    // before the loop, so the mask is in force when LevelLight is constructed.
    AffinityScope affinity(static_cast<int>(state.range(0)));
    Engine::Render::LightSet lights;
    std::optional<Engine::Render::AreaLight> area;
    for (auto _ : state) {
        // The constructor is the measured work, and the object's destruction at the end of each
        // iteration is timed too.
        Game::Level::LevelLight light(lights, area, dti, arenas);
        benchmark::DoNotOptimize(light.Table().size());
    }
    state.counters["processors"] = static_cast<double>(state.range(0));
}
// Wall time is the measure because the work is spread over threads, whose CPU time the main
// thread's clock would miss.
BENCHMARK(BM_LevelLighting)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part every arena shares: the averages of the sky above and below the horizon.
void BM_SkyAverages(benchmark::State& state) {
    auto dti = Level();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::Render::Lighting::SkyAverages(*dti));
    }
}
BENCHMARK(BM_SkyAverages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
