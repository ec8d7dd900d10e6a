/*
 * Generates levels of rooms on storeys in three sizes, compiles them and checks that the results
 * can be used. Each compiled arena must stay within its range of triangles and pass BspCheck, and
 * short rays cast at each spot must find the floor under it and free space above. A second test
 * compares the solids made from equal and from different seeds.
 */
#include "tools/authoring/level/LevelLayouts.h"

#include "tools/authoring/level/BspCheck.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/ReferenceQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace Qor::Authoring {
namespace {

struct SizeCase {
    std::string Name;
    RoomsOnStoreysOptions Options;
    std::int32_t AtLeast;
    std::int32_t AtMost;
};

class RoomsOnStoreysSizes : public testing::TestWithParam<SizeCase> {};

// Sixteen rooms 10 high on three storeys, every spot on a floor with room above it, and the
// compiled size in the range the options promise.
TEST_P(RoomsOnStoreysSizes, CompileToTheirRangeWithSpotsOnTheFloors) {
    const SizeCase& c = GetParam();
    const LevelLayout layout = LevelLayouts::RoomsOnStoreys(c.Options);
    // Counts inward solids exactly 10 high, so inward solids of another height are left out.
    const auto rooms = std::count_if(layout.Description.Solids.begin(), layout.Description.Solids.end(),
                                     [](const Solid& s) { return s.Facing == Facing::Inward && s.Max.Z - s.Min.Z == 10; });
    EXPECT_EQ(rooms, 16);

    const CompiledLevel compiled = LevelCompiler::Compile(layout.Description);
    const Formats::Arena& arena = *compiled.Arena;
    EXPECT_GE(arena.TriangleCount(), c.AtLeast);
    EXPECT_LE(arena.TriangleCount(), c.AtMost);
    const BspCheckResult check = BspCheck::Check(arena);
    EXPECT_TRUE(check.Passed()) << check.Describe();

    // Keeps the loop below from passing on a layout with hardly any spots.
    ASSERT_GT(layout.Spots.size(), 100u);
    const ReferenceQueries reference(arena);
    for (const Vector3 spot : layout.Spots) {
        // The small shift sideways moves the ray off edges that run exactly through the spot. For
        // a spot at z = 10 the ray down goes from 10.5 to 9.5, so the floor has to be within half
        // a unit.
        const Vector3 above{spot.X + 0.013f, spot.Y + 0.007f, spot.Z + 0.5f};
        const ReferenceQueries::RayHit floor = reference.RayCast(above, above - Vector3{0, 0, 1}, true);
        // A negative triangle means that the ray hit nothing, and then there is no point to
        // compare.
        ASSERT_GE(floor.Triangle, 0) << spot.X << ", " << spot.Y << ", " << spot.Z;
        EXPECT_NEAR(floor.Point.Z, spot.Z, 1e-4f);
        // Nothing stands on the spot up to the height of the player.
        const ReferenceQueries::RayHit up = reference.RayCast(above, above + Vector3{0, 0, 5}, false);
        EXPECT_LT(up.Triangle, 0) << spot.X << ", " << spot.Y << ", " << spot.Z;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoomsOnStoreysSizes,
                         testing::Values(SizeCase{"Small", LevelLayouts::SmallSized(2), 2000, 10000},
                                         SizeCase{"Level", LevelLayouts::LevelSized(2), 20000, 30000},
                                         SizeCase{"Large", LevelLayouts::LargeSized(2), 30000, 40000}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.Name; });

TEST(RoomsOnStoreys, TheSameSeedGivesTheSameLayoutAndAnotherSeedAnother) {
    auto solids = [](std::int32_t seed) {
        std::vector<float> corners;
        // Seven floats per solid, in the order the generator added them, so a changed order counts
        // as a different layout too.
        for (const Solid& solid : LevelLayouts::RoomsOnStoreys(LevelLayouts::SmallSized(seed)).Description.Solids) {
            corners.insert(corners.end(), {solid.Min.X, solid.Min.Y, solid.Min.Z, solid.Max.X, solid.Max.Y,
                                           solid.Max.Z, solid.Yaw});
        }
        return corners;
    };
    // Each call generates the layout anew, and the floats must match exactly, without a tolerance.
    EXPECT_EQ(solids(5), solids(5));
    EXPECT_NE(solids(5), solids(6));
}

} // namespace
} // namespace Qor::Authoring
