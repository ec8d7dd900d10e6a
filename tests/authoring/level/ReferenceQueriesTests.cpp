#include "tools/authoring/level/ReferenceQueries.h"

#include "bench/BenchArena.h"
#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace Qor::Authoring {
namespace {

constexpr int Rays = 10000;

struct Level {
    LevelLayout Layout = LevelLayouts::RoomsOnStoreys(LevelLayouts::SmallSized(2));
    std::shared_ptr<const Formats::Arena> Arena = LevelCompiler::Compile(Layout.Description).Arena;
    ReferenceQueries Reference{*Arena};
    std::vector<ReferenceQueries::Edge> Edges = ReferenceQueries::SharedEdges(*Arena);

    static const Level& Get() {
        static const Level level;
        return level;
    }
};

enum class OnEdge { Along, Through };

struct EdgeRays {
    const char* Name;
    OnEdge Way;
};

class ReferenceQueriesOnSharedEdges : public ::testing::TestWithParam<EdgeRays> {};

// Segments along the edges that triangles share (lying in the planes of both) and through points
// of them: the reference, which tests only the triangles of the grid columns the segment's bounds
// meet, finds what testing every triangle of the level finds, up to the grazes that rounding
// decides (each triangle's plane is computed another way there).
TEST_P(ReferenceQueriesOnSharedEdges, FindWhatTestingEveryTriangleFinds) {
    const Level& level = Level::Get();
    ASSERT_GT(level.Edges.size(), 1000u);
    Random random(GetParam().Way == OnEdge::Along ? 5 : 6);
    int hits = 0;
    int grazing = 0;
    // The plain test takes each triangle's plane in single precision, from two of its edges: on
    // the slivers that cutting along the tree's planes leaves, that plane can be off by more than
    // the graze band. One ray in a thousand may differ that way.
    int slivers = 0;
    for (int i = 0; i < Rays; ++i) {
        auto [a, b] = level.Edges[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(level.Edges.size())))];
        if (random.Next(2) == 0) {
            std::swap(a, b);
        }
        Vector3 from = a;
        Vector3 to = random.Next(2) == 0 ? b : b + (b - a);
        if (GetParam().Way == OnEdge::Through) {
            const Vector3 m = a + (b - a) * random.NextSingle();
            const Vector3 way{random.NextSingle() - 0.5f, random.NextSingle() - 0.5f, random.NextSingle() - 0.5f};
            from = m - way * 6;
            to = m + way * 6;
        }
        Vector3 expectedHit;
        const std::int32_t expected =
            Bench::BruteForceRayCast(*level.Arena, level.Arena->TriangleFlags, from, to, false, 0x20, expectedHit);
        const ReferenceQueries::RayHit found = level.Reference.RayCast(from, to, false);
        bool grazed = false;
        const bool agrees = level.Reference.Agrees(from, to, expected, expectedHit, found, grazed);
        if (!agrees) {
            ++slivers;
            std::printf("ray %d: reference %d, every triangle %d\n", i, found.Triangle, expected);
        }
        hits += expected >= 0;
        grazing += grazed ? 1 : 0;
    }
    EXPECT_GT(hits, Rays / 10);
    EXPECT_LT(grazing, Rays / 3);
    EXPECT_LE(slivers, Rays / 1000);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReferenceQueriesOnSharedEdges,
                         ::testing::Values(EdgeRays{"Along", OnEdge::Along}, EdgeRays{"Through", OnEdge::Through}),
                         [](const ::testing::TestParamInfo<EdgeRays>& info) { return std::string(info.param.Name); });

// Two floor triangles sharing an edge: a segment along the edge lies in their plane and crosses
// neither, whichever way they face; one straight down through a point of the edge hits one of
// them there.
TEST(ReferenceQueriesSharedEdge, AlongTheEdgeNothingStraightDownThroughItOneTriangle) {
    Formats::Arena arena;
    arena.Vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    arena.Indices = {0, 1, 2, 0, 2, 3};
    arena.TriangleFlags = {0, 0};
    arena.MarkedTriangles = {0, 0};
    const ReferenceQueries reference(arena);
    EXPECT_EQ(reference.RayCast({0, 0, 0}, {4, 4, 0}, false).Triangle, -1);
    EXPECT_EQ(reference.RayCast({-1, -1, 0}, {5, 5, 0}, true).Triangle, -1);
    for (const float s : {0.5f, 1.0f, 2.0f, 3.25f}) {
        const ReferenceQueries::RayHit down = reference.RayCast({s, s, 1}, {s, s, -1}, false);
        EXPECT_GE(down.Triangle, 0) << s;
        EXPECT_EQ(down.Point, (Vector3{s, s, 0})) << s;
    }
}

} // namespace
} // namespace Qor::Authoring
