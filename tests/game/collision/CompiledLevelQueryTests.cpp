#include "game/collision/Bsp.h"

#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"
#include "tools/authoring/level/ReferenceQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace Qor::Game::Collision {
namespace {

using Authoring::ReferenceQueries;

constexpr Vector3 PlayerBox{0.6f, 0.6f, 2.5f};
constexpr float EyeHeight = 4.5f;
// Hit points this close to an edge of the triangle hit may fall on either side of it.
constexpr double EdgeBand = 1e-3;
constexpr float SamePoint = 1e-3f;

// A compiled level of about 25,000 triangles, its tree and the brute-force reference over it.
struct CompiledLevel {
    Authoring::LevelLayout Layout = Authoring::LevelLayouts::RoomsOnStoreys(Authoring::LevelLayouts::LevelSized(3));
    std::shared_ptr<const Formats::Arena> Arena = Authoring::LevelCompiler::Compile(Layout.Description).Arena;
    Bsp Tree{Arena};
    // The same tree walked over every node the segment reaches, testing every triangle.
    Bsp PlainTree{Arena, nullptr, Bsp::Search::EveryTriangle};
    ReferenceQueries Reference{*Arena};
    std::vector<ReferenceQueries::Edge> SharedEdges = ReferenceQueries::SharedEdges(*Arena);

    static CompiledLevel& Get() {
        static CompiledLevel level;
        return level;
    }

    Vector3 RandomPoint(Random& random) const {
        auto between = [&random](float lo, float hi) { return lo + (hi - lo) * random.NextSingle(); };
        return {between(Layout.Min.X, Layout.Max.X), between(Layout.Min.Y, Layout.Max.Y),
                between(Layout.Min.Z, Layout.Max.Z)};
    }
    // A point on a floor, within half a unit of a spot (spots lie on whole coordinates, like the
    // walls: a ray starting exactly in a node's plane skips the node's far side).
    Vector3 RandomSpot(Random& random) const {
        const Vector3 spot =
            Layout.Spots[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(Layout.Spots.size())))];
        return spot + Vector3{random.NextSingle() - 0.5f, random.NextSingle() - 0.5f, 0};
    }
};

struct Tally {
    int Agreed = 0;
    int OnEdges = 0;
    int Hits = 0;
};

// The tree's ray cast against the reference: the same triangle, or the same point where two
// triangles meet it together (a shared edge, or the two facings of a shared wall). Rays whose hit
// lies on an edge of the triangle either found are left out.
void CompareRay(Vector3 from, Vector3 to, bool floorMode, Tally& tally) {
    CompiledLevel& level = CompiledLevel::Get();
    Vector3 hit;
    const std::int32_t triangle = level.Tree.RayCast(from, to, floorMode ? Bsp::FloorMode : Bsp::AllSurfaces, hit, 0);
    const ReferenceQueries::RayHit expected = level.Reference.RayCast(from, to, floorMode);
    auto onEdge = [&level](std::int32_t t, Vector3 p) { return t >= 0 && level.Reference.EdgeDistance(t, p) < EdgeBand; };
    if (onEdge(triangle, hit) || onEdge(expected.Triangle, expected.Point)) {
        ++tally.OnEdges;
        return;
    }
    tally.Hits += triangle >= 0 ? 1 : 0;
    const bool same = triangle == expected.Triangle ||
                      (triangle >= 0 && expected.Triangle >= 0 && Vector3::Distance(hit, expected.Point) < SamePoint);
    EXPECT_TRUE(same) << "from (" << from.X << ", " << from.Y << ", " << from.Z << ") to (" << to.X << ", " << to.Y
                      << ", " << to.Z << "): tree " << triangle << ", reference " << expected.Triangle;
    if (same) {
        EXPECT_LT(Vector3::Distance(hit, expected.Point), SamePoint);
        ++tally.Agreed;
    }
}

void ExpectMostAgree(const Tally& tally, int rays) {
    EXPECT_EQ(tally.Agreed + tally.OnEdges, rays);
    EXPECT_LT(tally.OnEdges, rays / 100);
    // The rays find something: the level is in their way.
    EXPECT_GT(tally.Hits, rays / 4);
}

constexpr int Rays = 10000;

TEST(CompiledLevelQueries, FloorProbesAgreeWithTheReference) {
    Random random(11);
    Tally tally;
    for (int i = 0; i < Rays; ++i) {
        const Vector3 from = CompiledLevel::Get().RandomPoint(random);
        CompareRay(from, from - Vector3{0, 0, 20}, true, tally);
    }
    ExpectMostAgree(tally, Rays);
}

TEST(CompiledLevelQueries, AllSurfaceRaysAgreeWithTheReference) {
    Random random(12);
    Tally tally;
    for (int i = 0; i < Rays; ++i) {
        const Vector3 from = CompiledLevel::Get().RandomPoint(random);
        const Vector3 step{random.NextSingle() - 0.5f, random.NextSingle() - 0.5f, random.NextSingle() - 0.5f};
        CompareRay(from, from + step * 30, false, tally);
    }
    ExpectMostAgree(tally, Rays);
}

TEST(CompiledLevelQueries, SightLinesAtEyeHeightAgreeWithTheReference) {
    Random random(13);
    Tally tally;
    const Vector3 eye{0, 0, EyeHeight};
    for (int i = 0; i < Rays; ++i) {
        const Vector3 from = CompiledLevel::Get().RandomSpot(random) + eye;
        // Toward a spot of the same storey within reach, or straight ahead across the level.
        const Vector3 toward = CompiledLevel::Get().RandomSpot(random) + eye;
        const Vector3 to = std::fabs(toward.Z - from.Z) < 1 && Vector3::Distance(toward, from) < 60
                               ? toward
                               : from + Vector3{random.NextSingle() * 40 - 20, random.NextSingle() * 40 - 20, 0};
        CompareRay(from, to, false, tally);
    }
    ExpectMostAgree(tally, Rays);
}

// Whether the reference ends elsewhere for a start moved by a thousandth: the tree
// computes its contacts in its nodes' planes, the reference in each triangle's own, and where
// the box slides past a corner the two roundings can send it different ways.
bool IsSensitive(Vector3 start, Vector3 move, int passes, const ReferenceQueries::SweepResult& expected) {
    for (const Vector3 nudge : {Vector3{1e-3f, 1e-3f, 0}, Vector3{-1e-3f, 0, 1e-3f}, Vector3{0, -1e-3f, -1e-3f}}) {
        const ReferenceQueries::SweepResult moved =
            CompiledLevel::Get().Reference.Sweep(start + nudge, start + nudge + move, PlayerBox, passes, 0.75f);
        if (moved.Ambiguous || Vector3::Distance(moved.End, expected.End) > 0.01f) {
            return true;
        }
    }
    return false;
}

// The player's move: four passes sliding along what the box meets, stopped head-on at 0.75.
TEST(CompiledLevelQueries, BoxSweepsAgreeWithTheReference) {
    CompiledLevel& level = CompiledLevel::Get();
    Random random(14);
    constexpr int Sweeps = 1000;
    // Sweeps on which the two differ where the reference finds the answer a matter of rounding
    // or of the order of equal contacts.
    int ambiguous = 0;
    int contacts = 0;
    for (int i = 0; i < Sweeps; ++i) {
        const Vector3 start = level.RandomSpot(random) + Vector3{0, 0, 3.0f + random.NextSingle() * 4};
        const Vector3 move{random.NextSingle() * 24 - 12, random.NextSingle() * 24 - 12, -random.NextSingle() * 6};
        const int passes = i % 4 == 0 ? 0 : 4;
        Vector3 end;
        std::int32_t node = -1;
        const std::int32_t triangle = level.Tree.Sweep(start, start + move, PlayerBox, passes, 0.75f, end, node);
        const ReferenceQueries::SweepResult expected = level.Reference.Sweep(start, start + move, PlayerBox, passes, 0.75f);
        contacts += triangle >= 0 ? 1 : 0;
        const bool agrees = (triangle >= 0) == (expected.Triangle >= 0) && Vector3::Distance(end, expected.End) < SamePoint;
        if (!agrees && (expected.Ambiguous || IsSensitive(start, move, passes, expected))) {
            ++ambiguous;
            continue;
        }
        EXPECT_TRUE(agrees) << "sweep " << i << ": tree " << triangle << " (" << end.X << ", " << end.Y << ", " << end.Z
                            << "), reference " << expected.Triangle << " (" << expected.End.X << ", " << expected.End.Y
                            << ", " << expected.End.Z << ")";
    }
    EXPECT_LT(ambiguous, Sweeps / 50);
    EXPECT_GT(contacts, Sweeps / 4);
}

// The ray kinds the game casts (as the ray-cast benchmark has them) and rays on the edges that
// triangles share: along such an edge (in the planes of both its triangles) and through a point
// of it.
enum class RayKind { FloorProbe, ScriptFloorTest, SightLine, AlongSharedEdge, ThroughSharedEdgeDown, ThroughSharedEdge };

struct RayCase {
    const char* Name;
    RayKind Kind;
    int Mode;
    int UseArenaMask;
    // Of the seeded rays: at least so many hit, at most so many graze (below).
    int FewestHits;
    int MostGrazes;
};

struct Segment {
    Vector3 From;
    Vector3 To;
};

Segment MakeSegment(RayKind kind, Random& random) {
    const CompiledLevel& level = CompiledLevel::Get();
    const auto edge = [&] { return level.SharedEdges[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(level.SharedEdges.size())))]; };
    switch (kind) {
    case RayKind::FloorProbe: {
        const Vector3 a = level.RandomSpot(random);
        return {a + Vector3{0, 0, 2}, a - Vector3{0, 0, 50}};
    }
    case RayKind::ScriptFloorTest: {
        const Vector3 a = level.RandomSpot(random);
        return {a + Vector3{0, 0, 1}, a - Vector3{0, 0, 3}};
    }
    case RayKind::SightLine: {
        const Vector3 eye{0, 0, 1 + 5 * random.NextSingle()};
        return {level.RandomSpot(random) + eye, level.RandomSpot(random) + Vector3{0, 0, 1 + 5 * random.NextSingle()}};
    }
    case RayKind::AlongSharedEdge: {
        auto [a, b] = edge();
        if (random.Next(2) == 0) {
            std::swap(a, b);
        }
        // The edge itself, or on past its end (on the edge's line for the level's straight edges).
        return {a, random.Next(2) == 0 ? b : b + (b - a)};
    }
    case RayKind::ThroughSharedEdgeDown: {
        const auto [a, b] = edge();
        const Vector3 m = a + (b - a) * random.NextSingle();
        return {m + Vector3{0, 0, 1 + random.NextSingle()}, m - Vector3{0, 0, 3 + random.NextSingle()}};
    }
    case RayKind::ThroughSharedEdge: {
        const auto [a, b] = edge();
        const Vector3 m = a + (b - a) * random.NextSingle();
        const Vector3 way{random.NextSingle() - 0.5f, random.NextSingle() - 0.5f, random.NextSingle() - 0.5f};
        return {m - way * 8, m + way * 8};
    }
    }
    return {};
}

class CompiledLevelRayKinds : public ::testing::TestWithParam<RayCase> {};

// The walk that skips what cannot be hit finds exactly the triangle and point of the walk over
// every node the segment reaches.
TEST_P(CompiledLevelRayKinds, TheQuickWalkFindsWhatThePlainWalkFinds) {
    CompiledLevel& level = CompiledLevel::Get();
    const RayCase& ray = GetParam();
    Random random(21 + static_cast<int>(ray.Kind));
    int hits = 0;
    for (int i = 0; i < Rays; ++i) {
        const Segment segment = MakeSegment(ray.Kind, random);
        Vector3 hit;
        Vector3 expectedHit;
        const std::int32_t expected = level.PlainTree.RayCast(segment.From, segment.To, ray.Mode, expectedHit, ray.UseArenaMask);
        ASSERT_EQ(level.Tree.RayCast(segment.From, segment.To, ray.Mode, hit, ray.UseArenaMask), expected) << "ray " << i;
        ASSERT_EQ(hit, expectedHit) << "ray " << i;
        hits += expected >= 0;
    }
    EXPECT_GE(hits, ray.FewestHits);
}

// The first hit is the brute force's: the same triangle at the same point, except where the
// segment grazes a triangle (ReferenceQueries::Agrees): rounding decides there whether it counts,
// and the tree takes the crossing in its node's plane and projection, the reference in the
// triangle's own. Rays along and through shared edges graze often; they are counted.
TEST_P(CompiledLevelRayKinds, TheFirstHitIsTheReferences) {
    CompiledLevel& level = CompiledLevel::Get();
    const RayCase& ray = GetParam();
    Random random(41 + static_cast<int>(ray.Kind));
    const std::uint32_t mask = Bsp::NotSolid | (ray.UseArenaMask == Bsp::UseArenaMask ? level.Arena->SkipFlags : 0u);
    int grazing = 0;
    int hits = 0;
    for (int i = 0; i < Rays; ++i) {
        const Segment segment = MakeSegment(ray.Kind, random);
        Vector3 hit;
        const std::int32_t triangle = level.Tree.RayCast(segment.From, segment.To, ray.Mode, hit, ray.UseArenaMask);
        const ReferenceQueries::RayHit expected =
            level.Reference.RayCast(segment.From, segment.To, ray.Mode == Bsp::FloorMode, mask);
        hits += triangle >= 0 ? 1 : 0;
        bool grazed = false;
        EXPECT_TRUE(level.Reference.Agrees(segment.From, segment.To, triangle, hit, expected, grazed))
            << "ray " << i << " from (" << segment.From.X << ", " << segment.From.Y << ", " << segment.From.Z << ") to ("
            << segment.To.X << ", " << segment.To.Y << ", " << segment.To.Z << "): tree " << triangle << ", reference "
            << expected.Triangle;
        grazing += grazed ? 1 : 0;
    }
    EXPECT_LE(grazing, ray.MostGrazes) << "of " << Rays;
    EXPECT_GE(hits, ray.FewestHits);
    std::printf("%s: %d of %d rays hit, %d graze triangles that tree and reference name otherwise\n", ray.Name, hits, Rays,
                grazing);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompiledLevelRayKinds,
                         ::testing::Values(RayCase{"FloorProbes", RayKind::FloorProbe, Bsp::FloorMode, 0, 9000, 0},
                                           RayCase{"ScriptFloorTests", RayKind::ScriptFloorTest, Bsp::AllSurfaces, Bsp::UseArenaMask, 9000, 0},
                                           RayCase{"SightLines", RayKind::SightLine, Bsp::AllSurfaces, 0, 5000, 0},
                                           RayCase{"AlongSharedEdges", RayKind::AlongSharedEdge, Bsp::AllSurfaces, 0, 1000, 3000},
                                           RayCase{"AlongSharedEdgesFloorMode", RayKind::AlongSharedEdge, Bsp::FloorMode, 0, 100, 3000},
                                           RayCase{"DownThroughSharedEdges", RayKind::ThroughSharedEdgeDown, Bsp::FloorMode, 0, 1000, 3000},
                                           RayCase{"ThroughSharedEdges", RayKind::ThroughSharedEdge, Bsp::AllSurfaces, Bsp::UseArenaMask, 1000, 3000}),
                         [](const ::testing::TestParamInfo<RayCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Game::Collision
