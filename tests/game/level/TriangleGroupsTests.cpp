/*
 * Checks how an arena's triangles are gathered into groups by the id in the top byte of their flag
 * word, and how a group is hidden, made passable or given another texture. AddArena builds the
 * groups from the flags, after which SetState and SetTexture find a group by arena name and id,
 * change it and call OnChanged. Changes go to the level's session flags, while the decoded arena
 * keeps what was read. In the low byte, 0x10 hides a triangle, 0x20 makes it passable and 0x02
 * marks one that is left out.
 */
#include "game/level/TriangleGroups.h"

#include "formats/beta/BetaDemo.h"
#include "formats/data/QorData.h"
#include "game/level/LevelData.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Level {
namespace {

using Flags = std::vector<std::int32_t>;
using Ids = std::vector<std::int32_t>;
using Notices = std::vector<std::pair<std::string, std::int32_t>>;

// All triangles share the same three vertices, since only the number of flag words and their bits
// matter to these tests.
Authoring::GeometryFixture Strip(const Flags& flags) {
    Authoring::GeometryFixture geometry;
    geometry.Materials = {"ROCK"};
    geometry.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const std::int32_t word : flags) {
        geometry.Triangles.push_back(Authoring::TriangleFixture{0, 1, 2, 0, {}, word});
    }
    return geometry;
}

// The tiny level whose arena ROOM carries the given triangle flags, plus an extra arena of the
// same name in the object archive.
struct GroupsFixture {
    // The archive arena becomes Arenas[3], after the level's own three. Its group id 7 differs
    // from the ids used for the first ROOM, so a test can tell whose groups are listed.
    explicit GroupsFixture(const Flags& flags) {
        auto level = Tests::DataFolderBuilder::TinyLevel();
        level.Arenas[0].Name = "ROOM";
        level.Arenas[0].Geometry = Strip(flags);
        level.Objects = {{"ROOM", 0, 0, Tests::DataFolderBuilder::GeometryEntry(Strip({0x07000000, 0x07000000}))}};
        Builder.Level(level);
        Level = std::make_shared<LevelData>(Formats::QorData(Builder.Root()), 3);
        Groups = std::make_shared<TriangleGroups>(Level);
        // Installed before AddArena, so a notice sent while adding would show up in Seen. The
        // handler captures this, so the fixture must stay where it was built.
        Groups->OnChanged = [this](const std::string& arena, std::int32_t id) { Seen.emplace_back(arena, id); };
        Groups->AddArena(Level->Arenas[0]);
    }

    // The session's flags, which SetState changes, not the stored ones in
    // Arenas[0]->TriangleFlags.
    const Flags& RoomFlags() const { return Level->FlagsOf(0); }

    Tests::DataFolderBuilder Builder;
    std::shared_ptr<LevelData> Level;
    std::shared_ptr<TriangleGroups> Groups;
    Notices Seen;
};

Ids IdsOf(const std::vector<std::shared_ptr<TriangleGroups::Group>>& groups) {
    Ids ids;
    for (const auto& group : groups) {
        ids.push_back(group->Id);
    }
    return ids;
}

TEST(TriangleGroupsTests, GroupsFollowTheFirstTriangleOfEachIdAndHideLeftOutTriangles) {
    // The top byte is read as unsigned: 0xFF000000 is negative as an std::int32_t, yet its group
    // is 255 and not -1. Ids are listed by first appearance, hence 5, 0, 3, 255.
    GroupsFixture f({0x05000000, 0, 0x03000002, static_cast<std::int32_t>(0xFF000000u), 0x05000020, 0x03000000});
    EXPECT_EQ(IdsOf(f.Groups->GroupsOf("ROOM")), (Ids{5, 0, 3, 255}));
    EXPECT_EQ(f.Groups->Find("ROOM", 5)->Triangles, (Ids{0, 4}));
    EXPECT_EQ(f.Groups->Find("ROOM", 3)->Triangles, (Ids{2, 5}));
    EXPECT_EQ(f.Groups->Find("ROOM", 255)->Triangles, (Ids{3}));
    const auto& group = *f.Groups->Find("ROOM", 5);
    // A group starts at state 0 whatever its triangles hold; triangle 4 of this group is stored as
    // passable.
    EXPECT_EQ(group.State, 0);
    EXPECT_FALSE(group.HasTexture);

    EXPECT_EQ(f.RoomFlags()[2], 0x03000032) << "left out: hidden and not solid for the session";
    EXPECT_EQ(f.Level->Arenas[0]->TriangleFlags[2], 0x03000002) << "the decoded arena stays";
    EXPECT_EQ(f.RoomFlags()[4], 0x05000020);

    EXPECT_TRUE(f.Groups->GroupsOf("YARD").empty()) << "never added";
    EXPECT_EQ(f.Groups->Find("ROOM", 9), nullptr);
    // Arena names are matched with their case.
    EXPECT_EQ(f.Groups->Find("room", 5), nullptr);
    EXPECT_EQ(f.Groups->Arenas.At("ROOM"), f.Level->Arenas[0]);
    EXPECT_TRUE(f.Seen.empty());

    EXPECT_THROW(f.Groups->AddArena(std::make_shared<Formats::Arena>()), ArgumentException) << "not of this level";
}

// Change 0 sets both bits and 1 clears both; 2 and 3 set and clear hidden, 4 and 5 set and clear
// passable, each keeping the other bit. Thus 0x20 with change 2 gives 0x30. Any other code clears
// both.
TEST(TriangleGroupsTests, ChangeCodesFollowTheTable) {
    struct Case {
        std::int32_t State;
        std::int32_t Change;
        std::int32_t Expected;
    };
    const std::vector<Case> cases = {
        {0x00, 0, 0x30}, {0x10, 0, 0x30}, {0x30, 1, 0x00}, {0x20, 1, 0x00},
        {0x00, 2, 0x10}, {0x20, 2, 0x30}, {0x30, 3, 0x20}, {0x10, 3, 0x00},
        {0x00, 4, 0x20}, {0x10, 4, 0x30}, {0x30, 5, 0x10}, {0x20, 5, 0x00},
        {0x30, 6, 0x00}, {0x30, 7, 0x00}, {0x30, -1, 0x00}, {0x10, 1000, 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TriangleGroups::NextState(c.State, c.Change), c.Expected) << c.State << " change " << c.Change;
    }
}

TEST(TriangleGroupsTests, SetStateWritesTheSessionFlagsAndNotifies) {
    GroupsFixture f({0x05000000, 0x05000002, 0x03000010, 0x00000002});
    EXPECT_EQ(f.RoomFlags(), (Flags{0x05000000, 0x05000032, 0x03000010, 0x00000032}));

    // Both bits of each triangle are overwritten with the group's new state, not merged with it,
    // so triangle 1 goes from 0x32 to 0x12 in its low byte.
    f.Groups->SetState("ROOM", 5, 2); // hidden only: collision unchanged
    EXPECT_EQ(f.Groups->Find("ROOM", 5)->State, 0x10);
    EXPECT_EQ(f.RoomFlags()[0], 0x05000010);
    EXPECT_EQ(f.RoomFlags()[1], 0x05000012) << "the pass bit of a left-out triangle goes too";

    f.Groups->SetState("ROOM", 5, 4); // pass-through as well
    EXPECT_EQ(f.RoomFlags()[0], 0x05000030);
    f.Groups->SetState("ROOM", 5, 7); // an unknown code: shown and solid
    EXPECT_EQ(f.Groups->Find("ROOM", 5)->State, 0);
    EXPECT_EQ(f.RoomFlags()[0], 0x05000000);
    EXPECT_EQ(f.RoomFlags()[1], 0x05000002);

    // The group's state is already 0 and stays 0, but writing it out still clears the stored 0x10
    // of the triangle. Skipping the write for an unchanged state would leave it hidden.
    f.Groups->SetState("ROOM", 3, 3); // shows a group whose triangle was stored hidden
    EXPECT_EQ(f.RoomFlags()[2], 0x03000000);
    EXPECT_EQ(f.Seen, (Notices{{"ROOM", 5}, {"ROOM", 5}, {"ROOM", 5}, {"ROOM", 3}}));

    // Group 0, unknown groups and unknown arenas are left alone and not announced.
    f.Groups->SetState("ROOM", 0, 1);
    f.Groups->SetState("ROOM", 9, 0);
    f.Groups->SetState("YARD", 5, 0);
    f.Groups->SetTexture("ROOM", 0, 4);
    EXPECT_EQ(f.RoomFlags()[3], 0x00000032);
    EXPECT_EQ(f.Groups->Find("ROOM", 0)->State, 0);
    EXPECT_FALSE(f.Groups->Find("ROOM", 0)->HasTexture);
    EXPECT_EQ(f.Seen.size(), 4u);
    // After all changes the decoded flags are still the ones the fixture was given.
    EXPECT_EQ(f.Level->Arenas[0]->TriangleFlags, (Flags{0x05000000, 0x05000002, 0x03000010, 0x00000002}));

    f.Groups->OnChanged = nullptr;
    EXPECT_NO_THROW(f.Groups->SetState("ROOM", 5, 0)) << "no handler installed";
}

// Each call replaces the material number and is announced, and a negative number is kept as it is.
// The state is not touched.
TEST(TriangleGroupsTests, SetTextureKeepsTheLastMaterial) {
    GroupsFixture f({0x05000000});
    f.Groups->SetTexture("ROOM", 5, 3);
    f.Groups->SetTexture("ROOM", 5, -2);
    const auto& group = *f.Groups->Find("ROOM", 5);
    EXPECT_TRUE(group.HasTexture);
    EXPECT_EQ(group.Texture, -2);
    EXPECT_EQ(group.State, 0);
    EXPECT_EQ(f.Seen, (Notices{{"ROOM", 5}, {"ROOM", 5}}));
}

// Groups are kept by arena name, so the later arena takes over the name entirely. From then on a
// change to ROOM writes to the flags of arena 3 and leaves those of arena 0 alone.
TEST(TriangleGroupsTests, ASecondArenaOfTheSameNameReplacesTheFirstsGroups) {
    GroupsFixture f({0x05000000});
    f.Groups->AddArena(f.Level->Arenas[3]);
    EXPECT_EQ(IdsOf(f.Groups->GroupsOf("ROOM")), (Ids{7}));
    EXPECT_EQ(f.Groups->Find("ROOM", 5), nullptr);
    f.Groups->SetState("ROOM", 7, 0);
    EXPECT_EQ(f.Level->FlagsOf(3), (Flags{0x07000030, 0x07000030}));
    EXPECT_EQ(f.Level->FlagsOf(0), (Flags{0x05000000}));
}

TEST(TriangleGroupsTests, BetaArenasKeepTheirLeftOutTriangles) {
    Tests::BetaFolderBuilder beta;
    beta.SyntheticLevel();
    beta.Bsp(1, "room1", Strip({0x01000002, 0x01000000}));
    auto level = std::make_shared<LevelData>(Formats::BetaDemo(beta.Root()), 961);
    ASSERT_EQ(level->Arenas[0]->SkipFlags, 2u);
    TriangleGroups groups(level);
    groups.AddArena(level->Arenas[0]);
    // In a release arena the first word would have become 0x01000032 on adding; here it stays as
    // stored.
    EXPECT_EQ(level->FlagsOf(0), (Flags{0x01000002, 0x01000000}));
    // The arena was written as room1 but is found as ROOM1. Change 4 adds 0x20 to both triangles
    // and keeps the 0x02 of the first.
    groups.SetState("ROOM1", 1, 4);
    EXPECT_EQ(level->FlagsOf(0), (Flags{0x01000022, 0x01000020}));
}

} // namespace
} // namespace Qor::Game::Level
