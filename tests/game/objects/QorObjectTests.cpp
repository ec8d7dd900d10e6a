/*
 * Drives a QorObject through its public calls and fields and compares the outcome with known
 * numbers. The animation tests set a clip, then step it with AdvanceAnimation, which moves
 * AnimationTime and AnimationFrame and adds the frames' offsets to Push. The blending tests call
 * SavePrevious first and change the object afterwards, because the blended getters mix the saved
 * state with the current one. The fixture at the end compares pointers into a static mesh cache,
 * so it clears that cache after each test.
 */
#include "game/objects/QorObject.h"

#include "fixtures/ObjectModels.h"
#include "game/objects/ScriptGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Objects {
namespace {

// At the default AnimationRate of 30, an animation of speed 1 moves exactly one frame in this
// time, which the frame counts below rely on.
constexpr float kTick = 1.0f / 30.0f;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// Compares two matrices by where they take the origin and the three unit points. The origin shows
// the translation and the others show each axis, so two affine matrices that agree on all four are
// equal within the tolerance.
void ExpectNear(const Matrix4x4& actual, const Matrix4x4& expected) {
    const Vector3 probes[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (Vector3 p : probes) {
        ExpectNear(Vector3::Transform(p, actual), Vector3::Transform(p, expected));
    }
}

// Offsets that tell the frames apart: frame k moves (k + 1, 0, 0.5).
std::vector<Vector3> CountingMotion(std::int32_t frames) {
    std::vector<Vector3> motion;
    for (std::int32_t k = 0; k < frames; ++k) {
        // X differs per frame and Z is constant, so a sum shows both which frames were added and
        // how many: frames 9, 0 and 1 give X 13 and Z 1.5.
        motion.push_back({static_cast<float>(k + 1), 0, 0.5f});
    }
    return motion;
}

// The Push that the frames' offsets give at the yaw over one tick.
Vector3 PushOf(const std::vector<Vector3>& motion, std::initializer_list<int> frames, float yaw) {
    Vector3 push;
    for (int k : frames) {
        // Push is a velocity, so an offset is turned to the object's heading and divided by the
        // tick length: 13 units in one tick become 390 a second.
        push += Scripts::RotateYaw(motion[static_cast<std::size_t>(k)], yaw) / kTick;
    }
    return push;
}

TEST(QorObjectTests, NewObjectHasTheStartValues) {
    auto object = std::make_shared<QorObject>();
    // -256 marks an animation that is finished or was never set. While one runs, the field holds
    // -1 or the frame to stop at.
    EXPECT_EQ(object->AnimationEndFrame, -256);
    EXPECT_EQ(object->TextureFrame, -1);
    EXPECT_EQ(object->PathStop, -1);
    EXPECT_EQ(object->InstanceId, -1);
    EXPECT_EQ(object->Health, 100);
    EXPECT_EQ(object->MaxHealth, 0);
    EXPECT_EQ(object->Scale, 1);
    EXPECT_EQ(object->AnimationRate, 30);
    EXPECT_EQ(object->MaxSpeed, 50);
    EXPECT_EQ(object->Friction, 64);
    EXPECT_EQ(object->Gravity, 32);
    EXPECT_EQ(object->BlastRange, 1000);
    EXPECT_EQ(object->DoorDistance, 20);
    EXPECT_EQ(object->PathSpeed, 1);
    EXPECT_TRUE(object->Visible);
    EXPECT_EQ(object->RollingBasis, Matrix4x4::Identity());
    EXPECT_FALSE(object->Previous.has_value());
    EXPECT_FALSE(object->HasSurface());
    // Owned by a shared pointer, it can hand out references to itself.
    EXPECT_EQ(object->shared_from_this(), object);
}

TEST(QorObjectTests, SettingTheRunningAnimationKeepsItsClock) {
    auto walk = Tests::SyntheticAnimation(10);
    QorObject object;
    object.SetAnimation(walk, 1);
    EXPECT_EQ(object.AnimationEndFrame, -1);
    EXPECT_NE(object.Flags & QorObject::LoopsFlag, 0u);
    object.AnimationTime = 4.25f;
    object.AnimationFrame = 4;
    object.AnimationEndFrame = 7;

    // The same animation is still running here, since its end frame is 7 and not -256. The call
    // therefore leaves time and frame alone and only replaces the loop flag and the stop frame.
    object.SetAnimation(walk, 0);
    EXPECT_EQ(object.AnimationTime, 4.25f);
    EXPECT_EQ(object.AnimationFrame, 4);
    EXPECT_EQ(object.AnimationEndFrame, -1);  // the pending stop frame is dropped
    EXPECT_EQ(object.Flags & QorObject::LoopsFlag, 0u);

    // Playing it starts it again.
    object.PlayAnimation(walk, 1);
    EXPECT_EQ(object.AnimationTime, 0);
    EXPECT_EQ(object.AnimationFrame, 0);
    EXPECT_EQ(object.AnimationEndFrame, -1);

    // A finished animation set again starts again as well.
    object.AnimationFrame = 9;
    // Sets up the finished state by hand. The end mark alone makes SetAnimation restart, although
    // the animation pointer is unchanged.
    object.AnimationEndFrame = -256;
    object.SetAnimation(walk, 0);
    EXPECT_EQ(object.AnimationFrame, 0);
    EXPECT_EQ(object.AnimationEndFrame, -1);

    // None leaves the clock finished.
    object.SetAnimation(nullptr, 0);
    EXPECT_EQ(object.Animation, nullptr);
    EXPECT_EQ(object.AnimationEndFrame, -256);
}

TEST(QorObjectTests, NonLoopingAnimationStopsAtItsLastFrame) {
    const std::vector<Vector3> motion = CountingMotion(10);
    QorObject object;
    object.Yaw = 90;
    object.SetAnimation(Tests::SyntheticAnimation(10, 1.0f, motion), 0);
    // Nine ticks lead from frame 0 to frame 9. The extra ones show that the clock is held at the
    // last frame and that no offset is added twice.
    for (int tick = 0; tick < 12; ++tick) {
        object.AdvanceAnimation(kTick);
    }
    EXPECT_EQ(object.AnimationFrame, 9);
    EXPECT_EQ(object.AnimationTime, 9);
    EXPECT_EQ(object.AnimationEndFrame, -256);
    // Frame 0 is left out because the animation starts on it and never steps onto it. The offsets
    // sum to X 54 and Z 4.5, or 1620 and 135 a second before turning. The wider tolerance allows
    // for rounding that builds up over the separate additions.
    ExpectNear(object.Push, PushOf(motion, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 90), 0.05f);

    // Finished: nothing moves any more.
    object.Push = {};
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationFrame, 9);
    EXPECT_EQ(object.Push, Vector3());
}

TEST(QorObjectTests, LoopingAnimationWrapsAndAddsTheFramesSteppedOver) {
    const std::vector<Vector3> motion = CountingMotion(10);
    QorObject object;
    object.Yaw = 30;
    object.SetAnimation(Tests::SyntheticAnimation(10, 2.0f, motion), 1);
    // Starting at 8, three frames lead to 11, which wraps to 1 in a ten-frame animation.
    object.AnimationTime = 8;
    object.AnimationFrame = 8;
    object.AnimationRate = 45;  // 45 x 1/30 x 2 = 3 frames a tick
    object.AdvanceAnimation(kTick);
    EXPECT_FLOAT_EQ(object.AnimationTime, 1);
    EXPECT_EQ(object.AnimationFrame, 1);
    EXPECT_EQ(object.AnimationEndFrame, -1);
    // The offsets of all three frames passed must count, not just that of the frame landed on.
    // Using frame 1 alone would give X 60 a second before turning instead of 390.
    ExpectNear(object.Push, PushOf(motion, {9, 0, 1}, 30));

    // With the offsets switched off the frame still moves on.
    object.Push = {};
    object.Flags |= QorObject::NoAnimationMotionFlag;
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationFrame, 4);
    EXPECT_EQ(object.Push, Vector3());
}

TEST(QorObjectTests, AnimationHoldsAtItsStopFrame) {
    QorObject object;
    object.SetAnimation(Tests::SyntheticAnimation(10), 0);
    object.AnimationEndFrame = 4;
    object.AnimationRate = 180;  // six frames a tick
    // Six frames would overshoot the stop at 4, so the time is cut back to it. The end frame keeps
    // its value, unlike at a natural end, where it becomes -256.
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationTime, 4);
    EXPECT_EQ(object.AnimationFrame, 4);
    EXPECT_EQ(object.AnimationEndFrame, 4);
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationTime, 4);

    // A stop at the last frame holds there without reporting the end.
    object.AnimationEndFrame = 9;
    // From 4 the step would reach 10 and is cut to 9. Code that waits for -256 does not see an end
    // here.
    object.AdvanceAnimation(kTick);
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationFrame, 9);
    EXPECT_EQ(object.AnimationEndFrame, 9);
}

TEST(QorObjectTests, FramesRoundHalvesToEven) {
    QorObject object;
    object.SetAnimation(Tests::SyntheticAnimation(10), 1);
    object.AnimationRate = 0.5f;  // half a frame a second, exactly
    // The times are 0.5, 1, 1.5 and so on up to 4, all exact in binary, so the halves are true
    // ties. 0.5 goes to 0 and 2.5 to 2, while 1.5 goes to 2 and 3.5 to 4. Rounding halves up would
    // fail on the first and fifth entries.
    const std::int32_t expected[] = {0, 1, 2, 2, 2, 3, 4, 4};
    for (std::int32_t frame : expected) {
        object.AdvanceAnimation(1.0f);
        EXPECT_EQ(object.AnimationFrame, frame) << "time " << object.AnimationTime;
    }
}

TEST(QorObjectTests, AnimationWithoutFramesOrWithoutTimeStaysPut) {
    QorObject object;
    // With no frames there is nothing to wrap or clamp against, so the step has to leave the frame
    // at 0.
    object.SetAnimation(Tests::SyntheticAnimation(0), 1);
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationFrame, 0);

    // Not a number as time names frame 0 and never a frame outside the animation.
    object.SetAnimation(Tests::SyntheticAnimation(5), 1);
    object.AnimationTime = std::nanf("");
    object.AdvanceAnimation(kTick);
    EXPECT_EQ(object.AnimationFrame, 0);
    // A negative time with rate 0 gets no help from the step itself. Only the range is checked,
    // because the frame is used as an index; which frame comes out is left open.
    object.AnimationTime = -7.2f;
    object.AnimationRate = 0;
    object.AdvanceAnimation(kTick);
    EXPECT_GE(object.AnimationFrame, 0);
    EXPECT_LT(object.AnimationFrame, 5);
}

TEST(QorObjectTests, BlendingNeedsTheSameArenaAndAShortMove) {
    struct Case {
        const char* Name;
        bool Saved;
        std::string Arena;
        Vector3 Position;
        float T;
        bool Blends;
    };
    // The limit is on the straight distance and includes 50 itself. The first case is also exactly
    // 50 long, from 30 and 40, though its axes add up to 70.
    const Case cases[] = {
        {"short move", true, "HALL", {30, 40, 0}, 0.5f, true},
        {"exactly 50", true, "HALL", {0, 0, 50}, 0.5f, true},
        {"over 50", true, "HALL", {0, 0, 50.01f}, 0.5f, false},
        {"arena change", true, "YARD", {1, 0, 0}, 0.5f, false},
        {"no previous tick", false, "HALL", {1, 0, 0}, 0.5f, false},
        {"fraction 1", true, "HALL", {1, 0, 0}, 1.0f, false},
    };
    for (const Case& c : cases) {
        QorObject object;
        object.Arena = "HALL";
        object.Yaw = 350;
        if (c.Saved) {
            // The saved state is Arena HALL, the zero position and yaw 350. It must be taken
            // before the changes below, or there would be no move to blend.
            object.SavePrevious();
        }
        object.Arena = c.Arena;
        object.Position = c.Position;
        object.Yaw = 10;
        EXPECT_EQ(object.CanBlend(c.T), c.Blends) << c.Name;
        if (c.Blends) {
            ExpectNear(object.BlendedPosition(c.T), c.Position * c.T);
            // From 350 to 10 the short way is 20 degrees forward, so half of it gives 360. The
            // result is not reduced to 0, and a plain average would give 180, facing backwards.
            EXPECT_FLOAT_EQ(object.BlendedYaw(c.T), 360) << c.Name;
        } else {
            // When blending is refused, the getters return the current values unchanged, hence the
            // exact comparisons.
            EXPECT_EQ(object.BlendedPosition(c.T), c.Position) << c.Name;
            EXPECT_EQ(object.BlendedYaw(c.T), 10) << c.Name;
            EXPECT_EQ(object.BlendedWorldMatrix(c.T), object.WorldMatrix()) << c.Name;
        }
    }
}

TEST(QorObjectTests, BlendedWorldMatrixBlendsAnglesAndPosition) {
    QorObject object;
    object.Scale = 2;
    object.Roll = -10;
    // Yaw, pitch and position are still zero here, and roll is -10.
    object.SavePrevious();
    object.Position = {10, 0, 4};
    object.Yaw = 90;
    object.Pitch = 20;
    object.Roll = 10;

    QorObject halfway;
    halfway.Scale = 2;
    halfway.Position = {5, 0, 2};
    halfway.Yaw = 45;
    halfway.Pitch = 10;
    halfway.Roll = 0;
    // The angles are blended first and the matrix is built from them. Averaging the two matrices
    // instead would shrink the object, as the axes of yaw 0 and yaw 90 average to a length of
    // about 0.71.
    ExpectNear(object.BlendedWorldMatrix(0.5f), halfway.WorldMatrix());
}

TEST(QorObjectTests, WorldMatrixScalesTurnsAndPlaces) {
    QorObject object;
    object.Scale = 2;
    object.Yaw = 90;
    object.Position = {10, 0, 0};
    // The order is scale, turn, place: (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (10, 2,
    // 0).
    ExpectNear(Vector3::Transform({1, 0, 0}, object.WorldMatrix()), {10, 2, 0});

    QorObject pitched;
    pitched.Pitch = 90;  // nose up
    ExpectNear(Vector3::Transform({1, 0, 0}, pitched.WorldMatrix()), {0, 0, 1});

    QorObject rolled;
    rolled.Roll = 90;
    ExpectNear(Vector3::Transform({0, 1, 0}, rolled.WorldMatrix()), {0, 0, 1});

    // Rolling keeps the orientation it started with and draws HeightOffset higher.
    object.HeightOffset = 3;
    object.SetRolling(true);
    EXPECT_NE(object.Flags & QorObject::RollingFlag, 0u);
    // The new yaw has no effect while rolling, because the matrix uses the basis stored by
    // SetRolling. Only HeightOffset shows, as 3 in Z.
    object.Yaw = 0;
    ExpectNear(Vector3::Transform({1, 0, 0}, object.WorldMatrix()), {10, 2, 3});
    // If this call took the basis again, it would pick up yaw 0 and the point would land at (12,
    // 0, 3).
    object.SetRolling(true);  // already rolling: the basis stays
    ExpectNear(Vector3::Transform({1, 0, 0}, object.WorldMatrix()), {10, 2, 3});
    object.SetRolling(false);
    ExpectNear(Vector3::Transform({1, 0, 0}, object.WorldMatrix()), {12, 0, 0});
}

TEST(QorObjectTests, SoundPositionAndAngleToTurnWithTheObject) {
    auto object = std::make_shared<QorObject>();
    object->Position = {5, 5, 1};
    object->Yaw = 90;
    // The offset (2, 0, 3) turns to (0, 2, 3) before the position is added, and its height is
    // unaffected by yaw.
    ExpectNear(object->SoundPosition({2, 0, 3}), {5, 7, 4});
    // Through the sound mixer's base.
    const Audio::ISoundSource& source = *object;
    ExpectNear(source.SoundPosition({}), {5, 5, 1});

    // The angle is measured in the XY plane from the X axis, within 0 to 360. The object's own yaw
    // of 90 and the height difference do not enter into it.
    EXPECT_NEAR(object->AngleTo({4, 4, 0}), 225, 1e-4);
    EXPECT_NEAR(object->AngleTo({6, 4, 0}), 315, 1e-4);
    EXPECT_NEAR(object->AngleTo({5, 6, 0}), 90, 1e-4);
    EXPECT_EQ(object->AngleTo({6, 5, 0}), 0);
}

TEST(QorObjectTests, SolidKindFollowsTheFlags) {
    struct Case {
        std::uint32_t Flags;
        std::optional<std::int32_t> Kind;
    };
    // 0x10 overrides the other bits and gives no kind. Otherwise 0x800 gives kind 2 together with
    // 0x100 and none without it, and 0x100 alone gives 1. No kind is distinct from kind 0, and
    // unrelated bits such as 0x24 leave kind 0.
    const Case cases[] = {
        {0, 0},
        {0x100, 1},
        {0x800, std::nullopt},
        {0x900, 2},
        {0x10, std::nullopt},
        {0x110, std::nullopt},
        {0x910, std::nullopt},
        {0x20 | 0x4, 0},
    };
    for (const Case& c : cases) {
        QorObject object;
        object.Flags = c.Flags;
        EXPECT_EQ(object.SolidKind(), c.Kind) << std::hex << c.Flags;
    }
}

TEST(QorObjectTests, DeathScriptTakesOverTheScript) {
    QorObject object;
    object.DeathScript = 400;
    object.MoveCommand = 78;
    object.Restart = 12;
    object.WaitTime = 2;
    object.StartDeathScript();
    EXPECT_EQ(object.MoveCommand, 0);
    EXPECT_NE(object.Flags & QorObject::NotTargetFlag, 0u);
    // Both resume points must lead to the death script and the wait must end, or the old script
    // could carry on. The pending move is dropped for the same reason.
    EXPECT_EQ(object.Restart, 400);
    EXPECT_EQ(object.WaitResume, 400);
    EXPECT_EQ(object.WaitTime, 0);
    EXPECT_EQ(object.DeathScript, 0);
}

class BlendedFrameTests : public ::testing::Test {
protected:
    void SetUp() override {
        object.Model = Tests::BoxModel({0, 0, 0}, {1, 1, 1});
        object.SetAnimation(animation, 1);
    }
    void TearDown() override { QorObject::ClearCaches(); }

    // Returns the address of a cached entry. Comparing pointers works because BlendedFrame looks
    // up the same model and animation in the same cache.
    const PartMeshes* Frame(std::size_t i) const { return &QorObject::AnimatedMeshes(object.Model, animation)[i]; }

    std::shared_ptr<const Formats::ModelAnimation> animation = Tests::SyntheticAnimation(10);
    QorObject object;
};

TEST_F(BlendedFrameTests, BlendsBetweenNeighbouringFramesAcrossTheWrap) {
    object.AnimationTime = 9;
    object.AnimationFrame = 9;
    object.SavePrevious();
    object.AnimationTime = 1;
    object.AnimationFrame = 1;

    // The clock went from 9 to 1, which in a looping ten-frame animation means 9 to 11. A quarter
    // of the way is 9.5, between frame 9 and frame 10, which wraps to 0.
    const FrameBlendMeshes early = object.BlendedFrame(0.25f);  // 9.5 of 9..11
    ASSERT_TRUE(early.Valid);
    EXPECT_EQ(early.A, Frame(9));
    EXPECT_EQ(early.B, Frame(0));
    EXPECT_FLOAT_EQ(early.Fraction, 0.5f);

    const FrameBlendMeshes late = object.BlendedFrame(0.75f);  // 10.5
    ASSERT_TRUE(late.Valid);
    EXPECT_EQ(late.A, Frame(0));
    EXPECT_EQ(late.B, Frame(1));
    EXPECT_FLOAT_EQ(late.Fraction, 0.5f);
}

TEST_F(BlendedFrameTests, RefusesWhatCannotBeBlended) {
    object.AnimationTime = 9;
    object.AnimationFrame = 9;
    object.SavePrevious();
    object.AnimationTime = 1;
    object.AnimationFrame = 1;

    // Each copy differs from the blendable object in one respect, so a refusal can be traced to
    // that change.
    QorObject notLooping = object;
    notLooping.Flags &= ~QorObject::LoopsFlag;
    EXPECT_FALSE(notLooping.BlendedFrame(0.5f).Valid);  // the clock went back

    QorObject otherAnimation = object;
    // This animation has the same shape but is another object, so the saved time does not belong
    // to it.
    otherAnimation.Animation = Tests::SyntheticAnimation(10);
    EXPECT_FALSE(otherAnimation.BlendedFrame(0.5f).Valid);

    QorObject frameBehind = object;
    frameBehind.AnimationFrame = 0;  // the frame does not match the time
    EXPECT_FALSE(frameBehind.BlendedFrame(0.5f).Valid);

    QorObject noModel = object;
    noModel.Model = nullptr;
    EXPECT_FALSE(noModel.BlendedFrame(0.5f).Valid);

    EXPECT_FALSE(object.BlendedFrame(1.0f).Valid);
    // The control case: the unchanged object does blend at this fraction.
    EXPECT_TRUE(object.BlendedFrame(0.5f).Valid);
}

} // namespace
} // namespace Qor::Game::Objects
