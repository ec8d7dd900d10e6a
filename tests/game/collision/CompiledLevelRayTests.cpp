#include "game/collision/Bsp.h"

#include "bench/BenchArena.h"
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

} // namespace
} // namespace Qor::Game::Collision
