/*
 * Checks how the player takes damage, staggers, dies, uses items and fires, by calling its methods
 * between the steps of a PlayerRig. TakeDamage changes health, the hurt flash and the recent
 * damage, and the following steps turn those into states such as Knocked or Dead. Callbacks set on
 * the player count deaths, throws and triggers. Tests of pure arithmetic or of the muzzle flash
 * skip the steps, so nothing else alters the fields they set.
 */
#include "PlayerRig.h"

#include <gtest/gtest.h>

namespace Qor::Game::Yelt::Tests {
namespace {

TEST(YeltDamageTests, DamageByDifficulty) {
    struct Case {
        std::int32_t Amount;
        std::int32_t Difficulty;
        std::int32_t Expected;
    };
    // On difficulty 0, half the amount rounded down plus one fits each case: 10 gives 6, 3 gives
    // 2, and even 0 costs 1. Difficulty 2 doubles, and the out-of-range 5 leaves the amount as it
    // is, like 1.
    for (Case c : {Case{10, 0, 6}, Case{10, 1, 10}, Case{10, 2, 20}, Case{1, 0, 1}, Case{3, 0, 2}, Case{0, 0, 1},
                   Case{7, 5, 7}}) {
        EXPECT_EQ(DifficultyDamage(c.Amount, c.Difficulty), c.Expected) << c.Amount << " on " << c.Difficulty;
    }
}

TEST(YeltDamageTests, TheHurtFlashIsClampedAndDamageReportsTheUnclampedHealth) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    EXPECT_EQ(p.TakeDamage(1), 99);
    EXPECT_FLOAT_EQ(p.hurt_flash, 75.0f);
    // Reset so that the 180 comes from the second hit alone. The recent damage is left, and adds
    // up to 1 + 10 = 11.
    p.hurt_flash = 0;
    EXPECT_EQ(p.TakeDamage(10), 89);
    EXPECT_FLOAT_EQ(p.hurt_flash, 180.0f);
    EXPECT_FLOAT_EQ(p.recent_damage, 11.0f);
    p.recent_damage = 0;
    p.inventory->difficulty = 2;
    // Difficulty 2 turns 50 into 100, and 89 - 100 = -11 is returned while the stored health stops
    // at 0.
    EXPECT_EQ(p.TakeDamage(50), -11) << "below 0 in the result";
    EXPECT_EQ(p.health, 0);
    EXPECT_EQ(p.TakeDamage(5), 0) << "a dead player reports 0";
}

TEST(YeltDamageTests, GodModeChangesNothing) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.god_mode = 1;
    // A nonzero start shows that god mode leaves the recent damage alone, unlike the protection
    // after a knock-back, which resets it.
    p.recent_damage = 2;
    EXPECT_EQ(p.TakeDamage(30), 100);
    p.LoseHealth(30);
    EXPECT_EQ(p.health, 100);
    EXPECT_FLOAT_EQ(p.recent_damage, 2.0f);
    EXPECT_EQ(p.hurt_flash, 0.0f);
}

TEST(YeltDamageTests, AKnockBackPushesAndProtectsForThreeSeconds) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    p.KnockBack({30, 0});
    EXPECT_EQ(p.state, State::Knocked);
    EXPECT_FLOAT_EQ(p.invulnerable, 3.0f);
    p.recent_damage = 4;
    EXPECT_EQ(p.TakeDamage(20), 100);
    EXPECT_EQ(p.recent_damage, 0.0f) << "an ignored hit resets the recent damage";
    rig.Step(10);
    EXPECT_GT(p.position.X, 1.0f) << "the push moves the player";
    // The push slows by 90 per second squared, 1.5 in each step, so ten steps leave 15 of the 30.
    EXPECT_NEAR(p.knock_velocity.X, 30 - 10 * 90.0f * Dt, 1e-3f);
    ASSERT_TRUE(rig.StepUntil([&] { return p.state == State::GetUp; }));
    EXPECT_EQ(p.knock_velocity.X, 0.0f);
    ASSERT_TRUE(rig.StepUntil([&] { return p.state == State::Still; }));
    EXPECT_GT(p.invulnerable, 0.0f);
    EXPECT_EQ(p.TakeDamage(20), 100) << "still within the 3 s";
    // The timer stops at exactly 0, so it can be compared for equality, and the next hit counts in
    // full.
    ASSERT_TRUE(rig.StepUntil([&] { return p.invulnerable == 0; }));
    EXPECT_EQ(p.TakeDamage(20), 80);
}

TEST(YeltDamageTests, TwoQuickHitsStaggerTwoSlowOnesDoNot) {
    {
        PlayerRig rig;
        Yelt& p = *rig.Player;
        rig.StandAt({0, 0, 0});
        p.TakeDamage(3);
        // A quarter of a second leaves enough of the first 3 for the second hit to reach the
        // stagger. After the 120 steps of the other block it has decayed to 0, and 3 alone is too
        // little.
        rig.Step(15);
        p.TakeDamage(3);
        rig.Step();
        EXPECT_EQ(p.state, State::Knocked);
        EXPECT_FLOAT_EQ(p.invulnerable, 3.0f - 0.0f);
    }
    {
        PlayerRig rig;
        Yelt& p = *rig.Player;
        rig.StandAt({0, 0, 0});
        p.TakeDamage(3);
        rig.Step(120);
        EXPECT_EQ(p.recent_damage, 0.0f);
        p.TakeDamage(3);
        rig.Step();
        EXPECT_NE(p.state, State::Knocked);
        EXPECT_EQ(p.health, 94);
    }
}

// The recent damage decays in every step without a knock-down, so one hit high up has fallen below
// 5 before the ground comes; hits that keep coming stagger the player once it is low enough.
TEST(YeltDamageTests, AStaggerHighUpWaitsForTheGroundThenSlamsDown) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 40}, 0);
    p.TakeDamage(6);
    rig.Step();
    EXPECT_NE(p.state, State::Knocked);
    EXPECT_LT(p.recent_damage, 5.0f);
    // Falling from 40 to about 13 takes some 55 steps, and 5 damage in each would kill a player
    // with ordinary health before the ground is near enough.
    p.health = 1000;
    ASSERT_TRUE(rig.StepUntil([&] {
        p.TakeDamage(5);
        return p.state == State::Knocked;
    }));
    // The sample before the last gives the height from which the staggering step started; it must
    // be no more than 13, with a little slack.
    const auto& before = rig.Trace[rig.Trace.size() - 2];
    EXPECT_LE(before.Position.Z, 13.0f + 0.1f);
    // The slam sets a downward speed of 64; the bound allows for one step of gravity, so about
    // 62.9 is enough.
    EXPECT_LE(p.vertical_speed, -64.0f + 64.0f * Dt + 1e-3f);
}

TEST(YeltDamageTests, TheDeathFadeCallsOnDiedOnce) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    std::int32_t died = 0;
    p.OnDied = [&] { ++died; };
    // A leftover flash shows that entering Dead resets it, since the death fade uses the same
    // field.
    p.hurt_flash = 100;
    p.health = 0;
    rig.Step();
    EXPECT_EQ(p.state, State::Dead);
    EXPECT_EQ(p.hurt_flash, 0.0f) << "the fade starts from 0";
    rig.Trace.clear();
    ASSERT_TRUE(rig.StepUntil([&] { return died > 0; }));
    // The trace was cleared after the step that entered Dead, so its length times the step is the
    // fade: 4.25 s, or 255 steps give or take two.
    EXPECT_NEAR(static_cast<float>(rig.Trace.size()) * Dt, 4.25f, 2 * Dt);
    // The death animation stays on its last frame, index 15 of 16.
    EXPECT_FLOAT_EQ(p.anim_frame, static_cast<float>(PlayerRig::DefaultFrames - 1));
    float flash = p.hurt_flash;
    rig.Step(100);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(p.hurt_flash, flash) << "the flashes of the dead do not fade";
}

TEST(YeltDamageTests, DyingInTheAirKeepsFallingUntilTheLanding) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.PlaceAt({0, 0, 30}, 0);
    // Twenty steps are too few to fall 30 units, so the health reaches 0 while the player is still
    // in the air.
    rig.Step(20);
    p.health = 0;
    rig.Step();
    EXPECT_NE(p.state, State::Dead);
    ASSERT_TRUE(rig.StepUntil([&] { return p.state == State::Dead; }));
    EXPECT_TRUE(p.on_ground);
}

TEST(YeltDamageTests, UseItemThrowsOnTheGroundAtFrameEightAndTriggersItemsInFlight) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    p.inventory->AddItem(4);
    std::int32_t thrown = 0;
    std::int32_t triggered = 0;
    bool mayThrow = true;
    p.ThrowItem = [&] { ++thrown; };
    p.TriggerItem = [&] { ++triggered; };
    // The player passes the selected item to this callback. True starts the throw animation; false
    // makes the key call TriggerItem at once.
    p.MayThrow = [&](std::int32_t item) {
        EXPECT_EQ(item, 4);
        return mayThrow;
    };
    rig.Hold(Action::UseItem);
    rig.Step();
    EXPECT_EQ(p.state, State::Throw);
    // Long enough for the animation to pass frame 8 and finish, with the key still held
    // throughout.
    rig.Step(40);
    EXPECT_EQ(thrown, 1) << "once, as the frame passes 8";
    EXPECT_NE(p.state, State::Throw);
    rig.Step(5);
    EXPECT_EQ(thrown, 1) << "a held key acts once";
    // A released step is needed before the key counts as pressed again.
    rig.ReleaseAll();
    rig.Step();
    mayThrow = false;
    rig.Hold(Action::UseItem);
    rig.Step();
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(thrown, 1);
}

TEST(YeltDamageTests, UseItemDoesNothingForTheChainGunOrJustOffAnEdge) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    std::int32_t thrown = 0;
    p.ThrowItem = [&] { ++thrown; };
    p.inventory->AddItem(6);
    rig.StandAt({0, 0, 0});
    rig.Hold(Action::UseItem);
    rig.Step();
    EXPECT_NE(p.state, State::Throw);
    rig.ReleaseAll();

    PlayerRig edge;
    Yelt& q = *edge.Player;
    q.ThrowItem = [&] { ++thrown; };
    q.inventory->AddItem(4);
    edge.StandAt({38, Qor::Tests::PlayerArena::LowStepLaneY, Qor::Tests::PlayerArena::LowStepTop});
    edge.Hold(Action::Forward);
    // Stops in the first step off the edge, when the state is still Run although the ground is
    // gone. The item key in the next step must do nothing.
    ASSERT_TRUE(edge.StepUntil([&] { return !q.on_ground; }, 120));
    ASSERT_EQ(q.state, State::Run);
    edge.Hold(Action::UseItem);
    edge.Step();
    EXPECT_EQ(thrown, 0) << "still running: only the jump, fall and chute states throw in the air";
}

TEST(YeltDamageTests, TheGunLoopFollowsFireAndTheChainGun) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    rig.StandAt({0, 0, 0});
    p.inventory->super_chain_gun = 2;
    rig.Hold(Action::Fire);
    rig.Step();
    EXPECT_TRUE(p.firing);
    EXPECT_TRUE(p.gun_super);
    EXPECT_EQ(rig.CountSound("GATTFIRE"), 1u);
    std::int32_t first = p.gun_voice;
    rig.Step();
    // The same voice id after a second step means that holding Fire does not start the loop again.
    EXPECT_EQ(p.gun_voice, first);
    p.inventory->super_chain_gun = 0;
    rig.Step();
    EXPECT_EQ(rig.CountSound("MULTIFIRE"), 1u) << "the loop changes in the step the chain gun runs out";
    EXPECT_EQ(rig.Mixer.FindVoice(first), nullptr);
    EXPECT_FALSE(p.gun_super);
    rig.ReleaseAll();
    rig.Step();
    EXPECT_FALSE(p.firing);
    EXPECT_EQ(p.gun_voice, 0);
}

TEST(YeltDamageTests, TheMuzzleFlashShowsOnOddClockFramesInStatesWithAnOffset) {
    PlayerRig rig;
    Yelt& p = *rig.Player;
    p.firing = true;
    p.state = State::Fall;
    // The clock gains half a frame per call here: 0.5 becomes 1.0, then 1.5, 2.0, 2.5 and 3.0. Two
    // calls therefore share each clock frame, and the flash shows on 1, hides on 2 and returns on
    // 3.
    p.flash_clock = 0.5f;
    p.UpdateMuzzleFlash(Dt);
    EXPECT_TRUE(p.flash_visible) << "clock frame 1";
    EXPECT_GE(p.flash_x, 40);
    EXPECT_LE(p.flash_x, 44);
    EXPECT_GE(p.flash_y, 6);
    EXPECT_LE(p.flash_y, 10);
    std::int32_t frame = p.flash_frame;
    p.UpdateMuzzleFlash(Dt);
    EXPECT_TRUE(p.flash_visible) << "the same clock frame keeps the flash";
    EXPECT_EQ(p.flash_frame, frame);
    p.UpdateMuzzleFlash(Dt);
    EXPECT_FALSE(p.flash_visible) << "clock frame 2";
    p.UpdateMuzzleFlash(Dt);
    p.UpdateMuzzleFlash(Dt);
    EXPECT_TRUE(p.flash_visible);
    EXPECT_NE(p.flash_frame, frame) << "each flash differs from the last";

    // Neither state has a flash offset of its own. A ride animation supplies one, about 40 to the
    // other side, so the same state then shows the flash.
    for (State s : {State::Shot, State::RunFire}) {
        p.state = s;
        p.flash_clock = 0.5f;
        p.last_flash_frame = -1;
        p.UpdateMuzzleFlash(Dt);
        EXPECT_FALSE(p.flash_visible);
        p.ride_animation = Yelt::RideAnimation{"K_SURF", 0};
        p.flash_clock = 0.5f;
        p.UpdateMuzzleFlash(Dt);
        EXPECT_TRUE(p.flash_visible);
        EXPECT_GE(p.flash_x, -42);
        EXPECT_LE(p.flash_x, -38);
        // Removed so that the next state is first tested without a ride.
        p.ride_animation.reset();
    }
}

} // namespace
} // namespace Qor::Game::Yelt::Tests
