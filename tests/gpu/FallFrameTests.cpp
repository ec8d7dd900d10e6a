// A fall frame on software Vulkan: the posed model under a half wash with the HUD over it,
// compared with a reviewed golden picture, and a pixel check of the colour-only part that does
// not depend on it.

#include "FallGpuFixture.h"
#include "GoldenPicture.h"

#include "game/views/CameraView.h"

#include <utility>

namespace Qor::Game::Fall {
namespace {

constexpr int ChannelTolerance = 2;
constexpr float FallFieldOfView = 71.507774f;

// Above the model, looking down the fall's axis as the fall's camera does.
Engine::Render::View Camera() {
    return CameraView::Build({0, 0, 60}, {0, 0, -1}, {0, 1, 0}, FallFieldOfView, 4.0f / 3.0f, 0.5f, 8000)
        .ToRenderView();
}

class FallFrameTests : public FallGpuTest {
protected:
    // The pixel that shows a point of the world.
    static std::pair<int, int> PixelOf(Vector3 point) {
        const Matrix4x4 m = Camera().ViewProjection;
        const float w = point.X * m.M14 + point.Y * m.M24 + point.Z * m.M34 + m.M44;
        const float x = (point.X * m.M11 + point.Y * m.M21 + point.Z * m.M31 + m.M41) / w;
        const float y = (point.X * m.M12 + point.Y * m.M22 + point.Z * m.M32 + m.M42) / w;
        return {static_cast<int>((x + 1) / 2 * Width), static_cast<int>((1 - y) / 2 * Height)};
    }

    Tests::PilImage Frame() {
        Wash(0.5f, 0);
        models->DrawModel("YELT", Matrix4x4::Identity(), "YELTANIM", 2, 0, Engine::Render::DrawKind::DoubleSided);
        Yelt::Inventory inventory;
        inventory.slots = {{1, 1}, {2, 3}, {6, 1}};
        inventory.super_chain_gun = 14;
        hud->Draw(64, inventory, false, 0);
        return Shoot(Camera());
    }
};

TEST_F(FallFrameTests, APosedModelUnderAHalfWashWithTheHudMatchesItsGoldenPicture) {
    MakeHud();
    ASSERT_TRUE(hud->GetMessages()->Add("FALL_T1", 0, 3));
    hud->GetMessages()->Update(0.1f);
    const Tests::PilImage first = Frame();
    ASSERT_TRUE(first.Ok);
    ASSERT_EQ(first.Width, Width);
    const Tests::PilImage again = Frame();
    EXPECT_EQ(first.Rgb, again.Rgb);
    Tests::ExpectGoldenPicture(first, "fall_frame", ChannelTolerance);
}

TEST_F(FallFrameTests, TheColourOnlyPartShowsTheWashedPaletteColour) {
    MakeHud();
    const Tests::PilImage image = Frame();
    ASSERT_TRUE(image.Ok);
    // The pack's middle; colour 200 (200, 55, 146) half washed is (227, 155, 200).
    const auto [x, y] = PixelOf({10, 0, 0});
    const std::vector<std::uint8_t> shown = image.At(x, y);
    const std::vector<int> expected = {227, 155, 200};
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(shown[c], expected[c], 1) << "channel " << c;
    }
    // The body's texels (index 60: (60, 195, 102)) go through the washed palette texture:
    // (157, 225, 178).
    // Posed at frame 2 the body has risen by two steps, to y = 14, above the pack's top at 10.
    const std::vector<int> washed = {157, 225, 178};
    for (const Vector3 point : {Vector3{-10, 4, 0}, Vector3{-10, 12, 0}}) {
        const auto [bx, by] = PixelOf(point);
        const std::vector<std::uint8_t> body = image.At(bx, by);
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_NEAR(body[c], washed[c], 1) << "channel " << c << " at y " << point.Y;
        }
    }
    const auto [ax, ay] = PixelOf({10, 12, 0});
    EXPECT_EQ(image.At(ax, ay), (std::vector<std::uint8_t>{0, 0, 64}));
}

} // namespace
} // namespace Qor::Game::Fall
