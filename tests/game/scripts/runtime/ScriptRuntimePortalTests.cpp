/*
 * Checks how portals link the arenas of a level, from the geometry of one crossing up to the arena
 * an object or the camera ends in. A portal spot carries an id and a direction; the runtime's map
 * turns an arena name and id into the arena on the other side. PortalCrossed decides on a single
 * move, TrackArena combines it with that map, and UpdateObjectArena applies the result to an
 * object's previous and current position. Levels are altered before the rig is built, because the
 * map is already filled once the rig exists.
 */
#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The direction is an integer kept as raw bits in AngleBits. A numeric conversion to float would
// store other bits, so bit_cast is needed for direction 6 to read back as 6.
ScriptRuntime::Spot Portal(std::int32_t direction, Vector3 min, Vector3 max, std::int32_t id = 1) {
    ScriptRuntime::Spot spot;
    spot.Kind = 6;
    spot.Number = id;
    spot.AngleBits = std::bit_cast<std::uint32_t>(direction);
    spot.Point = min;
    spot.Point2 = max;
    return spot;
}

TEST(ScriptRuntimePortalTests, ACrossingFollowsThePortalsDirection) {
    const auto across = Portal(0, {10, 0, 0}, {10, 10, 10});
    const auto down = Portal(6, {0, 0, 10}, {10, 10, 20});
    const auto diagonal = [](std::int32_t direction) { return Portal(direction, {0, 0, 0}, {10, 10, 10}); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* What;
        ScriptRuntime::Spot Spot;
        Vector3 From;
        Vector3 To;
        bool Crossed;
    };
    // The start may lie on the plane but the end must pass it: 10 to 9 crosses x = 10, while 12 to
    // 10 does not. The floor of the box from z = 10 is tested at 9.5, so ending at 9 crosses and
    // 9.6 does not. The diagonal runs from (0, 0) to (10, 10): (8, 2) is right of it, (2, 8) left.
    const Case cases[] = {
        {"toward lower x", across, {12, 5, 5}, {8, 5, 5}, true},
        {"toward higher x is the other direction", across, {8, 5, 5}, {12, 5, 5}, false},
        {"ending on the plane does not cross", across, {12, 5, 5}, {10, 5, 5}, false},
        {"starting on the plane and ending below crosses", across, {10, 5, 5}, {9, 5, 5}, true},
        {"beside the box in y", across, {12, 15, 5}, {8, 15, 5}, false},
        {"4 below the box is within the tolerance", across, {12, 5, -4}, {8, 5, -4}, true},
        {"6 below the box is not", across, {12, 5, -6}, {8, 5, -6}, false},
        {"direction 1", Portal(1, {10, 0, 0}, {10, 10, 10}), {8, 5, 5}, {12, 5, 5}, true},
        {"direction 2", Portal(2, {0, 10, 0}, {10, 10, 10}), {5, 12, 5}, {5, 8, 5}, true},
        {"direction 3", Portal(3, {0, 10, 0}, {10, 10, 10}), {5, 12, 5}, {5, 8, 5}, false},
        {"down through the floor", down, {5, 5, 12}, {5, 5, 9}, true},
        {"the floor lies half a unit below the box", down, {5, 5, 12}, {5, 5, 9.6f}, false},
        {"direction 7 goes up", Portal(7, {0, 0, 10}, {10, 10, 20}), {5, 5, 9}, {5, 5, 12}, true},
        {"direction 5 ends right of the diagonal", diagonal(5), {5, 9, 5}, {8, 2, 5}, true},
        {"direction 5 not left of it", diagonal(5), {8, 2, 5}, {2, 8, 5}, false},
        {"direction 4 ends left of the diagonal", diagonal(4), {8, 2, 5}, {2, 8, 5}, true},
        {"other values act like 4", diagonal(9), {8, 2, 5}, {2, 8, 5}, true},
        {"a NaN coordinate never overlaps", across, {12, nan, 5}, {8, 5, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScriptRuntime::PortalCrossed(c.Spot, c.From, c.To), c.Crossed) << c.What;
    }
}

TEST(ScriptRuntimePortalTests, ThreeArenasSharingAnIdMapToTheLastOtherName) {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    for (auto& arena : level.Description.Arenas) {
        arena.Spots.push_back(Tests::PortalSpot(7, 0, {60, 0, 0}, {60, 10, 10}));
    }
    // The map holds one name for an arena and id, so of two candidates the later one stays. CAVE
    // cannot map to itself and keeps YARD.
    RuntimeRig rig(level);
    EXPECT_EQ(rig.Runtime->Portals.At({"HALL", 7}), "CAVE");
    EXPECT_EQ(rig.Runtime->Portals.At({"YARD", 7}), "CAVE");
    EXPECT_EQ(rig.Runtime->Portals.At({"CAVE", 7}), "YARD");
}

TEST(ScriptRuntimePortalTests, TrackingPassesOverCrossedPortalsWithoutAnEntry) {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    // A lone portal 9 in the hall, crossed by the same move as portal 1, comes first.
    auto& hall = level.Description.Arenas[0].Spots;
    hall.insert(hall.begin(), Tests::PortalSpot(9, 1, {10, 0, -1}, {10, 10, 20}));
    RuntimeRig rig(level);
    ScriptRuntime& runtime = *rig.Runtime;
    EXPECT_FALSE(runtime.Portals.ContainsKey({"HALL", 9}));
    EXPECT_EQ(runtime.TrackArena("HALL", {8, 5, 0}, {12, 5, 0}), "YARD");
    // The move ends at x = 9, short of the plane at 10, so no portal is crossed and the result is
    // empty.
    EXPECT_EQ(runtime.TrackArena("HALL", {8, 5, 0}, {9, 5, 0}), "");
    EXPECT_EQ(runtime.TrackArena("ATTIC", {8, 5, 0}, {12, 5, 0}), "") << "an unlisted arena has no spots";
    EXPECT_TRUE(runtime.IsPortalNeighbour("HALL", "YARD"));
    EXPECT_TRUE(runtime.IsPortalNeighbour("HALL", "")) << "a portal without an entry leads nowhere";
    EXPECT_FALSE(runtime.IsPortalNeighbour("HALL", "CAVE"));
}

TEST(ScriptRuntimePortalTests, ObjectsThatTrackTheirArenaMoveAcrossPortals) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    Objects::QorObject object;
    object.Arena = "HALL";
    // UpdateObjectArena judges the segment from PreviousPosition to Position, so both are set by
    // hand; 8 to 11 passes the portal, 11 to 15 starts beyond it.
    object.PreviousPosition = {8, 5, 0};
    object.Position = {11, 5, 0};
    runtime.UpdateObjectArena(object);
    EXPECT_EQ(object.Arena, "YARD");
    object.PreviousPosition = {11, 5, 0};
    object.Position = {15, 5, 0};
    runtime.UpdateObjectArena(object);
    EXPECT_EQ(object.Arena, "YARD") << "no portal crossed: the arena stays";
}

TEST(ScriptRuntimePortalTests, TheCameraArenaIsTheSecondOnlyBehindItsPortal) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    rig.WalkTo({8, 5, 0});
    EXPECT_EQ(runtime.CameraArena({12, 5, 3}), "HALL") << "with one active arena it is the current one";
    runtime.ShowArena("YARD");
    rig.Tick();
    // With two arenas active, the camera's side of the portal decides: x = 12 is beyond it, x = 9
    // still before it, though the player has not moved.
    EXPECT_EQ(runtime.CameraArena({12, 5, 3}), "YARD");
    EXPECT_EQ(runtime.CameraArena({9, 5, 3}), "HALL");
}

TEST(ScriptRuntimePortalTests, SpotsAreCopiedOncePerArena) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const auto& spots = runtime.GetArenaSpots("HALL");
    ASSERT_EQ(spots.size(), 4u);
    EXPECT_EQ(spots[0].Name, "GUARD");
    // Comparing addresses shows that the call hands out the cached list itself, not a fresh copy.
    EXPECT_EQ(&runtime.GetArenaSpots("HALL"), &runtime.SpotCache.At("HALL"));
    // An arena the level does not list gets a cache entry too.
    runtime.GetArenaSpots("ATTIC");
    EXPECT_TRUE(runtime.SpotCache.ContainsKey("ATTIC"));
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
