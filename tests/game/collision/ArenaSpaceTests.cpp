/*
 * Tests a space of arenas that answers movement and probes. Add sorts arenas by the volume of
 * their bounds, smallest first, and SetActive chooses some by name. Which arenas are asked differs
 * by method: the active list when there is one, the arenas around a point, or both together. The
 * arenas are made of flat faces at round coordinates, so contact points can be worked out by hand
 * from the box sizes. A move result with Triangle and Node at -1 and no Bsp reports no contact.
 */
#include "game/collision/ArenaSpace.h"

#include "CollisionFixtures.h"

#include <gtest/gtest.h>


namespace Qor::Game::Collision {
namespace {

using Tests::Collision::BoxRoom;
using Tests::Collision::ChainArena;
using Tests::Collision::Face;
using Tests::Collision::Floor;
using Tests::Collision::WallFacingMinusX;
using Tests::Collision::WallFacingMinusY;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// A floor arena over [x0, x1] x [y0, y1] at height z whose bounds reach 10 above it.
std::shared_ptr<Formats::Arena> FloorArena(const std::string& name, float x0, float y0, float x1, float y1, float z) {
    // The floor's own corners have no height between them; the extra vertex at z + 10 gives the
    // bounds a volume and lets them hold points above the floor.
    return ChainArena(name, {Floor(x0, y0, x1, y1, z)}, {{x0, y0, z + 10}});
}

std::vector<std::string> Names(const ArenaSpace& space) {
    std::vector<std::string> names;
    for (const ArenaSpace::Entry& entry : space.Entries()) {
        names.push_back(entry.Bsp->GetArena()->Name);
    }
    return names;
}

std::vector<std::string> Names(const std::vector<Bsp*>& list) {
    std::vector<std::string> names;
    for (const Bsp* bsp : list) {
        names.push_back(bsp->GetArena()->Name);
    }
    return names;
}

TEST(ArenaSpaceEntries, KeptInVolumeOrderWithEqualVolumesInOrderOfAdding) {
    ArenaSpace space;
    space.Add(ChainArena("BIG1", BoxRoom({0, 0, 0}, {2, 2, 2})));
    space.Add(ChainArena("BIG2", BoxRoom({5, 5, 5}, {7, 7, 7})));
    space.Add(ChainArena("SMALL", BoxRoom({0, 0, 0}, {1, 1, 1})));
    space.Add(ChainArena("HUGE", BoxRoom({0, 0, 0}, {3, 3, 3})));
    // 2 * 4 * 1 = 8, the same volume as BIG1 and BIG2, so it goes behind them but before HUGE with
    // 27, which was added earlier.
    space.Add(ChainArena("BIG3", BoxRoom({0, 0, 0}, {2, 4, 1})));
    EXPECT_EQ(Names(space), (std::vector<std::string>{"SMALL", "BIG1", "BIG2", "BIG3", "HUGE"}));
    EXPECT_FLOAT_EQ(space.Entries()[1].Volume, 8);
    EXPECT_EQ(space.Entries()[1].Min, Vector3(0, 0, 0));
    EXPECT_EQ(space.Entries()[1].Max, Vector3(2, 2, 2));
}

TEST(ArenaSpaceEntries, AnArenaTwiceOrWithoutVerticesIsLeftOut) {
    ArenaSpace space;
    auto room = ChainArena("ROOM", BoxRoom({0, 0, 0}, {2, 2, 2}));
    space.Add(room);
    space.Add(room);
    auto empty = std::make_shared<Formats::Arena>();
    empty->Name = "EMPTY";
    space.Add(empty);
    EXPECT_EQ(Names(space), std::vector<std::string>{"ROOM"});
    // Another arena object of the same name is another arena.
    space.Add(ChainArena("ROOM", BoxRoom({0, 0, 0}, {2, 2, 2})));
    EXPECT_EQ(space.Entries().size(), 2u);
    // Arenas are told apart by object, not by name; with two ROOMs of equal volume the search by
    // name gives the one added first.
    EXPECT_EQ(space.FindByName("ROOM")->Bsp->GetArena(), room);
    EXPECT_EQ(space.FindByName("NONE"), nullptr);
}

TEST(ArenaSpaceEntries, SetActiveFollowsTheNamesAndSkipsUnknownOnes) {
    ArenaSpace space;
    space.Add(ChainArena("A", BoxRoom({0, 0, 0}, {2, 2, 2})));
    space.Add(ChainArena("B", BoxRoom({0, 0, 0}, {1, 1, 1})));
    space.SetActive({"A", "X", "B", "A"});
    // The active list keeps the order and the repeats of the call; B is smaller but does not move
    // ahead of A.
    EXPECT_EQ(Names(space.Active()), (std::vector<std::string>{"A", "B", "A"}));
    space.SetActive({});
    EXPECT_TRUE(space.Active().empty());
}

TEST(ArenaSpacePoints, TheBoundsGrownByTwoHoldAPoint) {
    ArenaSpace space;
    space.Add(ChainArena("SMALL", BoxRoom({0, 0, 0}, {10, 10, 10})));
    space.Add(ChainArena("LARGE", BoxRoom({0, 0, 0}, {20, 20, 20})));
    // x = 12 is 10 + 2 and still inside, as the grown bounds include their faces; 12.01 is outside
    // SMALL.
    EXPECT_EQ(Names(space.ArenasAt({12, 5, 5})), (std::vector<std::string>{"SMALL", "LARGE"}));
    EXPECT_EQ(Names(space.ArenasAt({5, 5, -2})), (std::vector<std::string>{"SMALL", "LARGE"}));
    EXPECT_EQ(Names(space.ArenasAt({12.01f, 5, 5})), std::vector<std::string>{"LARGE"});
    EXPECT_TRUE(space.ArenasAt({30, 5, 5}).empty());
    EXPECT_EQ(space.ArenaNameAt({12, 5, 5}), "SMALL");
    EXPECT_EQ(space.ArenaNameAt({15, 5, 5}), "LARGE");
    EXPECT_FALSE(space.ArenaNameAt({30, 5, 5}));
    EXPECT_EQ(space.FirstArenaAt({30, 5, 5}), nullptr);

    std::vector<Bsp*> list = space.ArenasAt({15, 5, 5});
    // The list passed in already holds LARGE. The call adds to it and leaves out what is there, so
    // SMALL comes after LARGE in spite of the volume order.
    space.ArenasAt({5, 5, 5}, list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"LARGE", "SMALL"}));

    EXPECT_EQ(Names(space.QueryArenas({15, 5, 5})), std::vector<std::string>{"LARGE"});
    // With an active list QueryArenas returns that list whatever the point: (15, 5, 5) lies
    // outside SMALL's grown bounds.
    space.SetActive({"SMALL"});
    EXPECT_EQ(Names(space.QueryArenas({15, 5, 5})), std::vector<std::string>{"SMALL"});
}

TEST(ArenaSpaceMove, NoArenaAtEitherEndMovesFreely) {
    ArenaSpace space;
    space.Add(ChainArena("ROOM", BoxRoom({0, 0, 0}, {10, 10, 10})));
    ArenaSpace::MoveResult result = space.MoveAndSlide({50, 50, 0}, {1, 2, 3}, false, 0.75f);
    EXPECT_EQ(result.Position, Vector3(51, 52, 3));
    EXPECT_EQ(result.Triangle, -1);
    EXPECT_EQ(result.Bsp, nullptr);
    EXPECT_EQ(result.Node, -1);
}

TEST(ArenaSpaceMove, ASlideInTheFirstArenaStopsAtAWallOfTheSecond) {
    ArenaSpace space;
    space.Add(ChainArena("A", {WallFacingMinusX(20, -50, 50, -10, 20)}));
    space.Add(ChainArena("B", {WallFacingMinusY(15, -50, 50, -10, 20)}));
    space.SetActive({"A", "B"});
    // The normal box's centre starts at (10, 5, 3); arena A slides it to (19.39, 15, 3), and on
    // that way it meets B's wall at t = 0.94.
    ArenaSpace::MoveResult result = space.MoveAndSlide({10, 5, 0}, {12, 10, 0}, false, 0.75f);
    // B is tested along the way A has already slid, not along the movement asked for, and its
    // contact is final: the box stops at y = 15 - 0.6 = 14.4 instead of sliding on along B.
    EXPECT_GE(result.Triangle, 0);
    EXPECT_EQ(result.Bsp, space.FindByName("B")->Bsp.get());
    EXPECT_EQ(result.Node, 0);
    ExpectNear(result.Position, {10 + 9.39f * 0.94f, 5 + 10 * 0.94f, 0});

    // A alone: the slid end.
    space.SetActive({"A"});
    result = space.MoveAndSlide({10, 5, 0}, {12, 10, 0}, false, 0.75f);
    // The box touched A's wall but slid to the end of its way, so no contact is reported.
    EXPECT_EQ(result.Triangle, -1);
    EXPECT_EQ(result.Bsp, nullptr);
    ExpectNear(result.Position, {19.39f, 15, 0});
}

TEST(ArenaSpaceMove, TheSmallBoxReachesCloserToAWall) {
    ArenaSpace space;
    space.Add(ChainArena("A", {WallFacingMinusX(20, -50, 50, -10, 20)}));
    space.SetActive({"A"});
    // Head-on nothing is left to slide with, and the box stops at the contact itself: 20 - 0.6 =
    // 19.4 for the normal box, 20 - 0.4 = 19.6 for the small one.
    ExpectNear(space.MoveAndSlide({10, 5, 0}, {20, 0, 0}, false, 0.75f).Position, {19.4f, 5, 0});
    ExpectNear(space.MoveAndSlide({10, 5, 0}, {20, 0, 0}, true, 0.5f).Position, {19.6f, 5, 0});
}

class ArenaSpaceSolids : public ::testing::Test {
protected:
    static Solids::Solid Crate(Vector3 min, Vector3 max, std::int32_t kind = 0) {
        return Solids::Solid{Formats::Box{min, max}, nullptr, kind, 0};
    }

    ArenaSpace space_;
};

TEST_F(ArenaSpaceSolids, WithoutSolidsMoveIsMoveAndSlide) {
    space_.Add(ChainArena("A", {WallFacingMinusX(20, -50, 50, -10, 20)}));
    space_.SetActive({"A"});
    ArenaSpace::MoveResult slid = space_.MoveAndSlide({10, 5, 0}, {12, 10, 0}, false, 0.75f);
    ArenaSpace::MoveResult moved = space_.Move({10, 5, 0}, {12, 10, 0}, false, 0.75f, {});
    EXPECT_EQ(moved.Position, slid.Position);
    EXPECT_EQ(moved.Triangle, slid.Triangle);
    EXPECT_EQ(moved.Bsp, slid.Bsp);
    EXPECT_EQ(moved.Node, slid.Node);
}

TEST_F(ArenaSpaceSolids, ASolidInTheWayStopsAtItsFaceAtTheFirstMovesHeight) {
    std::vector<Solids::Solid> solids = {Crate({5, -1, 0}, {6, 1, 6})};
    // The grown face lies at x = 4.4; the box stops 0.01 before it.
    ArenaSpace::MoveResult moved = space_.Move({0, 0, 0}, {10, 0, -1}, false, 0.75f, solids);
    // 4.39 is 0.439 of the way, where z would be -0.439, but the height is taken from the end of
    // the arena move, -1. A solid has no triangle to report, so Triangle stays -1.
    ExpectNear(moved.Position, {4.39f, 0, -1});
    EXPECT_EQ(moved.Triangle, -1);
    // At a slant the rest of the movement goes along the face.
    moved = space_.Move({0, 0, 0}, {10, 0.5f, 0}, false, 0.75f, solids);
    ExpectNear(moved.Position, {4.39f, 0.5f, 0});
}

TEST_F(ArenaSpaceSolids, SolidsThatDoNotBlock) {
    struct Case {
        const char* What;
        Solids::Solid Solid;
    };
    // The box's centre is at height 3 and reaches 2.5 up and down. A solid with its underside at 6
    // is grown down to 3.5 and one with its top at -6 up to -3.5, so neither meets the way. A
    // start inside a solid does not hold the box, which otherwise could not leave it.
    for (const Case& c : {Case{"shot only", Crate({5, -1, 0}, {6, 1, 6}, 2)},
                          Case{"standing in it", Crate({-1, -1, 0}, {6, 1, 6})},
                          Case{"below the box's centre", Crate({5, -1, -9}, {6, 1, -6})},
                          Case{"above the box's centre", Crate({5, -1, 6}, {6, 1, 9})},
                          Case{"beside the way", Crate({5, 3, 0}, {6, 4, 6})}}) {
        std::vector<Solids::Solid> solids = {c.Solid};
        ArenaSpace::MoveResult moved = space_.Move({0, 0, 0}, {10, 0, 0}, false, 0.75f, solids);
        EXPECT_EQ(moved.Position, Vector3(10, 0, 0)) << c.What;
    }
}

TEST(SolidsSweepBox, LaterSolidsAreTestedAlongTheWayToTheFirstHit) {
    std::vector<Solids::Solid> solids = {
        Solids::Solid{Formats::Box{{8, -1, 0}, {9, 1, 6}}, nullptr, 0, 0},
        Solids::Solid{Formats::Box{{4, -1, 0}, {5, 1, 6}}, nullptr, 1, 3},
        Solids::Solid{Formats::Box{{9.5f, -1, 0}, {10, 1, 6}}, nullptr, 0, 0},
    };
    // The first solid shortens the way to 8 - 0.6 - 0.01 = 7.39. The second, tested on that
    // shorter way, cuts it to 4 - 0.61 = 3.39, and the third lies beyond it, so the nearest hit
    // comes out although it is not first in the list.
    Solids::SweepResult result = Solids::SweepBox({0, 0, 3}, {20, 0, 3}, {0.6f, 0.6f, 2.5f}, solids);
    EXPECT_TRUE(result.Hit);
    ExpectNear(result.Point, {3.39f, 0, 3});

    result = Solids::SweepBox({0, 0, 3}, {20, 0, 3}, {0.6f, 0.6f, 2.5f}, {});
    EXPECT_FALSE(result.Hit);
    EXPECT_EQ(result.Point, Vector3(20, 0, 3));
}

TEST(ArenaSpaceFloorDepth, TheLiftOutOfAFloorAndNothingForAWall) {
    ArenaSpace space;
    space.Add(ChainArena("FLOOR", {Floor(0, 0, 10, 10, 0)}, {{0, 0, 10}}));
    space.Add(ChainArena("WALL", {WallFacingMinusX(20, -50, 50, -10, 20)}));
    space.Add(ChainArena("CEILING", {Face{{0, 0, -1}, 0, Tests::Collision::Quad({0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0})}}));
    Bsp* floor = space.FindByName("FLOOR")->Bsp.get();
    Bsp* wall = space.FindByName("WALL")->Bsp.get();
    Bsp* ceiling = space.FindByName("CEILING")->Bsp.get();
    struct Case {
        Bsp* Arena;
        std::int32_t Node;
        float Z;
        float Depth;
    };
    // Depth is how far the point lies below the plane, less 0.01 and not under 0: 0.5 gives 0.49.
    // The ceiling gives the same, so the normal may point up or down. A wall, no arena or node -1
    // gives 0, so a result without contact can be passed in as it is.
    for (Case c : {Case{floor, 0, -0.5f, 0.49f}, Case{floor, 0, 0, 0}, Case{ceiling, 0, -0.5f, 0.49f},
                   Case{wall, 0, -0.5f, 0}, Case{nullptr, 0, -0.5f, 0}, Case{floor, -1, -0.5f, 0}}) {
        ArenaSpace::MoveResult result{{5, 5, c.Z}, 0, c.Arena, c.Node};
        EXPECT_NEAR(space.FloorDepth(result), c.Depth, 1e-5f);
    }

    // The small box dropped onto the floor stops with its bottom on it (its feet 0.01 lower):
    // no depth.
    ArenaSpace::MoveResult landed = space.MoveAndSlide({5, 5, 3}, {0, 0, -5}, true, 0.5f);
    EXPECT_EQ(landed.Bsp, floor);
    EXPECT_NEAR(landed.Position.Z, -0.01f, 1e-4f);
    // The feet are 0.01 below the floor and 0.01 - 0.01 = 0, so a box that has just landed is not
    // lifted.
    EXPECT_NEAR(space.FloorDepth(landed), 0, 1e-4f);
}

// LEDGE (volume 1000) overlaps ROOM (4000), so points near x = 5 can belong to both, with LEDGE
// first, while x = 15 is beyond LEDGE's grown bounds. FAR holds none of the points probed; making
// it active shows whether a probe looks at the active list.
class ArenaSpaceProbes : public ::testing::Test {
protected:
    ArenaSpaceProbes() {
        space_.Add(ChainArena("ROOM", BoxRoom({0, 0, 0}, {20, 20, 10})));
        space_.Add(FloorArena("LEDGE", 0, 0, 10, 10, 4));
        space_.Add(ChainArena("FAR", BoxRoom({100, 100, -50}, {110, 110, -40})));
    }

    ArenaSpace space_;
};

TEST_F(ArenaSpaceProbes, RayCastTakesTheNearestFloorOfTheArenasAtItsEndsWhateverIsActive) {
    space_.SetActive({"FAR"});
    Vector3 hit;
    // Below this start lie LEDGE's floor at 4 and ROOM's at 0, and the ray meets 4 first. FAR is
    // active and plays no part.
    EXPECT_TRUE(space_.RayCast({5, 5, 8}, {5, 5, -5}, hit));
    ExpectNear(hit, {5, 5, 4});
    EXPECT_TRUE(space_.RayCast({15, 5, 8}, {15, 5, -5}, hit));
    ExpectNear(hit, {15, 5, 0});
    // Only walls on the way.
    EXPECT_FALSE(space_.RayCast({15, 5, 8}, {30, 5, 8}, hit));
    // On a miss hit is still written, with the end of the ray.
    EXPECT_EQ(hit, Vector3(30, 5, 8));
}

TEST_F(ArenaSpaceProbes, RayCastFirstTakesTheFirstArenaThatHitsEvenWhenALaterOneIsNearer) {
    // LEDGE (smaller) comes first in volume order; ROOM's ceiling lies nearer above.
    auto hit = space_.RayCastFirst({5, 5, 8}, {5, 5, 30});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Bsp->GetArena()->Name, "ROOM");
    ExpectNear(hit->Point, {5, 5, 10});
    hit = space_.RayCastFirst({5, 5, 8}, {5, 5, -30});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Bsp->GetArena()->Name, "LEDGE");
    space_.SetActive({"ROOM"});
    hit = space_.RayCastFirst({5, 5, 8}, {5, 5, -30});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Bsp->GetArena()->Name, "ROOM");
    ExpectNear(hit->Point, {5, 5, 0});
    // The wall at x = 20 crosses this ray, but upright faces do not count here either.
    EXPECT_FALSE(space_.RayCastFirst({15, 5, 8}, {30, 5, 8}));
}

TEST_F(ArenaSpaceProbes, IsBlockedAndSweepAtUseOneArena) {
    // Nothing at the start: not blocked, clear.
    EXPECT_FALSE(space_.IsBlocked({500, 500, 500}, {5, 5, 5}));
    // The two methods answer in opposite senses: IsBlocked is true when something is in the way,
    // SweepAt when the way is clear.
    EXPECT_TRUE(space_.SweepAt({500, 500, 500}, {5, 5, 5}, {1, 1, 1}));
    // The first arena at (15, 5, 5) is ROOM: its wall at x = 20 is in the way.
    EXPECT_TRUE(space_.IsBlocked({15, 5, 5}, {30, 5, 5}));
    EXPECT_FALSE(space_.SweepAt({15, 5, 5}, {30, 5, 5}, {1, 1, 1}));
    EXPECT_FALSE(space_.IsBlocked({15, 5, 5}, {18, 5, 5}));
    EXPECT_TRUE(space_.SweepAt({15, 5, 5}, {18, 5, 5}, {1, 1, 1}));
    // The first active arena decides, wherever the start is.
    space_.SetActive({"FAR", "ROOM"});
    // FAR stands first in the active list and has nothing on this way, so ROOM, second in the
    // list, is not asked about its wall.
    EXPECT_FALSE(space_.IsBlocked({15, 5, 5}, {30, 5, 5}));
    EXPECT_TRUE(space_.SweepAt({15, 5, 5}, {30, 5, 5}, {1, 1, 1}));
}

TEST_F(ArenaSpaceProbes, SweepCameraGivesTheContactAndACopyOfItsNode) {
    auto hit = space_.SweepCamera({15, 5, 5}, {30, 5, 5}, {1, 1, 1});
    ASSERT_TRUE(hit);
    ExpectNear(hit->Point, {19, 5, 5});
    EXPECT_EQ(hit->Node.Normal, Vector3(-1, 0, 0));
    // The plane -x + 20 = 0 is the wall at x = 20; a box reaching 1 to each side touches it at 19.
    EXPECT_FLOAT_EQ(hit->Node.D, 20);
    EXPECT_FALSE(space_.SweepCamera({15, 5, 5}, {16, 5, 5}, {1, 1, 1}));
}

TEST_F(ArenaSpaceProbes, LowestFloorAtTakesTheArenasAtThePointAndTheFirstActive) {
    EXPECT_FLOAT_EQ(*space_.LowestFloorAt({5, 5, 5}), 0);
    EXPECT_FLOAT_EQ(*space_.LowestFloorAt({5, 5, 13}), 4);  // only LEDGE reaches up to 14 + 2
    EXPECT_FALSE(space_.LowestFloorAt({500, 500, 500}));
    space_.SetActive({"FAR"});
    // FAR's floor joins those found at the point, and -50 is below 4. At (500, 500, 500) it is the
    // only one, so an active arena gives an answer where there was none before.
    EXPECT_FLOAT_EQ(*space_.LowestFloorAt({5, 5, 13}), -50);
    EXPECT_FLOAT_EQ(*space_.LowestFloorAt({500, 500, 500}), -50);
}

} // namespace
} // namespace Qor::Game::Collision
