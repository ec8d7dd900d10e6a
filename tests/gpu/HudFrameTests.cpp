// The HUD and the sniper scope drawn over the fixture archive on software Vulkan, read back from
// the frame's screenshot and compared with reviewed golden pictures; and pixel checks that do not
// depend on them.

#include "GoldenPicture.h"
#include "FrameShot.h"
#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "formats/levels/Dti.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/hud/HudView.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/HudFixtures.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;

// At 480 x 360 one canvas unit is one pixel.
constexpr int Width = 480;
constexpr int Height = 360;
constexpr int ChannelTolerance = 2;
// Red is 0 here, so red found beside the ring must come from the flash. Blue is not 0, so the bare
// background cannot pass for the scope's black side bars.
const Engine::Render::Colour Background{0, 0, 0.25f, 1};

// Tests draw a state through the HUD into the renderer's frame and read that frame back from a
// bitmap. One HUD serves a whole test, so its messages and its scope carry over from one shot to
// the next.
class HudFrameTests : public ::testing::Test {
protected:
    // Reports left from before this suite are taken here and dropped, so that the check in
    // TearDown answers for this suite's own tests.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    // The HUD comes last because it is built from the target, the archive, the description and the
    // Ui, and the target in turn needs the renderer and its window.
    void SetUp() override {
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        Resize(Width, Height);
        target = std::make_unique<Level::RendererTarget>(*renderer);
        fonts.FontArchive();
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(fonts.Root()));
        archive = Formats::Bni::FromBytes(
            std::make_shared<const Formats::ByteVector>(Authoring::BniFile(Tests::HudSprites())));
        auto dti = std::make_shared<Formats::Dti>();
        dti->Palette = Formats::Palette::FromRgb(Authoring::GradientRgb(256));
        description = dti;
        hud = std::make_unique<HudView>(*target, *archive, description, *ui, nullptr);
    }
    // Objects go in the reverse of the order in which they were built on one another. The report
    // check comes last, so what the validation layer says while the renderer is destroyed counts
    // too.
    void TearDown() override {
        hud.reset();
        target.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The canvas takes the target's aspect ratio with the first frame at the size.
    void Resize(int width, int height) {
        renderer->OffscreenWidth = width;
        renderer->OffscreenHeight = height;
        renderer->RenderFrame({}, Background);
    }

    Tests::PilImage Shoot() {
        // The counter gives each shot its own file, hud1.bmp, then hud2.bmp, so the second picture
        // of a test cannot be the first one read again.
        const std::string path = Path::Combine(folder.Path(), "hud" + std::to_string(++shots) + ".bmp");
        return Tests::RenderAndRead(*renderer, {}, Background, path);
    }

    // A HUD frame: a third of the countdown gone, items, a health bar, a red flash and a message.
    Tests::PilImage HudFrame() {
        static const std::vector<ItemPair> items = {{1, 3}, {2, 1}, {6, 0}, {3, 12}};
        HudState state;
        state.Health = 87;
        state.RedFlash = 60;
        state.Items = items;
        state.Selected = 1;
        state.SpecialCount = 4;
        state.BarValue = 300;
        state.BarMax = 900;
        state.TimeFraction = 2.0f / 3;
        // The doubled backslash puts a backslash and the letter n into the text, not a newline
        // character. A second HudFrame in one test adds the message again to the same HUD, and the
        // repeat test still expects the same pixels.
        hud->GetMessages()->AddText("AgA\\nAAgg", 0, 2);
        hud->GetMessages()->Update(0.1f);
        hud->Draw(state);
        return Shoot();
    }

    void EnterScope() {
        ScopeSnapshot scope;
        scope.Zoom = 0.25f;
        scope.Ammo = {2, 0, 1, 0, 3};
        scope.Selected = 5;
        scope.Strike = ScopeSnapshot::ValidTarget;
        scope.Views = {{2, {}, {}, 0}, {4, {}, {}, 2}, {3, {}, {}, 0}};
        // Forty steps of 1/60 second move the scope on by about 0.67 seconds.
        for (int i = 0; i < 40; ++i) {
            hud->Sniper()->Update(1 / 60.0f, scope); // aperture about two thirds shut, bar full grown
        }
    }

    // For the scope to show, EnterScope must run first. Nothing here advances its time, so two
    // calls in a row show the same moment.
    Tests::PilImage SniperFrame() {
        HudState state;
        state.Health = 64;
        hud->Draw(state);
        return Shoot();
    }

    static void ExpectGolden(const Tests::PilImage& image, const std::string& name) {
        Tests::ExpectGoldenPicture(image, name, ChannelTolerance);
    }

    Tests::DataFolderBuilder fonts;
    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Level::RendererTarget> target;
    std::unique_ptr<Menu::Ui> ui;
    std::shared_ptr<Formats::Bni> archive;
    std::shared_ptr<const Formats::Dti> description;
    std::unique_ptr<HudView> hud;
};

TEST_F(HudFrameTests, TheRingShowsItsPaletteColourInTheBottomRightCorner) {
    const Tests::PilImage image = HudFrame();
    ASSERT_TRUE(image.Ok);
    ASSERT_EQ(image.Width, Width);
    // The ring's top-left pixel (index 100, opaque) at canvas (480 - 64 - 16, 360 - 64 - 10), drawn
    // over the red flash.
    const auto& colours = description->Palette->Colours;
    const std::vector<std::uint8_t> shown = image.At(400, 286);
    for (std::size_t c = 0; c < 3; ++c) {
        // A palette entry takes four bytes, so index 100 starts at byte 400; its first three bytes
        // are compared with the pixel's channels.
        EXPECT_EQ(shown[c], colours[Tests::RingColour * 4 + c]) << "channel " << c;
    }
    // Left of it the flash tints the background.
    EXPECT_GT(image.At(399, 286)[0], 0);
}

TEST_F(HudFrameTests, AHudFrameMatchesItsGoldenPictureAndRepeatsExactly) {
    const Tests::PilImage first = HudFrame();
    ASSERT_TRUE(first.Ok);
    const Tests::PilImage again = HudFrame();
    EXPECT_EQ(first.Rgb, again.Rgb);
    ExpectGolden(first, "hud_frame");
}

TEST_F(HudFrameTests, ASniperFrameMatchesItsGoldenPictureAndRepeatsExactly) {
    EnterScope();
    const Tests::PilImage first = SniperFrame();
    const Tests::PilImage again = SniperFrame();
    ASSERT_TRUE(first.Ok);
    EXPECT_EQ(first.Rgb, again.Rgb);
    ExpectGolden(first, "hud_sniper_frame");
}

TEST_F(HudFrameTests, TheScopeOnAWideTargetHasBlackSideBars) {
    // The height gives 720 / 360 = 2 pixels to the unit, so each bar covers 160 pixels: columns 0
    // to 159 and 1120 to 1279. Column 155 is therefore close to the left bar's inner edge. The HUD
    // was built at 480 x 360 and has to follow the new size.
    Resize(1280, 720); // W = 640: bars 80 units wide on both sides
    EnterScope();
    const Tests::PilImage image = SniperFrame();
    ASSERT_TRUE(image.Ok);
    ASSERT_EQ(image.Width, 1280);
    for (int y : {10, 360, 710}) {
        EXPECT_EQ(image.At(5, y), (std::vector<std::uint8_t>{0, 0, 0})) << y;
        EXPECT_EQ(image.At(155, y), (std::vector<std::uint8_t>{0, 0, 0})) << y;
        EXPECT_EQ(image.At(1274, y), (std::vector<std::uint8_t>{0, 0, 0})) << y;
    }
}

} // namespace
} // namespace Qor::Game::Hud
