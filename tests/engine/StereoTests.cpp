/*
 * Checks the stereo path from a mode's text to the picture on screen. A text or name becomes a
 * StereoMode, CompositionOf turns that into a layout with a swap flag, and ComposeSource uses both
 * to tell which eye image, and which place in it, a screen position shows. EyeView supplies the
 * two images' cameras by moving the mono view sideways and, with a convergence distance, skewing
 * its projection. Eyes are -1 and 1 for EyeView but 0 and 1 in a StereoSource.
 */
#include "engine/render/EyeView.h"
#include "engine/render/StereoCompose.h"
#include "engine/render/StereoMode.h"

#include "runtime/math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Engine::Render {
namespace {

TEST(StereoTests, ParseAcceptsTheTextsWithBlanksUnderscoresAndCase) {
    struct Case {
        const char* Text;
        bool Ok;
        StereoMode Mode;
    };
    const Case cases[] = {
        {"Side By_Side", true, StereoMode::Sbs},
        {" VR ", true, StereoMode::Vr},
        {"sbsfull", true, StereoMode::SbsFull},
        {"cross", true, StereoMode::CrossView},
        {"INTR", true, StereoMode::InterlacedReversed},
        {"interlaced reverse", true, StereoMode::InterlacedReversed},
        {"over_under_reversed", true, StereoMode::TabReversed},
        {"TopAndBottom", true, StereoMode::Tab},
        {"vr viewer phone", true, StereoMode::Vr},
        {"off", true, StereoMode::Off},
        {"side-by-side", false, StereoMode::Off},
        {"", false, StereoMode::Off},
        {"tabrr", false, StereoMode::Off},
    };
    for (const Case& c : cases) {
        // Starts from a mode no failing case expects, which proves that a rejected text sets Off
        // instead of leaving the variable alone.
        StereoMode mode = StereoMode::Tab;
        EXPECT_EQ(ParseStereoMode(c.Text, mode), c.Ok) << c.Text;
        EXPECT_EQ(mode, c.Mode) << c.Text;
    }
}

TEST(StereoTests, NamesAndCompositionTable) {
    StereoMode mode = StereoMode::Off;
    EXPECT_EQ(StereoModeName(StereoMode::InterlacedReversed), "InterlacedReversed");
    EXPECT_TRUE(StereoModeFromName("TabReversed", mode));
    EXPECT_EQ(mode, StereoMode::TabReversed);
    // Unlike the parser above, the lookup by name is exact about case.
    EXPECT_FALSE(StereoModeFromName("tabreversed", mode));
    EXPECT_EQ(StereoModeName(static_cast<StereoMode>(42)), "Off");

    StereoComposition cross = CompositionOf(StereoMode::CrossView);
    EXPECT_EQ(cross.Layout, StereoLayout::SideBySide);
    EXPECT_TRUE(cross.Swap);
    EXPECT_TRUE(cross.AspectHalved);
    EXPECT_EQ(CompositionOf(StereoMode::Off).Layout, StereoLayout::None);
    EXPECT_EQ(CompositionOf(StereoMode::Vr).Layout, StereoLayout::VrViewer);
    EXPECT_FALSE(CompositionOf(StereoMode::Tab).AspectHalved);
}

// A camera at (1, 2, 3) looking along +y with z up. Vectors are rows here, so the view matrix
// stands left of the projection; swapping them would break every projected position below.
View Camera() {
    View view;
    view.HasCamera = true;
    view.Eye = {1, 2, 3};
    view.Look = {0, 2, 0}; // along +y, not normalised
    view.Up = {0, 0, 1};
    view.Near = 0.5f;
    view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(1.2f, 16.0f / 9.0f, view.Near, 1000.0f);
    view.ViewProjection = Matrix4x4::CreateLookAt(view.Eye, view.Eye + view.Look, view.Up) * view.Projection;
    return view;
}

// Transforms a point and does the perspective divide itself, taking w from the matrix's fourth
// column. The point must not lie in the camera's plane, where w is 0.
Vector3 Project(Vector3 p, const Matrix4x4& m) {
    float w = p.X * m.M14 + p.Y * m.M24 + p.Z * m.M34 + m.M44;
    return Vector3::Transform(p, m) / w;
}

TEST(StereoTests, EyesLieHalfTheSeparationEachSideAlongTheRightVector) {
    View view = Camera();
    View left = EyeView(view, -1, 0.25f, 10);
    View right = EyeView(view, 1, 0.25f, 10);
    // The camera's right is Look x Up = +x.
    EXPECT_NEAR(left.Eye.X, 1 - 0.125f, 1e-6);
    // Look x Up is (2, 0, 0) because Look has length 2. It has to be normalised before the half
    // separation of 0.125 is applied, or the eyes would move twice as far.
    EXPECT_NEAR(right.Eye.X, 1 + 0.125f, 1e-6);
    EXPECT_NEAR(Vector3::Distance(left.Eye, right.Eye), 0.25f, 1e-6);
    EXPECT_EQ(right.Projection, view.Projection) << "the unshifted projection is kept";
    EXPECT_TRUE(right.HasCamera);
}

TEST(StereoTests, ConvergenceMakesBothEyesMeetAtItsDistance) {
    View view = Camera();
    // The point lies 10 units ahead, exactly at the convergence distance passed below, the one
    // depth where both eyes see it at the same place.
    Vector3 ahead = view.Eye + Vector3{0, 10, 0};
    Vector3 l = Project(ahead, EyeView(view, -1, 0.25f, 10).ViewProjection);
    Vector3 r = Project(ahead, EyeView(view, 1, 0.25f, 10).ViewProjection);
    EXPECT_NEAR(l.X, r.X, 1e-5);
    EXPECT_NEAR(l.Y, r.Y, 1e-5);
    // Parallel cameras see the point at different places.
    Vector3 lp = Project(ahead, EyeView(view, -1, 0.25f, 0).ViewProjection);
    Vector3 rp = Project(ahead, EyeView(view, 1, 0.25f, 0).ViewProjection);
    // With a convergence of 0 each eye sees the point 0.125 / 10 off centre, times a horizontal
    // scale of about 0.82: roughly 0.01 each way, so 0.02 apart.
    EXPECT_GT(std::fabs(lp.X - rp.X), 0.01f);
}

TEST(StereoTests, NoCameraOrNoEyeKeepsTheView) {
    View menu;
    // HasCamera is left unset, so the matrix must come back untouched although an eye and a
    // separation are given.
    menu.ViewProjection = Matrix4x4::CreateScale(2, 2, 2);
    EXPECT_EQ(EyeView(menu, 1, 0.25f, 10).ViewProjection, menu.ViewProjection);
    View view = Camera();
    EXPECT_EQ(EyeView(view, 0, 0.25f, 10).ViewProjection, view.ViewProjection);
}

TEST(StereoTests, ClipToDirectionMapsTheScreenCentreAlongTheLook) {
    // No convergence, so the frustum stays symmetrical and the screen centre lies exactly along
    // Look.
    View eye = EyeView(Camera(), 1, 0.25f, 0);
    Vector3 d = Project({0, 0, 1}, eye.ClipToDirection);
    d = Vector3::Normalize(d);
    // The tolerance is tight enough to tell a direction from a position: a far point that still
    // contained the eye's place would be about 0.001 off in X.
    EXPECT_NEAR(d.X, 0, 1e-4);
    EXPECT_NEAR(d.Y, 1, 1e-4);
    EXPECT_NEAR(d.Z, 0, 1e-4);
}

TEST(StereoTests, CompositionPicksTheEyeOfEachRegion) {
    struct Case {
        StereoMode Mode;
        float U, V;
        std::int32_t Row;
        std::int32_t Eye;
        float SourceU, SourceV;
    };
    // Side by side, u = 0.75 is in the second half and reads (0.75 - 0.5) * 2 = 0.5 of its eye;
    // top and bottom does the same with v. Interlaced layouts choose by row and keep u and v. A
    // swap changes the eye, never the source place.
    const Case cases[] = {
        {StereoMode::Sbs, 0.25f, 0.5f, 0, 0, 0.5f, 0.5f},
        {StereoMode::Sbs, 0.75f, 0.5f, 0, 1, 0.5f, 0.5f},
        {StereoMode::CrossView, 0.25f, 0.5f, 0, 1, 0.5f, 0.5f},
        {StereoMode::CrossView, 0.75f, 0.5f, 0, 0, 0.5f, 0.5f},
        {StereoMode::Interlaced, 0.3f, 0.3f, 0, 0, 0.3f, 0.3f},
        {StereoMode::Interlaced, 0.3f, 0.3f, 1, 1, 0.3f, 0.3f},
        {StereoMode::InterlacedReversed, 0.3f, 0.3f, 0, 1, 0.3f, 0.3f},
        {StereoMode::Tab, 0.5f, 0.25f, 0, 0, 0.5f, 0.5f},
        {StereoMode::Tab, 0.5f, 0.75f, 0, 1, 0.5f, 0.5f},
        {StereoMode::TabReversed, 0.5f, 0.25f, 0, 1, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        StereoComposition comp = CompositionOf(c.Mode);
        StereoSource s = ComposeSource(comp.Layout, comp.Swap, 1, c.U, c.V, c.Row);
        EXPECT_FALSE(s.Black);
        EXPECT_EQ(s.Eye, c.Eye) << static_cast<int>(c.Mode) << " " << c.U << "," << c.V;
        EXPECT_NEAR(s.U, c.SourceU, 1e-6);
        EXPECT_NEAR(s.V, c.SourceV, 1e-6);
    }
}

TEST(StereoTests, VrCentresShowTheEyeCentresAndCornersAreBlack) {
    // One half of a 16:9 screen is 8 wide for 9 high.
    float aspect = 8.0f / 9.0f;
    StereoSource centre = ComposeSource(StereoLayout::VrViewer, false, aspect, 0.25f, 0.5f, 0);
    EXPECT_FALSE(centre.Black);
    EXPECT_EQ(centre.Eye, 0);
    EXPECT_NEAR(centre.U, 0.5f, 1e-6);
    EXPECT_NEAR(centre.V, 0.5f, 1e-6);
    StereoSource rightCentre = ComposeSource(StereoLayout::VrViewer, true, aspect, 0.75f, 0.5f, 0);
    EXPECT_EQ(rightCentre.Eye, 1) << "swap is ignored by the VR layout";
    EXPECT_TRUE(ComposeSource(StereoLayout::VrViewer, false, aspect, 0.01f, 0.01f, 0).Black);
    EXPECT_TRUE(ComposeSource(StereoLayout::VrViewer, false, aspect, 0.99f, 0.99f, 0).Black);
    // The middle of a half's left side maps onto the eye image's left edge.
    StereoSource edge = ComposeSource(StereoLayout::VrViewer, false, aspect, 0.0f, 0.5f, 0);
    EXPECT_FALSE(edge.Black);
    EXPECT_NEAR(edge.U, 0.0f, 1e-5);
}

} // namespace
} // namespace Qor::Engine::Render
