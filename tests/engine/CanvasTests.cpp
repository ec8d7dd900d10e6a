#include "engine/render/Canvas.h"

#include "runtime/Vector3.h"

#include <gtest/gtest.h>

namespace Qor::Engine::Render {
namespace {

TEST(CanvasTests, AspectRatioBeforeTheFirstFrameAndHalvedModes) {
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(0, 0, StereoMode::Off), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(0, 0, StereoMode::SbsFull), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(1280, 720, StereoMode::Off), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(1280, 720, StereoMode::Sbs), 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(1280, 720, StereoMode::CrossView), 8.0f / 9.0f);
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(1280, 720, StereoMode::Vr), 8.0f / 9.0f);
    EXPECT_FLOAT_EQ(Canvas::AspectRatio(1280, 720, StereoMode::Tab), 16.0f / 9.0f);
}

TEST(CanvasTests, ProjectionMapsTheCanvasOntoClipSpace) {
    Matrix4x4 p = Canvas::Projection(4.0f / 3.0f, StereoMode::Off);
    Vector3 topLeft = Vector3::Transform({0, 0, 0}, p);
    Vector3 bottomRight = Vector3::Transform({480, 360, 0}, p);
    EXPECT_NEAR(topLeft.X, -1, 1e-5);
    EXPECT_NEAR(topLeft.Y, 1, 1e-5);
    EXPECT_NEAR(bottomRight.X, 1, 1e-5);
    EXPECT_NEAR(bottomRight.Y, -1, 1e-5);

    // In the VR layout the canvas covers the middle 70 % of the eye image.
    Matrix4x4 vr = Canvas::Projection(1.0f, StereoMode::Vr);
    EXPECT_NEAR(Vector3::Transform({0, 0, 0}, vr).X, -0.7f, 1e-5);
    EXPECT_NEAR(Vector3::Transform({360, 360, 0}, vr).Y, -0.7f, 1e-5);
}

TEST(CanvasTests, SafeAreaInsetsComeOffTheCanvasEdges) {
    // A 1000 x 720 window with a notch of 40 on the left and 20 at the bottom: k = 0.5.
    Rect r = Canvas::SafeRect(500, {1000, 720, 40, 0, 960, 700});
    EXPECT_EQ(r, (Rect{20, 0, 480, 350}));
    EXPECT_EQ(Canvas::SafeRect(500, {1000, 720, 0, 0, 1000, 720}), (Rect{0, 0, 500, 360}));
    EXPECT_EQ(Canvas::SafeRect(500, {1000, 0, 40, 0, 960, 0}), (Rect{0, 0, 500, 360}));
}

TEST(CanvasTests, WindowPositionsScaleByTheWindowHeight) {
    Vector2 p = Canvas::FromWindow({100, 720}, 720 * 2);
    EXPECT_FLOAT_EQ(p.X, 25);
    EXPECT_FLOAT_EQ(p.Y, 180);
    Vector2 none = Canvas::FromWindow({100, 100}, 0);
    EXPECT_EQ(none.X, 0);
    EXPECT_EQ(none.Y, 0);
}

} // namespace
} // namespace Qor::Engine::Render
