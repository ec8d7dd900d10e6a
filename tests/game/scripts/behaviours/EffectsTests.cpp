// Sprite effects: the cap, the animation frames, bubbles, trail puffs, sparks with their bounces,
// the blend, attached spurts and the order of their random draws. Callbacks are bound by hand to
// a box room's collision tree and a small sprite set.

#include "BehaviourWorld.h"

#include "fixtures/ObjectModels.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/Effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Qor::Tests::Behaviours {
namespace {

using Game::Objects::QorObject;
using Game::Scripts::Effects;

// The tests work out flights with this number themselves and compare them to within a few float
// steps, so it must agree closely with the value used by the effects.
constexpr float Gravity = 0.071111f;

struct EffectsRig {
    // The flag decides whether the sprite set has the pop sprite for bubbles. The seed is fixed so
    // that tests can replay the draws with a second generator.
    explicit EffectsRig(bool withPop = true, std::int32_t seed = 5) {
        random = std::make_shared<Random>(seed);
        effects = std::make_shared<Effects>(random);
        effects->frameCountOf = FrameCounts(SpriteSet(withPop));
        effects->raycast = world.RayCallback();
    }
    ArenaWorld world;
    std::shared_ptr<Random> random;
    std::shared_ptr<Effects> effects;
};

TEST(EffectsTest, AtNinetySixLiveEffectsASpawnYieldsNothingUntilOneExpires) {
    EffectsRig rig;
    for (int i = 0; i < 96; ++i) {
        ASSERT_NE(rig.effects->Spawn("ROOM", "TRAIL", Effects::TrailKind, {50, 50, 10}, 4, 1), nullptr);
    }
    // A full list gives a null pointer and evicts nothing, so callers have to check the result.
    EXPECT_EQ(rig.effects->Spawn("ROOM", "TRAIL", Effects::TrailKind, {50, 50, 10}, 4, 1), nullptr);
    rig.effects->SpawnTrail("ROOM", {50, 50, 10});
    EXPECT_EQ(rig.effects->effects.size(), 96u);

    for (const Effects::EffectPtr& effect : rig.effects->effects) {
        effect->remaining = 5;
    }
    // This effect reaches zero in the next update while the others keep 4 ticks, so exactly one
    // place comes free.
    rig.effects->effects[40]->remaining = 1;
    rig.effects->Update(1);
    EXPECT_EQ(rig.effects->effects.size(), 95u);
    EXPECT_NE(rig.effects->Spawn("ROOM", "TRAIL", Effects::TrailKind, {50, 50, 10}, 4, 1), nullptr);
    EXPECT_EQ(rig.effects->effects.size(), 96u);
}

TEST(EffectsTest, SpawnNeedsTheFrameCountSourceAndASpriteTheArenaHas) {
    EffectsRig rig;
    EXPECT_EQ(rig.effects->Spawn("ROOM", "NOSUCH", Effects::SparkKind, {}, 1, 0.25f), nullptr);
    Effects::EffectPtr spark = rig.effects->Spawn("ROOM", "SL_MED", Effects::SparkKind, {1, 2, 3}, 2.5f, 0.25f);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->frameCount, 4);
    EXPECT_EQ(spark->position, (Vector3{1, 2, 3}));
    EXPECT_EQ(spark->scale, 2.5f);
    // Spawn does not set a life span. The caller must do so before the next update, since an
    // effect at zero or less is removed.
    EXPECT_EQ(spark->remaining, 0.0f);
    EXPECT_FALSE(spark->hasPrevious);

    // Without frameCountOf nothing is made, but the spark's name is still drawn.
    rig.effects->frameCountOf = nullptr;
    Random expected(5);
    rig.random = std::make_shared<Random>(5);
    // The effects hold their own pointer to the generator, so replacing the rig's copy alone would
    // leave them on the old one.
    rig.effects->random = rig.random;
    rig.effects->SpawnSpark("ROOM", {}, {1, 0, 0}, 1);
    rig.effects->SpawnBubbles("ROOM", {});
    EXPECT_EQ(rig.effects->effects.size(), 1u);
    // Two draws are used even though nothing is made: one for the spark's name and one for the
    // bubble's size. Later draws therefore do not depend on whether the sprites were available.
    expected.Next(2);
    expected.Next(32768);
    EXPECT_EQ(rig.random->Next(), expected.Next());
}

TEST(EffectsTest, FramesRunForwardOverTheLifeAndTheLastUpdateRemoves) {
    EffectsRig rig;
    Effects::EffectPtr effect = rig.effects->Spawn("ROOM", "FOUR", Effects::AnimationKind, {}, 1, 0.5f);
    ASSERT_NE(effect, nullptr);
    effect->remaining = 7;
    // The frame counts back from the last one by the whole part of remaining times rate. With 4
    // frames at 0.5, 7 left gives 3.5, so 3 back from frame 3 is frame 0; 1 left gives 0.5 and
    // frame 3.
    const std::int32_t frames[] = {0, 0, 1, 1, 2, 2, 3};
    for (std::int32_t expected : frames) {
        EXPECT_EQ(Effects::FrameIndex(*effect), expected) << "remaining " << effect->remaining;
        rig.effects->Update(1);
        ASSERT_EQ(rig.effects->effects.empty(), effect->remaining <= 0);
    }
    // The test's own pointer keeps the effect readable after its removal from the list.
    EXPECT_EQ(effect->remaining, 0.0f);
    EXPECT_TRUE(rig.effects->effects.empty());

    struct Case {
        std::int32_t frameCount;
        float frameRate;
        float remaining;
        std::int32_t frame;
    };
    // The count back wraps round for long lives: 3 frames with 9 left give 4, which wraps to 1,
    // and 2 - 1 is frame 1. Negative and NaN values show the last frame, and a huge value must
    // still give a frame in range although 5e11 does not fit a 32-bit integer.
    const Case cases[] = {
        {1, 0.5f, 1, 0},          {1, 0.25f, 3, 0},
        {4, 0.25f, 15, 0},        {4, 0.25f, 1, 3},
        {4, 0.5f, -3, 3},         {4, 0.5f, std::numeric_limits<float>::quiet_NaN(), 3},
        {4, 0.5f, 1e12f, 0},      {3, 0.5f, 9, 1},
    };
    for (const Case& c : cases) {
        Effects::Effect e;
        e.frameCount = c.frameCount;
        e.frameRate = c.frameRate;
        e.remaining = c.remaining;
        EXPECT_EQ(Effects::FrameIndex(e), c.frame) << c.frameCount << " frames, remaining " << c.remaining;
    }
}

TEST(EffectsTest, ARemainingThatIsNotANumberRemovesNothing) {
    EffectsRig rig;
    Effects::EffectPtr effect = rig.effects->Spawn("ROOM", "FOUR", Effects::AnimationKind, {}, 1, 0.5f);
    effect->remaining = std::numeric_limits<float>::quiet_NaN();
    // A comparison of NaN with zero is false, so the removal check does not apply to it.
    rig.effects->Update(1);
    EXPECT_EQ(rig.effects->effects.size(), 1u);
}

TEST(EffectsTest, ABubblePopsOnContactOrOnItsSixtyFourthUpdate) {
    struct Case {
        const char* what;
        Vector3 start;
        bool withPop;
        // Updates after which the bubble is no longer a bubble.
        int updates;
        bool popped;
    };
    const Case cases[] = {
        {"free", {50, 50, 5}, true, 64, true},
        {"just under the ceiling", {50, 50, RoomMax.Z - 0.001f}, true, 1, true},
        {"without a pop sprite it expires as a bubble", {50, 50, 5}, false, 64, false},
    };
    for (const Case& c : cases) {
        EffectsRig rig(c.withPop);
        rig.effects->SpawnBubbles("ROOM", c.start);
        ASSERT_EQ(rig.effects->effects.size(), 1u) << c.what;
        Effects::EffectPtr bubble = rig.effects->effects.front();
        EXPECT_EQ(bubble->remaining, 64.0f);
        // Runs one update fewer than the case names, so the checks below see the bubble just
        // before its change.
        for (int i = 1; i < c.updates; ++i) {
            rig.effects->Update(1);
        }
        EXPECT_EQ(bubble->kind, Effects::BubbleKind) << c.what;
        ASSERT_EQ(rig.effects->effects.size(), 1u) << c.what;
        const float scale = bubble->scale;
        rig.effects->Update(1);
        if (c.popped) {
            ASSERT_EQ(rig.effects->effects.size(), 1u) << c.what;
            // The bubble is turned into the pop animation in place, which is why the pointer taken
            // earlier shows the new kind and name.
            EXPECT_EQ(bubble->kind, Effects::AnimationKind) << c.what;
            EXPECT_EQ(bubble->name, "BUBB_POP");
            EXPECT_EQ(bubble->frameCount, 3);
            // Three frames at half a frame per tick last 6 ticks; starting at 5 shows frame 0
            // first.
            EXPECT_EQ(bubble->remaining, 5.0f);
            EXPECT_EQ(bubble->velocity, Vector3::Zero());
            EXPECT_FLOAT_EQ(bubble->scale, scale + 4.0f / 30.0f) << c.what;
            EXPECT_LT(bubble->position.Z, RoomMax.Z) << c.what;
        } else {
            EXPECT_TRUE(rig.effects->effects.empty()) << c.what;
        }
    }
}

TEST(EffectsTest, ABubbleSizeIsDrawnAroundTen) {
    EffectsRig rig;
    Random expected(5);
    rig.effects->SpawnBubbles("ROOM", {50, 50, 5});
    // The draw moves the size by at most 3.2768 either way. The comparison is exact, so the
    // arithmetic here must keep the same order of operations.
    const float size = 10.0f + (static_cast<float>(expected.Next(32768)) - 16384.0f) * 0.0002f;
    EXPECT_EQ(rig.effects->effects.front()->scale, size);
    EXPECT_EQ(rig.effects->effects.front()->frameRate, 0.5f);
}

TEST(EffectsTest, ATrailPuffStaysElevenTicksWhereItWasMade) {
    EffectsRig rig;
    rig.effects->SpawnTrail("ROOM", {20, 30, 5});
    ASSERT_EQ(rig.effects->effects.size(), 1u);
    Effects::EffectPtr puff = rig.effects->effects.front();
    EXPECT_EQ(puff->scale, 4.0f);
    EXPECT_EQ(puff->frameRate, 1.0f);
    for (int tick = 1; tick <= 10; ++tick) {
        rig.effects->Update(1);
        ASSERT_EQ(rig.effects->effects.size(), 1u) << tick;
        EXPECT_EQ(puff->position, (Vector3{20, 30, 5}));
    }
    EXPECT_EQ(rig.world.Rays, 0);  // a puff at rest is not even tested against the world
    rig.effects->Update(1);
    EXPECT_TRUE(rig.effects->effects.empty());
}

TEST(EffectsTest, ASparkFallsUntilItHitsAndEachHitCostsTwentyTicks) {
    EffectsRig rig;
    rig.effects->SpawnSpark("ROOM", {50, 50, 40}, {0.5f, 0, 0}, 3);
    Effects::EffectPtr spark = rig.effects->effects.front();
    EXPECT_EQ(spark->frameRate, 0.25f);
    EXPECT_EQ(spark->scale, 3.0f);
    // At a quarter frame per tick each frame lasts 4 ticks, so a sprite of 4 frames starts at 15.
    // The count is read from the spark because its sprite is drawn at random.
    const float life = static_cast<float>(4 * spark->frameCount - 1);
    EXPECT_EQ(spark->remaining, life);

    // Free flight: z falls by 0.071111 per tick², starting the tick after the first move.
    float vz = 0;
    float z = 40;
    for (int tick = 1; tick <= 5; ++tick) {
        rig.effects->Update(1);
        // Position before speed: each move uses the speed from the tick before, so the first one
        // is level.
        z += vz;
        vz -= Gravity;
        EXPECT_FLOAT_EQ(spark->position.Z, z) << tick;
        EXPECT_FLOAT_EQ(spark->velocity.Z, vz) << tick;
        EXPECT_FLOAT_EQ(spark->position.X, 50 + 0.5f * static_cast<float>(tick));
    }
    EXPECT_EQ(spark->remaining, life - 5);

    // Thrown at the wall at x = 100 it stops just short of it, keeps 0.4 of its normal speed
    // reversed, loses 20 ticks and keeps its sideways speed.
    spark->position = {99, 50, 40};
    spark->velocity = {2, 0.25f, 0};
    spark->remaining = 40;
    rig.effects->Update(1);
    // The spark stops 0.01 before the wall, measured along its path. The path is slightly slanted,
    // so the gap along x is a little less than 0.01.
    EXPECT_FLOAT_EQ(spark->position.X, 100 - 0.01f * 2 / std::sqrt(4 + 0.0625f));
    EXPECT_FLOAT_EQ(spark->velocity.X, -0.8f);
    EXPECT_FLOAT_EQ(spark->velocity.Y, 0.25f);
    EXPECT_EQ(spark->velocity.Z, 0.0f);  // no gravity on the tick of a hit
    EXPECT_EQ(spark->remaining, 40 - 1 - 20);

    // A hit that uses up its time removes it in the same update.
    spark->position = {99, 50, 40};
    spark->velocity = {2, 0, 0};
    // 15 - 1 - 20 falls below zero, so the removal check has to come after the cost of the hit.
    spark->remaining = 15;
    rig.effects->Update(1);
    EXPECT_TRUE(rig.effects->effects.empty());
}

TEST(EffectsTest, WithoutARaycastEffectsMoveThroughTheWorld) {
    EffectsRig rig;
    rig.effects->raycast = nullptr;
    rig.effects->SpawnSpark("ROOM", {99, 50, 40}, {2, 0, 0}, 1);
    rig.effects->Update(1);
    EXPECT_EQ(rig.effects->effects.front()->position.X, 101.0f);
}

// A blend factor of 0 gives the previous position and 1 the current one; larger factors are held
// at 1. A move longer than 50 is treated as a jump and shown at its end, so nothing streaks across
// the room.
TEST(EffectsTest, BlendPositionBlendsShortMovesOnly) {
    Effects::Effect effect;
    effect.position = {10, 0, 0};
    EXPECT_EQ(Effects::BlendPosition(effect, 0.5f), (Vector3{10, 0, 0}));  // no previous yet
    effect.previousPosition = {0, 0, 0};
    effect.hasPrevious = true;
    EXPECT_EQ(Effects::BlendPosition(effect, 0.25f), (Vector3{2.5f, 0, 0}));
    EXPECT_EQ(Effects::BlendPosition(effect, 0), (Vector3{0, 0, 0}));
    EXPECT_EQ(Effects::BlendPosition(effect, 1.5f), (Vector3{10, 0, 0}));
    effect.position = {50, 0, 0};  // exactly 50 still blends
    EXPECT_EQ(Effects::BlendPosition(effect, 0.5f), (Vector3{25, 0, 0}));

    EffectsRig rig;
    rig.effects->raycast = nullptr;
    // At 60 units per tick the first update already exceeds the limit of 50.
    rig.effects->SpawnSpark("ROOM", {0, 50, 40}, {60, 0, 0}, 1);
    rig.effects->Update(1);
    const Effects::Effect& jumped = *rig.effects->effects.front();
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
        EXPECT_EQ(Effects::BlendPosition(jumped, t), jumped.position) << t;
    }
}

struct SpurtRig : EffectsRig {
    SpurtRig() {
        auto model = BoxModel({-1, -1, -1}, {1, 1, 1});
        // Attachment points relative to the object: point 0 at (0, 0, 1) lies at (50, 50, 11) in
        // the arena.
        model->Points = {{0, 0, 1}, {1, 0, 1}};
        object = std::make_shared<QorObject>();
        object->Arena = "ROOM";
        object->Model = model;
        object->Position = {50, 50, 10};
    }
    std::shared_ptr<QorObject> object;
};

TEST(EffectsTest, AttachingTwiceOrDetachingNothingChangesNothing) {
    SpurtRig rig;
    rig.effects->Detach(*rig.object, 0);
    EXPECT_TRUE(rig.effects->effects.empty());
    rig.effects->AttachTo(*rig.object, 0, 1);
    rig.effects->AttachTo(*rig.object, 0, 1);
    ASSERT_EQ(rig.effects->effects.size(), 1u);
    // Entries are kept per object and point, so the second call finds the first one's entry and
    // adds neither an entry nor an effect.
    EXPECT_EQ(rig.effects->attached.Count(), 1);
    Effects::EffectPtr spurt = rig.effects->effects.front();
    EXPECT_EQ(spurt->kind, Effects::AttachedKind);
    EXPECT_EQ(spurt->name, "SL_BIG");
    EXPECT_EQ(spurt->position, (Vector3{50, 50, 11}));
    EXPECT_EQ(spurt->scale, 10.0f);
    EXPECT_EQ(spurt->remaining, 5.0f);
    EXPECT_EQ(spurt->object, rig.object);
    rig.effects->Detach(*rig.object, 1);
    EXPECT_EQ(rig.effects->effects.size(), 1u);

    rig.effects->Detach(*rig.object, 0);
    EXPECT_TRUE(rig.effects->effects.empty());
    EXPECT_EQ(rig.effects->attached.Count(), 0);

    // An object that no shared pointer owns cannot be followed.
    QorObject loose;
    rig.effects->AttachTo(loose, 0, 1);
    EXPECT_TRUE(rig.effects->effects.empty());
}

TEST(EffectsTest, ADeadObjectsSpurtGoesInTheNextUpdateWithItsEntry) {
    SpurtRig rig;
    rig.effects->AttachTo(*rig.object, 0, 1);
    // This update lets the spurt throw a spark, which must still be there after the spurt has
    // gone.
    rig.effects->Update(1);
    ASSERT_GE(rig.effects->effects.size(), 1u);
    rig.object->Dead = true;
    Effects::EffectPtr spurt = rig.effects->effects.front();
    rig.effects->Update(1);
    EXPECT_EQ(std::count(rig.effects->effects.begin(), rig.effects->effects.end(), spurt), 0);
    EXPECT_EQ(rig.effects->attached.Count(), 0);
    EXPECT_TRUE(spurt->removeRequested);
    // The sparks it threw fly on.
    EXPECT_FALSE(rig.effects->effects.empty());
}

TEST(EffectsTest, ASpurtFollowsItsPartAndThrowsBurstsInTheDrawOrder) {
    SpurtRig rig;
    rig.effects->AttachTo(*rig.object, 0, 1);
    Effects::EffectPtr spurt = rig.effects->effects.front();
    // Replays the same seed beside the effects. Each draw below has to match one of theirs in
    // place and range, or the final comparison fails.
    Random expected(5);

    // Tick 1: the burst is drawn (chance, then x, y, z) and its first spark's name.
    rig.object->Position = {40, 50, 10};
    rig.effects->Update(1);
    EXPECT_EQ(spurt->position, (Vector3{40, 50, 11}));
    const std::int32_t chance = expected.Next(32768);
    // A burst starts when the draw is below the spark chance, which begins at 32767. A higher draw
    // would start no burst, and the steps below would not apply.
    ASSERT_LT(chance, 32767);
    Vector3 direction;
    direction.X = (static_cast<float>(expected.Next(32768)) - 16384.0f) / 65536.0f;
    direction.Y = (static_cast<float>(expected.Next(32768)) - 16384.0f) / 65536.0f;
    direction.Z = (static_cast<float>(expected.Next(32768)) - 16384.0f) / 65536.0f;
    EXPECT_EQ(spurt->burstDirection, direction);
    // The timer is set to 30 and the spark thrown on this same tick uses up the first.
    EXPECT_EQ(spurt->burstTimer, 29.0f);
    ASSERT_EQ(rig.effects->effects.size(), 2u);
    const Effects::Effect& spark = *rig.effects->effects[1];
    EXPECT_EQ(spark.name, expected.Next(2) == 0 ? "SL_MED" : "SL_SMA");
    EXPECT_EQ(spark.kind, Effects::SparkKind);
    EXPECT_EQ(spark.scale, 4.0f);
    EXPECT_EQ(spark.velocity, ((Vector3{1, 0, 0} + direction) * 0.5f));
    EXPECT_EQ(spark.remaining, static_cast<float>(4 * spark.frameCount - 1));
    EXPECT_FALSE(spark.hasPrevious);  // first updated on the next tick

    // Ticks 2 to 6: one spark name each; on tick 6 the animation loops and lowers the chance.
    for (int tick = 2; tick <= 6; ++tick) {
        rig.effects->Update(1);
        if (tick == 6) {
            // The lowered amount is 128 to 255 per loop, so bursts grow rarer as the spurt ages.
            // This draw comes before the spark's name on that tick.
            const std::int32_t lower = (expected.Next(32768) & 0x7F) + 128;
            EXPECT_EQ(spurt->sparkChance, 32767 - lower);
            EXPECT_EQ(spurt->remaining, 5.0f);
        }
        expected.Next(2);
    }
    // The spurt itself and six sparks. No chance is drawn while a burst is running, so ticks 2 to
    // 5 use one draw each.
    EXPECT_EQ(rig.effects->effects.size(), 7u);
    EXPECT_EQ(rig.random->Next(), expected.Next());
}

TEST(EffectsTest, ABurstThrowsOneSparkPerTickForThirtyTicks) {
    SpurtRig rig;
    std::int32_t sparks = 0;
    // Counting requests for the frame count records sparks as they are made, so those that expire
    // during the run are still counted.
    rig.effects->frameCountOf = [&, counts = FrameCounts(SpriteSet())](const std::string& arena,
                                                                        const std::string& name) {
        sparks += name == "SL_MED" || name == "SL_SMA" ? 1 : 0;
        return counts(arena, name);
    };
    rig.effects->AttachTo(*rig.object, 0, 1);
    Effects::EffectPtr spurt = rig.effects->effects.front();
    rig.effects->Update(1);
    EXPECT_EQ(sparks, 1);
    // No draw lies below 0, so nothing follows the running burst; ticks 31 to 40 then show that it
    // ends after 30 sparks.
    spurt->sparkChance = 0;  // no later burst
    for (int tick = 2; tick <= 40; ++tick) {
        rig.effects->Update(1);
    }
    EXPECT_EQ(sparks, 30);
    EXPECT_EQ(spurt->burstTimer, 0.0f);
}

} // namespace
} // namespace Qor::Tests::Behaviours
