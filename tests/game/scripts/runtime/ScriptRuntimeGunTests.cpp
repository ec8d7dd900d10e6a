/*
 * Checks the player's gun from the scoring of a box to the effects of a hit, along with ricochets,
 * the scope's target, the health bar and the taking of pickups. Some tests call single steps such
 * as AimScore, ShotHitObject or Ricochet, others run FirePlayerGun or a whole tick and look at
 * what was lowered or counted. Objects are placed in front of a player who looks along +x, so
 * distances can be read off their x. Health, flags, statistics, debris and sound voices belong to
 * the rig, and tests compare them before and after.
 */
#include "CombatRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The player at (2, 5) on HALL's floor facing +x; its eye is 5 above.
struct GunRig : CombatRig {
    // Sets the runtime's own view of the player, which is enough for steps called directly. Tests
    // in which a tick depends on where the player stands also set the position of the player
    // object.
    GunRig() {
        Runtime->PlayerPosition = {2, 5, 0};
        Runtime->TargetYaw = 0;
    }
    // Worked out from the current position at each call, so it stays right in tests that move the
    // player after construction.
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
        // A cube with half edge 0.5 / sqrt(3) has the edge 1 / sqrt(3) and so a diagonal of
        // exactly 1.
        const float h = 0.5f / std::sqrt(3.0f);
        const Vector3 centre = rig.Eye() + Vector3{c.Along, c.Across, 0};
        const Formats::Box box{centre - Vector3{h, h, h}, centre + Vector3{h, h, h}};
        // The last argument is the best score so far, with -1 for none yet. Lower scores are
        // better, and -1 is also the answer for a box that doesn't qualify.
        const float score = rig.Runtime->AimScore(box, rig.Eye(), -1);
        EXPECT_EQ(score >= 0, c.Scored);
        if (c.Scored) {
            // The score is 100 plus the squared distance from the eye to the box's centre: for 20
            // along and 3 across, 100 + 400 + 9 = 509. Given 508 as the best so far, the same box
            // is turned down.
            EXPECT_NEAR(score, 4 * 25 + c.Along * c.Along + c.Across * c.Across, 0.5f);
            EXPECT_EQ(rig.Runtime->AimScore(box, rig.Eye(), score - 1), -1) << "a worse score than the best";
        }
    }
}

TEST(ScriptRuntimeGunTests, AWeakPartHitLowersThePartAndTheObject) {
    GunRig rig;
    auto target = rig.Place({{"BODY", {-1, -1, 0}, {1, 1, 8}}, {"WP1", {-1, -1, 4}, {1, 1, 6}}}, {12, 5, 0});
    // A part is weak when the object carries flag 0x2000 and the part's name starts with the first
    // WeakPrefixLength letters of WeakPrefix. WP1 does and BODY doesn't.
    target->Flags |= 0x2000;
    target->WeakPrefix = "WP";
    target->WeakPrefixLength = 2;
    target->PartHealth = {10, 4};
    target->PartMaxHealth = {10, 4};
    EXPECT_FALSE(rig.Runtime->IsWeakPart(*target, 0));
    EXPECT_TRUE(rig.Runtime->IsWeakPart(*target, 1));
    rig.Player->firing = true;
    rig.Runtime->PlayerPosition = rig.Player->position = {2, 5, 0};
    rig.Runtime->ShotHitObject(*target, 1, rig.Runtime->WorldBox(*target), rig.Eye(), 1, 0);
    // One shot is taken off both counts, the part's 4 and the object's 100. The bar then shows the
    // part's 3 of 4, not the object's 99.
    EXPECT_EQ(target->PartHealth[1], 3);
    EXPECT_EQ(target->Health, 99);
    EXPECT_EQ(rig.Runtime->HealthBar(), std::make_pair(3, 4)) << "the part's bar";
    EXPECT_EQ(rig.Runtime->Stats->ShotHits, 1);
}

TEST(ScriptRuntimeGunTests, AWholeObjectHitNamesItsNearestAttachPointOnlyForTheOlderScripts) {
    GunRig rig;
    auto target = rig.Place({{"BODY", {-1, -1, 0}, {1, 1, 8}}}, {12, 5, 0});
    rig.Runtime->ShotHitObject(*target, -1, rig.Runtime->WorldBox(*target), rig.Eye(), 1, 0);
    EXPECT_EQ(target->HitEvent, -1) << "release scripts hear no attach point";

    // The layout is changed on a copy and the runtime's pointer moved to it, so the script file
    // the rig was built with stays as it was.
    auto beta = std::make_shared<Formats::Cmi>(*rig.Runtime->ScriptFile);
    beta->Layout = Formats::Cmi::BetaLayout;
    rig.Runtime->ScriptFile = beta;
    rig.Runtime->ShotHitObject(*target, -1, rig.Runtime->WorldBox(*target), rig.Eye(), 1, 0);
    // Attach points are numbered from 1, so the part at index 0 is reported as 1, and -1 means
    // none.
    EXPECT_EQ(target->HitEvent, 1) << "the one part is the nearest attach point";
    target->HiddenParts = 1;
    rig.Runtime->ShotHitObject(*target, -1, rig.Runtime->WorldBox(*target), rig.Eye(), 1, 0);
    // The value goes back to -1 rather than keeping the 1 of the hit before, so a script can't
    // react to an attach point that is now hidden.
    EXPECT_EQ(target->HitEvent, -1) << "no attach point in sight";
}

TEST(ScriptRuntimeGunTests, APartBeyondARestoredShorterMaximumListShowsNoBar) {
    GunRig rig;
    auto target = rig.Place({{"WP1", {-1, -1, 0}, {1, 1, 4}}}, {12, 5, 0});
    // The two lists may differ in length. The damage needs an entry in PartHealth alone, while the
    // bar needs one in both.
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
        // The object keeps its health but still learns of the hit: its type and direction are set
        // for its scripts. The direction is 0 because the target stands straight along +x from the
        // player.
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
        // Six shots against a health of 3 leave 0, not -3. Player and target share y = 5, so the
        // throw has no sideways part and all of its speed of 20 goes along x.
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

TEST(ScriptRuntimeGunTests, RicochetColoursOfAHitThatLeavesTheObjectAlive) {
    struct Case {
        bool Indestructible;
        std::int32_t Part;
        std::int32_t Option;
        std::int32_t Base;
        std::int32_t Span;
    };
    // Kind 1 only for an indestructible object hit as a whole; kind 0 follows the gore switch.
    const Case cases[] = {{true, -1, 1, 37, -16}, {true, 0, 1, 3, 3}, {false, -1, 1, 3, 3}, {false, -1, 0, 13, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Indestructible << " part " << c.Part << " option " << c.Option);
        GunRig rig;
        auto target = rig.PlaceBox({12, 5, 0}, {2, 2, 8});
        // At 65000 the health isn't lowered even without the Indestructible mark, so the object
        // survives in all four rows and a ricochet follows; a killed object gives none.
        target->Health = 65000;
        target->Indestructible = c.Indestructible;
        target->PartHealth = {500};
        target->PartMaxHealth = {500};
        rig.Runtime->Option = c.Option;
        rig.Runtime->ShotHitObject(*target, c.Part, rig.Runtime->WorldBox(*target), rig.Eye(), 6, 0);
        EXPECT_EQ(target->Health, 65000);
        // One piece of debris appears for the whole call, though it stands for six shots.
        ASSERT_EQ(rig.Runtime->Debris->pieces.size(), 1u);
        const auto& piece = *rig.Runtime->Debris->pieces.front();
        EXPECT_EQ(piece.paletteBase, c.Base);
        EXPECT_EQ(piece.paletteSpan, c.Span);
        // The box is 2 wide around x = 12, so its side toward the shooter lies at x = 11.
        EXPECT_NEAR(piece.position.X, 11, 1.0f) << "on the near face of the box";
    }
}

TEST(ScriptRuntimeGunTests, AShotThatFindsNoObjectRicochetsOffTheLevelWithin150Units) {
    struct Case {
        float PlayerX;
        bool Ricochets;
    };
    // The wall of HALL's lane stands at x = 60.
    const Case cases[] = {{0, true}, {-85, true}, {-95, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.PlayerX);
        GunRig rig;
        rig.Runtime->PlayerPosition = {c.PlayerX, Tests::WalledHall::LaneY, 0};
        const std::int32_t shots = rig.Runtime->Stats->Shots;
        rig.Runtime->FirePlayerGun();
        // One call counts six shots, whether or not they meet anything.
        EXPECT_EQ(rig.Runtime->Stats->Shots, shots + 6) << "counted either way";
        EXPECT_EQ(rig.Runtime->Stats->ShotHits, 0);
        ASSERT_EQ(rig.Runtime->Debris->pieces.size(), c.Ricochets ? 1u : 0u);
        if (c.Ricochets) {
            const auto& piece = *rig.Runtime->Debris->pieces.front();
            EXPECT_NEAR(piece.position.X, Tests::WalledHall::WallX - 1, 1.0f) << "one unit back toward the player";
            EXPECT_EQ(piece.paletteBase, 37) << "kind 1: no hit script ran";
        }
    }
}

TEST(ScriptRuntimeGunTests, TheScopeTargetIsTheNearestObjectOnTheScopesSquare) {
    GunRig rig;
    auto near = rig.PlaceBox({20, 5, 0}, {2, 2, 8});
    auto far = rig.PlaceBox({40, 5, 0}, {2, 2, 8});
    auto aside = rig.PlaceBox({10, 30, 0}, {2, 2, 8});
    // At x = 15 this box is nearer than the one at 20, so nothing but flag 0x10 keeps it from
    // being chosen.
    auto hidden = rig.PlaceBox({15, 5, 0}, {2, 2, 8});
    hidden->Flags |= 0x10;
    rig.Player->PlaceAt({2, 5, 0}, 0);
    rig.Player->sniper_mode = true;
    rig.Player->scope->zoom = 1;
    rig.Player->scope->pitch = 0;
    rig.Runtime->UpdateScopeTarget();
    EXPECT_EQ(rig.Runtime->ScopeTarget, near);
    // The minimum zoom: 0.375 x the height (at least 10) over the distance from the feet, at most 0.25.
    EXPECT_NEAR(rig.Player->scope->min_zoom, 0.375f * 10 / Vector3::Distance({2, 5, 0}, {20, 5, 4}), 1e-5);

    // With flag 0x20 the nearest box drops out. The one set aside is closer than the next, about
    // 26 units against 38, but it lies off the scope's square and is passed over.
    near->Flags |= 0x20;
    rig.Runtime->UpdateScopeTarget();
    EXPECT_EQ(rig.Runtime->ScopeTarget, far);
    EXPECT_NEAR(rig.Player->scope->min_zoom, 0.375f * 10 / Vector3::Distance({2, 5, 0}, {40, 5, 4}), 1e-5);

    auto close = rig.PlaceBox({10, 5, 0}, {2, 2, 8});
    rig.Runtime->UpdateScopeTarget();
    EXPECT_EQ(rig.Runtime->ScopeTarget, close);
    // Eight units ahead the distance is about 8.9 and the formula gives about 0.42, so the limit
    // takes over.
    EXPECT_EQ(rig.Player->scope->min_zoom, 0.25f) << "never above 0.25";
}

TEST(ScriptRuntimeGunTests, TheHealthBar) {
    GunRig rig;
    // A health of 0 brings up no bar, whatever the maximum; the pair (0, 0) is how an absent bar
    // reads.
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
    // A piece placed by hand makes debris fly from the first call on, which is the condition for
    // thinning out the sounds.
    rig.Runtime->Debris->pieces.push_back(piece);
    std::size_t heard = 0;
    for (std::int32_t tick = 1; tick <= 8; ++tick) {
        rig.Runtime->TickCount = tick;
        // Voices from earlier calls may still be playing, so the count is taken around each call
        // and the differences are added up. Eight ticks in a row hold two that are multiples of
        // four.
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
    // One tick runs before the counts are read, so whatever the start of firing does stays out of
    // the measurement. The supply of 25 is more than the measured ticks use up.
    rig.Tick();
    const std::int32_t shots = rig.Runtime->Stats->Shots;
    const std::int32_t left = rig.Player->inventory->super_chain_gun;
    for (int i = 0; i < 10; ++i) {
        // The trigger is set again before each tick, so the result doesn't depend on whether a
        // tick leaves it pressed.
        rig.Player->firing = true;
        rig.Tick();
    }
    // Six shots a tick make 60 in ten ticks, while the supply falls by one a tick and not by one a
    // shot.
    EXPECT_EQ(rig.Runtime->Stats->Shots - shots, 60);
    EXPECT_EQ(left - rig.Player->inventory->super_chain_gun, 10);
}

TEST(ScriptRuntimeGunTests, FiringHitsTheObjectAheadAndSkipsUntargetableOnes) {
    GunRig rig;
    auto ghost = rig.PlaceBox({8, 5, 0}, {2, 2, 8});
    // The flagged box stands between the player and the target. It is neither hit nor a shield for
    // what is behind it.
    ghost->Flags |= 0x20;
    auto target = rig.PlaceBox({30, 5, 0}, {2, 2, 8});
    rig.Player->position = {2, 5, 0};
    rig.Player->firing = true;
    rig.Tick();
    EXPECT_EQ(ghost->Health, 100);
    EXPECT_EQ(target->Health, 99);
}

// From x = 0 of HALL's lane, toward the wall at x = 60 (30 high). The list is walked newest first:
// an object with weak parts tries its parts before its body.
TEST(ScriptRuntimeGunTests, TheGunHitsTheSeenBoxOfTheSmallestScore) {
    using Tests::WalledHall::LaneY;
    struct Case {
        const char* Name;
        bool Weak;
        std::vector<NamedBox> Parts;
        float X;  // of the object: 70 behind the wall, 40 before it
        bool HitsBehind;
        std::int32_t PartHealth;      // of part 1 after the tick
    };
    const std::vector<NamedBox> tall = {{"BODY", {-1, -1, 0}, {1, 1, 80}}, {"WP1", {-1, -1, 0}, {1, 1, 4}}};
    const std::vector<NamedBox> low = {{"BODY", {-1, -1, 0}, {1, 1, 8}}, {"WP1", {-1, -1, 34}, {1, 1, 36}}};
    // The eye is at height 5. Toward the low shape's weak part, whose middle is at height 35 and x
    // = 70, the line passes x = 60 at about 30.7, just over the wall. Toward the middle of its
    // body, at height 4, it runs into the wall. The tall shape turns this round: the middle of its
    // body, at 40, is seen over the wall at 35, and its weak part near the floor is hidden.
    const Case cases[] = {
        {"a box behind the wall gives way to a farther one in sight", false, low, 70, false, 50},
        {"a weak part over the wall is hit, not its body", true, low, 70, true, 49},
        {"a weak part behind the wall leaves the body above it", true, tall, 70, true, 50},
        {"a weak part in sight is hit, though its body scores better", true, low, 40, true, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GunRig rig;
        rig.Runtime->PlayerPosition = {0, LaneY, 0};
        // In sight past the wall's edge, of a larger score than the boxes behind the wall.
        auto aside = rig.PlaceBox({100, LaneY + 10, 20}, {2, 2, 8});
        // Placed last, so the walk reaches it first. In the first row it has to give way to the
        // older object, so being first in the list isn't enough to be hit.
        auto behind = rig.Place(c.Parts, {c.X, LaneY, 0});
        behind->WeakPrefix = "WP";
        behind->WeakPrefixLength = 2;
        behind->PartHealth = {50, 50};
        behind->PartMaxHealth = {50, 50};
        // Prefix and part health are the same in all rows, so the first two differ in this flag
        // alone: without it the parts are never tried one by one.
        if (c.Weak) {
            behind->Flags |= 0x2000;
        }
        rig.Runtime->FirePlayerGun();
        EXPECT_EQ(behind->Health, c.HitsBehind ? 99 : 100);
        EXPECT_EQ(aside->Health, c.HitsBehind ? 100 : 99);
        EXPECT_EQ(behind->PartHealth[1], c.PartHealth);
    }
}

TEST(ScriptRuntimeGunTests, PickupsAreTakenFromTheSecondTickThroughTheBoxOrTheSegment) {
    GunRig rig;
    auto first = rig.PlaceBox({2, 5, 0}, {1, 1, 1}, "MEDKIT");
    first->Flags = ScriptRuntime::PickupFlags;
    auto crossed = rig.PlaceBox({6, 5, 0}, {1, 1, 1}, "MEDKIT");
    crossed->Flags = ScriptRuntime::PickupFlags;
    crossed->Velocity = {1, 1, 1};
    // The box spans x = 5.5 to 6.5 and the player goes from 4 to 8.5, so neither end is inside it
    // and just the path between them finds it. The first pickup ends at 2.5, behind the start.
    rig.Runtime->PreviousPlayerPosition = {4, 5, 0};
    rig.Runtime->PlayerPosition = {8.5f, 5, 0};
    rig.Runtime->CollectPickups();
    // A taken pickup gains both bits of 0x41000, loses 0x2, stops moving and gets a timer of 30.
    EXPECT_EQ(crossed->Flags & 0x41000, 0x41000u) << "crossed within one tick";
    EXPECT_EQ(crossed->Flags & 0x2, 0u);
    EXPECT_EQ(crossed->ParameterTimer, 30);
    EXPECT_EQ(crossed->Velocity, (Vector3{0, 0, 0}));
    EXPECT_EQ(first->Flags & 0x40000, 0u) << "neither inside nor crossed";
    // The path still crosses the box on the second call. A timer that stays at 5 instead of going
    // back to 30 shows that a taken pickup is skipped.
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
    // The player hasn't moved, so it is standing inside the box, not crossing it, that takes the
    // pickup once the first tick is over.
    rig.Tick();
    EXPECT_EQ(pickup->Flags & 0x40000, 0x40000u);
}

TEST(ScriptRuntimeGunTests, OutOfSniperModeThereIsNoScopeTarget) {
    GunRig rig;
    rig.PlaceBox({12, 5, 0}, {2, 2, 8});
    rig.Player->sniper_mode = false;
    // Starting from 0.1 makes the return to 0.25 visible; the box ahead is there so that a target
    // would be at hand if sniper mode weren't required.
    rig.Player->scope->min_zoom = 0.1f;
    rig.Tick();
    EXPECT_EQ(rig.Runtime->ScopeTarget, nullptr);
    EXPECT_EQ(rig.Player->scope->min_zoom, 0.25f);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
