// The heads view on the real renderer (software Vulkan under a private X server, the validation
// layer on): the draws of a frame read from the renderer's draw queue, nothing uploaded after
// the view is built, and seven heads over black against a reviewed golden picture with a pixel
// check of the flat face that does not depend on it.

#include "FramePixel.h"
#include "GoldenPicture.h"
#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Bni.h"
#include "game/menu/HeadsView.h"
#include "game/menu/ScreenView.h"
#include "game/views/CameraView.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/StatsFixtures.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

constexpr int Width = 480;
constexpr int Height = 360;
// The colour 40 the palette callback gives the head: the flat face's colour.
constexpr std::uint8_t FlatColour[3] = {10, 220, 60};

class HeadsViewFrameTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        data.File("MISC/STATS.MTI", Tests::StatsTextures());
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        target = std::make_unique<Level::RendererTarget>(*renderer);
        // The menu canvas on the 2D canvas, where the statistics screen draws its pages.
        ScreenView view(*renderer);
        view.Fit();
        canvas = view.ToScreen({0, 0, ScreenView::DefaultWidth, ScreenView::DefaultHeight});
    }
    void TearDown() override {
        target.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    std::unique_ptr<HeadsView> Make(const Authoring::Bytes& archive = Tests::StatsArchive()) {
        const auto bni = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(archive));
        const HeadsView::PaletteFilter filter = [](Formats::ByteSpan rgb) {
            Formats::ByteVector merged(rgb.begin(), rgb.end());
            std::copy(std::begin(FlatColour), std::end(FlatColour), merged.begin() + 40 * 3);
            return merged;
        };
        return std::make_unique<HeadsView>(*target, *bni, filter, Formats::QorData(data.Root()));
    }

    Tests::DataFolderBuilder data;
    Tests::TempFolder folder;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Level::RendererTarget> target;
    Engine::Render::Rect canvas;
};

TEST_F(HeadsViewFrameTests, EachHeadIsOneDrawPerMaterialAndFramesUploadNothing) {
    const auto view = Make();
    ASSERT_EQ(view->Items().size(), 3u);
    const std::size_t textures = renderer->Textures.size();
    const std::size_t buffers = renderer->VertexBuffers.size();
    struct Case {
        std::int32_t Shown;
        std::int32_t Total;
        std::size_t Heads;
    };
    const Case cases[] = {{3, 3, 3}, {7, 7, 7}, {40, 40, 16}, {0, 7, 0}, {20, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Shown << " of " << c.Total);
        view->Spin(c.Shown, 0.1f);
        view->Draw(c.Shown, c.Total, canvas);
        EXPECT_EQ(renderer->Queue.Current(), nullptr);
        EXPECT_TRUE(renderer->Queue.MainList().empty());
        if (c.Heads == 0) {
            EXPECT_TRUE(renderer->Queue.Layers().empty());
        } else {
            ASSERT_EQ(renderer->Queue.Layers().size(), 1u);
            const Engine::Render::OverlayLayer& layer = *renderer->Queue.Layers()[0];
            EXPECT_EQ(layer.Rect, canvas);
            EXPECT_EQ(layer.DrawList.size(), c.Heads * view->Items().size());
            for (const Engine::Render::DrawItem& draw : layer.DrawList) {
                EXPECT_EQ(draw.Buffer, view->Mesh());
            }
        }
        renderer->RenderFrame({}, {0, 0, 0, 1});
        EXPECT_EQ(renderer->Textures.size(), textures);
        EXPECT_EQ(renderer->VertexBuffers.size(), buffers);
    }
    // A view without the head model draws nothing.
    const auto empty = Make(Authoring::BniFile({{"PAL", Tests::HeadPaletteRgb()}}));
    empty->Draw(3, 3, canvas);
    EXPECT_TRUE(renderer->Queue.Layers().empty());
    renderer->Queue.Discard();
}

TEST_F(HeadsViewFrameTests, SevenHeadsOverBlackMatchTheirGoldenPicture) {
    const auto view = Make();
    view->Draw(7, 7, canvas);
    const std::string path = Path::Combine(folder.Path(), "heads.bmp");
    renderer->RenderFrame({}, {0, 0, 0, 1}, path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);

    // The centre of the first head (left of the upper row) shows the flat face's colour.
    const CameraView camera = CameraView::Build({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::bit_cast<float>(0x428F03FBu),
                                                canvas.Width / canvas.Height, 0.5f, 1000.0f);
    const Vector3 first = HeadsView::Positions(7, 7)[0];
    const auto [x, y] = Tests::PixelOf(camera.ViewProjection, first, static_cast<int>(canvas.Width),
                                       static_cast<int>(canvas.Height));
    const std::vector<std::uint8_t> shown = image.At(x + static_cast<int>(canvas.X), y + static_cast<int>(canvas.Y));
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(shown[c], FlatColour[c], 2) << c;
    }
    Tests::ExpectGoldenPicture(image, "heads_seven", 2, 16);
}

} // namespace
} // namespace Qor::Game::Menu
