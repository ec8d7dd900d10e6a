// The Enhanced passes on the renderer's device: a lit floor with a point light and a shadow
// caster, the frame without area lighting, the anti-aliasing sample counts, the passes'
// targets and a heap that stays flat over many frames.

#include "FrameShot.h"
#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The sanitizer runtime's count of allocated bytes (g++ ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <memory>
#include <vector>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

constexpr int Width = 128;
constexpr int Height = 96;
constexpr Colour Black{0, 0, 0, 1};

// Bytes of the heap in use, the driver's allocations included (the sanitizer's count when it
// is on: its quarantine keeps freed blocks in the process for a while).
std::int64_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

// A horizontal square of half-side h around (x, y) at height z.
std::vector<Vertex> Square(float x, float y, float z, float h) {
    Vertex a{x - h, y - h, z, 0, 0, 255, 255, 255, 255};
    Vertex b{x + h, y - h, z, 1, 0, 255, 255, 255, 255};
    Vertex c{x + h, y + h, z, 1, 1, 255, 255, 255, 255};
    Vertex d{x - h, y + h, z, 0, 1, 255, 255, 255, 255};
    return {a, b, c, a, c, d};
}

// The sun of every arena, white, over a dim sky and ground; no haze to speak of.
AreaLight Outdoors(std::int32_t shadows) {
    AreaLight light;
    light.SunDirection = {-0.32898998f, 0.46984631f, -0.81915206f};
    light.SunColour = {1, 1, 1};
    light.SkyColour = {0.2f, 0.2f, 0.2f};
    light.GroundColour = {0.1f, 0.1f, 0.1f};
    light.Exposure = 1;
    light.Shadows = shadows;
    light.ShadowExtent = 300;
    light.Reserved = 1;
    light.HazeDensity = 0.0002f;
    return light;
}

class EnhancedFrameTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->EnhancedLook = true;
        std::vector<Vertex> vertices = Square(0, 0, 0, 60);
        // The caster floats 10 units above the floor: its shadow falls 4 units toward -x and
        // 5.7 toward +y of it.
        std::vector<Vertex> caster = Square(10, -10, 10, 1.5f);
        vertices.insert(vertices.end(), caster.begin(), caster.end());
        scene = renderer->CreateMesh(vertices);
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // A camera 60 units above the origin looking straight down, +y up on the screen.
    static View Camera() {
        View view;
        view.HasCamera = true;
        view.Eye = {0, 0, 60};
        view.Look = {0, 0, -1};
        view.Up = {0, 1, 0};
        view.Near = 0.1f;
        view.Projection = Matrix4x4::CreatePerspectiveFieldOfView(1.0f, 4.0f / 3.0f, 0.1f, 200);
        view.ViewProjection = Matrix4x4::CreateLookAt(view.Eye, view.Eye + view.Look, view.Up) * view.Projection;
        Matrix4x4::Invert(Matrix4x4::CreateLookAt({0, 0, 0}, view.Look, view.Up) * view.Projection,
                          view.ClipToDirection);
        return view;
    }

    // The lit floor and caster, and a light above the floor at (-10, 10).
    void QueueScene() {
        Material material;
        material.Kind = DrawKind::DoubleSided;
        material.Shading = 1;
        material.Tint = {0.6f, 0.6f, 0.6f, 1};
        renderer->Draw(scene, 0, 12, material, 0);
        renderer->Lights.Clear();
        renderer->Lights.Add({{-10, 10, 2}, {3, 3, 3}, 12});
    }

    Tests::PilImage Shoot() {
        std::string path = Path::Combine(folder.Path(), "frame" + std::to_string(++shots) + ".bmp");
        return Tests::RenderAndRead(*renderer, Camera(), Black, path);
    }

    // Sum of the channels of the pixel that shows floor point (x, y).
    static int BrightnessAt(const Tests::PilImage& image, float x, float y) {
        const Matrix4x4 m = Camera().ViewProjection;
        float w = x * m.M14 + y * m.M24 + m.M44;
        float cx = (x * m.M11 + y * m.M21 + m.M41) / w;
        float cy = (x * m.M12 + y * m.M22 + m.M42) / w;
        int px = std::clamp(static_cast<int>((cx * 0.5f + 0.5f) * Width), 0, image.Width - 1);
        int py = std::clamp(static_cast<int>((0.5f - cy * 0.5f) * Height), 0, image.Height - 1);
        std::vector<std::uint8_t> rgb = image.At(px, py);
        return rgb[0] + rgb[1] + rgb[2];
    }

    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::int32_t scene = 0;
};

TEST_F(EnhancedFrameTests, LitFloorIsBrighterNearTheLightAndDarkerInTheShadow) {
    renderer->AreaLighting = Outdoors(1);
    QueueScene();
    Tests::PilImage image = Shoot();
    EXPECT_EQ(renderer->ShadowPasses, 1);
    int open = BrightnessAt(image, -10, -10);
    int nearLight = BrightnessAt(image, -10, 10);
    int shadow = BrightnessAt(image, 6, -4.3f);
    int besideShadow = BrightnessAt(image, -2, -4.3f);
    EXPECT_GT(open, 60);
    EXPECT_GT(nearLight, open + 60);
    EXPECT_LT(shadow, besideShadow - 60);
    EXPECT_NEAR(besideShadow, open, 3);

    // The same frame again gives the same picture.
    QueueScene();
    EXPECT_EQ(Shoot().Rgb, image.Rgb);
    EXPECT_EQ(renderer->SunMatrix, std::nullopt);
}

TEST_F(EnhancedFrameTests, WithoutShadowsThereIsNoShadowPass) {
    renderer->AreaLighting = Outdoors(0);
    QueueScene();
    Tests::PilImage image = Shoot();
    EXPECT_EQ(renderer->ShadowPasses, 0);
    // Only the caster's ambient occlusion darkens the floor below it a little.
    EXPECT_NEAR(BrightnessAt(image, 6, -4.3f), BrightnessAt(image, -2, -4.3f), 20);
    EXPECT_NE(renderer->SceneColour, nullptr);
    EXPECT_NE(renderer->ShadowMap, nullptr); // made with the other targets, only left unused
}

TEST_F(EnhancedFrameTests, WithoutAreaLightingTheFrameIsTheClassicPicture) {
    ResourceMark mark = renderer->Mark();
    std::int32_t own = renderer->CreateMesh(Square(0, 0, 0, 60));
    Material plain;
    plain.Kind = DrawKind::DoubleSided;
    plain.Tint = {0.2f, 0.4f, 0.6f, 1};
    renderer->Draw(own, 0, 6, plain, 0);
    Tests::PilImage classic = Shoot();
    EXPECT_EQ(classic.At(Width / 2, Height / 2), (std::vector<std::uint8_t>{51, 102, 153}));

    renderer->AreaLighting = Outdoors(1);
    renderer->Draw(own, 0, 6, plain, 0);
    Tests::PilImage lit = Shoot();
    EXPECT_EQ(renderer->ShadowPasses, 1);
    EXPECT_NE(renderer->SceneColour, nullptr);

    // Releasing the level's resources drops its lighting too.
    renderer->ReleaseSince(mark);
    EXPECT_FALSE(renderer->AreaLighting.has_value());
    own = renderer->CreateMesh(Square(0, 0, 0, 60));
    renderer->Draw(own, 0, 6, plain, 0);
    EXPECT_EQ(Shoot().Rgb, classic.Rgb);
    EXPECT_EQ(renderer->ShadowPasses, 1);
}

TEST_F(EnhancedFrameTests, AntialiasingTakesTheCountsTheDeviceOffers) {
    // Software Vulkan offers 1 and 4 samples.
    struct Case {
        std::int32_t Antialiasing;
        std::int32_t Samples;
    };
    for (Case c : {Case{1, 1}, Case{2, 4}, Case{0, 1}, Case{2, 4}}) {
        SCOPED_TRACE(c.Antialiasing);
        renderer->Antialiasing = c.Antialiasing;
        EXPECT_EQ(renderer->ChooseSampleCount(), c.Samples);
        renderer->AreaLighting = Outdoors(1);
        QueueScene();
        renderer->FillRect({0, 0, 20, 20}, {0, 1, 0, 1}); // the 2D overlay after the post pass
        Tests::PilImage lit = Shoot();
        EXPECT_EQ(lit.At(1, 1), (std::vector<std::uint8_t>{0, 255, 0}));
        EXPECT_EQ(renderer->SampleCount, c.Samples);
        EXPECT_EQ(renderer->MsaaColour != nullptr, c.Samples > 1);
        EXPECT_EQ(renderer->MsaaDepth != nullptr, c.Samples > 1);
        EXPECT_GT(BrightnessAt(lit, -10, 10), BrightnessAt(lit, -10, -10) + 60);
        EXPECT_LT(BrightnessAt(lit, 6, -4.3f), BrightnessAt(lit, -2, -4.3f) - 60);

        renderer->AreaLighting.reset();
        Material plain;
        plain.Kind = DrawKind::DoubleSided;
        plain.Tint = {0.2f, 0.4f, 0.6f, 1};
        renderer->Draw(scene, 0, 6, plain, 0);
        renderer->FillRect({0, 0, 20, 20}, {0, 1, 0, 1}); // in the scene's own pass here
        Tests::PilImage classic = Shoot();
        EXPECT_EQ(classic.At(Width / 2, Height / 2), (std::vector<std::uint8_t>{51, 102, 153}));
        EXPECT_EQ(classic.At(1, 1), (std::vector<std::uint8_t>{0, 255, 0}));
    }
}

TEST_F(EnhancedFrameTests, EachStereoEyeDrawsTheEnhancedScene) {
    renderer->StereoMode = StereoMode::Sbs;
    renderer->StereoSeparation = 0.5f;
    renderer->AreaLighting = Outdoors(1);
    QueueScene();
    Tests::PilImage image = Shoot();
    EXPECT_EQ(renderer->ShadowPasses, 2);
    // Both halves show the lit floor, brighter toward the light in the upper left.
    for (int half : {0, 1}) {
        int x = half * Width / 2;
        std::vector<std::uint8_t> bright = image.At(x + Width / 8, Height / 4);
        std::vector<std::uint8_t> plain = image.At(x + Width / 8, Height * 3 / 4);
        EXPECT_GT(bright[0], plain[0]) << half;
        EXPECT_GT(plain[0], 20) << half;
    }
}

TEST_F(EnhancedFrameTests, QualityRemakesTheShadowMapAndOcclusionTarget) {
    renderer->AreaLighting = Outdoors(1);
    QueueScene();
    Shoot();
    ASSERT_NE(renderer->ShadowMap, nullptr);
    ASSERT_NE(renderer->OcclusionTarget, nullptr);
    EXPECT_NE(renderer->SceneDepth, nullptr);
    SDL_GPUTexture* colour = renderer->SceneColour;

    renderer->SetQuality(Quality::Full); // unchanged: nothing released
    EXPECT_NE(renderer->ShadowMap, nullptr);
    renderer->SetQuality(Quality::Mobile);
    EXPECT_EQ(renderer->Quality, Quality::Mobile);
    EXPECT_EQ(renderer->ShadowMap, nullptr);
    EXPECT_EQ(renderer->OcclusionTarget, nullptr);
    EXPECT_EQ(renderer->SceneColour, colour);

    // Half-resolution occlusion on an odd-sized target still lights the floor.
    renderer->OffscreenWidth = Width - 1;
    renderer->OffscreenHeight = Height - 1;
    QueueScene();
    Tests::PilImage image = Shoot();
    EXPECT_EQ(image.Width, Width - 1);
    EXPECT_NE(renderer->ShadowMap, nullptr);
    EXPECT_NE(renderer->OcclusionTarget, nullptr);
    EXPECT_LT(BrightnessAt(image, 6, -4.3f), BrightnessAt(image, -2, -4.3f) - 60);

    // A new render target size drops every target but the shadow map.
    SDL_GPUTexture* shadowMap = renderer->ShadowMap;
    renderer->AreaLighting.reset();
    renderer->OffscreenWidth = Width;
    renderer->RenderFrame(Camera(), Black);
    EXPECT_EQ(renderer->ShadowMap, shadowMap);
    EXPECT_EQ(renderer->SceneColour, nullptr);
    EXPECT_EQ(renderer->OcclusionTarget, nullptr);
}

TEST_F(EnhancedFrameTests, ManyFramesOfManyItemsKeepTheHeapFlat) {
    // Items of lit and unlit, plain and textured surfaces, each with its own tint, so that the
    // pixel uniforms are uploaded for every item of every frame.
    renderer->AreaLighting = Outdoors(1);
    std::vector<std::uint8_t> palette(1024, 255);
    std::int32_t paletteId = renderer->CreatePaletteTexture(palette);
    std::int32_t texture = renderer->CreateIndexTexture(2, 4, std::vector<std::uint8_t>{1, 2, 2, 1, 3, 4, 4, 3});
    auto frame = [&] {
        for (int i = 0; i < 8; ++i) {
            Material material;
            material.Kind = i % 2 == 0 ? DrawKind::Solid : DrawKind::DoubleSided;
            material.Shading = 1 + i % 2;
            material.Tint = {0.1f * static_cast<float>(i), 0.5f, 0.6f, 1};
            if (i >= 4) {
                material.Texture = texture;
                material.Palette = paletteId;
                material.Frames = i % 2 + 1;
            }
            renderer->Draw(scene, 0, 12, material, i % 2);
        }
        renderer->Lights.Clear();
        renderer->Lights.Add({{-10, 10, 2}, {3, 3, 3}, 12});
        renderer->RenderFrame(Camera(), Black);
    };
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    std::int64_t warm = LiveHeapBytes();
    for (int i = 0; i < 150; ++i) {
        frame();
    }
    std::int64_t grown = LiveHeapBytes() - warm;
    EXPECT_LT(grown, 4 << 20) << grown << " bytes more after 150 frames";
}

class EnhancedItemTests : public EnhancedFrameTests {
protected:
    std::int32_t RedBluePalette() {
        std::vector<std::uint8_t> bytes(1024, 0);
        bytes[4] = 255; // 1 red
        bytes[7] = 255;
        bytes[10] = 255; // 2 blue
        bytes[11] = 255;
        return renderer->CreatePaletteTexture(bytes);
    }

    // A 2 x 2 image over the whole canvas: red and blue in a checkerboard.
    Tests::PilImage ShootCheckerboard() {
        std::int32_t palette = RedBluePalette();
        std::int32_t texture = renderer->CreateIndexTexture(2, 2, std::vector<std::uint8_t>{1, 2, 2, 1});
        float canvasWidth = renderer->GetAspectRatio() * 360;
        renderer->DrawImage(texture, palette, {2, 2}, {0, 0, 2, 2}, {0, 0, canvasWidth, 360}, {1, 1, 1, 1});
        return Shoot();
    }
};

TEST_F(EnhancedItemTests, OverlaysUnderTheEnhancedLookAreFilteredThroughTheirPalette) {
    renderer->EnhancedLook = false;
    Tests::PilImage nearest = ShootCheckerboard();
    EXPECT_EQ(nearest.At(Width / 2 - 1, Height / 2 - 1), (std::vector<std::uint8_t>{255, 0, 0}));
    EXPECT_EQ(nearest.At(Width / 2, Height / 2 - 1), (std::vector<std::uint8_t>{0, 0, 255}));

    renderer->EnhancedLook = true;
    Tests::PilImage filtered = ShootCheckerboard();
    // At a texel's centre its own colour; toward the rim it fades, the texels beyond being clear.
    EXPECT_GE(filtered.At(Width / 4, Height / 4)[0], 250);
    EXPECT_LT(filtered.At(0, 0)[0], 128);
    std::vector<std::uint8_t> centre = filtered.At(Width / 2, Height / 2);
    EXPECT_NEAR(centre[0], 128, 4);
    EXPECT_EQ(centre[1], 0);
    EXPECT_NEAR(centre[2], 128, 4);
}

TEST_F(EnhancedItemTests, OverlayWithAReplacementSamplesItsImage) {
    std::int32_t palette = RedBluePalette();
    std::int32_t texture = renderer->CreateIndexTexture(2, 2, std::vector<std::uint8_t>{1, 2, 2, 1});
    std::vector<std::uint8_t> green(4 * 4 * 4, 0);
    for (std::size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    renderer->UploadRgbaImage(texture, palette, 4, 4, green);
    float canvasWidth = renderer->GetAspectRatio() * 360;
    renderer->DrawImage(texture, palette, {2, 2}, {0, 0, 2, 2}, {0, 0, canvasWidth, 360}, {1, 1, 1, 1});
    EXPECT_EQ(Shoot().At(Width / 2, Height / 2), (std::vector<std::uint8_t>{0, 255, 0}));
}

TEST_F(EnhancedItemTests, TransparentTexelsOfEnhancedSurfacesAreDiscarded) {
    std::int32_t palette = RedBluePalette();
    std::int32_t mesh = renderer->CreateMesh(Square(0, 0, 0, 60));
    for (std::uint8_t index : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(index));
        Material material;
        material.Texture = renderer->CreateIndexTexture(1, 1, std::vector<std::uint8_t>{index});
        material.Palette = palette;
        material.Kind = DrawKind::DoubleSided;
        material.Shading = 2;
        renderer->Draw(mesh, 0, 6, material, 0);
        std::vector<std::uint8_t> centre = Shoot().At(Width / 2, Height / 2);
        EXPECT_NEAR(centre[0], index == 1 ? 255 : 0, 1);
        EXPECT_EQ(centre[1], 0);
        EXPECT_EQ(centre[2], 0);
    }
}

} // namespace
} // namespace Qor::Engine::Render
