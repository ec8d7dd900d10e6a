#include "game/collision/Bsp.h"

#include "game/collision/CollisionFixtures.h"
#include "runtime/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Qor::Game::Collision {
namespace {

using Tests::Collision::Face;
using Tests::Collision::Triangle;

// Faces with many triangles in one plane, so that the ray cast looks them up by cell; every cast
// must name the triangle and point that testing each triangle of the range in turn names.
struct CellCase {
    const char* Name;
    std::vector<Face> (*Faces)();
};

// A floor of n x n unit quads at z = 0 over [0, n] x [0, n]: corners and edges on cell borders.
std::vector<Face> QuadFloor() {
    constexpr int n = 12;
    std::vector<Triangle> triangles;
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            const float x0 = static_cast<float>(x);
            const float y0 = static_cast<float>(y);
            for (const Triangle& t : Tests::Collision::Quad({x0, y0, 0}, {x0 + 1, y0, 0}, {x0 + 1, y0 + 1, 0}, {x0, y0 + 1, 0})) {
                triangles.push_back(t);
            }
        }
    }
    return {Tests::Collision::PlaneFace({0, 0, 1}, {0, 0, 0}, triangles)};
}

// Thin triangles fanned round the centre of the floor: long rectangles that reach many cells and
// overlap each other, all meeting at one point.
std::vector<Face> Fan() {
    constexpr int spokes = 40;
    const Vector3 centre{6, 6, 0};
    std::vector<Triangle> triangles;
    for (int k = 0; k < spokes; ++k) {
        const float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(k) / spokes;
        const float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(k + 1) / spokes;
        triangles.push_back({centre, centre + Vector3{6 * std::cos(a0), 6 * std::sin(a0), 0},
                             centre + Vector3{6 * std::cos(a1), 6 * std::sin(a1), 0}});
    }
    return {Tests::Collision::PlaneFace({0, 0, 1}, {0, 0, 0}, triangles)};
}

// The same quads twice over, the first copy not solid (a ray skips it), in a wall tilted away
// from x: the projection is (y, z), and the first solid triangle in index order wins.
std::vector<Face> TiltedWallTwice() {
    const Vector3 normal = Vector3::Normalize({1, 0.3f, 0.2f});
    const auto onPlane = [&](float y, float z) { return Vector3{-(normal.Y * y + normal.Z * z) / normal.X, y, z}; };
    std::vector<Triangle> triangles;
    for (int y = 0; y < 6; ++y) {
        for (int z = 0; z < 6; ++z) {
            const float y0 = static_cast<float>(y);
            const float z0 = static_cast<float>(z);
            for (const Triangle& t : Tests::Collision::Quad(onPlane(y0, z0), onPlane(y0 + 1, z0), onPlane(y0 + 1, z0 + 1),
                                                            onPlane(y0, z0 + 1))) {
                triangles.push_back(t);
            }
        }
    }
    return {Tests::Collision::PlaneFace(normal, {0, 0, 0}, triangles, static_cast<std::int32_t>(Bsp::NotSolid)),
            Tests::Collision::PlaneFace(normal, {0, 0, 0}, triangles)};
}

// Two quads of a ceiling at z = 4 facing down and, after them in index order, a triangle over
// both, twice over with the first copy not solid: each copy has fewer triangles than a range
// needs for a grid of many cells, and its one cell must still give the first solid triangle in
// index order (a quad's, where the large triangle lies over it), seen from above and from below.
std::vector<Face> FewOverlappingTwice() {
    std::vector<Triangle> triangles;
    for (const float x0 : {0.0f, 6.0f}) {
        for (const Triangle& t : Tests::Collision::Quad({x0, 0, 4}, {x0, 12, 4}, {x0 + 6, 12, 4}, {x0 + 6, 0, 4})) {
            triangles.push_back(t);
        }
    }
    triangles.push_back({Vector3{-1, -1, 4}, Vector3{-1, 27, 4}, Vector3{27, -1, 4}});
    return {Tests::Collision::PlaneFace({0, 0, -1}, {0, 0, 4}, triangles, static_cast<std::int32_t>(Bsp::NotSolid)),
            Tests::Collision::PlaneFace({0, 0, -1}, {0, 0, 4}, triangles)};
}

class RayCells : public ::testing::TestWithParam<CellCase> {};

// Rays straight down and slanted through every corner, every edge's middle and seeded points of
// the faces' span, in both modes.
TEST_P(RayCells, TheCellsFindWhatEveryTriangleTestedInTurnFinds) {
    const std::vector<Face> faces = GetParam().Faces();
    const auto arena = Tests::Collision::ChainArena(GetParam().Name, faces);
    Bsp indexed(arena);
    Bsp plain(arena, nullptr, Bsp::Search::EveryTriangle);
    std::vector<Vector3> targets;
    for (const Face& face : faces) {
        for (const Triangle& t : face.Triangles) {
            for (int k = 0; k < 3; ++k) {
                targets.push_back(t[static_cast<std::size_t>(k)]);
                targets.push_back((t[static_cast<std::size_t>(k)] + t[static_cast<std::size_t>((k + 1) % 3)]) * 0.5f);
            }
        }
    }
    Random random(5);
    for (int k = 0; k < 2000; ++k) {
        targets.push_back({random.NextSingle() * 14 - 1, random.NextSingle() * 14 - 1, random.NextSingle() * 8 - 1});
    }
    int hits = 0;
    for (const Vector3& target : targets) {
        // Down onto floors, and across onto the wall from its front.
        for (const Vector3 away : {Vector3{0, 0, 3}, Vector3{0.7f, 0.2f, 2.5f}, Vector3{4, 0.5f, 0.3f}}) {
            for (const int mode : {Bsp::AllSurfaces, Bsp::FloorMode}) {
                Vector3 hit;
                Vector3 expectedHit;
                const std::int32_t expected = plain.RayCast(target + away, target - away, mode, expectedHit, 0);
                ASSERT_EQ(indexed.RayCast(target + away, target - away, mode, hit, 0), expected)
                    << "at (" << target.X << ", " << target.Y << ", " << target.Z << ")";
                ASSERT_EQ(hit, expectedHit);
                hits += expected >= 0 ? 1 : 0;
            }
        }
    }
    // The corners and edges on the faces are hit.
    EXPECT_GT(hits, static_cast<int>(targets.size()) / 2);
}

INSTANTIATE_TEST_SUITE_P(Faces, RayCells,
                         ::testing::Values(CellCase{"QuadFloor", QuadFloor}, CellCase{"Fan", Fan},
                                           CellCase{"TiltedWallTwice", TiltedWallTwice}, CellCase{"FewOverlappingTwice", FewOverlappingTwice}),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Game::Collision
