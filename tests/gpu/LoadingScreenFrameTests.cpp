// The loading screen drawn through the load progress on software Vulkan: a fixture loading
// picture with its text and bar compared with a reviewed golden picture, pixel checks of the bar
// that do not depend on it, blank frames without a picture, and the renderer's view settings
// left as the level under construction made them.

#include "GoldenPicture.h"
#include "GpuTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/run/LoadProgress.h"
#include "game/flow/LoadingScreen.h"
#include "game/run/Settings.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/io/Path.h"

#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Flow {
namespace {

using Engine::Platform::Window;
using Engine::Render::GpuBackend;
using Engine::Render::Renderer;

// A 4:3 target: the canvas is 480 x 360 units, 4/3 pixels each, and the loading screen's 600-unit
// canvas is cropped to it, virtual x 60 at the left edge.
constexpr int Width = 640;
constexpr int Height = 480;
constexpr int PictureWidth = 160;
constexpr int PictureHeight = 100;
constexpr std::uint8_t Bar[3] = {220, 30, 30};
constexpr std::uint8_t Frame[3] = {30, 220, 40};

// Window pixel of a virtual point.
int PixelX(float x) {
    return static_cast<int>((x - 60) * 4 / 3);
}
int PixelY(float y) {
    return static_cast<int>(y * 4 / 3);
}

// A palette of distinct colours with the bar's colour at 3 and the outline's at 4, then a picture
// of stripes of the colours 10 to 15.
Authoring::Bytes LoadingPicture() {
    Authoring::Bytes bytes;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* colour = nullptr;
        if (i == 3) {
            colour = Bar;
        } else if (i == 4) {
            colour = Frame;
        }
        bytes.push_back(colour ? colour[0] : static_cast<std::uint8_t>(i * 7));
        bytes.push_back(colour ? colour[1] : static_cast<std::uint8_t>(i * 13));
        bytes.push_back(colour ? colour[2] : static_cast<std::uint8_t>(255 - i));
    }
    bytes.insert(bytes.end(), {PictureWidth, 0, PictureHeight, 0});
    for (int y = 0; y < PictureHeight; ++y) {
        for (int x = 0; x < PictureWidth; ++x) {
            bytes.push_back(static_cast<std::uint8_t>(10 + (x / 16 + y / 10) % 6));
        }
    }
    return bytes;
}

class LoadingScreenFrameTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes({{"LOAD_MSG", {'A', 'g', 'A', 0}}}));
        data.File("misc/LOAD_3.LBB", LoadingPicture());
        data.File("misc/load_4.lbb", Authoring::Bytes(768, 200));
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Renderer>(*window, GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer,
                                        *audio, input, settings, user.Path());
    }
    void TearDown() override {
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // One frame of the level's loading screen drawn through a progress report.
    Tests::PilImage Loading(std::int32_t level, float fraction) {
        LoadingScreen screen(*ui, level);
        const std::string path = Path::Combine(folder.Path(), "load" + std::to_string(++shots) + ".bmp");
        LoadProgress progress([&](float reported) { screen.Draw(reported, &path); });
        progress.Report(fraction);
        Tests::PilImage image = Tests::ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        return image;
    }

    static bool Shows(const Tests::PilImage& image, int x, int y, const std::uint8_t* colour) {
        const std::vector<std::uint8_t> shown = image.At(x, y);
        return shown == std::vector<std::uint8_t>{colour[0], colour[1], colour[2]};
    }

    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Settings settings;
    std::unique_ptr<Menu::Ui> ui;
};

TEST_F(LoadingScreenFrameTests, HalfwayFrameMatchesItsGoldenPicture) {
    const Tests::PilImage image = Loading(3, 0.5f);
    ASSERT_TRUE(image.Ok);
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);
    // Inside the filled half of the bar its colour, palette entry 3; inside the empty half not.
    EXPECT_TRUE(Shows(image, PixelX(150), PixelY(300), Bar));
    EXPECT_FALSE(Shows(image, PixelX(450), PixelY(300), Bar));
    Tests::ExpectGoldenPicture(image, "loading_screen", 2);
}

TEST_F(LoadingScreenFrameTests, BarFractionsAndMissingPictures) {
    struct Case {
        const char* Name;
        std::int32_t Level;
        float Fraction;
        bool FullBar;
        bool Outline;
    };
    const Case cases[] = {
        {"above 1 fills the bar", 3, 1.7f, true, true},
        {"below 0 leaves the outline only", 3, -0.2f, false, true},
        {"no picture file", 5, 0.5f, false, false},
        {"768 bytes count as missing", 4, 0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Tests::PilImage image = Loading(c.Level, c.Fraction);
        ASSERT_TRUE(image.Ok);
        EXPECT_EQ(Shows(image, PixelX(500), PixelY(300), Bar), c.FullBar);
        EXPECT_EQ(Shows(image, PixelX(100), PixelY(300), Bar), c.FullBar);
        // The outline's top edge, one unit thick, along the bar's top.
        EXPECT_EQ(Shows(image, PixelX(300), PixelY(290.5f), Frame), c.Outline);
        if (!c.Outline) {
            bool blank = true;
            for (std::size_t i = 0; i < image.Rgb.size(); ++i) {
                blank = blank && image.Rgb[i] == 0;
            }
            EXPECT_TRUE(blank);
        }
    }
}

TEST_F(LoadingScreenFrameTests, TruncatedPictureGivesTheReadersError) {
    Authoring::Bytes cut = LoadingPicture();
    cut.resize(768 + 4 + 50);
    data.File("misc/LOAD_6.LBB", cut);
    EXPECT_THROW(LoadingScreen(*ui, 6), std::out_of_range);
}

TEST_F(LoadingScreenFrameTests, CanvasIsCroppedOnlyOnA4By3SafeArea) {
    struct Case {
        int Width;
        int Height;
        float Scale;
        float OffsetX;
        float OffsetY;
    };
    const Case cases[] = {
        {640, 480, 1.0f, -60, 0},  // 480 x 360 units: cropped to the height
        {1280, 720, 1.0f, 20, 0},  // 640 x 360 units: the whole canvas, centred
        {480, 480, 0.6f, 0, 72},   // 360 x 360 units: the whole canvas, bars above and below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        renderer->OffscreenWidth = c.Width;
        renderer->OffscreenHeight = c.Height;
        renderer->RenderFrame({}, {0, 0, 0, 1});
        ui->View->Fit(true);
        EXPECT_FLOAT_EQ(ui->View->Scale, c.Scale);
        EXPECT_FLOAT_EQ(ui->View->OffsetX, c.OffsetX);
        EXPECT_FLOAT_EQ(ui->View->OffsetY, c.OffsetY);
    }
}

TEST_F(LoadingScreenFrameTests, ViewSettingsOfTheLevelAreKept) {
    Engine::Render::SkySettings sky;
    sky.SkyTexture = 7;
    sky.HorizonRow = 12.5f;
    Engine::Render::AreaLight light;
    light.Exposure = 1.5f;
    renderer->Sky = sky;
    renderer->AreaLighting = light;
    renderer->Background = Engine::Render::BackgroundMode::Clear;
    const Tests::PilImage image = Loading(3, 0.25f);
    ASSERT_TRUE(image.Ok);
    ASSERT_TRUE(renderer->Sky.has_value());
    EXPECT_EQ(renderer->Sky->SkyTexture, 7);
    EXPECT_EQ(renderer->Sky->HorizonRow, 12.5f);
    EXPECT_EQ(renderer->AreaLighting, light);
    EXPECT_EQ(renderer->Background, Engine::Render::BackgroundMode::Clear);
    // The loading frame itself was drawn without the level's sky and lighting.
    EXPECT_TRUE(Shows(image, PixelX(100), PixelY(300), Bar));
}

TEST_F(LoadingScreenFrameTests, BetaLevelsShowTheDemosScreenPicture) {
    Tests::BetaFolderBuilder beta;
    beta.File("TRAVERSE/LEVEL1/LEVEL1.SET", {0});
    beta.File("DEMO/SCREEN2.LBB", LoadingPicture()); // the picture of the demo's level 3
    const Tests::ScopedEnvironmentVariable located("QOR_BETA_DIR", beta.Root().c_str());
    Menu::Ui withDemo(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer, *audio, input,
                      settings, user.Path());
    ASSERT_NE(withDemo.BetaDemo, nullptr);
    EXPECT_TRUE(LoadingScreen(withDemo, 963).Loaded());
    EXPECT_FALSE(LoadingScreen(withDemo, 961).Loaded());
    // Without the demo a beta level looks for its own loading picture, which does not exist.
    EXPECT_FALSE(LoadingScreen(*ui, 963).Loaded());
    LoadingScreen screen(withDemo, 963);
    const std::string path = Path::Combine(folder.Path(), "beta.bmp");
    screen.Draw(0.5f, &path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    EXPECT_TRUE(Shows(image, PixelX(150), PixelY(300), Bar));
}

} // namespace
} // namespace Qor::Game::Flow
