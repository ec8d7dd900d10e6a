/*
 * Checks what FrameBlend works out for the player between two steps: drawn position, yaw, scope
 * values and the shift of a ridden object. Tests set the player by hand or step the rig and call
 * Capture, so that the last two captures become Previous and Current. BlendPlayer then takes two
 * fractions, the first between those captures and the second between the ticks of the world's
 * objects. Queries about objects come after it, since they use its tick fraction and ride offset.
 * The carrier fixture adds a platform whose moves advance the tick count that Capture receives.
 */
#include "game/views/FrameBlend.h"

#include "CameraRig.h"
#include "fixtures/ObjectModels.h"

#include <gtest/gtest.h>

#include <memory>

namespace Qor::Game::ViewerTests {
namespace {

using Engine::Platform::Action;
using Objects::QorObject;

class FrameBlendPlayerTests : public ::testing::Test {
protected:
    // Records the player as the level screen does after a step.
    void Capture(std::shared_ptr<QorObject> carrier = nullptr, std::shared_ptr<QorObject> ride = nullptr) {
        blend.Capture(*rig.Player, std::move(carrier), std::move(ride), tick);
    }
    // Places the player by hand and records it.
    void At(Vector3 position, float yaw = 0) {
        rig.Player->position = position;
        rig.Player->yaw = yaw;
        Capture();
    }

    CameraRig rig;
    FrameBlend blend{true};
    std::int32_t tick = 0;
};

TEST_F(FrameBlendPlayerTests, TheWalkingPlayerIsDrawnBetweenItsLastTwoSteps) {
    rig.StandAt({0, 0, 0});
    Capture();
    rig.Hold(Action::Forward);
    for (std::int32_t i = 0; i < 20; ++i) {
        rig.Step();
        Capture();
    }
    const Vector3 before = rig.Trace[rig.Trace.size() - 2].Position;
    const Vector3 after = rig.Player->position;
    // The player must really be moving, or the fractions below would give nearly the same point
    // and the cases would prove nothing.
    ASSERT_GT(after.X - before.X, 0.1f);
    struct Case {
        float A;
        float Fraction;
    };
    // A fraction above 1 is held at 1: the drawn player does not run ahead of its last step.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{0, 0}, Case{0.25f, 0.25f}, Case{1, 1}, Case{1.5f, 1}}) {
        SCOPED_TRACE(c.A);
        blend.BlendPlayer(*rig.Player, c.A, 1);
        ExpectNear(blend.Position, before + (after - before) * c.Fraction, 1e-5f);
        ExpectNear(blend.RideOffset, blend.Position - after, 1e-6f);
    }
}

TEST_F(FrameBlendPlayerTests, TeleportsAndLongStepsAreDrawnAsCutsAndYawsTurnTheShortWay) {
    struct Case {
        const char* What;
        Vector3 To;
        float FromYaw, ToYaw;
        bool Teleport;
        float A;
        Vector3 Position;
        float Yaw;
    };
    // A cut takes the yaw too: the teleport row shows 90 at once, not 45. A blended yaw is not
    // wrapped back into one turn, hence 360 and not 0 halfway from 350 to 10.
    const Case cases[] = {
        {"exactly 25 units blends", {25, 0, 0}, 0, 0, false, 0.5f, {12.5f, 0, 0}, 0},
        {"more than 25 units cuts", {25.01f, 0, 0}, 0, 0, false, 0.5f, {25.01f, 0, 0}, 0},
        {"a teleport cuts", {1, 0, 0}, 0, 90, true, 0.5f, {1, 0, 0}, 90},
        {"350 to 10 turns through 0", {0, 0, 0}, 350, 10, false, 0.5f, {0, 0, 0}, 360},
        {"a of 1 takes the step", {4, 0, 0}, 10, 30, false, 1, {4, 0, 0}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FrameBlend fresh{true};
        // A new FrameBlend drops the captures of the row before, so what gets blended is the last
        // capture at the origin and the row's target.
        blend = fresh;
        At({0, 0, 0}, c.FromYaw);
        At({0, 0, 0}, c.FromYaw);
        if (c.Teleport) {
            // PlaceAt, unlike a direct write to the position, marks the move as a cut even over 1
            // unit, far below the distance limit.
            rig.Player->PlaceAt(c.To, c.ToYaw);
            Capture();
        } else {
            At(c.To, c.ToYaw);
        }
        blend.BlendPlayer(*rig.Player, c.A, 1);
        ExpectNear(blend.Position, c.Position, 1e-5f);
        EXPECT_FLOAT_EQ(blend.Yaw, c.Yaw);
    }
}

TEST_F(FrameBlendPlayerTests, MouseTurningBetweenStepsShowsAtOnce) {
    blend.AddLook(30);
    EXPECT_FALSE(blend.HasPrevious);
    At({0, 0, 0}, 0);
    At({0, 0, 0}, 20);
    // The 5 is added to both captures, giving 5 and 25, so the halfway yaw is 15 and the mouse
    // turn shows in full instead of by half.
    blend.AddLook(5);
    blend.BlendPlayer(*rig.Player, 0.5f, 1);
    EXPECT_FLOAT_EQ(blend.Yaw, 15);
    EXPECT_FLOAT_EQ(blend.Previous.Yaw, 5);
    EXPECT_FLOAT_EQ(blend.Current.Yaw, 25);
}

TEST_F(FrameBlendPlayerTests, TheScopeBlendsItsZoomPitchAndFallingReloadOnlyWithinOneMode) {
    Yelt::Scope& scope = *rig.Player->scope;
    const auto captureScope = [&](bool sniper, float zoom, float pitch, float reload) {
        rig.Player->sniper_mode = sniper;
        scope.zoom = zoom;
        scope.pitch = pitch;
        scope.reload_timer = reload;
        Capture();
    };
    captureScope(false, 1, 0, 0);
    captureScope(false, 1, 0, 0);
    // Entering sniper mode: live values until two captures agree on the mode.
    captureScope(true, 0.5f, 10, 2);
    scope.zoom = 0.45f;
    blend.BlendPlayer(*rig.Player, 0.5f, 1);
    EXPECT_EQ(blend.Zoom, 0.45f);
    EXPECT_EQ(blend.ScopePitch, 10.0f);
    EXPECT_EQ(blend.Reload, 2.0f);

    captureScope(true, 0.4f, 20, 1.5f);
    struct Case {
        float A;
        float LivePitch;
        float Zoom, Pitch, Reload;
    };
    // What the live pitch has moved since the last capture is added to the blend: halfway from 10
    // to 20 is 15, and a live 24 lies 4 above 20, which gives 19. The reload falls from 2 to 1.5,
    // so it blends to 1.75.
    for (const Case& c : {Case{0.5f, 20, 0.45f, 15, 1.75f}, Case{0.5f, 24, 0.45f, 19, 1.75f}, Case{1, 24, 0.4f, 24, 1.5f},
                          Case{0, 20, 0.5f, 10, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.A << " " << c.LivePitch);
        scope.pitch = c.LivePitch;
        blend.BlendPlayer(*rig.Player, c.A, 1);
        EXPECT_FLOAT_EQ(blend.Zoom, c.Zoom);
        EXPECT_FLOAT_EQ(blend.ScopePitch, c.Pitch);
        EXPECT_FLOAT_EQ(blend.Reload, c.Reload);
    }
    // The pitch's correction is kept within -50..50; a reload just raised shows at once.
    captureScope(true, 0.4f, 48, 0.5f);
    captureScope(true, 0.4f, 50, 3);
    scope.pitch = 58;
    scope.reload_timer = 2.9f;
    // Halfway from 48 to 50 is 49, and the live 58 adds 8; the sum of 57 is then cut to 50. The
    // reload rose from 0.5 to 3, so the live 2.9 is taken rather than 1.75.
    blend.BlendPlayer(*rig.Player, 0.5f, 1);
    EXPECT_EQ(blend.ScopePitch, 50.0f);
    EXPECT_EQ(blend.Reload, 2.9f);
}

TEST_F(FrameBlendPlayerTests, WithBlendingOffEveryQueryGivesTheCurrentValues) {
    FrameBlend off{false};
    auto object = std::make_shared<QorObject>();
    object->Model = Qor::Tests::BoxModel({0, 0, 0}, {1, 1, 1});
    object->Position = {0, 0, 0};
    object->SavePrevious();
    object->Position = {10, 0, 0};
    object->Yaw = 30;
    rig.Player->position = {0, 0, 0};
    off.Capture(*rig.Player, nullptr, object, 0);
    rig.Player->position = {2, 0, 0};
    rig.Player->yaw = 40;
    rig.Player->scope->zoom = 0.3f;
    rig.Player->scope->pitch = 7;
    rig.Player->scope->reload_timer = 1;
    off.Capture(*rig.Player, nullptr, object, 1);
    rig.Player->scope->pitch = 9;
    off.BlendPlayer(*rig.Player, 0.5f, 0.5f);
    EXPECT_EQ(off.Position, rig.Player->position);
    EXPECT_EQ(off.Yaw, 40.0f);
    EXPECT_EQ(off.RideOffset, Vector3::Zero());
    EXPECT_EQ(off.Zoom, 0.3f);
    EXPECT_EQ(off.ScopePitch, 9.0f);
    EXPECT_EQ(off.Reload, 1.0f);
    EXPECT_EQ(off.BlendedPosition(*object), object->Position);
    EXPECT_EQ(off.BlendedWorldMatrix(*object), object->WorldMatrix());
    EXPECT_EQ(&off.BlendedFrame(*object), &object->FrameMeshes());
    EXPECT_EQ(off.RopeAnchor(*object, {11, 1, 0}), Vector3(11, 1, 0));
}

// A platform that carries the player: at (10, 0, 0) in one tick, then at (12, 0, 0) turned by 10.
class FrameBlendCarrierTests : public FrameBlendPlayerTests {
protected:
    // The pose is saved before it changes, and the tick count goes up so that the next Capture can
    // tell that a tick has run.
    void Move(Vector3 position, float yaw) {
        platform->SavePrevious();
        platform->Position = position;
        platform->Yaw = yaw;
        ++tick;
    }

    std::shared_ptr<QorObject> platform = [] {
        auto object = std::make_shared<QorObject>();
        object->Position = {10, 0, 0};
        return object;
    }();
};

TEST_F(FrameBlendCarrierTests, APlayerOnACarrierMovesWithItsDrawnPosePlusItsOwnMotion) {
    rig.Player->position = {11, 0, 0};
    Capture(platform);
    Move({12, 0, 0}, 10);
    rig.Player->position = {13.5f, 0, 0};
    rig.Player->yaw = 15;
    Capture(platform);
    EXPECT_EQ(blend.Current.CarrierDrawn, Vector3(10, 0, 0)) << "a tick ran: the carrier's previous pose";
    EXPECT_EQ(blend.Current.CarrierPosition, Vector3(12, 0, 0));

    struct Case {
        float A, B;
        Vector3 Position;
        float Yaw;
    };
    // The player stands 1 from the platform at the first capture and 1.5 at the second, and its
    // yaw relative to it goes from 0 to 5. A blends these and B blends the platform: the first row
    // is 10.5 + 1.25 for x and 2.5 + 2.5 for yaw. The offset is not turned with the platform's
    // yaw.
    for (const Case& c : {Case{0.5f, 0.25f, {10.5f + 1.25f, 0, 0}, 2.5f + 2.5f},
                          Case{1, 0.25f, {10.5f + 1.5f, 0, 0}, 2.5f + 5},  // the carrier's blend stays
                          Case{0, 1, {12 + 1, 0, 0}, 10}}) {
        SCOPED_TRACE(::testing::Message() << c.A << " " << c.B);
        blend.BlendPlayer(*rig.Player, c.A, c.B);
        ExpectNear(blend.Position, c.Position, 1e-5f);
        EXPECT_FLOAT_EQ(blend.Yaw, c.Yaw);
    }
    // Another capture in the same tick takes the carrier where it stands.
    Capture(platform);
    // The tick count has not changed since the last capture, so the platform is taken at 12 and
    // not at its previous 10.
    EXPECT_EQ(blend.Current.CarrierDrawn, Vector3(12, 0, 0));
}

TEST_F(FrameBlendCarrierTests, SteppingOnOrOffACarrierBlendsAgainstItsPoseOfTheOtherStep) {
    // Onto it: the previous step is taken relative to the carrier's drawn pose at the capture.
    rig.Player->position = {9, 0, 0};
    Capture();
    Move({12, 0, 0}, 0);
    rig.Player->position = {13, 0, 0};
    Capture(platform);
    blend.BlendPlayer(*rig.Player, 0.5f, 0.5f);
    // rp = 9 - 10 (the drawn pose at fraction 0), rq = 13 - 12: offset 0; the carrier at 11.
    ExpectNear(blend.Position, {11, 0, 0}, 1e-5f);

    // Off it: the current step is taken relative to the carrier as it stands now.
    FrameBlend off{true};
    blend = off;
    rig.Player->position = {13, 0, 0};
    Capture(platform);
    Move({14, 0, 0}, 0);
    rig.Player->position = {16, 0, 0};
    Capture();
    blend.BlendPlayer(*rig.Player, 0.5f, 0.5f);
    // rp = 13 - 12, rq = 16 - 14: offset 1.5; the carrier drawn at 13.
    ExpectNear(blend.Position, {14.5f, 0, 0}, 1e-5f);
}

TEST_F(FrameBlendCarrierTests, TheRideObjectIsNoCarrierAndMovesWithThePlayersDrawnPosition) {
    rig.Player->position = {10, 0, 0};
    Capture(platform, platform);
    // The ride takes its place from the player's drawn position, so it cannot also be the carrier
    // from which that position is worked out.
    EXPECT_FALSE(blend.Current.Carrier);
    Move({12, 0, 0}, 90);
    rig.Player->position = {12, 0, 0};
    Capture(platform, platform);
    blend.BlendPlayer(*rig.Player, 0.5f, 0.5f);
    ExpectNear(blend.Position, {11, 0, 0});
    ExpectNear(blend.RideOffset, {-1, 0, 0});
    ExpectNear(blend.BlendedPosition(*platform), {11, 0, 0});
    // Only the place shifts, by -1 along x: the matrix keeps the full current yaw of 90 instead of
    // a blended 45.
    const Matrix4x4 drawn = blend.BlendedWorldMatrix(*platform);
    for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}}) {
        ExpectNear(Vector3::Transform(p, drawn), Vector3::Transform(p, platform->WorldMatrix()) + Vector3{-1, 0, 0});
    }
    // A rope end on it moves with the player and does not turn with the blended yaw.
    ExpectNear(blend.RopeAnchor(*platform, {12, 1, 0}), {11, 1, 0});
}

TEST_F(FrameBlendCarrierTests, OtherObjectsAndTheirRopeEndsFollowTheTickBlend) {
    auto crane = std::make_shared<QorObject>();
    crane->Position = {0, 0, 0};
    crane->SavePrevious();
    crane->Position = {4, 0, 0};
    crane->Yaw = 90;
    rig.Player->position = {0, 0, 0};
    Capture();
    Capture();
    // The player stands still, so this call matters only for the tick fraction of 0.5 that the
    // crane queries use.
    blend.BlendPlayer(*rig.Player, 1, 0.5f);
    ExpectNear(blend.BlendedPosition(*crane), {2, 0, 0});
    // Drawn at yaw 45, 45 back from the current 90.
    const float h = std::sqrt(0.5f);
    // The rope end lies 1 along x from the crane's current place; turned back by 45 degrees that
    // becomes (h, -h), which is added to the drawn place at x 2.
    ExpectNear(blend.RopeAnchor(*crane, {5, 0, 0}), {2 + h, -h, 0});
    const Matrix4x4 drawn = blend.BlendedWorldMatrix(*crane);
    EXPECT_EQ(drawn, crane->BlendedWorldMatrix(0.5f));
}

} // namespace
} // namespace Qor::Game::ViewerTests
