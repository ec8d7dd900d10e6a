// Ray casts on a compiled level of rooms on three storeys (the large layout, 30,000 - 40,000
// triangles), through the level's tree and through Embree 3 on the same triangles, one thread,
// rtcIntersect1. 10,000 seeded rays of each kind the game casts:
// - floor probes: floor mode, no arena mask, from 2 units above a spot on a room floor to 50
//   below, as an object or the player looks for its ground;
// - script floor tests: every surface, with the arena mask, from 1 unit above a spot to 3 below,
//   as a script asks whether there is floor under a point;
// - sight lines: every surface, no arena mask, between two spots of the level at eye heights,
//   as scripts look from an enemy to the player.
// Embree runs with an intersection filter that applies the tree's rules: a triangle whose flag
// word shares a bit with the mask is skipped, and in floor mode so is every triangle not facing up
// (facing z below 0.5; a triangle faces along its node's normal in range 0, against it in
// range 1). Segments are the ray's parameters 0 to 1. The benchmark checks that both find the
// same first triangle on every ray; the ratio lines compare their times (goal: the tree within
// 1.5 times Embree). The tree's first hits are also checked against the brute-force reference
// (ReferenceQueries.h): the same triangle at the same point, up to the grazes of triangles' edges
// that rounding decides.
//
// Box sweeps: the player's moves (four passes sliding along what the box meets, stopped head-on
// at 0.75, the player's box) from 10,000 seeded spots, 1 to 4 units above the floor, across and
// down; Embree has no query for a swept box, so the tree is measured beside the brute-force
// reference, which tests every triangle whose bounds meet the pass's (goal: the tree at most a
// quarter of the reference's time).

#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "game/collision/Bsp.h"
#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"
#include "tools/authoring/level/ReferenceQueries.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Collision::Bsp;

constexpr int RayCount = 10000;

struct Ray {
    Vector3 From;
    Vector3 To;
};

struct RayKind {
    const char* Name;
    int Mode;
    int UseArenaMask;
    std::vector<Ray> Rays;
};

using Level = Bench::LevelArena;

const Level& TheLevel() { return Level::Large(); }

std::vector<RayKind> MakeKinds() {
    const Level& level = TheLevel();
    const std::vector<Vector3>& spots = level.Layout.Spots;
    Random random(82);
    const auto jitter = [&](float size) { return (random.NextSingle() * 2 - 1) * size; };
    const auto spot = [&] { return spots[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(spots.size())))]; };
    std::vector<RayKind> kinds = {{"FloorProbe", Bsp::FloorMode, 0, {}},
                                  {"ScriptFloorTest", Bsp::AllSurfaces, Bsp::UseArenaMask, {}},
                                  {"SightLine", Bsp::AllSurfaces, 0, {}}};
    for (int k = 0; k < RayCount; ++k) {
        const Vector3 a = spot() + Vector3{jitter(1.5f), jitter(1.5f), 0};
        kinds[0].Rays.push_back({a + Vector3{0, 0, 2}, a - Vector3{0, 0, 50}});
        const Vector3 b = spot() + Vector3{jitter(1.5f), jitter(1.5f), 0};
        kinds[1].Rays.push_back({b + Vector3{0, 0, 1}, b - Vector3{0, 0, 3}});
        const Vector3 eye = spot() + Vector3{jitter(2), jitter(2), 1 + 5 * random.NextSingle()};
        const Vector3 target = spot() + Vector3{jitter(2), jitter(2), 1 + 5 * random.NextSingle()};
        kinds[2].Rays.push_back({eye, target});
    }
    return kinds;
}

const std::vector<RayKind>& Kinds() {
    static const std::vector<RayKind> kinds = MakeKinds();
    return kinds;
}

// The rules the filter applies to the ray being cast.
struct FilterRules {
    const std::vector<std::int32_t>* Flags = nullptr;
    const std::vector<float>* FacingZ = nullptr;
    const std::vector<std::int32_t>* Triangles = nullptr; // arena triangle of each Embree primitive
    std::uint32_t Mask = 0;
    bool FloorMode = false;
};

void Filter(const RTCFilterFunctionNArguments* args) {
    const auto* rules = static_cast<const FilterRules*>(args->geometryUserPtr);
    for (unsigned i = 0; i < args->N; ++i) {
        if (args->valid[i] == 0) {
            continue;
        }
        const unsigned primitive = RTCHitN_primID(args->hit, args->N, i);
        const auto t = static_cast<std::size_t>((*rules->Triangles)[primitive]);
        const auto flags = static_cast<std::uint32_t>((*rules->Flags)[t]);
        if ((flags & rules->Mask) != 0 || (rules->FloorMode && (*rules->FacingZ)[t] < 0.5f)) {
            args->valid[i] = 0;
        }
    }
}

// The level's usable triangles in one Embree scene.
class EmbreeScene {
public:
    explicit EmbreeScene(const Formats::Arena& arena) {
        m_device = rtcNewDevice("threads=1");
        m_scene = rtcNewScene(m_device);
        RTCGeometry geometry = rtcNewGeometry(m_device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                     3 * sizeof(float), arena.Vertices.size()));
        for (std::size_t v = 0; v < arena.Vertices.size(); ++v) {
            vertices[3 * v] = arena.Vertices[v].X;
            vertices[3 * v + 1] = arena.Vertices[v].Y;
            vertices[3 * v + 2] = arena.Vertices[v].Z;
        }
        for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
            if (!arena.IsTriangleMarked(t)) {
                m_triangles.push_back(t);
            }
        }
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                       3 * sizeof(unsigned), m_triangles.size()));
        for (std::size_t p = 0; p < m_triangles.size(); ++p) {
            for (std::size_t k = 0; k < 3; ++k) {
                indices[3 * p + k] = static_cast<unsigned>(arena.Indices[3 * static_cast<std::size_t>(m_triangles[p]) + k]);
            }
        }
        m_facingZ.assign(static_cast<std::size_t>(arena.TriangleCount()), 0.0f);
        for (const Formats::Arena::Node& node : arena.Nodes) {
            for (std::int32_t t = node.First.Begin; t < node.First.End; ++t) {
                m_facingZ[static_cast<std::size_t>(t)] = node.Normal.Z;
            }
            for (std::int32_t t = node.Second.Begin; t < node.Second.End; ++t) {
                m_facingZ[static_cast<std::size_t>(t)] = -node.Normal.Z;
            }
        }
        m_rules.Flags = &arena.TriangleFlags;
        m_rules.FacingZ = &m_facingZ;
        m_rules.Triangles = &m_triangles;
        rtcSetGeometryUserData(geometry, &m_rules);
        rtcSetGeometryIntersectFilterFunction(geometry, Filter);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(m_scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(m_scene);
        m_skipFlags = arena.SkipFlags;
    }
    ~EmbreeScene() {
        rtcReleaseScene(m_scene);
        rtcReleaseDevice(m_device);
    }
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    // The arena triangle the segment first meets under the tree's rules of the mode, or -1.
    std::int32_t Cast(Vector3 from, Vector3 to, int mode, int useArenaMask) {
        m_rules.Mask = Bsp::NotSolid | (useArenaMask == Bsp::UseArenaMask ? m_skipFlags : 0u);
        m_rules.FloorMode = mode == Bsp::FloorMode;
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rayHit{};
        rayHit.ray.org_x = from.X;
        rayHit.ray.org_y = from.Y;
        rayHit.ray.org_z = from.Z;
        rayHit.ray.dir_x = to.X - from.X;
        rayHit.ray.dir_y = to.Y - from.Y;
        rayHit.ray.dir_z = to.Z - from.Z;
        rayHit.ray.tnear = 0;
        rayHit.ray.tfar = 1;
        rayHit.ray.mask = 0xFFFFFFFFu;
        rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(m_scene, &context, &rayHit);
        return rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : m_triangles[rayHit.hit.primID];
    }

private:
    RTCDevice m_device = nullptr;
    RTCScene m_scene = nullptr;
    std::vector<std::int32_t> m_triangles;
    std::vector<float> m_facingZ;
    FilterRules m_rules;
    std::uint32_t m_skipFlags = 0;
};

EmbreeScene& Embree() {
    static EmbreeScene scene(*TheLevel().Arena);
    return scene;
}

void BM_Tree(benchmark::State& state, std::size_t kind) {
    const RayKind& rays = Kinds()[kind];
    Bsp bsp(TheLevel().Arena);
    std::size_t k = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const Ray& ray = rays.Rays[k++ % rays.Rays.size()];
        Vector3 hit;
        const std::int32_t triangle = bsp.RayCast(ray.From, ray.To, rays.Mode, hit, rays.UseArenaMask);
        hits += triangle >= 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Embree(benchmark::State& state, std::size_t kind) {
    const RayKind& rays = Kinds()[kind];
    EmbreeScene& scene = Embree();
    std::size_t k = 0;
    for (auto _ : state) {
        const Ray& ray = rays.Rays[k++ % rays.Rays.size()];
        benchmark::DoNotOptimize(scene.Cast(ray.From, ray.To, rays.Mode, rays.UseArenaMask));
    }
}

// The share of the rays on which the tree and Embree name the same first triangle.
void BM_SameFirstHits(benchmark::State& state, std::size_t kind) {
    const RayKind& rays = Kinds()[kind];
    Bsp bsp(TheLevel().Arena);
    EmbreeScene& scene = Embree();
    double same = 0;
    for (auto _ : state) {
        same = 0;
        for (const Ray& ray : rays.Rays) {
            Vector3 hit;
            same += bsp.RayCast(ray.From, ray.To, rays.Mode, hit, rays.UseArenaMask) ==
                    scene.Cast(ray.From, ray.To, rays.Mode, rays.UseArenaMask);
        }
    }
    state.counters["same_share"] = same / static_cast<double>(rays.Rays.size());
}

const Authoring::ReferenceQueries& Reference() {
    static const Authoring::ReferenceQueries reference(*TheLevel().Arena);
    return reference;
}

// The share of the rays on which the tree's first hit is the reference's (up to grazes that
// rounding decides, ReferenceQueries::Agrees).
void BM_SameAsReference(benchmark::State& state, std::size_t kind) {
    const RayKind& rays = Kinds()[kind];
    Bsp bsp(TheLevel().Arena);
    const std::uint32_t mask = Bsp::NotSolid | (rays.UseArenaMask == Bsp::UseArenaMask ? TheLevel().Arena->SkipFlags : 0u);
    double same = 0;
    for (auto _ : state) {
        same = 0;
        for (const Ray& ray : rays.Rays) {
            Vector3 hit;
            const std::int32_t triangle = bsp.RayCast(ray.From, ray.To, rays.Mode, hit, rays.UseArenaMask);
            const Authoring::ReferenceQueries::RayHit expected = Reference().RayCast(ray.From, ray.To, rays.Mode == Bsp::FloorMode, mask);
            bool grazed = false;
            same += Reference().Agrees(ray.From, ray.To, triangle, hit, expected, grazed) ? 1 : 0;
        }
    }
    state.counters["same_share"] = same / static_cast<double>(rays.Rays.size());
}

constexpr Vector3 PlayerBox{0.6f, 0.6f, 2.5f};
constexpr int MovePasses = 4;
constexpr float HeadOnFactor = 0.75f;

const std::vector<Ray>& Moves() {
    static const std::vector<Ray> moves = [] {
        const std::vector<Vector3>& spots = TheLevel().Layout.Spots;
        Random random(83);
        std::vector<Ray> made;
        for (int k = 0; k < RayCount; ++k) {
            const Vector3 start = spots[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(spots.size())))] +
                                  Vector3{0, 0, 3.0f + 3 * random.NextSingle()};
            const Vector3 move{random.NextSingle() * 12 - 6, random.NextSingle() * 12 - 6, -random.NextSingle() * 4};
            made.push_back({start, start + move});
        }
        return made;
    }();
    return moves;
}

void BM_BoxSweepTree(benchmark::State& state) {
    Bsp bsp(TheLevel().Arena);
    std::size_t k = 0;
    std::int64_t contacts = 0;
    for (auto _ : state) {
        const Ray& move = Moves()[k++ % Moves().size()];
        Vector3 end;
        std::int32_t node = -1;
        contacts += bsp.Sweep(move.From, move.To, PlayerBox, MovePasses, HeadOnFactor, end, node) >= 0;
        benchmark::DoNotOptimize(end);
    }
    state.counters["contact_share"] = static_cast<double>(contacts) / static_cast<double>(state.iterations());
}

void BM_BoxSweepReference(benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
        const Ray& move = Moves()[k++ % Moves().size()];
        benchmark::DoNotOptimize(Reference().Sweep(move.From, move.To, PlayerBox, MovePasses, HeadOnFactor));
    }
}

void Register() {
    benchmark::RegisterBenchmark("BM_BoxSweepTree", BM_BoxSweepTree);
    benchmark::RegisterBenchmark("BM_BoxSweepReference", BM_BoxSweepReference);
    for (std::size_t kind = 0; kind < 3; ++kind) {
        const std::string name = Kinds()[kind].Name;
        benchmark::RegisterBenchmark(("BM_" + name + "Tree").c_str(), BM_Tree, kind);
        benchmark::RegisterBenchmark(("BM_" + name + "Embree").c_str(), BM_Embree, kind);
        benchmark::RegisterBenchmark(("BM_" + name + "SameFirstHits").c_str(), BM_SameFirstHits, kind)->Iterations(1);
        benchmark::RegisterBenchmark(("BM_" + name + "SameAsReference").c_str(), BM_SameAsReference, kind)->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::printf("Level: %d triangles, %zu nodes; Embree runs the tree's facing and flag rules in an intersection filter\n",
                TheLevel().Arena->TriangleCount(), TheLevel().Arena->Nodes.size());
    Register();
    return Qor::Bench::RunAndCompare(argc, argv, [](const Qor::Bench::Results& results) {
        for (const RayKind& kind : Kinds()) {
            const std::string name = kind.Name;
            Qor::Bench::PrintRatio(results, name + " (Embree with the tree's rules as a filter)", "BM_" + name + "Tree",
                                   "BM_" + name + "Embree", 1.5);
            Qor::Bench::PrintCounterAtLeast(results, name + " first hits as Embree's", "BM_" + name + "SameFirstHits/iterations:1",
                                            "same_share", 1.0);
            Qor::Bench::PrintCounterAtLeast(results, name + " first hits as the brute-force reference's",
                                            "BM_" + name + "SameAsReference/iterations:1", "same_share", 1.0);
        }
        Qor::Bench::PrintRatio(results, "BoxSweep (no Embree peer: beside the brute-force reference)", "BM_BoxSweepTree",
                               "BM_BoxSweepReference", 0.25);
    });
}
