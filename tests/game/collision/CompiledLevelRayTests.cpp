#include "game/collision/Bsp.h"
#include "game/collision/RayTree.h"

#include "bench/BenchArena.h"
#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace Qor::Game::Collision {
namespace {

struct CompiledLevel {
    Authoring::LevelLayout Layout;
    std::shared_ptr<const Formats::Arena> Arena;
};

const CompiledLevel& SmallLevel() {
    static const CompiledLevel level = [] {
        CompiledLevel made{Authoring::LevelLayouts::RoomsOnStoreys(Authoring::LevelLayouts::SmallSized()), nullptr};
        made.Arena = Authoring::LevelCompiler::Compile(made.Layout.Description).Arena;
        return made;
    }();
    return level;
}

// The heights of the level's corners within the room of the spot: where triangles of walls meet
// along level lines, and where the tree's level planes lie.
std::vector<float> CornerHeightsAbove(const Formats::Arena& arena, float floor) {
    std::set<float> heights;
    for (const Vector3& v : arena.Vertices) {
        if (v.Z > floor && v.Z < floor + 10) {
            heights.insert(v.Z);
        }
    }
    return {heights.begin(), heights.end()};
}

// Level sight lines at exactly the heights where wall triangles meet (where the tree's level
// planes lie), and rays down from those heights: the first triangle each meets is the one the
// brute force finds, or one at the same place (two triangles sharing an edge there).
TEST(CompiledLevelRays, RaysAtTheHeightsOfSharedEdgesHitWhatEveryTriangleTestedAloneHits) {
    const CompiledLevel& level = SmallLevel();
    const Formats::Arena& arena = *level.Arena;
    Bsp bsp(level.Arena);
    int rays = 0;
    int missed = 0;
    for (std::size_t s = 0; s < level.Layout.Spots.size(); s += 15) {
        const Vector3 spot = level.Layout.Spots[s];
        for (const float z : CornerHeightsAbove(arena, spot.Z)) {
            for (int k = 0; k < 9; ++k) {
                const float angle = static_cast<float>(k) * std::numbers::pi_v<float> / 4;
                const Vector3 from{spot.X, spot.Y, z};
                const Vector3 to = k == 8 ? from - Vector3{0, 0, 30} : from + Vector3{std::cos(angle), std::sin(angle), 0} * 150;
                Vector3 expectedHit;
                const std::int32_t expected =
                    Bench::BruteForceRayCast(arena, arena.TriangleFlags, from, to, false, Bsp::NotSolid, expectedHit);
                Vector3 hit;
                const std::int32_t triangle = bsp.RayCast(from, to, Bsp::AllSurfaces, hit, 0);
                ++rays;
                const bool same = triangle == expected || (triangle >= 0 && expected >= 0 && Vector3::Distance(hit, expectedHit) < 1e-3f);
                missed += !same;
                EXPECT_TRUE(same) << "from " << from.X << ", " << from.Y << ", " << from.Z << " angle " << k << ": "
                                  << triangle << " instead of " << expected;
            }
        }
    }
    EXPECT_GT(rays, 300);
    EXPECT_EQ(missed, 0) << "of " << rays;
}

struct Segment {
    Vector3 From;
    Vector3 To;
};

// Seeded segments of the kinds that test the order of hits: sight lines between spots, lines at the
// heights where wall triangles meet (shared edges), lines in the planes of walls through the
// level's corners and along floors, lines that graze walls, and short ones.
std::vector<Segment> Segments(const CompiledLevel& level) {
    const std::vector<Vector3>& spots = level.Layout.Spots;
    const std::vector<Vector3>& corners = level.Arena->Vertices;
    Random random(82);
    auto spot = [&] { return spots[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(spots.size())))]; };
    auto corner = [&] { return corners[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(corners.size())))]; };
    auto jitter = [&](float size) { return (random.NextSingle() * 2 - 1) * size; };
    std::vector<Segment> segments;
    for (int k = 0; k < 3000; ++k) {
        const Vector3 eye = spot() + Vector3{jitter(2), jitter(2), 1 + 5 * random.NextSingle()};
        const Vector3 target = spot() + Vector3{jitter(2), jitter(2), 1 + 5 * random.NextSingle()};
        segments.push_back({eye, target});
        // Short pieces of it.
        segments.push_back({eye, eye + (target - eye) * (0.001f + 0.05f * random.NextSingle())});
    }
    for (int k = 0; k < 1500; ++k) {
        const Vector3 c = corner();
        const Vector3 s = spot();
        const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(random.Next(8)) / 8;
        const Vector3 across{std::cos(angle), std::sin(angle), 0};
        // At a corner's height, from a spot.
        segments.push_back({{s.X, s.Y, c.Z}, Vector3{s.X, s.Y, c.Z} + across * 120});
        // In the planes x = c.X and y = c.Y through a corner, and along the floor under a spot.
        segments.push_back({{c.X, s.Y, s.Z + 2}, {c.X, s.Y + jitter(60), s.Z + 2 + jitter(3)}});
        segments.push_back({{s.X, c.Y, s.Z + 2}, {s.X + jitter(60), c.Y, s.Z + 2 + jitter(3)}});
        segments.push_back({s, s + across * 80});
        // Grazing a wall through the corner.
        const float graze = 1e-4f * static_cast<float>(1 + random.Next(50));
        segments.push_back({{c.X + graze, s.Y, c.Z + 0.5f}, {c.X - graze, s.Y + jitter(80), c.Z + 0.5f}});
        // From the corner itself, and ending on it.
        segments.push_back({c, c + Vector3{jitter(40), jitter(40), jitter(10)}});
        segments.push_back({s + Vector3{0, 0, 3}, c});
    }
    return segments;
}

// The ray tree of an arena with the nodes' own children.
RayTree RayTreeOf(const Formats::Arena& arena) {
    std::vector<std::int32_t> front;
    std::vector<std::int32_t> back;
    for (const Formats::Arena::Node& node : arena.Nodes) {
        front.push_back(node.FrontChild());
        back.push_back(node.BackChild());
    }
    return RayTree(arena, front, back);
}

TEST(CompiledLevelRays, GoThroughTheBoxTree) {
    EXPECT_TRUE(RayTreeOf(*SmallLevel().Arena).BoxTree().IsBuilt());
}

// Through the box tree and where it hands back: the triangle and point the plain walk names, to
// the bit.
TEST(CompiledLevelRays, SegmentsOfEveryKindFindWhatThePlainWalkFinds) {
    const CompiledLevel& level = SmallLevel();
    Bsp quick(level.Arena);
    Bsp plain(level.Arena, nullptr, Bsp::Search::EveryTriangle);
    int hits = 0;
    const std::vector<Segment> segments = Segments(level);
    for (const Segment& segment : segments) {
        for (const int useMask : {0, Bsp::UseArenaMask}) {
            Vector3 hit;
            Vector3 expectedHit;
            const std::int32_t expected = plain.RayCast(segment.From, segment.To, Bsp::AllSurfaces, expectedHit, useMask);
            ASSERT_EQ(quick.RayCast(segment.From, segment.To, Bsp::AllSurfaces, hit, useMask), expected)
                << "from " << segment.From.X << ", " << segment.From.Y << ", " << segment.From.Z << " to " << segment.To.X << ", "
                << segment.To.Y << ", " << segment.To.Z;
            ASSERT_EQ(hit.X, expectedHit.X);
            ASSERT_EQ(hit.Y, expectedHit.Y);
            ASSERT_EQ(hit.Z, expectedHit.Z);
            hits += expected >= 0;
        }
    }
    EXPECT_GT(hits, static_cast<int>(segments.size()));
}

// The box test's two forms meet the same children, so the cast reads the same blocks and decides
// alike: the same triangle, point and hand-backs on every segment.
TEST(CompiledLevelRays, BoxTestsOfFourAndSixteenLanesDecideAlike) {
    if (!NearestHitTree::IsAvailable(NearestHitTree::BoxTest::Sixteens)) {
        GTEST_SKIP() << "this processor has no sixteen-lane box test";
    }
    const CompiledLevel& level = SmallLevel();
    const Formats::Arena& arena = *level.Arena;
    const RayTree rays = RayTreeOf(arena);
    const NearestHitTree& boxes = rays.BoxTree();
    ASSERT_TRUE(boxes.IsBuilt());
    int decided = 0;
    for (const Segment& segment : Segments(level)) {
        for (const std::uint32_t mask : {0u, static_cast<std::uint32_t>(Bsp::NotSolid)}) {
            Vector3 byFours{7, 7, 7};
            Vector3 bySixteens{7, 7, 7};
            const std::int32_t fours = boxes.Cast(segment.From, segment.To, mask, arena.TriangleFlags, byFours, NearestHitTree::BoxTest::Fours);
            ASSERT_EQ(boxes.Cast(segment.From, segment.To, mask, arena.TriangleFlags, bySixteens, NearestHitTree::BoxTest::Sixteens), fours);
            ASSERT_EQ(bySixteens.X, byFours.X);
            ASSERT_EQ(bySixteens.Y, byFours.Y);
            ASSERT_EQ(bySixteens.Z, byFours.Z);
            decided += fours >= 0;
        }
    }
    EXPECT_GT(decided, 10000);
}

} // namespace
} // namespace Qor::Game::Collision
