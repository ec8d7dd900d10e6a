// Collision queries on the shared bench arena (20,000 floor triangles, a tree of depth 13).
//
// Floor probes: vertical floor-mode rays of 200 units at random points (seed 1) of the floor,
// each starting just above the tile under it (by half the smallest height step between tiles)
// as an object standing on the floor probes for its ground. Measured through the tree and by
// testing every triangle (the brute force). The probes from high above every tile are measured
// too: the tree walk tests the planes it crosses nearest first, so a probe from above visits
// every tile higher than the one it hits.
//
// Moves: the player's box moving 1 unit across the floor and down into it. Every tile's plane
// lies within the sweep's descent margin (twice the box's half extents, 7.4 units) of the box, so
// the sweep walks all 5,000 nodes: this arena is the worst case for sweeps, not a typical one.

#include "bench/BenchArena.h"
#include "game/collision/ArenaSpace.h"
#include "game/collision/Bsp.h"
#include "runtime/math/Random.h"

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

const std::shared_ptr<const Formats::Arena>& Arena() {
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

void RunBspProbes(benchmark::State& state, const std::vector<Probe>& probes) {
    Bsp bsp(Arena());
    std::size_t k = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ % probes.size()];
        Vector3 hit;
        std::int32_t triangle = bsp.RayCast(probe.From, probe.To, Bsp::FloorMode, hit, 0);
        hits += triangle >= 0;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void RunBruteForceProbes(benchmark::State& state, const std::vector<Probe>& probes) {
    const Formats::Arena& arena = *Arena();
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

void BM_FloorProbeBsp(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(AboveTile);
    RunBspProbes(state, probes);
}
BENCHMARK(BM_FloorProbeBsp);

void BM_FloorProbeBruteForce(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(AboveTile);
    RunBruteForceProbes(state, probes);
}
BENCHMARK(BM_FloorProbeBruteForce);

void BM_FloorProbeFromHighBsp(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(HighAbove);
    RunBspProbes(state, probes);
}
BENCHMARK(BM_FloorProbeFromHighBsp);

void BM_FloorProbeFromHighBruteForce(benchmark::State& state) {
    static const std::vector<Probe> probes = Probes(HighAbove);
    RunBruteForceProbes(state, probes);
}
BENCHMARK(BM_FloorProbeFromHighBruteForce);

void BM_MoveAndSlide(benchmark::State& state) {
    Game::Collision::ArenaSpace space;
    space.Add(Arena());
    std::vector<Probe> probes = Probes(AboveTile);
    std::size_t k = 0;
    for (auto _ : state) {
        const Probe& probe = probes[k++ % probes.size()];
        auto result = space.MoveAndSlide(probe.From, {0.7f, 0.7f, -0.3f}, false, 0.75f);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveAndSlide);

} // namespace

BENCHMARK_MAIN();
