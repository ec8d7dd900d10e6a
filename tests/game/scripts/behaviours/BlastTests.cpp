// Blasts through a real runtime over the items level: the fall-off over boxes and its line of
// sight, the filters, the directly hit object, indestructible objects and weak parts, kills and
// the one-hit rule, the player's share, the watched triangle groups, and the part picker.

#include "ItemsRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The hit type handed to Blast and looked for afterwards in HitType. It differs from the 0 set
// before a blast, so a recorded hit can be told from none.
constexpr std::int32_t kScriptBlast = -5;

TEST(BlastTest, ObjectBlastsFallOffBehindTheWorldAndTheFilters) {
    struct Case {
        const char* Name;
        Vector3 Point;
        float Radius;
        Vector3 Position;
        // Blast takes no arena argument. The target in YARD is missed even at the blast's own
        // point and named as the direct hit.
        const char* Arena;
        // Bit 0x10 keeps blasts off the object, and being the direct hit does not override it.
        std::uint32_t Flags;
        // The target's own limit on how far away a blast may be, separate from the blast's radius:
        // 10 away with a range of 5 is a miss although the radius is 40.
        float BlastRange;
        // Passes the target as the object hit directly. That skips the wall, the range and the
        // fall-off, but neither the 0x10 flag nor the arena.
        bool Direct;
        bool Hit;
    };
    // The target's box is 2 x 2 x 2 on its point: its centre stands 1 up and its half diagonal
    // is sqrt(3), so from a blast 2 away along x the fall-off reaches 0 at radius 1.
    const Case cases[] = {
        {"at the edge of the radius", {0, 0, 0}, 1.0f, {2, 0, 0}, "HALL", 0, 1000, false, false},
        {"just inside the radius", {0, 0, 0}, 1.2f, {2, 0, 0}, "HALL", 0, 1000, false, true},
        {"in the open", {10, 30, 0}, 40, {18, 30, 0}, "HALL", 0, 1000, false, true},
        {"behind wall A", {10, 30, 0}, 40, {30, 30, 0}, "HALL", 0, 1000, false, false},
        {"beyond its blast range", {0, 0, 0}, 40, {10, 0, 0}, "HALL", 0, 5, false, false},
        {"hit directly behind the wall and beyond its range", {10, 30, 0}, 5, {30, 30, 0}, "HALL", 0, 0.5f, true, true},
        {"hit directly but never hit by blasts", {0, 0, 0}, 40, {3, 0, 0}, "HALL", 0x10, 1000, true, false},
        {"in another arena, hit directly", {0, 0, 0}, 40, {0, 0, 0}, "YARD", 0, 1000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new rig for each case keeps damage and hit records from carrying over.
        ItemsRig rig;
        auto target = rig.Target(c.Position, c.Arena);
        target->Flags = c.Flags;
        target->BlastRange = c.BlastRange;
        target->HitType = 0;
        rig.R().Items->Blast(c.Point, 100, c.Radius, 2, kScriptBlast, c.Direct ? target : nullptr, 0);
        EXPECT_EQ(target->HitType, c.Hit ? kScriptBlast : 0);
        // -2 records a hit away from any part.
        EXPECT_EQ(target->HitEvent, c.Hit ? -2 : 0);
        if (!c.Hit) {
            EXPECT_EQ(target->Health, 300);
        } else if (c.Direct) {
            EXPECT_EQ(target->Health, 200) << "the full damage at distance 0";
        } else {
            // A hit through the fall-off costs something, but less than the full 100, even just
            // inside the radius.
            EXPECT_LT(target->Health, 300);
            EXPECT_GT(target->Health, 200);
        }
    }
}

TEST(BlastTest, IndestructibleObjectsRecordTheHitAndTheirWeakPartsStillBreak) {
    ItemsRig rig;
    auto target = rig.Target({6, 0, 0});
    target->Model = Tests::ModelOf("TANK", {Tests::BoxPart("BODY", {-1, -1, 0}, {1, 1, 2}),
                                            Tests::BoxPart("WP1", {-3, -1, 0}, {-1, 1, 2}),
                                            Tests::BoxPart("WP2", {1, 1, 0}, {2, 2, 1})});
    // With this flag the object's own Health does not drop, but the hit is still recorded and weak
    // parts still take damage.
    target->Flags = 0x2000;
    // Parts whose names begin with these two characters are weak: WP1 and WP2, but not BODY. The
    // length below has to agree with the prefix.
    target->WeakPrefix = "WP";
    target->WeakPrefixLength = 2;
    // Indexed like the model's parts: BODY 40, WP1 5, WP2 1000.
    target->PartHealth = {40, 5, 1000};
    target->Health = 65000;
    // Raised by 1, the blast stands 2 from the first weak part's centre.
    rig.R().Items->Blast({2, 0, 0}, 100, 30, 2, -6, nullptr, 0);
    EXPECT_EQ(target->Health, 65000);
    EXPECT_EQ(target->HitEvent, 2) << "the weak part destroyed";
    EXPECT_EQ(target->HitType, -6);
    EXPECT_FLOAT_EQ(target->HitDirection, 0);
    EXPECT_EQ(target->PartHealth[0], 40) << "the body is no weak part";
    // The 5 points are far less than the damage, yet the part ends at 0 and not below it.
    EXPECT_EQ(target->PartHealth[1], 0);
    // WP2 is farther off than WP1 and loses part of the 100, so it stays between 900 and 1000.
    EXPECT_LT(target->PartHealth[2], 1000);
    EXPECT_GT(target->PartHealth[2], 900);
    EXPECT_FALSE(target->Dead);

    // Without a part destroyed the hit is recorded as away from any part.
    target->PartHealth = {40, 500, 1000};
    // Cleared so that the value checked below comes from the second blast. With 500 points WP1
    // outlasts a blast of 100.
    target->HitEvent = 0;
    rig.R().Items->Blast({2, 0, 0}, 100, 30, 2, -6, nullptr, 0);
    EXPECT_EQ(target->HitEvent, -2);
    EXPECT_LT(target->PartHealth[1], 500);
}

TEST(BlastTest, KillsAreCountedUnlessFlaggedAndTheOneHitRuleApplies) {
    struct Case {
        const char* Name;
        bool OneHit;
        std::int32_t Flag;
        std::int32_t Health;
        bool Killed;
        std::int32_t Kills;
    };
    const Case cases[] = {
        {"plain hit", false, 0, 300, false, 0},
        {"a hit that kills", false, 0, 10, true, 1},
        {"a flagged hit that kills counts nothing", false, 1, 10, true, 0},
        {"one hit kills", true, 0, 300, true, 1},
        {"the flag turns the one-hit rule off", true, 1, 300, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ItemsRig rig;
        // Set before the blast, since the rule raises the damage of an ordinary hit to a kill, as
        // in the case with 300 health.
        rig.R().SetOneHit(c.OneHit);
        auto controller = rig.R().ArenaStateOf("HALL")->Controller;
        auto enemy = rig.R().SpawnObject(*controller, "XB", {0, 0, 0}, 0, -1, 0, 0);
        enemy->Model = Tests::BoxModel({-1, -1, 0}, {1, 1, 2});
        enemy->Health = c.Health;
        // Kills are compared as a difference, so the count the rig starts with does not matter.
        const std::int32_t kills = rig.R().Stats->Kills;
        rig.R().Items->Blast({-3, 0, 0}, 50, 20, 2, kScriptBlast, nullptr, c.Flag);
        EXPECT_EQ(enemy->Health <= 0, c.Killed);
        EXPECT_EQ(rig.R().Stats->Kills - kills, c.Kills);
        if (c.Killed) {
            EXPECT_TRUE(enemy->Dead) << "killed without a death script, it explodes";
        } else {
            // The blast deals at most 50, so an enemy with 300 keeps more than 250. This also
            // shows that a flagged blast does its plain damage under the one-hit rule.
            EXPECT_GT(enemy->Health, 250);
        }
    }
}

TEST(BlastTest, ThePlayerTakesAtMostFifteenOnlyWithinHalfTheRadiusAndStaggers) {
    struct Case {
        const char* Name;
        Vector3 Player;
        Vector3 Point;
        std::int32_t Damage;
        // The distance counts double against the radius: 10 away gives D = 20, just over 19.9, and
        // costs nothing. Behind the wall D is 30 of 100, so there the wall alone saves the player.
        float Radius;
        // Capped at 15, however large the damage: 1000 at the player's feet costs 15.
        std::int32_t Lost;
    };
    const Case cases[] = {
        {"at the player's feet", {10, 30, 0}, {10, 30, 0}, 1000, 100, 15},
        {"a small blast close by", {10, 30, 0}, {8, 30, 0}, 10, 40, 9},    // D = 4: (1 - 4/40) * 10
        {"beyond half the radius", {10, 30, 0}, {0, 30, 0}, 100, 19.9f, 0}, // D = 20
        {"behind wall A", {25, 30, 0}, {10, 30, 0}, 100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ItemsRig rig;
        rig.WalkTo(c.Player);
        rig.R().PlayerPosition = c.Player;
        // Starting from 1 shows that the doubling covers the old stagger too: a loss of 9 gives 2
        // * (1 + 9) = 20. A miss leaves the 1 as it was.
        rig.Player->recent_damage = 1;
        const std::int32_t health = rig.Player->health;
        rig.R().Items->Blast(c.Point, c.Damage, c.Radius, 1, kScriptBlast, nullptr, 0);
        EXPECT_EQ(health - rig.Player->health, c.Lost);
        // The hit adds to the stagger, which the blast then doubles.
        EXPECT_FLOAT_EQ(rig.Player->recent_damage, c.Lost > 0 ? 2.0f * (1.0f + static_cast<float>(c.Lost)) : 1.0f);
    }
}

TEST(BlastTest, WatchedGroupsAreHitThroughTheirNearestVisibleTriangle) {
    struct Case {
        const char* Name;
        Vector3 Point;
        float Radius;
        std::int32_t Flag;
        // The kinds of hit the group's script answers to, as bits: a plain blast matches 1, a
        // flagged one needs 4.
        std::int32_t Mask;
        bool Ran;
    };
    // The panel's triangles face -x at x = 40 between y 28 and 32.
    const Case cases[] = {
        {"in front of the panel", {30, 30, 0}, 20, 0, 1, true},
        {"out of reach", {30, 30, 0}, 9, 0, 1, false},
        {"behind wall A", {10, 30, 0}, 60, 0, 1, false},
        {"a flagged blast is of kind 4", {30, 30, 0}, 20, 1, 1, false},
        {"a flagged blast runs a script of kind 4", {30, 30, 0}, 20, 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ItemsRig rig;
        auto state = rig.R().ArenaStateOf("HALL");
        // Groups are numbered from 1 and these arrays from 0, hence the - 1. The borrowed guard
        // script adds 1 to global 1, which shows that it ran.
        state->GroupHitScripts[PanelGroup - 1] = rig.Scripts->ObjectScripts.At("HALL$GUARD_5");
        state->GroupHitMasks[PanelGroup - 1] = c.Mask;
        const float before = rig.Global(1);
        rig.R().Items->Blast(c.Point, 100, c.Radius, 4, kScriptBlast, nullptr, c.Flag);
        EXPECT_EQ(rig.Global(1) - before, c.Ran ? 1.0f : 0.0f) << "the group's hit script ran";
        // With 100 damage and a radius of 20, a distance of 10 leaves (1 - 10/20) * 100 = 50 on
        // the counter.
        if (c.Ran) {
            // About 10 from the raised point to the nearest triangle centre of the panel.
            EXPECT_NEAR(state->GroupCounters[PanelGroup - 1], 50, 2);
            EXPECT_EQ(state->HitScripts->HitType, kScriptBlast);
        } else {
            // A kind the mask does not accept leaves the counter alone as well, not just the
            // script.
            EXPECT_EQ(state->GroupCounters[PanelGroup - 1], 0);
        }
    }
}

TEST(BlastTest, TheNearestAttachPointIsDrawnAmongThePartsCloseToTheShotLine) {
    ItemsRig rig;
    ScriptRuntime& runtime = rig.R();
    auto object = rig.Target({0, 0, 0});
    object->Model = Tests::ModelOf("RACK", {Tests::BoxPart("A", {4, -0.5f, 0}, {5, 0.5f, 1}),
                                            Tests::BoxPart("B", {4, 0.5f, 0}, {5, 1.5f, 1}),
                                            Tests::BoxPart("C", {4, 4.5f, 0}, {5, 5.5f, 1})});
    struct Case {
        float Yaw;
        // Bit n hides part n: 0b001 takes A out of the draw and 0b111 leaves nothing to draw from.
        std::uint32_t Hidden;
        // Part indices in model order. The limit on the distance from the line falls between 4.5,
        // which is accepted, and 5, which is not.
        std::vector<std::int32_t> Candidates;
    };
    // Along +x the parts lie 0, 1 and 5 off the line through the origin; along +y 4.5 each.
    const Case cases[] = {
        {0, 0, {0, 1}},
        {0, 0b001, {1}},
        {90, 0, {0, 1, 2}},
        {0, 0b111, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.Yaw << " hidden " << c.Hidden);
        // The player's yaw sets the direction of the line: 0 is +x and 90 is +y.
        runtime.PlayerYaw = c.Yaw;
        object->HiddenParts = c.Hidden;
        // A copy of the generator, taken before the call, makes the same draw without advancing
        // the runtime's own.
        Qor::Random predicted = runtime.Random;
        const std::int32_t part = NearestAttachPoint(runtime.Services(), *object, {0, 0, 0});
        // With no candidate the answer is -1, and the case ends here because there is no list
        // entry to pick.
        if (c.Candidates.empty()) {
            EXPECT_EQ(part, -1);
            continue;
        }
        // One draw over the number of candidates must give the same pick, so an extra draw or
        // another candidate order in the picker would break this.
        const auto pick = predicted.Next(static_cast<std::int32_t>(c.Candidates.size()));
        EXPECT_EQ(part, c.Candidates[static_cast<std::size_t>(pick)]);
    }
    // An object without a model has no parts and gets the same -1.
    object->Model = nullptr;
    EXPECT_EQ(NearestAttachPoint(runtime.Services(), *object, {}), -1);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
