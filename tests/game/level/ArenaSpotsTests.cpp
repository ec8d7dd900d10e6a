#include "game/level/ArenaSpots.h"

#include "formats/data/QorData.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/LevelCollision.h"

#include "../collision/CollisionFixtures.h"

#include <gtest/gtest.h>

#include <bit>

namespace Qor::Game::Level {
namespace {

using Formats::Dti;
using Tests::Collision::ChainArena;
using Tests::Collision::Floor;

Dti::Spot MakeSpot(std::int32_t kind, Vector3 point, Vector3 point2 = {}, std::int32_t direction = 0) {
    Dti::Spot spot;
    spot.Kind = kind;
    spot.AngleBits = std::bit_cast<std::uint32_t>(direction);
    spot.Point = point;
    spot.Point2 = point2;
    return spot;
}

// ROOM: ground at z = 0 over x 0 to 10 (and y 0 to 20); x 10 to 20 is a hole. Its bounds reach
// up to z = 300. UPPER: a floor at z = 2 over x 0 to 10, y 0 to 10, also inside ROOM.
class ArenaSpots : public ::testing::Test {
protected:
    ArenaSpots() {
        space_.Add(ChainArena("ROOM", {Floor(0, 0, 10, 20, 0)}, {{20, 20, 300}}));
        space_.Add(ChainArena("UPPER", {Floor(0, 0, 10, 10, 2)}, {{0, 0, 3}}));
    }

    std::optional<Vector3> Find(std::vector<Dti::Spot> spots, const std::string& name = "ROOM",
                                bool solid = true) {
        auto other = std::make_shared<const std::vector<Dti::Spot>>(1, MakeSpot(2, {15, 15, 1}));
        description_.ArenaInfos = {
            Dti::ArenaInfo{"OTHER", 0, other},
            Dti::ArenaInfo{name, 0, std::make_shared<const std::vector<Dti::Spot>>(std::move(spots))}};
        return FindArenaSpot(description_, [solid](const std::string&) { return solid; }, space_, "ROOM");
    }

    Dti description_;
    Collision::ArenaSpace space_;
};

TEST_F(ArenaSpots, AGroundedSpotOfALaterKindWinsOverASpotAboveAHole) {
    // Kind 5 comes first but stands over the hole; the result is 4 above the ground.
    EXPECT_EQ(Find({MakeSpot(2, {5, 15, 1}), MakeSpot(5, {15, 15, 1})}), Vector3(5, 15, 4));
}

TEST_F(ArenaSpots, KindsArePreferredInTheOrderFiveEightTwoSix) {
    std::vector<Dti::Spot> spots = {MakeSpot(6, {4, 12, 0}, {6, 12, 3}, 2), MakeSpot(2, {3, 15, 1}),
                                    MakeSpot(8, {2, 15, 1}), MakeSpot(5, {1, 15, 1}), MakeSpot(5, {7, 15, 1})};
    EXPECT_EQ(Find(spots), Vector3(1, 15, 4));
    spots.erase(spots.begin() + 3, spots.end());
    EXPECT_EQ(Find(spots), Vector3(2, 15, 4));
    spots.pop_back();
    EXPECT_EQ(Find(spots), Vector3(3, 15, 4));
    spots.pop_back();
    EXPECT_EQ(Find(spots), Vector3(5, 16, 4));
    // Other kinds are never candidates.
    EXPECT_FALSE(Find({MakeSpot(1, {3, 15, 1}), MakeSpot(4, {3, 15, 1})}));
}

TEST_F(ArenaSpots, ACoveredSpotIsTakenOnlyWhenNoOtherHasGround) {
    // Under UPPER's floor, 2 above the ground.
    EXPECT_EQ(Find({MakeSpot(5, {5, 5, 1})}), Vector3(5, 5, 4));
    // An uncovered spot of a later kind wins over it.
    EXPECT_EQ(Find({MakeSpot(5, {5, 5, 1}), MakeSpot(2, {5, 15, 1})}), Vector3(5, 15, 4));
}

TEST_F(ArenaSpots, NothingForAnUnlistedOrNotSolidArenaOrWithoutGround) {
    EXPECT_FALSE(Find({MakeSpot(5, {5, 15, 1})}, "ELSEWHERE"));
    EXPECT_FALSE(Find({MakeSpot(5, {5, 15, 1})}, "ROOM", false));
    EXPECT_FALSE(Find({}));
    EXPECT_FALSE(Find({MakeSpot(5, {15, 15, 1}), MakeSpot(2, {50, 50, 1})}));
    // The probe starts 4 above the spot and reaches 200 down.
    EXPECT_FALSE(Find({MakeSpot(5, {5, 15, 196.5f})}));
    EXPECT_EQ(Find({MakeSpot(5, {5, 15, 195.5f})}), Vector3(5, 15, 4));
}

TEST(ArenaSpotPoint, PortalsStandBesideTheirMiddle) {
    struct Case {
        std::int32_t Direction;
        Vector3 Expected;
    };
    for (Case c : {Case{0, {9, 10, 0.5f}}, Case{1, {1, 10, 0.5f}}, Case{2, {5, 14, 0.5f}}, Case{3, {5, 6, 0.5f}},
                   Case{7, {5, 10, 0.5f}}, Case{-1, {5, 10, 0.5f}}}) {
        EXPECT_EQ(SpotPoint(MakeSpot(6, {4, 8, 0.5f}, {6, 12, 3}, c.Direction)), c.Expected) << c.Direction;
    }
    EXPECT_EQ(SpotPoint(MakeSpot(2, {4, 8, 0.5f}, {6, 12, 3}, 2)), Vector3(4, 8, 0.5f));
}

TEST(ArenaFirstFloorSpot, ReturnsTheFloorPointItself) {
    Collision::ArenaSpace space;
    space.Add(ChainArena("ROOM", {Floor(0, 0, 10, 20, 0)}, {{20, 20, 10}}));
    space.Add(ChainArena("UPPER", {Floor(0, 0, 10, 10, 2)}, {{0, 0, 3}}));
    std::vector<Vector3> candidates = {{15, 15, 1}, {5, 5, 1}, {5, 15, 3}};
    EXPECT_EQ(FirstFloorSpot(space, "ROOM", candidates, false), Vector3(5, 15, 0));
    EXPECT_EQ(FirstFloorSpot(space, "ROOM", candidates, true), Vector3(5, 5, 0));
    EXPECT_EQ(FirstFloorSpot(space, "UPPER", candidates, false), Vector3(5, 5, 2));
    EXPECT_FALSE(FirstFloorSpot(space, "NONE", candidates, true));
}

// The tiny level with room above its floors: HALL (the description's stored solid arena) with a
// spot over its floor, and CAVE, listed without portal spots and so not solid, with one too.
TEST(ArenaSpotsOfALevel, TheLevelDecidesWhichArenasAreSolidAndItsFlagsCount) {
    Tests::LevelFixture fixture = Tests::DataFolderBuilder::TinyLevel();
    fixture.Arenas[0].Geometry.Vertices.push_back({0, 0, 10});
    fixture.Arenas[2].Geometry.Vertices.push_back({0, 0, 10});
    fixture.Description.Arenas[2].Spots[0].Point = {1, 1, 1};
    Tests::DataFolderBuilder folder;
    folder.Level(fixture);
    auto level = std::make_shared<LevelData>(Formats::QorData(folder.Root()), 3);
    const std::shared_ptr<Collision::ArenaSpace> space = Tests::SpaceOfEveryArena(*level);

    EXPECT_EQ(FindArenaSpot(*level, *space, "HALL"), Vector3(1, 2, 4));
    EXPECT_FALSE(FindArenaSpot(*level, *space, "CAVE"));
    EXPECT_EQ(FindArenaSpot(*level->Dti, [](const std::string&) { return true; }, *space, "CAVE"), Vector3(1, 1, 4));

    // Collision reads the session's flags: a hall floor that is not solid holds nobody.
    for (std::int32_t& flags : level->FlagsOf(*level->IndexOf(*level->FindArena("HALL")))) {
        flags |= static_cast<std::int32_t>(Collision::Bsp::NotSolid);
    }
    EXPECT_FALSE(FindArenaSpot(*level, *space, "HALL"));
}

} // namespace
} // namespace Qor::Game::Level
