/*
 * Checks the matrices of a camera view by sending points at known tangents through Project and
 * comparing where they land on the screen, so the expected values come from trigonometry and not
 * from the code under test. The free camera's tests give one Update an Input and compare the
 * angles or position it leaves, or project through the view it builds. World space has z up, and
 * yaw 0 looks along +x. Nothing is shared between the tests, which build their own cameras and
 * rigs.
 */
#include "game/views/CameraView.h"
#include "game/viewer/FreeCamera.h"

#include "CameraRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::ViewerTests {
namespace {

using Engine::Platform::Action;

constexpr double Radians = 3.14159265358979 / 180;

TEST(CameraViewTests, FovForAspectWidensOnlyForWindowsNarrowerThanFourByThree) {
    struct Case {
        float Fov;
        float Aspect;
        double Expected;
    };
    // Below 4:3 the vertical field grows so that the horizontal one stays what it is at 4:3:
    // tan(35.75 degrees) = 0.7199, times 4/3 is 0.95986, whose arctangent doubled is 87.7 degrees
    // at aspect 1. An aspect of 0 or less returns the field unchanged instead of dividing by it.
    const Case cases[] = {
        {71.5f, 4.0f / 3, 71.5},
        {71.5f, 16.0f / 9, 71.5},
        {71.5f, 1.0f, 2 * std::atan(0.9598627) / Radians},  // about 87.7
        {71.5f, 0.0f, 71.5},
        {71.5f, -1.0f, 71.5},
        {60.0f, 0.75f, 2 * std::atan(std::tan(30 * Radians) * (4.0 / 3) / 0.75) / Radians},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CameraView::FovForAspect(c.Fov, c.Aspect), c.Expected, 1e-4) << c.Fov << " at " << c.Aspect;
    }
    EXPECT_NEAR(CameraView::FovForAspect(71.5f, 1.0f), 87.7, 0.05);
}

TEST(CameraViewTests, BuildProjectsTheFieldOfViewOntoTheScreenEdgesAndTheSkyInverseUndoesTheTurn) {
    const Vector3 eye{1, 2, 3};
    const Vector3 look = Vector3::Normalize({1, 1, 0});
    const Vector3 up{0, 0, 1};
    const Vector3 right = Vector3::Cross(look, up);
    const float aspect = 1.5f;
    const CameraView view = CameraView::Build(eye, look, up, 60, aspect, 0.5f, 100);
    ASSERT_TRUE(view.Valid);
    EXPECT_EQ(view.Eye, eye);
    EXPECT_EQ(view.Look, look);
    EXPECT_EQ(view.Up, up);
    EXPECT_EQ(view.Near, 0.5f);

    const float t = static_cast<float>(std::tan(30 * Radians));
    struct Case {
        const char* What;
        Vector3 Point;
        Vector3 Expected;  // x, y; z is checked where given as 0 or 1
        bool Depth;
    };
    // The distances 10, 7 and 3 divide out in the projection, so what counts is the tangent:
    // tan(30 degrees) = 0.577 up or down for half of the 60-degree field, and 0.577 x 1.5 = 0.866
    // sideways. Depth runs from 0 at the near plane to 1 at the far plane.
    const Case cases[] = {
        {"ahead", eye + look * 10.0f, {0, 0, 0}, false},
        {"top edge", eye + (look + up * t) * 10.0f, {0, 1, 0}, false},
        {"bottom edge", eye + (look - up * t) * 7.0f, {0, -1, 0}, false},
        {"right edge", eye + (look + right * (t * aspect)) * 3.0f, {1, 0, 0}, false},
        {"near plane", eye + look * 0.5f, {0, 0, 0}, true},
        {"far plane", eye + look * 100.0f, {0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Vector3 ndc = Project(view.ViewProjection, c.Point);
        EXPECT_NEAR(ndc.X, c.Expected.X, 1e-4f);
        EXPECT_NEAR(ndc.Y, c.Expected.Y, 1e-4f);
        if (c.Depth) {
            EXPECT_NEAR(ndc.Z, c.Expected.Z, 1e-4f);
        }
    }

    // The sky's inverse takes a screen point back to a direction, wherever the eye stands.
    const Vector3 centre = Project(view.SkyInverse, {0, 0, 0.5f});
    ExpectNear(Vector3::Normalize(centre), look);
    const Vector3 top = Vector3::Normalize(Project(view.SkyInverse, {0, 1, 0.5f}));
    EXPECT_NEAR(Vector3::Dot(top, look), std::cos(30 * Radians), 1e-4);
    EXPECT_NEAR(Vector3::Dot(top, right), 0, 1e-4);
    EXPECT_GT(top.Z, 0);
}

TEST(CameraViewTests, ASkyProductThatCannotBeInvertedGivesNaNs) {
    // A near distance of 1e-9 against a far one of 100 makes the inversion fail. Valid stays true
    // all the same, so it says nothing about SkyInverse, and code that reads SkyInverse has to
    // reckon with NaNs.
    const CameraView view = CameraView::Build({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 60, 1, 1e-9f, 100);
    EXPECT_TRUE(view.Valid);
    for (float value : {view.SkyInverse.M11, view.SkyInverse.M23, view.SkyInverse.M34, view.SkyInverse.M44}) {
        EXPECT_TRUE(std::isnan(value));
    }
    EXPECT_FALSE(std::isnan(view.ViewProjection.M11));
}

TEST(CameraViewTests, TheScopeFrustumHasItsAimBelowTheMiddleAndScalesWithTheZoom) {
    const Vector3 eye{0, 0, 10};
    const Vector3 aim{1, 0, 0};
    const float aspect = 4.0f / 3;
    struct Case {
        float Zoom;
        // Tangents of the edges: the screen spans 480/384 of the distance at zoom 1.
        float Top, Bottom, Right;
    };
    // The aim sits 279 rows below the top and 201 above the bottom of 480, so the frustum is
    // lopsided: the aim lands at 1 - 2 x 279 / 480 = -0.1625 on the screen. Half the width at 4:3
    // is 320. A zoom of 0.5 halves the tangents, so a smaller zoom number magnifies more.
    for (const Case& c : {Case{1, 279.0f / 384, -201.0f / 384, 320.0f / 384},
                          Case{0.5f, 279.0f / 768, -201.0f / 768, 320.0f / 768}}) {
        SCOPED_TRACE(c.Zoom);
        const CameraView view = CameraView::ForScope(eye, aim, c.Zoom, aspect);
        EXPECT_EQ(view.Look, aim);
        ExpectNear(view.Up, {0, 0, 1});
        EXPECT_EQ(view.Near, 0.5f);
        const float d = 20;
        EXPECT_NEAR(Project(view.ViewProjection, eye + Vector3{d, 0, d * c.Top}).Y, 1, 1e-4f);
        EXPECT_NEAR(Project(view.ViewProjection, eye + Vector3{d, 0, d * c.Bottom}).Y, -1, 1e-4f);
        EXPECT_NEAR(Project(view.ViewProjection, eye + Vector3{d, -d * c.Right, 0}).X, 1, 1e-4f);
        EXPECT_NEAR(Project(view.ViewProjection, eye + Vector3{d, d * c.Right, 0}).X, -1, 1e-4f);
        // The aim itself, 279/480 of the height below the top.
        EXPECT_NEAR(Project(view.ViewProjection, eye + aim * d).Y, 1 - 2 * 279.0f / 480, 1e-4f);
    }

    // An aim looking down keeps the up vector square to it in its vertical plane.
    const Vector3 down = DirectionFromAngles(30, 40);
    const CameraView pitched = CameraView::ForScope(eye, down, 1, aspect);
    EXPECT_NEAR(Vector3::Dot(pitched.Up, down), 0, 1e-6f);
    EXPECT_NEAR(pitched.Up.Length(), 1, 1e-6f);
    EXPECT_GT(pitched.Up.Z, 0);
    // Being square to the aim still lets the up vector roll around it; having no part along the
    // level right vector rules the roll out.
    EXPECT_NEAR(Vector3::Dot(pitched.Up, Vector3::Cross(down, {0, 0, 1})), 0, 1e-6f);
}

TEST(CameraViewTests, ThePlayersScopeViewLooksFromItsEyeAlongItsAimAtItsZoom) {
    CameraRig rig;
    rig.StandAt({5, 5, 0}, 30);
    rig.Player->scope->zoom = 0.5f;
    rig.Player->scope->pitch = 20;
    const CameraView view = CameraView::ForPlayerScope(*rig.Player, 1.5f);
    // Built after the player's yaw, zoom and pitch are set, so both views read the same state. The
    // matrices are compared exactly, which leaves no room for a different eye, aim, zoom or
    // aspect.
    const CameraView expected = CameraView::ForScope(rig.Player->EyePosition(), rig.Player->AimDirection(), 0.5f, 1.5f);
    EXPECT_EQ(view.Eye, rig.Player->EyePosition());
    EXPECT_EQ(view.Look, rig.Player->AimDirection());
    EXPECT_EQ(view.ViewProjection, expected.ViewProjection);
}

TEST(FreeCameraTests, LookTurnsItWithinNinetyDegreesUpOrDownAndClearsTheSniperFlag) {
    struct Case {
        float LookX, LookY;
        float Yaw, Pitch;
    };
    // 0.15 degrees a unit, with yaw falling as LookX grows: 10 gives -1.5. A LookY of -100 pitches
    // up by 15, and -1000 would give 150 but stops at 89.
    for (const Case& c : {Case{10, -100, -1.5f, 15}, Case{0, -1000, 0, 89}, Case{-20, 1000, 3, -89}}) {
        FreeCamera camera;
        Engine::Platform::Input input;
        input.SniperMode = true;
        input.LookX = c.LookX;
        input.LookY = c.LookY;
        camera.Update(input, Dt);
        EXPECT_FLOAT_EQ(camera.Yaw, c.Yaw);
        EXPECT_FLOAT_EQ(camera.Pitch, c.Pitch);
        EXPECT_FALSE(input.SniperMode);
        EXPECT_EQ(input.LookX, c.LookX) << "the look is read, not taken";
    }
}

TEST(FreeCameraTests, KeysFlyAlongTheViewSidewaysAndVerticallyFourTimesFasterWithTurbo) {
    const float c30 = static_cast<float>(std::cos(30 * Radians));
    const float s30 = static_cast<float>(std::sin(30 * Radians));
    struct Case {
        std::vector<Action> Held;
        float Yaw, Pitch;
        Vector3 Step;
    };
    // One step of 1/60 s covers 1 unit, so 60 a second, or 240 with turbo. At yaw 90 forward is +y
    // and left is -x. Pitch is positive upward, so at 30 degrees the step splits into 0.866 ahead
    // and 0.5 up, while Up and Down keep to the world's z.
    const Case cases[] = {
        {{Action::Forward}, 0, 0, {1, 0, 0}},
        {{Action::Forward, Action::Turbo}, 0, 0, {4, 0, 0}},
        {{Action::Back}, 90, 0, {0, -1, 0}},
        {{Action::StrafeRight}, 0, 0, {0, -1, 0}},
        {{Action::StrafeLeft, Action::Turbo}, 90, 0, {-4, 0, 0}},
        {{Action::Up}, 45, 0, {0, 0, 1}},
        {{Action::Down, Action::Turbo}, 0, 0, {0, 0, -4}},
        {{Action::Forward}, 0, 30, {c30, 0, s30}},
        {{Action::Forward, Action::Back}, 0, 0, {0, 0, 0}},
        {{Action::StrafeRight}, 0, 60, {0, -1, 0}},  // sideways stays level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Yaw << " " << c.Pitch << " " << c.Held.size());
        FreeCamera camera;
        camera.Position = {10, 20, 30};
        camera.Yaw = c.Yaw;
        camera.Pitch = c.Pitch;
        Engine::Platform::Input input;
        for (Action action : c.Held) {
            input.SetVirtualHold(action, 1);
        }
        camera.Update(input, Dt);
        ExpectNear(camera.Position - Vector3{10, 20, 30}, c.Step, 1e-4f);
    }
}

TEST(FreeCameraTests, ViewLooksAlongForwardWithWorldUpAndASixtyDegreeField) {
    FreeCamera camera;
    camera.Position = {1, 2, 3};
    camera.Yaw = 90;
    camera.Pitch = 20;
    ExpectNear(camera.Forward(), {0, static_cast<float>(std::cos(20 * Radians)), static_cast<float>(std::sin(20 * Radians))});
    ExpectNear(camera.Right(), {1, 0, 0});
    const CameraView view = camera.View(4.0f / 3);
    EXPECT_EQ(view.Eye, camera.Position);
    EXPECT_EQ(view.Look, camera.Forward());
    // The view is given the world's up though the look is pitched, so the true top of the picture
    // has to be worked out below as right x forward = (0, -0.342, 0.940).
    EXPECT_EQ(view.Up, Vector3(0, 0, 1));
    const Vector3 right = camera.Right();
    const Vector3 up = Vector3::Cross(right, camera.Forward());
    const Vector3 top = camera.Position + (camera.Forward() + up * static_cast<float>(std::tan(30 * Radians))) * 5.0f;
    EXPECT_NEAR(Project(view.ViewProjection, top).Y, 1, 1e-4f);
    const CameraView narrow = camera.View(1);
    // At aspect 1 the 60-degree field widens as well: 0.577 x 4/3 = 0.770, or about 75.2 degrees.
    const float wider = static_cast<float>(std::tan(CameraView::FovForAspect(60, 1) / 2 * Radians));
    EXPECT_NEAR(Project(narrow.ViewProjection, camera.Position + (camera.Forward() + up * wider) * 5.0f).Y, 1, 1e-4f);
}

} // namespace
} // namespace Qor::Game::ViewerTests
