#include "CombatRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The player at (2, 5) on HALL's floor facing +x; its eye is 5 above.
struct GunRig : CombatRig {
    GunRig() {
        Runtime->PlayerPosition = {2, 5, 0};
        Runtime->TargetYaw = 0;
    }
    Vector3 Eye() const { return Runtime->PlayerPosition + Vector3{0, 0, 5}; }
};

TEST(ScriptRuntimeGunTests, AimScoreRangeAndCone) {
    struct Case {
        float Along;
        float Across;
        bool Scored;
    };
    // A box of diagonal 1 counts as size 10: out of range beyond 150; the cone at 149 is narrow.
    const Case cases[] = {{151, 0, false}, {149, 0, true}, {149, 60, false}, {-20, 0, false}, {20, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Along);
        GunRig rig;
        const float h = 0.5f / std::sqrt(3.0f);
        const Vector3 centre = rig.Eye() + Vector3{c.Along, c.Across, 0};
        const Formats::Box box{centre - Vector3{h, h, h}, centre + Vector3{h, h, h}};
        const float score = rig.Runtime->AimScore(box, rig.Eye(), -1);
        EXPECT_EQ(score >= 0, c.Scored);
        if (c.Scored) {
            EXPECT_NEAR(score, 4 * 25 + c.Along * c.Along + c.Across * c.Across, 0.5f);
            EXPECT_EQ(rig.Runtime->AimScore(box, rig.Eye(), score - 1), -1) << "a worse score than the best";
        }
    }
}

TEST(ScriptRuntimeGunTests, AWeakPartHitLowersThePartAndTheObject) {
    GunRig rig;
    auto target = rig.Place({{"BODY", {-1, -1, 0}, {1, 1, 8}}, {"WP1", {-1, -1, 4}, {1, 1, 6}}}, {12, 5, 0});
    target->Flags |= 0x2000;
    target->WeakPrefix = "WP";
    target->WeakPrefixLength = 2;
    target->PartHealth = {10, 4};
    target->PartMaxHealth = {10, 4};
    EXPECT_FALSE(ScriptRuntime::IsWeakPart(*target, 0));
    EXPECT_TRUE(ScriptRuntime::IsWeakPart(*target, 1));
    rig.Player->firing = true;
    rig.Runtime->PlayerPosition = rig.Player->position = {2, 5, 0};
    rig.Runtime->ShotHitObject(*target, 1, rig.Runtime->WorldBox(*target), rig.Eye(), 1, 0);
    EXPECT_EQ(target->PartHealth[1], 3);
    EXPECT_EQ(target->Health, 99);
    EXPECT_EQ(rig.Runtime->HealthBar(), std::make_pair(3, 4)) << "the part's bar";
    EXPECT_EQ(rig.Runtime->Stats->ShotHits, 1);
}

TEST(ScriptRuntimeGunTests, APartBeyondARestoredShorterMaximumListShowsNoBar) {
    GunRig rig;
    auto target = rig.Place({{"WP1", {-1, -1, 0}, {1, 1, 4}}}, {12, 5, 0});
    target->PartHealth = {5};
    target->PartMaxHealth = {};
    rig.Runtime->ShotHitObject(*target, 0, rig.Runtime->WorldBox(*target), rig.Eye(), 1, 0);
    EXPECT_EQ(target->PartHealth[0], 4);
    EXPECT_EQ(rig.Runtime->HealthBar(), std::make_pair(0, 0)) << "no bar, and no read beyond the maxima";
}

TEST(ScriptRuntimeGunTests, HitsOfIndestructibleAndKilledObjects) {
    {
        GunRig rig;
        auto target = rig.PlaceBox({12, 5, 0}, {2, 2, 8});
        target->Health = 65000;
        target->Indestructible = true;
        rig.Runtime->ShotHitObject(*target, -1, rig.Runtime->WorldBox(*target), rig.Eye(), 6, 1);
        EXPECT_EQ(target->Health, 65000);
        EXPECT_EQ(target->HitType, -2);
        EXPECT_NEAR(target->HitDirection, 0, 1e-4);
        EXPECT_FALSE(target->Dead);
    }
    {
        GunRig rig;
        auto target = rig.PlaceBox({12, 5, 0}, {2, 2, 8}, "XB");
        target->Health = 3;
        target->DeathScript = 77;
        rig.Runtime->ShotHitObject(*target, -1, rig.Runtime->WorldBox(*target), rig.Eye(), 6, 1);
        EXPECT_EQ(target->Health, 0);
        EXPECT_NEAR(target->Velocity.X, 20, 1e-4) << "thrown away from the shooter";
        EXPECT_NEAR(target->Velocity.Y, 0, 1e-4);
        EXPECT_EQ(target->Restart, 77) << "the death script runs";
        EXPECT_EQ(rig.Runtime->Stats->Kills, 1);
        EXPECT_EQ(rig.Mixer->VoiceCount(), 0u) << "no ricochet after a kill";
    }
}

TEST(ScriptRuntimeGunTests, TheHealthBar) {
    GunRig rig;
    rig.Runtime->ShowHealthBar(0, 500);
    EXPECT_EQ(rig.Runtime->HealthBar(), std::make_pair(0, 0));
    rig.Runtime->ShowHealthBar(40, 500);
    EXPECT_EQ(rig.Runtime->HealthBar(), std::make_pair(40, 500));
    for (int i = 0; i < 31; ++i) {
        rig.Tick();
    }
    EXPECT_EQ(rig.Runtime->HealthBar(), std::make_pair(0, 0)) << "its time has run out";
}

TEST(ScriptRuntimeGunTests, SingleRicochetsAreHeardEveryFourthTickWhileDebrisFlies) {
    GunRig rig;
    auto piece = std::make_shared<Scripts::Debris::Piece>();
    piece->arena = "HALL";
    rig.Runtime->Debris->pieces.push_back(piece);
    std::size_t heard = 0;
    for (std::int32_t tick = 1; tick <= 8; ++tick) {
        rig.Runtime->TickCount = tick;
        const std::size_t before = rig.Mixer->VoiceCount();
        rig.Runtime->Ricochet({5, 5, 2}, 1, "RICO1", 0);
        heard += rig.Mixer->VoiceCount() - before;
    }
    EXPECT_EQ(heard, 2u);
    const std::size_t before = rig.Mixer->VoiceCount();
    rig.Runtime->Ricochet({5, 5, 2}, 3, "RICO1", 0);
    EXPECT_EQ(rig.Mixer->VoiceCount(), before + 1) << "a burst is always heard";
}

TEST(ScriptRuntimeGunTests, TheTimedChainGunOverTenTicks) {
    GunRig rig;
    rig.Player->position = {2, 5, 0};
    rig.Player->inventory->super_chain_gun = 25;
    rig.Player->firing = true;
    rig.Tick();
    const std::int32_t shots = rig.Runtime->Stats->Shots;
    const std::int32_t left = rig.Player->inventory->super_chain_gun;
    for (int i = 0; i < 10; ++i) {
        rig.Player->firing = true;
        rig.Tick();
    }
    EXPECT_EQ(rig.Runtime->Stats->Shots - shots, 60);
    EXPECT_EQ(left - rig.Player->inventory->super_chain_gun, 10);
}

TEST(ScriptRuntimeGunTests, FiringHitsTheObjectAheadAndSkipsUntargetableOnes) {
    GunRig rig;
    auto ghost = rig.PlaceBox({8, 5, 0}, {2, 2, 8});
    ghost->Flags |= 0x20;
    auto target = rig.PlaceBox({30, 5, 0}, {2, 2, 8});
    rig.Player->position = {2, 5, 0};
    rig.Player->firing = true;
    rig.Tick();
    EXPECT_EQ(ghost->Health, 100);
    EXPECT_EQ(target->Health, 99);
}

TEST(ScriptRuntimeGunTests, PickupsAreTakenFromTheSecondTickThroughTheBoxOrTheSegment) {
    GunRig rig;
    auto first = rig.PlaceBox({2, 5, 0}, {1, 1, 1}, "MEDKIT");
    first->Flags = ScriptRuntime::PickupFlags;
    auto crossed = rig.PlaceBox({6, 5, 0}, {1, 1, 1}, "MEDKIT");
    crossed->Flags = ScriptRuntime::PickupFlags;
    crossed->Velocity = {1, 1, 1};
    rig.Runtime->PreviousPlayerPosition = {4, 5, 0};
    rig.Runtime->PlayerPosition = {8.5f, 5, 0};
    rig.Runtime->CollectPickups();
    EXPECT_EQ(crossed->Flags & 0x41000, 0x41000u) << "crossed within one tick";
    EXPECT_EQ(crossed->Flags & 0x2, 0u);
    EXPECT_EQ(crossed->ParameterTimer, 30);
    EXPECT_EQ(crossed->Velocity, (Vector3{0, 0, 0}));
    EXPECT_EQ(first->Flags & 0x40000, 0u) << "neither inside nor crossed";
    crossed->ParameterTimer = 5;
    rig.Runtime->CollectPickups();
    EXPECT_EQ(crossed->ParameterTimer, 5) << "never taken again";
}

TEST(ScriptRuntimeGunTests, NoPickupOnTheFirstTickOfTheLevel) {
    GunRig rig;
    auto pickup = rig.PlaceBox({2, 5, 0}, {1, 1, 1}, "MEDKIT");
    pickup->Flags = ScriptRuntime::PickupFlags;
    rig.Player->PlaceAt({2, 5, 0}, 0);
    ASSERT_EQ(rig.Runtime->TickCount, 0);
    rig.Tick();
    EXPECT_EQ(pickup->Flags & 0x40000, 0u);
    rig.Tick();
    EXPECT_EQ(pickup->Flags & 0x40000, 0x40000u);
}

TEST(ScriptRuntimeGunTests, OutOfSniperModeThereIsNoScopeTarget) {
    GunRig rig;
    rig.PlaceBox({12, 5, 0}, {2, 2, 8});
    rig.Player->sniper_mode = false;
    rig.Player->scope->min_zoom = 0.1f;
    rig.Tick();
    EXPECT_EQ(rig.Runtime->ScopeTarget, nullptr);
    EXPECT_EQ(rig.Player->scope->min_zoom, 0.25f);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
