// The developer overlay and a half-open console panel drawn with the fixture's small font on
// software Vulkan, at 1280 x 720 and in a 4:3 window, read back from the frame's screenshot and
// compared with reviewed golden pictures; a second run gives the same picture.

#include "FrameShot.h"
#include "GoldenPicture.h"
#include "GpuTestSupport.h"

#include "engine/diagnostics/LogRing.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/devtools/CommandHistory.h"
#include "game/devtools/CommandRegistry.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/DevUi.h"
#include "game/devtools/DevUiView.h"
#include "game/hud/Fonts.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::DevTools {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;

constexpr int ChannelTolerance = 2;
const Engine::Render::Colour Background{0.2f, 0.3f, 0.2f, 1};

// The overlay's text stays as first built: the clock never moves.
std::int64_t FixedClock() { return 1; }

class DevUiFrameTests : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        const auto [width, height] = GetParam();
        window = std::make_unique<Window>("QOR", width, height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = width;
        renderer->OffscreenHeight = height;
        renderer->RenderFrame({}, Background);
        target = std::make_unique<Level::RendererTarget>(*renderer);
        data.FontArchive();
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()));
        fonts = std::make_unique<Menu::Fonts>(*target, *ui->MenuArchive, nullptr, nullptr);
        for (int k = 0; k < 30; ++k) {
            ring.Add(fmt::format("line {} {}", k, std::string(static_cast<std::size_t>(k + 1), 'a')));
        }
    }
    void TearDown() override {
        fonts.reset();
        target.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // A frame of fresh views: the overlay over a plain frame, or the panel half open with the
    // overlay below it and the close box.
    Tests::PilImage Frame(bool panel) {
        DevUiView view(*target, fonts->Small, &FixedClock);
        view.Console->ShowCloseBox = 1;
        view.StatusLines = {"display aaaa", "layout aa"};
        auto console = std::make_shared<DevConsole>(std::make_shared<CommandRegistry>(),
                                                    std::make_shared<CommandHistory>(), ring,
                                                    [](const std::string&) {});
        console->IsOpen = panel ? 1 : 0;
        console->Slide = panel ? 0.5f : 0;
        console->Line = "aaa a";
        const DevUi devUi(console, [] {});
        DevSession session(ring);
        session.Overlay = 1;
        // The font has a glyph only for 'a': numbers that differ from run to run (the working set)
        // draw nothing, and the widest line is the screen's, so the box keeps its size; the
        // renderer's counters, which precede visible text, are set.
        renderer->LastDrawCalls = 12;
        renderer->LastTriangles = 345;
        renderer->LastWaitMs = 1.5f;
        view.Draw(devUi, session, [] { return std::vector<std::string>{std::string(100, 'a'), "a a"}; });
        const std::string path = Path::Combine(folder.Path(), fmt::format("devui{}.bmp", ++shots));
        return Tests::RenderAndRead(*renderer, {}, Background, path);
    }

    std::string Name(const char* what) const {
        return fmt::format("devui_{}_{}x{}", what, GetParam().first, GetParam().second);
    }

    Tests::DataFolderBuilder data;
    Tests::TempFolder folder;
    int shots = 0;
    Engine::Diagnostics::LogRing ring{500};
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Level::RendererTarget> target;
    std::unique_ptr<Menu::Ui> ui;
    std::unique_ptr<Menu::Fonts> fonts;
};

TEST_P(DevUiFrameTests, TheOverlayOverAPlainFrameMatchesItsGoldenPicture) {
    const Tests::PilImage first = Frame(false);
    ASSERT_TRUE(first.Ok);
    const Tests::PilImage again = Frame(false);
    EXPECT_EQ(first.Rgb, again.Rgb);
    Tests::ExpectGoldenPicture(first, Name("overlay"), ChannelTolerance);
}

TEST_P(DevUiFrameTests, AHalfOpenPanelWithThirtyLogLinesMatchesItsGoldenPicture) {
    const Tests::PilImage first = Frame(true);
    ASSERT_TRUE(first.Ok);
    const Tests::PilImage again = Frame(true);
    EXPECT_EQ(first.Rgb, again.Rgb);
    Tests::ExpectGoldenPicture(first, Name("panel"), ChannelTolerance);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DevUiFrameTests, ::testing::Values(std::pair{1280, 720}, std::pair{960, 720}));

} // namespace
} // namespace Qor::Game::DevTools
