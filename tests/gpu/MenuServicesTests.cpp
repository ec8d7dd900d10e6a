// The menu services over the real devices: the canvas fit on a live window, the 2D drawing
// helpers as the renderer's queue receives them, the settings save, sound playback, the arrow
// cursor and the shared mod images.

#include "MenuFixture.h"

#include "game/run/Settings.h"
#include "game/mods/ModImages.h"
#include "runtime/io/File.h"

#include "fixtures/PilImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::Menu {
namespace {

using Tests::MenuDevices;

// Checks what the menu's services do on real devices by looking at where each result lands: quads
// in the renderer's queue, pixels of a presented frame, the settings file, the engine's voices,
// SDL's current cursor. Each test opens its own MenuDevices and works through its ui, whose View
// turns virtual canvas units into the window's 2D units. View.Fit has to run before coordinates
// are converted or drawn, since scale and offsets come from it. Validation reports left by earlier
// suites are dropped once at the start, then each test must end without new ones.
class MenuServicesTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }
    void TearDown() override { Tests::ValidationLayer::Instance().ExpectNoReports(); }
};

TEST_F(MenuServicesTests, FitFollowsTheLiveCanvas) {
    MenuDevices devices({640, 480});
    ScreenView& view = *devices.ui->View;
    struct Case {
        const char* Name;
        bool Crop;
        std::optional<Vector2> Size;
        float Scale;
        float OffsetX;
        float OffsetY;
    };
    // A 4:3 window whose safe area is the whole window: a 480 x 360 canvas.
    const Case cases[] = {
        {"cropped to 4:3", true, std::nullopt, 1.0f, -60, 0},
        {"whole canvas", false, std::nullopt, 0.8f, 0, 36},
        {"a movie's size", false, Vector2{640, 480}, 0.75f, 0, 0},
        {"the default size again", false, std::nullopt, 0.8f, 0, 36},
    };
    // One view goes through the cases in order, so the last row also shows that a size given to
    // Fit is not kept. With 600 x 360 virtual units the whole canvas takes min(480 / 600, 360 /
    // 360) = 0.8 and leaves (360 - 288) / 2 = 36 above and below; cropping keeps scale 1 and loses
    // (600 - 480) / 2 = 60 on each side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        view.Fit(c.Crop, c.Size);
        EXPECT_FLOAT_EQ(view.Scale, c.Scale);
        EXPECT_FLOAT_EQ(view.OffsetX, c.OffsetX);
        EXPECT_FLOAT_EQ(view.OffsetY, c.OffsetY);
    }
}

TEST_F(MenuServicesTests, DrawingHelpersQueueCanvasRectangles) {
    MenuDevices devices({640, 480});
    ScreenView& view = *devices.ui->View;
    view.Fit(); // scale 0.8, offsets (0, 36)
    // Starts from an empty queue, because the quads below are counted and read by position.
    devices.renderer->Queue.Discard();
    // x is 100 x 0.8 = 80 and y is 50 x 0.8 + 36 = 76; sizes are scaled without the offset, so 200
    // x 10 becomes 160 x 8.
    EXPECT_EQ(view.ToScreen({100, 50, 200, 10}), (Engine::Render::Rect{80, 76, 160, 8}));
    view.FillRect({100, 50, 200, 10}, {1, 0, 0, 0.5f});
    view.FillScreen({0, 0, 0, 0.25f});
    const std::shared_ptr<Fonts> fonts = devices.MakeFonts();
    const float end = view.DrawText(*fonts->Big, "AA", 10, 100, 2, 0.5f);
    // The glyph is 5 wide: two advances at scale 2 x 0.8 from canvas x 8.
    EXPECT_FLOAT_EQ(end, 8 + 2 * 5 * 1.6f);
    const std::vector<Tests::QueuedQuad> quads = Tests::QueuedQuads(*devices.renderer);
    // One quad for each fill and one for each of the two letters, in the order they were drawn.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0].Rect, (Engine::Render::Rect{80, 76, 160, 8}));
    EXPECT_EQ(quads[0].Material.Tint, (Engine::Render::Colour{1, 0, 0, 0.5f}));
    // The whole 2D canvas, the bars above and below the virtual canvas included.
    EXPECT_EQ(quads[1].Rect, (Engine::Render::Rect{0, 0, 480, 360}));
    // The text starts at 10 x 0.8 = 8, and the alpha passed to DrawText arrives in the glyph's
    // tint.
    EXPECT_FLOAT_EQ(quads[2].Rect.X, 8);
    EXPECT_FLOAT_EQ(quads[2].Material.Tint.A, 0.5f);
    devices.renderer->Queue.Discard();

    // The pointer at the window's centre is the virtual canvas's centre.
    Tests::MenuDevices::PushMotion(320, 240);
    devices.Pump();
    const Vector2 pointer = view.WindowToVirtual(devices.input);
    // The window's centre is (240, 180) on the 480 x 360 canvas. Undoing the fit gives 240 / 0.8 =
    // 300 and (180 - 36) / 0.8 = 180.
    EXPECT_FLOAT_EQ(pointer.X, 300);
    EXPECT_FLOAT_EQ(pointer.Y, 180);
}

TEST_F(MenuServicesTests, PresentRendersTheQueueOnBlackAndPassesTheCaptureOn) {
    MenuDevices devices({320, 240});
    ScreenView& view = *devices.ui->View;
    view.Fit();
    view.FillRect({0, 0, 300, 360}, {1, 1, 1, 1}); // the left half of the virtual canvas
    const std::string path = devices.user / "present.bmp";
    devices.ui->Present(path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    // The rectangle covers 300 x 0.8 = 240 of the 480 canvas units, which is the left 160 of the
    // window's 320 pixels. Column 40 is therefore white and column 280 keeps the black background.
    EXPECT_EQ(image.At(40, 120), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(image.At(280, 120), (std::vector<std::uint8_t>{0, 0, 0}));
    // Nothing queued survives the frame.
    devices.ui->Present(std::nullopt);
    EXPECT_TRUE(devices.renderer->Queue.Batches().empty());
}

TEST_F(MenuServicesTests, SaveSettingsAppliesThenWritesTheFile) {
    {
        // The inner block closes these devices before the second set opens below.
        MenuDevices devices({320, 240});
        devices.settings.Gamma = 1.5f;
        devices.settings.MasterVolume = 30;
        devices.ui->SaveSettings();
        EXPECT_FLOAT_EQ(devices.renderer->Gamma, 1.5f);
        // Loading from the path proves the values reached the disk, not just the settings object
        // in memory.
        const Flow::Settings written = Flow::Settings::Load(Flow::Settings::PathIn(devices.user.Path()));
        EXPECT_FLOAT_EQ(written.Gamma, 1.5f);
        EXPECT_EQ(written.MasterVolume, 30);
    }
    // A folder standing where the file should be: reported, not raised, and still applied.
    MenuDevices devices({320, 240});
    Directory::CreateDirectory(Flow::Settings::PathIn(devices.user.Path()));
    devices.settings.Gamma = 0.7f;
    Tests::ScopedErrorCapture errors;
    EXPECT_NO_THROW(devices.ui->SaveSettings());
    // rfind with position 0 matches only at the start of the text, so whatever follows the prefix
    // is left open.
    EXPECT_EQ(errors.Text().rfind("Settings not saved: ", 0), 0u) << errors.Text();
    EXPECT_FLOAT_EQ(devices.renderer->Gamma, 0.7f);
}

TEST_F(MenuServicesTests, PlaySoundGivesAVoiceOrZero) {
    MenuDevices devices({320, 240});
    const Ui::SoundPtr push = Ui::LoadSound(*devices.ui->MenuArchive, "SND_PUSH", 1);
    ASSERT_NE(push, nullptr);
    // A null sound is accepted: it returns 0, the value for no voice, and starts nothing.
    EXPECT_EQ(devices.ui->PlaySound(nullptr, 0, 1.0f), 0);
    EXPECT_EQ(devices.audio->ActiveCount(), 0);
    const std::int32_t music = devices.ui->PlaySound(push, 1, 0.5f);
    ASSERT_NE(music, 0);
    const Engine::Audio::Voice* voice = devices.audio->FindVoice(music);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->Bus, 1);
    EXPECT_FLOAT_EQ(voice->Gain, 0.5f);
    EXPECT_FLOAT_EQ(voice->Pitch, 1.0f);
    EXPECT_FLOAT_EQ(voice->Pan, 0.0f);
    // Counts from 1 because the music voice already holds one of the 64; these 63 fill the rest.
    for (int i = 1; i < 64; ++i) {
        ASSERT_NE(devices.ui->PlaySound(push, 0, 1.0f), 0) << i;
    }
    EXPECT_EQ(devices.ui->PlaySound(push, 0, 1.0f), 0) << "all 64 voices are busy";
}

TEST_F(MenuServicesTests, ArrowCursorReplacesTheCursorOnlyWhenThereIsOne) {
    MenuDevices devices({1800, 1000});
    SDL_Cursor* before = SDL_GetCursor();
    devices.ui->SetArrowCursor();
    SDL_Cursor* arrow = SDL_GetCursor();
    EXPECT_NE(arrow, before);

    // A menu archive without an arrow, and one whose arrow cannot be read.
    for (const Authoring::Bytes& entry : {Authoring::Bytes{}, Authoring::Bytes{9, 9, 9, 9, 1, 0, 0, 0, 200, 0, 0, 0}}) {
        std::vector<Authoring::ArchiveEntry> entries = {{"SND_PUSH", Tests::LevelWave(200)}};
        // Empty bytes stand for an archive with no ARROW entry at all; the other case stores an
        // entry that fails to read.
        if (!entry.empty()) {
            entries.push_back({"ARROW", entry});
        }
        // Replaces the font archive before the next Ui is made over the same data folder.
        devices.data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes(entries));
        Ui other(std::make_shared<const Formats::QorData>(devices.data.Root()), *devices.window, *devices.renderer,
                 *devices.audio, devices.input, devices.settings, devices.user.Path());
        other.SetArrowCursor();
        EXPECT_EQ(SDL_GetCursor(), arrow);
    }
}

TEST_F(MenuServicesTests, SharedModImagesFollowTheEnabledSources) {
    MenuDevices devices({320, 240});
    Ui& ui = *devices.ui;
    devices.settings.Mods["beta"] = Flow::ModState::Off;
    ui.ReloadMods();
    EXPECT_EQ(ui.ModImages(), nullptr) << "the Original look takes no mod images";
    const std::shared_ptr<Mods::ModImages> first = ui.SharedModImages();
    ASSERT_NE(first, nullptr);
    // With beta off, one enabled source is left in the devices' user folder.
    EXPECT_EQ(first->Indexes().size(), 1u);
    EXPECT_EQ(ui.SharedModImages(), first);
    devices.settings.Mods["beta"] = Flow::ModState::On;
    // No ReloadMods call comes between: the changed setting alone makes the shared images be built
    // again. Holding first keeps its address from being reused, so the pointer comparison below is
    // reliable.
    const std::shared_ptr<Mods::ModImages> both = ui.SharedModImages();
    EXPECT_NE(both, first);
    EXPECT_EQ(both->Indexes().size(), 2u);
    devices.settings.Graphics = Engine::Render::Shading::Enhanced;
    EXPECT_EQ(ui.ModImages(), both);
    EXPECT_NE(ui.ModImages(3), both) << "a level's images are loaded anew";
}

} // namespace
} // namespace Qor::Game::Menu
