// Thrown items through a real runtime over the items level, stepped tick by tick: the throw from
// the inventory, the flight and what sets each kind off, the decoy and bomb slots, the twister
// spawner, the interceptor without its animation; and the slots and the animation cache.

#include "ItemsRig.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "game/scripts/behaviours/Twister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// The player at the point facing +x with the item in hand; the thrown item, none when nothing
// was thrown.
ScriptRuntime::ObjectPtr ThrowFrom(ItemsRig& rig, Vector3 position, std::int32_t item) {
    // The player is placed first, because the item starts from the player's position and yaw at
    // the moment of the throw.
    rig.WalkTo(position);
    rig.Player->yaw = 0;
    rig.Hold(item);
    const std::size_t before = rig.R().Objects.size();
    rig.R().Items->Throw();
    // A refused throw leaves the count unchanged. Comparing it keeps an older object at the front
    // of the list from being returned as the thrown one. New objects join at the front.
    return rig.R().Objects.size() > before ? rig.R().Objects.front() : nullptr;
}

TEST(ItemsTest, AThrowLeavesFromThePlayerWithTheKindsSpeedAndChargesTheInventory) {
    struct Case {
        const char* Name;
        std::int32_t Item;
        Yelt::Yelt::State State;
        bool Thrown;
        float Speed;
        float Lift;
        std::int32_t Ticks;
    };
    // The Speed and Lift columns are units a second. Kind 4 is thrown while parachuting to show
    // that the lift then falls to 0 while the forward speed stays at 25. The last two rows must
    // leave both the object list and the slot count as they were.
    const Case cases[] = {
        {"a decoy", 1, Yelt::Yelt::State::Still, true, 25, 15, 150},
        {"a homing bomb flies faster", 5, Yelt::Yelt::State::Still, true, 75, 15, 150},
        {"a seal rests longer", 8, Yelt::Yelt::State::Still, true, 25, 15, 750},
        {"thrown while parachuting", 4, Yelt::Yelt::State::Chute, true, 25, 0, 150},
        {"a type without a model", 6, Yelt::Yelt::State::Still, false, 0, 0, 0},
        {"no item", 0, Yelt::Yelt::State::Still, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ItemsRig rig;
        rig.WalkTo({0, 0, 0});
        rig.Player->state = c.State;
        rig.Player->yaw = 450; // reduced to 90
        // Two in the slot, so that a charge of one reads as 1 and the slot is still there to be
        // checked.
        rig.Hold(c.Item, 2);
        const std::size_t before = rig.R().Objects.size();
        rig.R().Items->Throw();
        ASSERT_EQ(rig.R().Objects.size() - before, c.Thrown ? 1u : 0u);
        ASSERT_EQ(rig.Player->inventory->slots.size(), 1u);
        EXPECT_EQ(rig.Player->inventory->slots[0].Count, c.Thrown ? 1 : 2) << "charged only when thrown";
        if (!c.Thrown) {
            continue;
        }
        const auto item = rig.R().Objects.front();
        EXPECT_EQ(item->TypeName, ItemNames[static_cast<std::size_t>(c.Item)]);
        EXPECT_EQ(item->ThrownKind, c.Item);
        // The mask is compared with itself, so every bit of ThrownFlags has to be set, while other
        // flags on the item do not matter.
        EXPECT_EQ(item->Flags & Items::ThrownFlags, Items::ThrownFlags);
        EXPECT_EQ(item->ItemTicks, c.Ticks);
        EXPECT_FLOAT_EQ(item->Scale, 0.1f);
        EXPECT_FLOAT_EQ(item->Yaw, 90);
        // At yaw 90 the whole forward speed lies along +y. X gets a tolerance because the cosine
        // of 90 degrees is not exactly zero in floats.
        EXPECT_NEAR(item->Velocity.X, 0, 1e-4f);
        EXPECT_FLOAT_EQ(item->Velocity.Y, c.Speed);
        EXPECT_FLOAT_EQ(item->Velocity.Z, c.Lift);
        EXPECT_EQ(item->Position, rig.Player->position + Vector3(0, 0, 4));
    }
}

TEST(ItemsTest, AThumperAtAWallFliesOnUntilItComesDownWhileOtherItemsGoOffThere) {
    ItemsRig rig;
    // Wall A stands 6 ahead: the items meet it while still rising.
    auto decoy = ThrowFrom(rig, {14, 30, 0}, 1);
    ASSERT_TRUE(decoy);
    bool rising = true;
    // At 25 units a second the 6 units to the wall take about 0.24 s, some 7 ticks, so 30 ticks
    // are ample and still end the loop if the decoy does not go off.
    for (int tick = 0; tick < 30 && (decoy->Flags & Items::Activated) == 0; ++tick) {
        // Read before the tick, because the tick that sets the item off may change its velocity.
        // After the loop this holds the direction just before it went off.
        rising = decoy->Velocity.Z > 0;
        rig.Tick();
    }
    EXPECT_NE(decoy->Flags & Items::Activated, 0u);
    EXPECT_TRUE(rising) << "a decoy goes off at the wall on its way up";

    auto thumper = ThrowFrom(rig, {14, 40, 0}, 4);
    ASSERT_TRUE(thumper);
    // Two ticks run out while the thumper is still climbing, so the test covers both things that
    // must not set it off: the wall and the countdown.
    thumper->ItemTicks = 2;
    bool wallTouched = false;
    bool ranOut = false;
    rising = true;
    for (int tick = 0; tick < 90; ++tick) {
        rising = thumper->Velocity.Z > 0;
        rig.Tick();
        if ((thumper->Flags & Items::Activated) != 0) {
            break;
        }
        // Bit 0x1 without 0x2 counts as touching something at the side and not coming down on it.
        // The check follows the break, so the touch is recorded only while the thumper has not
        // gone off.
        wallTouched |= (thumper->ContactFlags & 0x1) != 0 && (thumper->ContactFlags & 0x2) == 0;
        ranOut |= thumper->ItemTicks <= 0;
    }
    EXPECT_TRUE(wallTouched) << "it touched the wall on the way up";
    EXPECT_TRUE(ranOut) << "its ticks ran out in the air";
    ASSERT_NE(thumper->Flags & Items::Activated, 0u) << "it went off once it came down on something";
    EXPECT_FALSE(rising);
    EXPECT_EQ(thumper->Animation, rig.R().Items->FindModel("SW_THUMP"));

    // Its short animation ends before the first thump frame: the thumper dies.
    for (int tick = 0; tick < 10 && !thumper->Dead; ++tick) {
        rig.Tick();
    }
    EXPECT_TRUE(thumper->Dead);
}

TEST(ItemsTest, ATwisterItemSetOffInTheAirSpawnsFourTwistersFromThatPoint) {
    ItemsRig rig;
    auto item = ThrowFrom(rig, {-20, 0, 0}, 3);
    ASSERT_TRUE(item);
    // With one tick left the next Tick sets the item off close to its starting height of 4, well
    // before it could land.
    item->ItemTicks = 1;
    rig.Tick();
    ASSERT_NE(item->Flags & Items::Activated, 0u);
    // A copy, so the later twisters are compared with the point of activation even if the item's
    // own position changes.
    const Vector3 point = item->Position;
    EXPECT_GT(point.Z, 3) << "set off in the air";
    auto& twisters = rig.R().Items->twisters;
    ASSERT_EQ(twisters.size(), 1u);

    std::vector<int> spawnTicks;
    // The first twister already exists here, so the loop has to see three more, 15 ticks apart.
    // The 70 ticks also leave room for the spawner to run out and die.
    for (int tick = 1; tick <= 70; ++tick) {
        const std::size_t before = twisters.size();
        rig.Tick();
        if (twisters.size() > before) {
            spawnTicks.push_back(tick);
            EXPECT_EQ(twisters.back()->centre, point);
            EXPECT_EQ(twisters.back()->baseAngle, item->Yaw);
        }
    }
    ASSERT_EQ(spawnTicks.size(), 3u) << "four in all with the first";
    EXPECT_EQ(spawnTicks[1] - spawnTicks[0], 15);
    EXPECT_EQ(spawnTicks[2] - spawnTicks[1], 15);
    EXPECT_TRUE(item->Dead) << "the spawner is killed when its ticks run out";
    // The loop above checked the twisters as they were added. This pass also covers the first one,
    // which appeared before it.
    for (const auto& twister : twisters) {
        EXPECT_EQ(twister->centre, point);
    }
}

TEST(ItemsTest, ASecondDecoyTakesTheSlotAndTheFirstGoingLeavesIt) {
    ItemsRig rig;
    auto first = ThrowFrom(rig, {0, 0, 0}, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Animation, rig.R().Items->FindModel("SW_DUM_I"));
    // Cutting the countdown to one tick arms the decoy now. It then takes the slot, changes its
    // animation and starts a new countdown of 450 ticks.
    first->ItemTicks = 1;
    rig.Tick();
    EXPECT_EQ(rig.R().Items->decoy, first);
    EXPECT_EQ(first->Animation, rig.R().Items->FindModel("SW_DUM_M"));
    EXPECT_EQ(first->ItemTicks, 450);
    EXPECT_NE(first->LoopSoundHandle, 0) << "the loop sound DUMMY";

    auto second = ThrowFrom(rig, {0, 20, 0}, 1);
    ASSERT_TRUE(second);
    second->ItemTicks = 1;
    rig.Tick();
    EXPECT_EQ(rig.R().Items->decoy, second);

    // The first decoy ends while the second holds the slot. Its end must clear the slot only if
    // the slot is still its own, or the live decoy would be lost.
    first->ItemTicks = 1;
    rig.Tick();
    EXPECT_TRUE(first->Dead) << "its countdown ran out";
    EXPECT_EQ(rig.R().Items->decoy, second);
    second->ItemTicks = 1;
    rig.Tick();
    EXPECT_TRUE(second->Dead);
    EXPECT_FALSE(rig.R().Items->decoy);
}

TEST(ItemsTest, AnInterceptorWithoutItsAnimationSpinsOutItsTicksAndExplodes) {
    ItemsRig rig;
    auto interceptor = ThrowFrom(rig, {-20, 0, 0}, 2);
    ASSERT_TRUE(interceptor);
    interceptor->ItemTicks = 1;
    rig.Tick();
    ASSERT_NE(interceptor->Flags & Items::Activated, 0u);
    EXPECT_FALSE(interceptor->Animation);
    EXPECT_EQ(rig.R().Items->bomb, interceptor);
    const float yaw = interceptor->Yaw;
    rig.Tick();
    // 7.833334 degrees a tick is 235 degrees a second at 30 ticks a second. The expected value is
    // wrapped because the sum may pass 360.
    EXPECT_FLOAT_EQ(interceptor->Yaw, Wrap360(yaw + 7.833334f));

    // Starts at 1 because the tick that checked the yaw was already one of the spinning ticks. The
    // limit of 700 ends the loop if the interceptor does not explode.
    int ticks = 1;
    while (!interceptor->Dead && ticks < 700) {
        EXPECT_EQ(rig.R().Items->bomb, interceptor);
        rig.Tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 601) << "600 ticks of spinning, then the explosion";
    EXPECT_FALSE(rig.R().Items->bomb);
    EXPECT_TRUE(rig.Newest("BANG")) << "the explosion sprite";
}

TEST(ItemsTest, ForgetEmptiesTheSlotsHoldingTheObject) {
    ItemsRig rig;
    Items& items = *rig.R().Items;
    // Two default objects with equal fields, unknown to the runtime, so Forget has to tell them
    // apart by identity and not by their contents.
    auto bomb = std::make_shared<Objects::QorObject>();
    auto decoy = std::make_shared<Objects::QorObject>();
    items.bomb = bomb;
    items.decoy = decoy;
    items.Forget(*bomb);
    EXPECT_FALSE(items.bomb);
    EXPECT_EQ(items.decoy, decoy);
    items.Forget(*decoy);
    EXPECT_FALSE(items.decoy);
}

TEST(ItemsTest, ItemModelsAreReadOnceFromTheLevelArchiveAndMissesAreCached) {
    ItemsRig rig;
    {
        Items bare(nullptr, rig.R());
        EXPECT_TRUE(bare.Models().empty()) << "without an archive";
        EXPECT_FALSE(bare.bomb);
        EXPECT_FALSE(bare.decoy);
    }
    Authoring::AnimationFixture fixture;
    fixture.FramesPerSecond = 15;
    const Authoring::ByteWriter::Bytes animation = Authoring::AnimationBytes(fixture);
    auto bytes = std::make_shared<Formats::ByteVector>(
        Authoring::BniFile({{"SW_INTER", animation}, {"OTHER", {1, 2, 3, 4}}, {"H150_I", animation}}));
    // A separate Items with its own empty cache, so the counts below do not include what the rig's
    // Items has already looked up. OTHER is in the archive but is not an item model, and must not
    // show up in Models.
    Items items(Formats::Bni::FromBytes(bytes), rig.R());

    std::vector<Items::AnimationPtr> models = items.Models();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->Name, "SW_INTER");
    EXPECT_EQ(models[1]->Name, "H150_I");
    EXPECT_EQ(models[0]->FramesPerSecond, 15);
    EXPECT_EQ(items.animations.Count(), 7); // the five misses are cached too
    EXPECT_EQ(items.FindModel("SW_INTER"), models[0]);
    EXPECT_EQ(items.FindModel("SW_NUKE"), nullptr);
    EXPECT_EQ(items.FindModel("NOTTHERE"), nullptr);
    // Only one entry more than before: SW_INTER was cached as a hit and SW_NUKE as a miss, so
    // NOTTHERE is the new one.
    EXPECT_EQ(items.animations.Count(), 8);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
