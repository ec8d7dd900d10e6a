#include "engine/render/Canvas.h"

#include "runtime/math/Vector3.h"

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

// A canvas rectangle in pixels of a 1280 x 720 target lies where the canvas projection puts its
// corners, so that an overlay layer covers what the 2D overlay draws in the same rectangle.
TEST(CanvasTests, TargetPixelsFollowTheCanvasProjectionInEveryMode) {
    const StereoMode modes[] = {StereoMode::Off,       StereoMode::Sbs,         StereoMode::SbsFull,
                                StereoMode::CrossView, StereoMode::Interlaced,  StereoMode::Tab,
                                StereoMode::TabReversed, StereoMode::Vr};
    for (StereoMode mode : modes) {
        float width = Canvas::AspectRatio(1280, 720, mode) * Canvas::Height;
        Rect rect{width / 4, 90, width / 2, 180};
        Matrix4x4 p = Canvas::Projection(Canvas::AspectRatio(1280, 720, mode), mode);
        Vector3 topLeft = Vector3::Transform({rect.X, rect.Y, 0}, p);
        Vector3 bottomRight = Vector3::Transform({rect.X + rect.Width, rect.Y + rect.Height, 0}, p);
        Rect pixels = Canvas::ToTargetPixels(rect, 1280, 720, mode);
        EXPECT_NEAR(pixels.X, (topLeft.X + 1) / 2 * 1280, 1e-2) << StereoModeName(mode);
        EXPECT_NEAR(pixels.Y, (1 - topLeft.Y) / 2 * 720, 1e-2) << StereoModeName(mode);
        EXPECT_NEAR(pixels.X + pixels.Width, (bottomRight.X + 1) / 2 * 1280, 1e-2) << StereoModeName(mode);
        EXPECT_NEAR(pixels.Y + pixels.Height, (1 - bottomRight.Y) / 2 * 720, 1e-2) << StereoModeName(mode);
    }
    // Without a halved aspect a canvas unit is target height / 360 pixels in both directions.
    EXPECT_EQ(Canvas::ToTargetPixels({10, 20, 100, 50}, 640, 360, StereoMode::Off), (Rect{10, 20, 100, 50}));
    // Side by side at full width: the whole canvas covers the whole eye image.
    EXPECT_EQ(Canvas::ToTargetPixels({0, 0, 320, 360}, 1280, 720, StereoMode::SbsFull), (Rect{0, 0, 1280, 720}));
    Rect vr = Canvas::ToTargetPixels({0, 0, 320, 360}, 1280, 720, StereoMode::Vr);
    EXPECT_NEAR(vr.X, 192, 1e-2);
    EXPECT_NEAR(vr.Width, 896, 1e-2);
    EXPECT_NEAR(vr.Y, 108, 1e-2);
    EXPECT_NEAR(vr.Height, 504, 1e-2);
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
