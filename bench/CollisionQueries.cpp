// Collision queries on the benchmarks' level-shaped arena (LevelArena.h: a compiled level of
// about 24,000 triangles) and, as the worst case, on the tiled arena (BenchArena.h: 20,000 floor
// triangles, a tree of depth 13). The header lists both arenas' triangle, node and plane counts.
//
// Level: floor probes of 200 units straight down from spots on the room floors, 0.01 above them,
// as an object standing there probes for its ground, and from above the top storey; sight lines
// at eye height (4.5 above the floor) from spot to spot in all-surfaces mode; and the player's
// box moving from a spot 1 unit across the floor and down into it. The floor probes are also
// answered by the brute-force reference (ReferenceQueries.h), which tests every triangle whose
// bounds meet the probe's.
//
// Tiled: floor probes at random points (seed 1) of the floor, each starting just above the tile
// under it (by half the smallest height step between tiles), measured through the tree and by
// testing every triangle (the brute force). The probes from high above every tile are measured
// too: the tree walk tests the planes it crosses nearest first, so a probe from above visits
// every tile higher than the one it hits. Every tile's plane lies within the sweep's descent
// margin (twice the box's half extents, 7.4 units) of the box, so the move walks all 5,000 nodes.

#include "bench/BenchArena.h"
#include "bench/LevelArena.h"
#include "game/collision/ArenaSpace.h"
#include "game/collision/Bsp.h"
#include "runtime/math/Random.h"
#include "tools/authoring/level/ReferenceQueries.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace Qor;
using Bench::BenchArena;
using Game::Collision::Bsp;

constexpr std::size_t ProbeCount = 4096;
constexpr float ProbeLength = 200.0f;
// Half the smallest height difference between two tiles.
constexpr float AboveTile = 0.0005f;
constexpr float HighAbove = 100.0f;

const std::shared_ptr<const Formats::Arena>& TiledArena() {
    static const std::shared_ptr<const Formats::Arena> arena = BenchArena::Build();
    return arena;
}

struct Probe {
    Vector3 From;
    Vector3 To;
};

// Random points of the floor, each with the height of its tile.
std::vector<Probe> Probes(float startAbove) {
    Random random(1);
    std::vector<Probe> probes;
    float width = BenchArena::TileSize * BenchArena::DefaultColumns;
    float depth = BenchArena::TileSize * BenchArena::DefaultRows;
    for (std::size_t k = 0; k < ProbeCount; ++k) {
        float x = random.NextSingle() * width;
        float y = random.NextSingle() * depth;
        auto i = static_cast<std::int32_t>(x / BenchArena::TileSize);
        auto j = static_cast<std::int32_t>(y / BenchArena::TileSize);
        Vector3 from{x, y, BenchArena::TileHeight(i, j) + startAbove};
        probes.push_back(Probe{from, {from.X, from.Y, from.Z - ProbeLength}});
    }
    return probes;
}

void RunBspProbes(benchmark::State& state, const std::shared_ptr<const Formats::Arena>& arena,
                  const std::vector<Probe>& probes, int mode = Bsp::FloorMode) {
    Bsp bsp(arena);
    std::size_t k = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ % probes.size()];
        Vector3 hit;
        std::int32_t triangle = bsp.RayCast(probe.From, probe.To, mode, hit, 0);
        hits += triangle >= 0;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void RunBruteForceProbes(benchmark::State& state, const std::vector<Probe>& probes) {
    const Formats::Arena& arena = *TiledArena();
    std::size_t k = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ % probes.size()];
        Vector3 hit;
        benchmark::DoNotOptimize(
            Bench::BruteForceRayCast(arena, arena.TriangleFlags, probe.From, probe.To, true, Bsp::NotSolid, hit));
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}

// Level: probes from spots on the floors, sight lines between spots, moves from spots.
constexpr float OnFloor = 0.01f;
constexpr float AboveLevel = 60.0f;
constexpr float EyeHeight = 4.5f;
const Vector3 Step{0.7f, 0.7f, -0.3f};

const std::shared_ptr<const Formats::Arena>& LevelArena() {
    return Bench::LevelArena::Get().Arena;
}

std::vector<Probe> LevelProbes(bool fromAbove) {
    std::vector<Probe> probes;
    for (std::size_t k = 0; k < ProbeCount; ++k) {
        Vector3 from = Bench::LevelArena::Get().Spot(k);
        from.Z = fromAbove ? AboveLevel : from.Z + OnFloor;
        probes.push_back(Probe{from, {from.X, from.Y, from.Z - ProbeLength}});
    }
    return probes;
}

std::vector<Probe> SightLines() {
    std::vector<Probe> lines;
    const Vector3 eye{0, 0, EyeHeight};
    for (std::size_t k = 0; k < ProbeCount; ++k) {
        lines.push_back(Probe{Bench::LevelArena::Get().Spot(k) + eye, Bench::LevelArena::Get().Spot(k + 1) + eye});
    }
    return lines;
}

void RunMoves(benchmark::State& state, const std::shared_ptr<const Formats::Arena>& arena,
              const std::vector<Probe>& probes) {
    Game::Collision::ArenaSpace space;
    space.Add(arena);
    std::size_t k = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ % probes.size()];
        auto result = space.MoveAndSlide(probe.From, Step, false, 0.75f);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LevelFloorProbeBsp(benchmark::State& state) {
    static const std::vector<Probe> probes = LevelProbes(false);
    RunBspProbes(state, LevelArena(), probes);
}
BENCHMARK(BM_LevelFloorProbeBsp);

void BM_LevelFloorProbeReference(benchmark::State& state) {
    static const std::vector<Probe> probes = LevelProbes(false);
    const Authoring::ReferenceQueries reference(*LevelArena());
    std::size_t k = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ % probes.size()];
        benchmark::DoNotOptimize(reference.RayCast(probe.From, probe.To, true));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelFloorProbeReference);

void BM_LevelFloorProbeFromAboveBsp(benchmark::State& state) {
    static const std::vector<Probe> probes = LevelProbes(true);
    RunBspProbes(state, LevelArena(), probes);
}
BENCHMARK(BM_LevelFloorProbeFromAboveBsp);

void BM_LevelSightLineBsp(benchmark::State& state) {
    static const std::vector<Probe> lines = SightLines();
    RunBspProbes(state, LevelArena(), lines, Bsp::AllSurfaces);
}
BENCHMARK(BM_LevelSightLineBsp);

void BM_LevelMoveAndSlide(benchmark::State& state) {
    static const std::vector<Probe> probes = LevelProbes(false);
    RunMoves(state, LevelArena(), probes);
}
BENCHMARK(BM_LevelMoveAndSlide);

void BM_TiledFloorProbeBsp(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(AboveTile);
    RunBspProbes(state, TiledArena(), probes);
}
BENCHMARK(BM_TiledFloorProbeBsp);

void BM_TiledFloorProbeBruteForce(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(AboveTile);
    RunBruteForceProbes(state, probes);
}
BENCHMARK(BM_TiledFloorProbeBruteForce);

void BM_TiledFloorProbeFromHighBsp(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(HighAbove);
    RunBspProbes(state, TiledArena(), probes);
}
BENCHMARK(BM_TiledFloorProbeFromHighBsp);

void BM_TiledFloorProbeFromHighBruteForce(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(HighAbove);
    RunBruteForceProbes(state, probes);
}
BENCHMARK(BM_TiledFloorProbeFromHighBruteForce);

void BM_TiledMoveAndSlide(benchmark::State& state) {
    RunMoves(state, TiledArena(), Probes(AboveTile));
}
BENCHMARK(BM_TiledMoveAndSlide);

} // namespace

int main(int argc, char** argv) {
    return Bench::LevelArena::Run(argc, argv, {{"level", LevelArena().get()}, {"tiled", TiledArena().get()}});
}
