/*
 * Exercises the questions scripts ask about the world and the choices made from the answers:
 * sight, aiming, cover, waypoints, commands, clipping and wind. Tests place boxes in a fresh
 * CombatRig, set the player's state directly on the runtime, make one call and read the fields it
 * wrote on the object, the player or the camera. Where the result is random, a twin copy of the
 * runtime's generator repeats the same draws in the same order, so the expected value can be
 * computed exactly. One draw too many or too few puts the two out of step.
 */
#include "CombatRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

TEST(ScriptRuntimeQueryTests, FollowCommandsSpreadAcrossAndAFullGosubStackRefuses) {
    CombatRig rig;
    auto commander = rig.PlaceBox({5, 5, 0}, {1, 1, 1}, "BOSS");
    commander->Priority = 1;
    std::vector<std::shared_ptr<Objects::QorObject>> guards;
    for (int i = 0; i < 3; ++i) {
        guards.push_back(rig.PlaceBox({2, 2, 0}, {1, 1, 1}, "GUARD"));
        guards.back()->ObeyLevel = 1;
    }
    rig.Runtime->CommandObjects(*commander, 1, 0, {}, 2, "GUARD", 0, 0);
    // Successive indices take alternating sides and move outward in steps of 5: index 0 gets -5,
    // index 1 gets 5, index 2 gets -10.
    const float expected[] = {-5, 5, -10};
    for (std::size_t i = 0; i < 3; ++i) {
        // The list is newest first: the last placed guard received index 0.
        const auto& guard = guards[2 - i];
        EXPECT_EQ(guard->Waypoint.X, expected[i]);
        EXPECT_EQ(guard->Leader, commander);
        EXPECT_EQ(guard->MoveCommand, 1);
    }

    // Four return entries fill the gosub stack. The command must then return 0 and change neither
    // the stack nor Restart, otherwise the script would lose the place it has to resume from.
    auto busy = guards[0];
    busy->GosubReturns = {1, 2, 3, 4};
    busy->Restart = 99;
    EXPECT_EQ(rig.Runtime->CommandOne(*commander, *busy, 252, 500, {}, 0), 0);
    EXPECT_EQ(busy->Restart, 99);
    EXPECT_EQ(busy->GosubReturns.size(), 4u);
}

TEST(ScriptRuntimeQueryTests, AdvanceSpotBoundaries) {
    CombatRig rig;
    auto guard = rig.PlaceBox({0, 0, 0}, {1, 1, 1}, "GUARD");
    rig.Runtime->PlayerPosition = {20, 0, 0};
    // g = 20 = e qualifies on that count but lies 20 from the player; g = 10 is 10 from the player;
    // the third spot is exactly as far from the player as the object is.
    rig.SetSpots("HALL", {MakeSpot(5, 1, {0, 20, 0}), MakeSpot(5, 2, {20, 20, 0})});
    rig.Runtime->FindAdvanceSpot(*guard);
    EXPECT_EQ(guard->MoveCommand, 0) << "equal distance from the player does not qualify";
    // Spot 1 now stands on the player: it is 20 from the guard, equal to the guard's distance to
    // the player, and 0 from the player. Spot 2 is also 20 from the guard but about 28.3 from the
    // player, farther than the guard is now, so spot 1 is taken.
    rig.SetSpots("HALL", {MakeSpot(5, 1, {20, 0, 0}), MakeSpot(5, 2, {0, 20, 0})});
    rig.Runtime->FindAdvanceSpot(*guard);
    EXPECT_EQ(guard->MoveCommand, 197) << "g = e qualifies";
    EXPECT_EQ(guard->MoveDestination, (Vector3{20, 0, 0}));
}

TEST(ScriptRuntimeQueryTests, CanSeePlayerWidensTinyAnglesAndIgnoresTheFacingFrom180) {
    CombatRig rig;
    auto guard = rig.PlaceBox({2, 5, 1}, {1, 1, 1}, "GUARD");
    guard->Yaw = 0;
    // 6 along x and 6 * tan(8°) along y put the player at a heading of 8 degrees, about 6.06 away.
    // That is outside an angle of 5 but inside the minimum of 10.
    rig.Runtime->PlayerPosition = {8, 5 + 6 * std::tan(8.0f * 3.1415927f / 180), 1};
    EXPECT_TRUE(rig.Runtime->CanSeePlayer(*guard, 50, 5)) << "5 degrees counts as 10";
    // Facing the other way, the player is 172 degrees off: too much for 90, while 180 accepts
    // every heading and leaves only range and sight to decide.
    guard->Yaw = 180;
    EXPECT_FALSE(rig.Runtime->CanSeePlayer(*guard, 50, 90));
    EXPECT_TRUE(rig.Runtime->CanSeePlayer(*guard, 50, 180));
    EXPECT_FALSE(rig.Runtime->CanSeePlayer(*guard, 3, 180)) << "out of range";
}

TEST(ScriptRuntimeQueryTests, PointNearTargetCountsPercentOfTheDistanceFromTheTarget) {
    struct Case {
        Vector3 Object;
        // Percent of the object's distance to the target, laid off beyond the target as seen from
        // the object. At distance 100, 50 percent gives x = 100 + 50; at distance 50 it gives 25.
        float Along;
        // Percent of the same distance, laid off to the left of the line from object to target: 10
        // percent of 100 moves the point to y = 10.
        float Across;
        Vector3 Expected;
    };
    // The target at (100, 0, 3); the object's HeightOffset 2 raises the point.
    const Case cases[] = {{{0, 0, 3}, 50, 0, {150, 0, 5}},
                          {{0, 0, 3}, 0, 10, {100, 10, 5}},
                          {{100, -50, 3}, 50, 0, {100, 25, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Along);
        CombatRig rig;
        auto object = rig.PlaceBox(c.Object, {1, 1, 1});
        object->HeightOffset = 2;
        rig.Runtime->TargetPosition = {100, 0, 3};
        const Vector3 point = rig.Runtime->PointNearTarget(*object, c.Along, c.Across);
        EXPECT_NEAR(point.X, c.Expected.X, 1e-3);
        EXPECT_NEAR(point.Y, c.Expected.Y, 1e-3);
        EXPECT_NEAR(point.Z, c.Expected.Z, 1e-3);
    }
}

// The player at x = 0 of HALL's lane facing +x; near 10, far 100, angle 30: the allowed half-angle
// narrows from 90 at the player to 30 at the far limit.
TEST(ScriptRuntimeQueryTests, ThePlayerLooksAtObjectsWithinAWideningAngleInSight) {
    using Tests::WalledHall::LaneY;
    struct Case {
        const char* Name;
        float Distance;
        float Heading;
        bool Looks;
    };
    // The allowed angle is 90 - 60 * distance / 100, which gives 60 at 50 and 36 at 90, so the
    // same 45 degrees passes once and fails once. At 70 straight ahead the angle fits and only the
    // wall at x = 60 hides the object.
    const Case cases[] = {{"45 degrees off at 50 (allowed 60)", 50, 45, true},
                          {"45 degrees off at 90 (allowed 36)", 90, 45, false},
                          {"straight ahead behind the wall", 70, 0, false},
                          {"nearer than the near limit", 5, 0, false},
                          {"beyond the far limit", 101, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CombatRig rig;
        const float a = c.Heading * 3.1415927f / 180;
        // Placing the object on a circle around the player makes Distance and Heading exact, so a
        // case can change one without the other.
        auto object = rig.PlaceBox({c.Distance * std::cos(a), LaneY + c.Distance * std::sin(a), 0}, {1, 1, 1});
        rig.Runtime->PlayerPosition = {0, LaneY, 0};
        rig.Runtime->PlayerYaw = 0;
        EXPECT_EQ(rig.Runtime->IsPlayerLookingAt(*object, 10, 100, 30), c.Looks);
    }
}

TEST(ScriptRuntimeQueryTests, PlaceXNearPlayerKeepsClear) {
    CombatRig rig;
    auto mover = rig.PlaceBox({0, 5, 0}, {1, 1, 1});
    auto other = rig.PlaceBox({0, 5, 0}, {1, 1, 1});
    rig.Runtime->PlayerPosition = {50, 5, 0};
    rig.Runtime->PlayerVelocity = {};
    // The twin is assigned to the runtime before it draws, so both start from the same state and
    // the test can foresee the x that will be chosen.
    Qor::Random twin(7);
    rig.Runtime->Random = twin;
    const std::int32_t d = twin.Next(100);
    // The second number is drawn only when the first is below 25; drawing it regardless would put
    // the twin out of step. A draw of 5000 gives x = 50, and without it x is the player's own 50.
    float x = d < 25 ? static_cast<float>(twin.Next(10000)) * 100 * 0.0001f : 50.0f;
    // The obstacle can be placed only now that x is known. It stands 10 from the chosen spot,
    // inside the clearance of 12, so the mover has to end at x - 10 - 12.
    other->Position.X = x - 10;
    rig.Runtime->PlaceXNearPlayer(*mover, 0, 100, 100);
    EXPECT_EQ(mover->Position.X, x - 22) << "12 left of the object 10 to its left";
    EXPECT_GE(std::fabs(mover->Position.X - other->Position.X), 11.5f);
}

TEST(ScriptRuntimeQueryTests, TrackCameraBehindThePlayerSetsTheArenaValue) {
    CombatRig rig;
    auto object = rig.PlaceBox({-20, 5, 10}, {1, 1, 1});
    rig.Runtime->PlayerPosition = {2, 5, 0};
    rig.Runtime->PlayerYaw = 0;
    // The object is 22 behind a player who faces +x. The pitch expected is the arena's own, not
    // one worked out from the object standing 10 higher.
    rig.Runtime->TrackCamera(*object, true, 5);
    EXPECT_EQ(rig.Runtime->CameraTrackPitch, rig.Level->FindArenaInfo("HALL")->CameraPitch);
    EXPECT_EQ(rig.Runtime->CameraTrackTicks, 2);
}

TEST(ScriptRuntimeQueryTests, AWindZoneBouncesAPlayerInTheAir) {
    CombatRig rig;
    rig.SetSpots("HALL", {MakeSpot(9, 1, {0, 0, 0}, {10, 10, 20})});
    rig.Runtime->PlayerPosition = {5, 5, 5};
    rig.Player->on_ground = false;
    rig.Player->slipping = false;
    rig.Player->vertical_speed = 0;
    rig.Runtime->ApplyWindZone("HALL", true, 0, 10);
    EXPECT_NEAR(rig.Player->vertical_speed, -128.0f / 30, 1e-4);
}

TEST(ScriptRuntimeQueryTests, ClipToObjectsSkipsABoxHoldingTheStart) {
    CombatRig rig;
    auto around = rig.PlaceBox({2, 5, 0}, {2, 2, 8});
    around->Flags = 0x1000000;
    auto ahead = rig.PlaceBox({8, 5, 0}, {2, 2, 8});
    ahead->Flags = 0x1000000;
    // The first box spans x 1 to 3 and holds the start at x = 2; the second spans 7 to 9. Both
    // carry the same flag, so only the position of the start sets them apart, and the line ends at
    // the near face, x = 7.
    const Vector3 clipped = rig.Runtime->ClipToObjects({2, 5, 5}, {20, 5, 5});
    EXPECT_NEAR(clipped.X, 7, 1e-4);
}

// The turret at (5, 60) of HALL; the player 55 below it (heading 270) or to its left (heading 180).
TEST(ScriptRuntimeQueryTests, GunAimDrawsOnlyInTheStepsReached) {
    struct Case {
        const char* Name;
        Vector3 Player;
        float LineY;  // the y of the objects' line operand
    };
    const Case cases[] = {{"near, with a line of two objects", {5, 5, 0}, 20},
                          {"near, no object on the line", {5, 5, 0}, 40},
                          {"not near, with the line", {-50, 60, 0}, 20},
                          {"not near, no line", {-50, 60, 0}, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CombatRig rig;
        auto turret = rig.PlaceBox({5, 60, 0}, {1, 1, 1}, "TURRET");
        rig.PlaceBox({5, 20, 0}, {1, 1, 1});
        rig.PlaceBox({6, 20, 0}, {1, 1, 1});
        rig.Runtime->PlayerPosition = c.Player;
        // Without velocity the expected aim is simply the heading to where the player stands, plus
        // the jitter.
        rig.Runtime->PlayerVelocity = {};
        std::vector<float> line;
        // Rebuilds the candidates on the line: within 2 of LineY and within 3 degrees of heading
        // 270. From the turret the boxes lie at 270 and about 271.4, so both count for LineY 20
        // and neither for 40. The runtime's object order is kept because a draw later indexes this
        // list.
        for (const auto& object : rig.Runtime->Objects) {
            const float h = turret->AngleTo(object->Position);
            if (std::fabs(object->Position.Y - c.LineY) <= 2 && std::fabs(h - 270) <= 3) {
                line.push_back(h);
            }
        }
        Qor::Random twin = rig.Runtime->Random;
        std::int32_t atPlayer = 0;
        for (int call = 0; call < 60; ++call) {
            const bool result = rig.Runtime->GunAim(*turret, c.LineY, 0);
            // Drawn on each call, whichever step follows: Next(500) adds between -0.25 and just
            // under 0.25 degrees.
            const float aim = turret->AngleTo({c.Player.X, c.Player.Y, turret->Position.Z}) +
                              static_cast<float>(twin.Next(500)) * 0.001f - 0.25f;
            const bool near = std::fabs(aim - 270) <= 3;
            // The && matters: the twin draws Next(70) only when the aim is near 270, as the
            // runtime does. Ten values of 70 succeed, which is one in seven.
            if (near && twin.Next(70) < 10) {
                ++atPlayer;
                EXPECT_EQ(turret->Yaw, aim);
                EXPECT_TRUE(result);
            } else if (!line.empty()) {
                EXPECT_EQ(turret->Yaw, line[static_cast<std::size_t>(twin.Next(static_cast<std::int32_t>(line.size())))]);
                EXPECT_TRUE(result);
            } else if (!near) {
                EXPECT_EQ(turret->Yaw, 270);
                // Reached only when the player is out of the arc and the line is empty. The draw
                // sits inside the macro, which evaluates its argument once, so the twin advances
                // by a single step.
                EXPECT_EQ(result, twin.Next(100) >= 71);
            } else {
                // The one-in-seven draw failed and there is no object to fall back on, so the
                // turret still aims at the player. These calls do not count in atPlayer.
                EXPECT_EQ(turret->Yaw, aim);
                EXPECT_TRUE(result);
            }
        }
        // Equal next numbers show that both generators made the same number of draws over the 60
        // calls.
        EXPECT_EQ(rig.Runtime->Random.Next(1000), twin.Next(1000)) << "no draw beyond the steps reached";
        if (c.Player.X == 5) {
            EXPECT_GT(atPlayer, 0);
            EXPECT_LT(atPlayer, 30) << "about one call in seven aims at the player";
        }
    }
}

// From an object at x = 0 of HALL's lane with the player at x = 100, the spots at x 20 to 55 are
// cover: the wall at x = 60 hides them from the player, the object sees them.
TEST(ScriptRuntimeQueryTests, CoverSpotsArePickedNearestFirstThroughTheTable) {
    using namespace Tests::WalledHall;
    struct Case {
        const char* Name;
        // Left empty, the case keeps the cover spots that the level brings.
        std::vector<float> SpotX;
        std::vector<float> Chosen;  // by the draw of Next(2), or of Next(6) through the table
    };
    // The spots are listed as 30, 20 but chosen as 20, 30, so the draw indexes them by distance
    // from the guard. In the table, draws 0 to 2 take the nearest, 3 and 4 the second and 5 the
    // third.
    const Case cases[] = {{"two, uniform", {30, 20}, {20, 30}},
                          {"the level's five of seven, by the table", {}, {20, 20, 20, 30, 30, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CombatRig rig;
        if (!c.SpotX.empty()) {
            ScriptRuntime::SpotList spots;
            for (float x : c.SpotX) {
                spots.push_back(MakeSpot(5, 1, {x, LaneY, 0}));
            }
            rig.SetSpots("HALL", spots);
        }
        auto guard = rig.PlaceBox({0, LaneY, 0}, {1, 1, 1}, "GUARD");
        rig.Runtime->PlayerPosition = {100, LaneY, 0};
        Qor::Random twin = rig.Runtime->Random;
        std::set<float> seen;
        for (int call = 0; call < 60; ++call) {
            // Set again before each call, so that the 0 expected below proves this call cleared
            // it.
            guard->Path = 3;
            rig.Runtime->FindCoverSpot(*guard);
            const std::int32_t draw = twin.Next(c.Chosen.size() == 2 ? 2 : 6);
            ASSERT_EQ(guard->MoveCommand, 43);
            EXPECT_EQ(guard->MoveDestination, (Vector3{c.Chosen[static_cast<std::size_t>(draw)], LaneY, 0}));
            EXPECT_EQ(guard->Waypoint, guard->MoveDestination);
            EXPECT_EQ(guard->Path, 0);
            seen.insert(guard->MoveDestination.X);
        }
        EXPECT_EQ(seen.size(), c.Chosen.size() == 2 ? 2u : 3u) << "the fourth and fifth never";
    }

    CombatRig rig;
    auto guard = rig.PlaceBox({0, LaneY, 0}, {1, 1, 1}, "GUARD");
    rig.Runtime->PlayerPosition = {100, LaneY, 0};
    // The spot at 65 lies past the wall at 60, open to the player at 100; the one at 5 is too
    // close to the guard. Starting MoveCommand at 9 shows that a failed search resets it and does
    // not just leave it alone.
    rig.SetSpots("HALL", {MakeSpot(5, 1, {65, LaneY, 0}), MakeSpot(5, 2, {5, LaneY, 0})});
    guard->MoveCommand = 9;
    rig.Runtime->FindCoverSpot(*guard);
    EXPECT_EQ(guard->MoveCommand, 0) << "in the player's sight, or too near: none found";
}

TEST(ScriptRuntimeQueryTests, WaypointsOfMode1StayWithinThreeIdsOfTheNearest) {
    using namespace Tests::WalledHall;
    CombatRig rig;
    // Nearest to the object is the waypoint at x = 0 (id 21); ids 21 to 24 qualify, however far.
    auto guard = rig.PlaceBox({0, WaypointY + 5, 0}, {1, 1, 1}, "GUARD");
    rig.Runtime->PlayerPosition = {2000, 0, 0};
    std::set<float> chosen;
    // Repeated so that each of the four candidates turns up; the set then shows both that none is
    // left out and that no other waypoint gets in.
    for (int call = 0; call < 80; ++call) {
        rig.Runtime->PickWaypoint(*guard, 1);
        ASSERT_EQ(guard->MoveCommand, 221);
        chosen.insert(guard->MoveDestination.X);
    }
    EXPECT_EQ(chosen, (std::set<float>{0, 100, 200, 300}));
}

TEST(ScriptRuntimeQueryTests, TheLevelsWindZoneHoldsThePlayerItContains) {
    using namespace Tests::WalledHall;
    CombatRig rig;
    rig.Player->on_ground = false;
    rig.Player->slipping = false;
    rig.Runtime->PlayerPosition = {5, 300, 5};
    rig.Runtime->ApplyWindZone("HALL", true, 0, 10);
    EXPECT_EQ(rig.Player->vertical_speed, 0) << "outside every zone";
    rig.Runtime->PlayerPosition = {5, 205, 5};
    // The push adds up from call to call: about -4.27, -8.53 and -12.8 after three.
    for (int tick = 1; tick <= 3; ++tick) {
        rig.Runtime->ApplyWindZone("HALL", true, 0, 10);
        EXPECT_NEAR(rig.Player->vertical_speed, -128.0f / 30 * static_cast<float>(tick), 1e-4);
    }
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
