// The sky panorama and a mirror seen across the panorama's seam, where its columns wrap around,
// with nearest and bilinear sampling, against reviewed frames.

#include "FrameShot.h"
#include "GoldenPicture.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

constexpr int Width = 64;
constexpr int Height = 48;
constexpr int WrapWidth = 16;
constexpr int PanoramaHeight = 8;

// Name is both the suffix of the test's name, so it keeps to letters and digits, and the end of
// the golden picture's name, so renaming a case also changes the picture it is compared with.
struct SkyCase {
    std::string Name;
    std::int32_t Sampling; // 0 nearest, 1 bilinear
    Vector3 Look;
    // Counted in panorama columns: 5.5 of the 16 columns are 123.75 degrees, which turns the seam
    // from +y at 90 degrees to 213.75 degrees, the direction (-0.83, -0.56).
    float PanoramaOffset;
};

class SkyPanoramaFrameTests : public ::testing::TestWithParam<SkyCase> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        Tests::OpenOffscreen(window, renderer, Width, Height);
    }
    void TearDown() override {
        Tests::CloseAndCheck(window, renderer);
    }

    // A palette of 32 distinct colours and a panorama whose every column and row differ.
    SkySettings Sky(const SkyCase& row) {
        // The fourth byte of each entry stays 255. The formulas stay within a byte for the 32
        // entries: at i = 31 they give 248, 69 and 240.
        std::vector<std::uint8_t> palette(1024, 255);
        for (std::size_t i = 0; i < 32; ++i) {
            palette[i * 4] = static_cast<std::uint8_t>(i * 8);
            palette[i * 4 + 1] = static_cast<std::uint8_t>(255 - i * 6);
            palette[i * 4 + 2] = static_cast<std::uint8_t>((i % 4) * 80);
        }
        std::vector<std::uint8_t> indices;
        // One column right adds 1 and one row down adds 3, so a picture shifted by a column or a
        // row shows. The indices stay within 1 to 29, which leaves 30 and 31 to the top and bottom
        // colours alone.
        for (int r = 0; r < PanoramaHeight; ++r) {
            for (int c = 0; c < WrapWidth; ++c)
                indices.push_back(static_cast<std::uint8_t>(1 + (c + 3 * r) % 29));
        }
        SkySettings sky;
        sky.SkyTexture = renderer->CreateIndexTexture(WrapWidth, PanoramaHeight, indices);
        sky.MirrorTexture = sky.SkyTexture;
        sky.PaletteTexture = renderer->CreatePaletteTexture(palette);
        sky.WrapWidth = WrapWidth;
        sky.HorizonRow = PanoramaHeight / 2.0f;
        sky.PanoramaOffset = row.PanoramaOffset;
        sky.PanoramaHeight = PanoramaHeight;
        sky.TopColour = 30;
        sky.BottomColour = 31;
        sky.Sampling = row.Sampling;
        return sky;
    }

    static View Camera(const Vector3& look) {
        View view;
        view.HasCamera = true;
        view.Look = look;
        view.Up = {0, 0, 1};
        view.Near = 0.1f;
        // The aspect ratio is that of the 64 x 48 target, and the near distance repeats view.Near;
        // change them together.
        view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(1.4f, 4.0f / 3.0f, 0.1f, 100);
        view.ViewProjection = Matrix4x4::CreateLookAt(view.Eye, view.Look, view.Up) * view.Projection;
        return view;
    }

    // A mirror wall over the left of the picture, across the seam's side.
    void DrawMirror(const Vector3& look) {
        // For the look (0, 1, 0.1) the side is (1, 0, 0) and the centre (-3, 5, 0.5), so the wall
        // runs from x = -6 to x = 0 and its right edge stands in the middle of the picture.
        const Vector3 side = Vector3::Normalize(Vector3::Cross(look, {0, 0, 1}));
        const Vector3 centre = look * 5.0f - side * 3.0f;
        auto at = [&](float s, float z) {
            const Vector3 p = centre + side * s + Vector3{0, 0, z};
            return Vertex{p.X, p.Y, p.Z, 0, 0, 255, 255, 255, 255};
        };
        const std::vector<Vertex> wall{at(-3, -1), at(3, -1), at(3, 1), at(-3, -1), at(3, 1), at(-3, 1)};
        Material mirror;
        mirror.Kind = DrawKind::Mirror;
        mirror.RowShift = 2;
        renderer->Draw(renderer->CreateMesh(wall), 0, 6, mirror, 0);
    }

    Tests::TempFolder folder;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

TEST_P(SkyPanoramaFrameTests, TheSkyAndTheMirrorShowTheReviewedFrame) {
    const SkyCase& row = GetParam();
    // The sky's settings and the queued mirror have to be in place before RenderAndRead draws the
    // frame.
    renderer->Sky = Sky(row);
    DrawMirror(row.Look);
    // The clear colour is pure red, which no palette entry equals, so a pixel that neither the sky
    // nor the mirror covers differs from them.
    const Tests::PilImage image =
        Tests::RenderAndRead(*renderer, Camera(row.Look), {1, 0, 0, 1}, Path::Combine(folder.Path(), "sky.bmp"));
    ASSERT_TRUE(image.Ok);
    // Keeps a nearly flat frame from being accepted or taken as a golden picture.
    EXPECT_GE(Tests::ColourCount(image), 10u);
    Tests::ExpectGoldenPicture(image, "sky_panorama_" + row.Name, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Seams, SkyPanoramaFrameTests,
    ::testing::Values(
        // Looking along +y the panorama's columns wrap in the middle of the picture.
        SkyCase{"NearestAcrossTheSeam", 0, {0, 1, 0.1f}, 0}, SkyCase{"BilinearAcrossTheSeam", 1, {0, 1, 0.1f}, 0},
        // The offset moves the seam round to about (-0.83, -0.56).
        SkyCase{"BilinearShiftedSeam", 1, {-0.8f, -0.6f, -0.2f}, 5.5f},
        SkyCase{"NearestUpAtTheTopColour", 0, {0.2f, 1, 1.2f}, 2.25f}),
    [](const ::testing::TestParamInfo<SkyCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
