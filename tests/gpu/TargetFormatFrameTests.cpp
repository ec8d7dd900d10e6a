// The render targets in either eight-bit channel order give the same picture: a lit scene with a
// textured mesh, a see-through texture, a blended rectangle and a 2D image, drawn plain, with
// gamma, with anti-aliasing and in stereo, read back from a screenshot and from a shown window.

#include "FrameShot.h"
#include "GoldenPicture.h"
#include "GpuTestSupport.h"
#include "OffscreenRenderer.h"
#include "WindowPixels.h"

#include "engine/platform/Window.h"
#include "engine/render/ColourFormat.h"
#include "engine/render/Renderer.h"

#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

constexpr int Width = 96;
constexpr int Height = 64;
constexpr SDL_GPUTextureFormat Rgba = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
constexpr SDL_GPUTextureFormat Bgra = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;

struct SettingsCase {
    std::string Name;
    std::function<void(Renderer&)> Apply;
};

class TargetFormatFrameTests : public ::testing::TestWithParam<SettingsCase> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void TearDown() override {
        Tests::CloseAndCheck(window, renderer);
    }

    void Open(bool hidden) {
        Tests::OpenOffscreen(window, renderer, Width, Height, hidden);
        renderer->SetVSync(VSync::IMMEDIATE);
        MakeScene();
    }

    // A checker of red and blue (palette entries 1 and 2) with see-through holes (index 0), and a
    // palette whose entries have distinct red and blue channels, so that swapped channels show.
    void MakeScene() {
        std::vector<std::uint8_t> palette(1024, 0);
        const std::array<std::array<std::uint8_t, 3>, 4> entries{{{0, 0, 0}, {230, 40, 10}, {20, 60, 240}, {250, 200, 30}}};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            palette[i * 4] = entries[i][0];
            palette[i * 4 + 1] = entries[i][1];
            palette[i * 4 + 2] = entries[i][2];
            palette[i * 4 + 3] = 255;
        }
        paletteId = renderer->CreatePaletteTexture(palette);
        std::vector<std::uint8_t> indices(8 * 8);
        for (std::size_t p = 0; p < indices.size(); ++p)
            indices[p] = static_cast<std::uint8_t>((p % 8 + p / 8) % 3);
        textureId = renderer->CreateIndexTexture(8, 8, indices);
        // Two quads at different depths facing the camera on -y, the near one tilted.
        auto quad = [](float y0, float y1, float size, float uvScale) {
            auto v = [](float x, float y, float z, float u, float w) {
                return Vertex{x, y, z, u, w, 255, 255, 255, 255};
            };
            return std::vector<Vertex>{v(-size, y0, -size, 0, 0), v(-size, y0, size, 0, uvScale),
                                       v(size, y1, size, uvScale, uvScale), v(-size, y0, -size, 0, 0),
                                       v(size, y1, size, uvScale, uvScale), v(size, y1, -size, uvScale, 0)};
        };
        std::vector<Vertex> vertices = quad(6, 6, 3, 2);
        const std::vector<Vertex> near = quad(2.5f, 3.5f, 1, 1);
        vertices.insert(vertices.end(), near.begin(), near.end());
        meshId = renderer->CreateMesh(vertices);
    }

    void QueueScene() {
        Material far{textureId, paletteId, {1, 1, 1, 1}};
        far.Kind = DrawKind::DoubleSided;
        renderer->Draw(meshId, 0, 6, far, 0);
        Material near{textureId, paletteId, {0.8f, 1, 0.6f, 1}};
        near.Kind = DrawKind::DoubleSided;
        renderer->Draw(meshId, 6, 6, near, 0);
        renderer->FillRect({20, 20, 120, 80}, {0.1f, 0.9f, 0.3f, 0.5f});
        renderer->DrawImage(textureId, paletteId, {8, 8}, {0, 0, 8, 8}, {300, 200, 120, 120}, {1, 1, 1, 1});
    }

    static View Camera() {
        View view;
        view.HasCamera = true;
        view.Eye = {0.3f, -2, 0.4f};
        view.Look = {0, 1, 0};
        view.Up = {0, 0, 1};
        view.Near = 0.5f;
        view.Projection = Qor::Matrix4x4::CreatePerspectiveFieldOfView(1.2f, 1.5f, 0.5f, 100);
        view.ViewProjection =
            Qor::Matrix4x4::CreateLookAt(view.Eye, view.Eye + view.Look, view.Up) * view.Projection;
        return view;
    }

    Tests::PilImage Shoot(SDL_GPUTextureFormat format) {
        renderer->SetColourFormat(format);
        QueueScene();
        const std::string path = Path::Combine(folder.Path(), "frame" + std::to_string(++shots) + ".bmp");
        return Tests::RenderAndRead(*renderer, Camera(), {0.4f, 0.3f, 0.9f, 1}, path);
    }

    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::int32_t paletteId = 0;
    std::int32_t textureId = 0;
    std::int32_t meshId = 0;
};

TEST_P(TargetFormatFrameTests, BothChannelOrdersGiveTheSamePicture) {
    Open(true);
    GetParam().Apply(*renderer);
    const Tests::PilImage rgba = Shoot(Rgba);
    const Tests::PilImage bgra = Shoot(Bgra);
    const Tests::PilImage rgbaAgain = Shoot(Rgba);
    ASSERT_TRUE(rgba.Ok && bgra.Ok && rgbaAgain.Ok);
    EXPECT_GE(Tests::ColourCount(rgba, 2), 5u) << "the scene draws its textures, rectangle and image";
    EXPECT_EQ(bgra.Rgb, rgba.Rgb);
    EXPECT_EQ(rgbaAgain.Rgb, rgba.Rgb);
    Tests::ExpectGoldenPicture(bgra, "target_format_" + GetParam().Name, 0);
}

// Shown in a window, the frame goes straight into the swapchain image (the gamma pass's result
// where there is one) instead of through a copy; the window shows the same picture.
TEST_P(TargetFormatFrameTests, AShownWindowShowsTheSamePicture) {
    Open(false);
    if (!Tests::CanReadWindowPixels(window->Handle())) {
        GTEST_SKIP() << "the window's pixels cannot be read here";
    }
    GetParam().Apply(*renderer);
    QueueScene();
    renderer->RenderFrame(Camera(), {0.4f, 0.3f, 0.9f, 1});
    const Tests::PilImage shown = Tests::ReadWindowPixels(window->Handle(), Width, Height);
    ASSERT_TRUE(shown.Ok) << shown.Output;
    Tests::ExpectGoldenPicture(shown, "target_format_" + GetParam().Name, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TargetFormatFrameTests,
    ::testing::Values(SettingsCase{"Plain", [](Renderer&) {}},
                      SettingsCase{"Gamma", [](Renderer& r) { r.Gamma = 1.6f; }},
                      SettingsCase{"Antialiased", [](Renderer& r) { r.Antialiasing = 2; }},
                      SettingsCase{"Stereo", [](Renderer& r) {
                                       r.StereoMode = StereoMode::Sbs;
                                       r.StereoSeparation = 0.5f;
                                   }}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.Name; });

// A shown window: the targets take the swapchain's channel order from the first frame on, and
// the frame reaches the window copied at full scale and converted when scaled.
TEST_F(TargetFormatFrameTests, AShownWindowDrawsInTheSwapchainsOrder) {
    Open(false);
    const SDL_GPUTextureFormat swapchain = SDL_GetGPUSwapchainTextureFormat(renderer->Device, window->Handle());
    for (std::int32_t scale : {100, 50, 100}) {
        renderer->RenderScale = scale;
        QueueScene();
        renderer->RenderFrame(Camera(), {0.4f, 0.3f, 0.9f, 1});
        EXPECT_EQ(renderer->ColourFormat, FrameColourFormat(swapchain)) << scale;
        EXPECT_GT(renderer->LastDrawCalls, 2) << scale;
    }
}

} // namespace
} // namespace Qor::Engine::Render
