/*
 * Checks the camera drawn during a script sequence: Pose writes a position, angles and tick number
 * into the runtime and has the camera Capture them, after which Blend sweeps the drawn frame
 * between the last two ticks. Capture has to come first, since Blend works from the poses it
 * stored. The fixture's runtime and camera are new for every test, but within a test they carry
 * over from case to case unless replaced.
 */
#include "game/viewer/CutsceneCamera.h"

#include "CameraRig.h"
#include "tests/game/scripts/runtime/RuntimeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Qor::Game::ViewerTests {
namespace {

using Scripts::RuntimeTests::RuntimeRig;

constexpr double Radians = 3.14159265358979 / 180;

// The direction of a script camera's yaw and pitch: yaw 0 along +y, 90 along +x, pitch down.
Vector3 ScriptForward(double yaw, double pitch) {
    // Yaw grows clockwise seen from above, the other way round from the player's, whose yaw 90
    // faces +y.
    return {static_cast<float>(std::sin(yaw * Radians) * std::cos(pitch * Radians)),
            static_cast<float>(std::cos(yaw * Radians) * std::cos(pitch * Radians)),
            static_cast<float>(-std::sin(pitch * Radians))};
}

class CutsceneCameraTests : public ::testing::Test {
protected:
    // The scripts' camera as a sequence leaves it in a tick.
    void Pose(CameraPose pose, std::int32_t tick) {
        Scripts::ScriptRuntime& runtime = *rig.Runtime;
        runtime.Sequence = 1;
        runtime.CameraEye = pose.Position;
        runtime.CameraYaw = pose.Yaw;
        runtime.CameraPitch = pose.Pitch;
        runtime.TickCount = tick;
        // Last, because Capture reads the fields set above.
        camera.Capture(runtime);
    }

    RuntimeRig rig;
    CutsceneCamera camera;
};

TEST_F(CutsceneCameraTests, CaptureTakesTheScriptsCameraWithTheirAngles) {
    struct Case {
        float Yaw, Pitch;
    };
    for (const Case& c : {Case{90, 0}, Case{0, 30}, Case{225, -20}}) {
        SCOPED_TRACE(c.Yaw);
        Pose({{5, 6, 7}, c.Yaw, c.Pitch}, 1);
        EXPECT_EQ(camera.Eye, Vector3(5, 6, 7));
        const Vector3 forward = ScriptForward(c.Yaw, c.Pitch);
        ExpectNear(camera.Forward, forward);
        ExpectNear(camera.Right, Vector3::Normalize(Vector3::Cross(forward, {0, 0, 1})));
        EXPECT_NEAR(Vector3::Dot(camera.Up, forward), 0, 1e-6f);
        EXPECT_GT(camera.Up.Z, 0);
    }
    // A second capture in the same tick moves the frame but not the poses.
    Pose({{10, 20, 30}, 0, 0}, 5);
    // The tick is still 5, so the drawn eye goes to x 11 while Current keeps the 10 of the tick's
    // first capture.
    Pose({{11, 20, 30}, 10, 0}, 5);
    EXPECT_EQ(camera.Eye, Vector3(11, 20, 30));
    EXPECT_EQ(camera.Current.Position, Vector3(10, 20, 30));
    EXPECT_EQ(camera.LastTick, 5);
}

TEST_F(CutsceneCameraTests, BlendSweepsBetweenTicksUnlessTheSequenceCut) {
    const Vector3 start{100, 100, 50};
    struct Case {
        const char* What;
        CameraPose To;
        std::int32_t Gap;
        float T;
        // The drawn eye and angles.
        Vector3 Eye;
        float Yaw, Pitch;
    };
    // Sweeping needs two poses one tick apart, at most 50 units and 45 degrees of yaw or pitch
    // from each other; beyond that the new pose is drawn at once, as a cut. Yaw takes the shorter
    // way: from 350 to 10 is 20 degrees, so half way is 0 and not 180.
    const Case cases[] = {
        {"half way", {start + Vector3{10, 0, 0}, 20, 10}, 1, 0.5f, start + Vector3{5, 0, 0}, 10, 5},
        {"exactly 50 units still blends", {start + Vector3{50, 0, 0}, 0, 0}, 1, 0.5f, start + Vector3{25, 0, 0}, 0, 0},
        {"a jump of more than 50 units", {start + Vector3{50.01f, 0, 0}, 0, 0}, 1, 0.5f, start + Vector3{50.01f, 0, 0}, 0, 0},
        {"a turn of more than 45 degrees", {start, 46, 0}, 1, 0.5f, start, 46, 0},
        {"a pitch of more than 45 degrees", {start, 0, -46}, 1, 0.5f, start, 0, -46},
        {"45 degrees blends", {start, 45, 0}, 1, 0.5f, start, 22.5f, 0},
        {"the short way through 0", {start, 10, 0}, 1, 0.5f, start, 0, 0},
        {"a skipped tick", {start + Vector3{10, 0, 0}, 20, 0}, 2, 0.5f, start + Vector3{10, 0, 0}, 20, 0},
        {"at the end", {start + Vector3{10, 0, 0}, 20, 0}, 1, 1.0f, start + Vector3{10, 0, 0}, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CutsceneCamera fresh;
        // The cases all start at tick 3, and without a new camera the last case's poses and tick
        // would still be stored.
        camera = fresh;
        // The starting yaw is picked by the case's text, so rewording that case means changing it
        // here too.
        const float fromYaw = std::string(c.What) == "the short way through 0" ? 350.0f : 0.0f;
        Pose({start, fromYaw, 0}, 3);
        Pose(c.To, 3 + c.Gap);
        camera.Blend(c.T);
        ExpectNear(camera.Eye, c.Eye, 1e-3f);
        ExpectNear(camera.Forward, ScriptForward(c.Yaw, c.Pitch), 1e-5f);
    }
}

TEST_F(CutsceneCameraTests, BlendWithoutAPreviousTickKeepsTheCapturedFrame) {
    // A single capture leaves nothing to sweep from, so Blend must leave the frame unchanged.
    Pose({{1, 2, 3}, 90, 0}, 0);
    const Vector3 forward = camera.Forward;
    camera.Blend(0.5f);
    EXPECT_EQ(camera.Eye, Vector3(1, 2, 3));
    EXPECT_EQ(camera.Forward, forward);
    CutsceneCamera untouched;
    untouched.Blend(0.5f);
    EXPECT_EQ(untouched.Eye, Vector3::Zero());
    EXPECT_EQ(untouched.Forward, Vector3(0, 1, 0));
}

TEST_F(CutsceneCameraTests, ViewUsesTheFollowCamerasField) {
    Pose({{1, 2, 3}, 0, 0}, 1);
    const CameraView view = camera.View(1);
    EXPECT_EQ(view.Eye, camera.Eye);
    // At aspect 1 the 71.5-degree field widens to 87.7, so the top edge is 0.96 up for each unit
    // ahead.
    const float half = static_cast<float>(std::tan(CameraView::FovForAspect(71.5f, 1) / 2 * Radians));
    EXPECT_NEAR(Project(view.ViewProjection, camera.Eye + (camera.Forward + camera.Up * half) * 4.0f).Y, 1, 1e-4f);
}

TEST_F(CutsceneCameraTests, TheCutsceneCameraIsActiveWhileASequencePlacesItsEye) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::int32_t Sequence;
        Vector3 Eye;
        bool Active;
    };
    // Active takes a running sequence and an eye that is not exactly zero. -0.0 compares equal to
    // 0 and counts as unset; NaN compares unequal to everything, so it counts as placed.
    const Case cases[] = {
        {0, {1, 2, 3}, false},
        {1, {0, 0, 0}, false},
        {1, {-0.0f, 0, 0}, false},
        {1, {0, 0, 1}, true},
        {2, {5, 0, 0}, true},
        {1, {nan, 0, 0}, true},
    };
    for (const Case& c : cases) {
        rig.Runtime->Sequence = c.Sequence;
        rig.Runtime->CameraEye = c.Eye;
        EXPECT_EQ(rig.Runtime->CutsceneCameraActive(), c.Active) << c.Sequence << " " << c.Eye.X << " " << c.Eye.Z;
    }
}

} // namespace
} // namespace Qor::Game::ViewerTests
