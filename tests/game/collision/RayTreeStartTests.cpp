// Segments that start or end exactly on a plane of the tree, or lie in one: the quick walk takes
// the side such a segment goes to (or both sides for one lying in the plane) from the ends' plane
// distances, and must name the triangle and point the plain walk names, to the bit.

#include "game/collision/Bsp.h"

#include "game/collision/CollisionFixtures.h"
#include "runtime/math/Random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Collision {
namespace {

using Tests::Collision::Face;

// A room with two part floors inside it, a slanted face across a corner, and a floor that is not
// solid over the middle: planes at z = 0, 2, 3, 4 and 6, and one tilted.
std::vector<Face> Storeys() {
    std::vector<Face> faces = Tests::Collision::BoxRoom({0, 0, 0}, {10, 10, 6});
    faces.push_back(Tests::Collision::Floor(0, 0, 6, 10, 2));
    faces.push_back(Tests::Collision::Floor(4, 0, 10, 6, 4));
    faces.push_back(Tests::Collision::Floor(3, 3, 7, 7, 3, static_cast<std::int32_t>(Bsp::NotSolid)));
    const Vector3 normal = Vector3::Normalize({1, 1, 1});
    faces.push_back(Tests::Collision::PlaneFace(normal, {8, 8, 5}, Tests::Collision::Quad({9.5f, 8, 4.5f}, {8, 9.5f, 4.5f},
                                                                                         {8, 9.5f, 5.5f}, {9.5f, 8, 5.5f})));
    return faces;
}

struct StartCase {
    const char* Name;
    // Where the segment starts and ends over the seeded spot: the heights, and the way across.
    float FromZ;
    float ToZ;
    float AcrossX;
    float AcrossY;
};

class RaysFromPlanes : public ::testing::TestWithParam<StartCase> {};

TEST_P(RaysFromPlanes, FindWhatThePlainWalkFinds) {
    const StartCase& row = GetParam();
    const auto arena = Tests::Collision::ChainArena(row.Name, Storeys());
    Bsp quick(arena);
    Bsp plain(arena, nullptr, Bsp::Search::EveryTriangle);
    Random random(29);
    int hits = 0;
    constexpr int Rays = 1500;
    for (int k = 0; k < Rays; ++k) {
        const Vector3 spot{0.5f + 9 * random.NextSingle(), 0.5f + 9 * random.NextSingle(), 0};
        const Vector3 from = spot + Vector3{0, 0, row.FromZ};
        const Vector3 to = spot + Vector3{row.AcrossX, row.AcrossY, row.ToZ};
        for (const int mode : {Bsp::AllSurfaces, Bsp::FloorMode}) {
            Vector3 hit;
            Vector3 expectedHit;
            const std::int32_t expected = plain.RayCast(from, to, mode, expectedHit, 0);
            ASSERT_EQ(quick.RayCast(from, to, mode, hit, 0), expected)
                << "mode " << mode << " from (" << from.X << ", " << from.Y << ", " << from.Z << ")";
            ASSERT_EQ(hit, expectedHit) << "mode " << mode << " from (" << from.X << ", " << from.Y << ", " << from.Z << ")";
            hits += expected >= 0 ? 1 : 0;
        }
    }
    // The planes stand in the way of most of the segments.
    EXPECT_GT(hits, Rays / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RaysFromPlanes,
    ::testing::Values(StartCase{"UpFromTheGround", 0, 5, 0, 0}, StartCase{"DownFromTheCeiling", 6, 1, 0, 0},
                      StartCase{"UpFromAFloor", 2, 5.5f, 0.3f, -0.2f}, StartCase{"DownFromAFloor", 4, 0.5f, -0.4f, 0.1f},
                      StartCase{"DownOntoAFloor", 5, 2, 0.2f, 0.2f}, StartCase{"UpOntoAFloor", 1, 4, -0.3f, 0.2f},
                      StartCase{"AlongAFloor", 2, 2, 6, 3}, StartCase{"DownFromAFloorAcross", 2, 0, 5, -4},
                      StartCase{"ThroughTheLooseFloor", 3, 0.5f, 0.1f, 0.1f}, StartCase{"AcrossFromAFloorUp", 2, 6, 4, 4}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Game::Collision
