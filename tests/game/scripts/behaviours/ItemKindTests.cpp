// The activated items' steps through a real runtime over the items level: the homing bomb that
// meets an object, the thumps, the nuke's flash and detonation, and the resting seal and bone.

#include "ItemsRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The item thrown from the point along +x and set off in the air at once.
ScriptRuntime::ObjectPtr SetOff(ItemsRig& rig, std::int32_t item, Vector3 from = {-20, 0, 0}) {
    // The steps depend on their order: the player must stand and face +x before the throw, and the
    // single tick left on the item runs out in the one Tick that follows. The callers get an item
    // that has already gone off.
    rig.WalkTo(from);
    rig.Player->yaw = 0;
    rig.Hold(item);
    rig.R().Items->Throw();
    auto thrown = rig.R().Objects.front();
    thrown->ItemTicks = 1;
    rig.Tick();
    return thrown;
}

// Puts the player well away from a thrown bait, so that he does not pick it up once it is a
// pickup (neither where he stands nor on his way there).
void StepAway(ItemsRig& rig) {
    rig.Player->position = rig.R().PreviousPlayerPosition = {-60, 0, 0};
}

TEST(ItemKindTest, AHomingBombExplodesOnTheObjectItMeets) {
    ItemsRig rig;
    rig.WalkTo({0, 0, 0});
    rig.R().PlayerPosition = {0, 0, 0};
    // With the box model the target covers x from 7 to 9, straight ahead of the player at yaw 0.
    auto target = rig.Target({8, 0, 0});
    target->Model = Tests::BoxModel({-1, -1, 0}, {1, 1, 8});
    rig.Player->yaw = 0;
    rig.Hold(5);
    rig.R().Items->Throw();
    auto bomb = rig.R().Objects.front();
    // Health is read before the first tick, so the difference below is the bomb's damage alone.
    const std::int32_t health = rig.Player->health;
    for (int tick = 0; tick < 10 && !bomb->Dead; ++tick) {
        rig.Tick();
    }
    ASSERT_TRUE(bomb->Dead);
    // The far side of the target is at 9, so a bomb that flew through it and burst behind would
    // fail here.
    EXPECT_LT(bomb->Position.X, 9);
    EXPECT_LT(target->Health, 300);
    EXPECT_EQ(target->HitType, -7);
    EXPECT_EQ(health - rig.Player->health, 15) << "the player close by takes at most 15";
    EXPECT_TRUE(rig.Newest("BANG"));
}

TEST(ItemKindTest, EachThumpFrameShakesAndHurtsTheArenasObjects) {
    ItemsRig rig;
    rig.WalkTo({-20, 0, 0});
    rig.Hold(4);
    rig.R().Items->Throw();
    auto thumper = rig.R().Objects.front();
    // The thumper is activated directly and stepped through KindStep, without ticks. Its frame
    // therefore stays where the test puts it, and nothing else moves the objects between the
    // checks.
    rig.R().Items->Activate(*thumper);
    ASSERT_NE(thumper->Flags & Items::Activated, 0u);
    thumper->Animation = Tests::SyntheticAnimation(130);
    thumper->AnimationEndFrame = -1;

    // The four targets differ in one property each: ground contact, very high health, the flag
    // 0x1000 and the type name "xe". The last two must be passed over entirely, which their hit
    // type of 0 shows.
    auto grounded = rig.Target({-10, 0, 0});
    grounded->ContactFlags = 0x2;
    auto hard = rig.Target({-10, 10, 0}, "HALL", 65000);
    auto shielded = rig.Target({-10, -10, 0});
    shielded->Flags = 0x1000;
    auto other = rig.Target({-10, 20, 0});
    other->TypeName = "xe";
    rig.Player->on_ground = true;
    rig.Player->recent_damage = 0;

    thumper->AnimationFrame = 27;
    rig.R().Items->KindStep(*thumper);
    EXPECT_EQ(grounded->Health, 300) << "no thump before frame 28";

    thumper->AnimationFrame = 28;
    rig.R().ShakeLevel = 0;
    rig.R().Items->KindStep(*thumper);
    // Parameter counts the thumps done so far, so the step at frame 27 has left it at 0.
    EXPECT_FLOAT_EQ(thumper->Parameter, 1);
    EXPECT_GE(rig.R().ShakeLevel, 5);
    EXPECT_EQ(grounded->Health, 296);
    EXPECT_FLOAT_EQ(grounded->Velocity.Z, 5);
    EXPECT_EQ(grounded->HitType, -2);
    EXPECT_EQ(grounded->HitEvent, -1);
    // A thump takes 4 from a health of 300 but nothing from 65000, although the hit itself is
    // still recorded.
    EXPECT_EQ(hard->Health, 65000);
    EXPECT_EQ(hard->HitType, -2);
    EXPECT_EQ(shielded->HitType, 0);
    EXPECT_EQ(other->HitType, 0);
    EXPECT_EQ(rig.Player->recent_damage, 0) << "the first three thumps leave the player standing";

    // One thump per step, and from the fourth on the player is knocked down.
    thumper->AnimationFrame = 127;
    for (int step = 0; step < 3; ++step) {
        rig.R().Items->KindStep(*thumper);
    }
    EXPECT_FLOAT_EQ(thumper->Parameter, 4);
    EXPECT_EQ(grounded->Health, 284);
    // Exactly 5 means that the fourth thump alone reached the player.
    EXPECT_FLOAT_EQ(rig.Player->recent_damage, 5);
}

TEST(ItemKindTest, TheNukeFlashesOverTheFramesAfterSeventy) {
    struct Case {
        std::int32_t Frames;
        std::int32_t Frame;
        float Flash;
    };
    // (f - 70) * 255 / (frames - 70), ties to even; below 72 frames it divides by 1.
    const Case cases[] = {{80, 70, 0}, {80, 75, 128}, {80, 79, 230}, {71, 71, 255}, {60, 71, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Frames << " frames at " << c.Frame);
        ItemsRig rig;
        auto nuke = SetOff(rig, 7);
        EXPECT_EQ(nuke->TypeName, "SW_NUKE");
        EXPECT_EQ(nuke->ItemTicks, 900);
        EXPECT_GE(rig.Player->white_flash, 0);
        nuke->Animation = Tests::SyntheticAnimation(c.Frames);
        nuke->AnimationEndFrame = -1;
        nuke->AnimationFrame = c.Frame;
        // Arming the nuke sets off a flash of its own, so the value is cleared to leave the one
        // from this step.
        rig.Player->white_flash = 0;
        rig.R().Items->KindStep(*nuke);
        EXPECT_FLOAT_EQ(rig.Player->white_flash, c.Flash);
        EXPECT_FALSE(nuke->Dead);
    }
}

TEST(ItemKindTest, ANukeWithoutItsAnimationDetonatesAtOnceAndOpensNearDoors) {
    ItemsRig rig;
    auto nuke = SetOff(rig, 7);
    ASSERT_EQ(nuke->TypeName, "SW_NUKE");
    EXPECT_FLOAT_EQ(rig.Player->white_flash, 255) << "armed with a flash";
    EXPECT_NE(nuke->TrackedSoundHandle, 0) << "the sound NUKE";
    EXPECT_FALSE(nuke->Dead) << "armed in the tick it went off";
    const Vector3 point = nuke->Position;
    // Taking off the nuke's height puts the targets on the floor. The doors are 40 and 55 away to
    // the side, one on each side of the reach for opening.
    auto nearDoor = rig.Target(point + Vector3{0, 40, -point.Z});
    nearDoor->Flags = 0x100000;
    nearDoor->DoorState = 0x25;
    auto farDoor = rig.Target(point + Vector3{0, 55, -point.Z});
    farDoor->Flags = 0x100000;
    farDoor->DoorState = 0x25;
    auto victim = rig.Target(point + Vector3{10, 0, -point.Z});

    // No animation was given to this nuke, so its first step after arming goes straight to the
    // detonation.
    rig.R().Items->KindStep(*nuke);
    EXPECT_TRUE(nuke->Dead);
    EXPECT_EQ(nearDoor->DoorState, 0x85);
    EXPECT_EQ(farDoor->DoorState, 0x25);
    EXPECT_LT(victim->Health, 300);
    EXPECT_EQ(victim->HitType, -8);
    EXPECT_TRUE(rig.Newest("BANG"));
}

TEST(ItemKindTest, ASealRestsAsAPickupAndShrinksAwayWhileABoneStays) {
    struct Case {
        std::int32_t Item;
        bool Goes;
    };
    for (const Case c : {Case{8, true}, Case{9, false}}) {
        SCOPED_TRACE(c.Item);
        ItemsRig rig;
        auto bait = SetOff(rig, c.Item);
        StepAway(rig);
        ASSERT_NE(bait->Flags & Items::Activated, 0u);
        // From 602, the first tick starts the rest, the second reaches 600, and the third finds it
        // at 600 and makes it a pickup. The seal counts on to 599 in that same tick, while the
        // bone stops at 600.
        bait->ItemTicks = 602;
        bait->Roll = 30;
        rig.Tick();
        EXPECT_EQ(bait->Flags & 0x200000u, 0u) << "not yet a pickup";
        EXPECT_NE(bait->ScriptFlags & Items::RestStarted, 0) << "its rest began";
        EXPECT_EQ(bait->Roll, 0);
        EXPECT_EQ(bait->Flags & 0x6u, 0x6u) << "it falls again";
        rig.Tick();
        EXPECT_EQ(bait->ItemTicks, 600);
        EXPECT_EQ(bait->Flags & 0x200000u, 0u);
        rig.Tick();
        EXPECT_NE(bait->Flags & 0x200000u, 0u) << "a pickup again from 600 on";
        EXPECT_EQ(bait->ItemTicks, c.Goes ? 599 : 600);

        // Jumping to the last tick skips the long wait. The seal then has up to 40 ticks to shrink
        // and die; the bone is below 600 and no longer counts, so it stays.
        bait->ItemTicks = 1;
        for (int tick = 0; tick < 40 && !bait->Dead; ++tick) {
            rig.Tick();
        }
        EXPECT_EQ(bait->Dead, c.Goes);
        if (!c.Goes) {
            EXPECT_EQ(bait->ItemTicks, 1) << "a bone counts only above 600";
        }
    }

    // Held by its script, a bait keeps its size and is no pickup.
    ItemsRig rig;
    auto seal = SetOff(rig, 8);
    StepAway(rig);
    seal->ScriptFlags |= Items::HeldByScript;
    // Scale and pickup flag are set wrong on purpose, so the tick has to restore the one and clear
    // the other.
    seal->Scale = 0.5f;
    seal->Flags |= 0x200000u;
    rig.Tick();
    EXPECT_FLOAT_EQ(seal->Scale, 1);
    EXPECT_EQ(seal->Flags & 0x200000u, 0u);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
