// The pause menu on the real devices, driven as its hosts drive it: the main page with and
// without quick-save hooks, the results of Main menu and Quit, the silent close on Back, the
// option pages and their way back, the hint line with the input's key names, and one paused frame
// over a picture drawn to a golden picture.

#include "GoldenPicture.h"
#include "MenuFixture.h"

#include "engine/platform/Input.h"
#include "game/menu/MenuItems.h"
#include "game/menu/PauseMenu.h"

#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/PilImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::Action;
using Tests::MenuDevices;
using Tests::MenuDevicesOptions;

constexpr float Frame = 1.0f / 60;

// Fonts with a glyph for every printable character, so that every label and the hint draw.
Authoring::Bytes FullFont(std::int8_t ascent, std::uint8_t width) {
    std::vector<Authoring::GlyphRecord> glyphs;
    for (int c = '!'; c <= '~'; ++c) {
        glyphs.push_back(Authoring::PatternGlyph(static_cast<std::uint8_t>(c), ascent, 1, width,
                                             static_cast<std::uint8_t>(40 + 2 * c)));
    }
    return Authoring::FontEntry(glyphs);
}

class PauseMenuTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }
    void TearDown() override {
        menu.reset();
        devices.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The devices with a menu archive whose fonts draw every label; a host with or without hooks.
    PauseMenu& Make(bool withHooks, const MenuDevicesOptions& options = {}) {
        menu.reset();
        devices.reset();
        devices = std::make_unique<MenuDevices>(options);
        devices->data.File("misc/QorFont.FTI", Authoring::FtiFile({
                                                   {"SYS_PAL", Authoring::GradientRgb(256)},
                                                   {"FONTBIG", FullFont(9, 6)},
                                                   {"FONTSML", FullFont(4, 3)},
                                                   {"SND_PUSH", Tests::LevelWave(MenuDevices::PushLevel)},
                                               }));
        devices->ui.reset();
        devices->ui = std::make_unique<Ui>(std::make_shared<const Formats::QorData>(devices->data.Root()),
                                           *devices->window, *devices->renderer, *devices->audio, devices->input,
                                           devices->settings, devices->user.Path());
        std::optional<QuickSaveHooks> hooks;
        if (withHooks) {
            hooks = QuickSaveHooks{[this] {
                                       ++saves;
                                       saved = true;
                                   },
                                   [this] { ++loads; }, [this] { return saved; }};
        }
        menu = std::make_unique<PauseMenu>(*devices->ui, hooks);
        return *menu;
    }

    // One frame of a host: events, the menu's frame (queued on top of whatever the host queued).
    PauseResult Step() {
        devices->Pump();
        return menu->Update(Frame);
    }
    PauseResult Key(SDL_Scancode key) {
        MenuDevices::PushKey(key, true);
        const PauseResult result = Step();
        MenuDevices::PushKey(key, false);
        devices->Pump();
        return result;
    }
    // The selected row's label.
    std::string Selected() const {
        const MenuItems& rows = menu->Rows();
        return rows.Selected() < 0 ? "" : rows.Rows()[static_cast<std::size_t>(rows.Selected())]->Label;
    }
    // Moves the cursor down to the row of that label.
    void SelectRow(const std::string& label) {
        for (int i = 0; i < 8 && Selected() != label; ++i) {
            Key(SDL_SCANCODE_DOWN);
        }
        ASSERT_EQ(Selected(), label);
    }
    // The quads queued below the rows' band: the hint line's glyphs.
    int HintQuads() const {
        const ScreenView& view = *devices->ui->View;
        int count = 0;
        for (const Tests::QueuedQuad& quad : Tests::QueuedQuads(*devices->renderer)) {
            const float top = (quad.Rect.Y - view.OffsetY) / view.Scale;
            if (top > 320 && top < 360 && quad.Rect.Height < 20 * view.Scale) {
                ++count;
            }
        }
        return count;
    }
    // The gains of the voices alive (the test's few handles are counted from 1 on).
    std::vector<float> LiveGains() const {
        std::vector<float> gains;
        for (std::int32_t handle = 1; handle < 256; ++handle) {
            if (const Engine::Audio::Voice* voice = devices->audio->FindVoice(handle)) {
                gains.push_back(voice->Gain);
            }
        }
        return gains;
    }

    std::unique_ptr<MenuDevices> devices;
    std::unique_ptr<PauseMenu> menu;
    bool saved = false;
    int saves = 0;
    int loads = 0;
};

TEST_F(PauseMenuTests, WithoutHooksTheMainPageHasNoQuickRowsAndLogsItsHint) {
    PauseMenu& pause = Make(false);
    EXPECT_FALSE(pause.IsOpen());
    Tests::ScopedOutCapture out;
    pause.Open();
    EXPECT_TRUE(pause.IsOpen());
    EXPECT_EQ(out.Text(), "Menu: Resume | Options | Main menu | Quit\n"
                          "Hint: Quick save: F2   Quick load: F9\n");
    EXPECT_EQ(Selected(), "Resume");
    // Resume closes the menu; the result stays none.
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN), PauseResult::None);
    EXPECT_FALSE(pause.IsOpen());
    EXPECT_TRUE(pause.Rows().Rows().empty());
}

TEST_F(PauseMenuTests, HintNamesTheKeysTheInputReportsThreeBlanksApart) {
    Make(false);
    Engine::Platform::Input& input = devices->input;
    EXPECT_EQ(PauseMenu::QuickHintText(input), "Quick save: F2   Quick load: F9");
    ASSERT_TRUE(input.BindKey(Action::QuickSave, "K"));
    ASSERT_TRUE(input.BindKey(Action::QuickLoad, "Right mouse"));
    EXPECT_EQ(PauseMenu::QuickHintText(input), "Quick save: K   Quick load: Right mouse");
    Tests::ScopedOutCapture out;
    menu->Open();
    EXPECT_TRUE(out.Has("\nHint: Quick save: K   Quick load: Right mouse\n")) << out.Text();
}

TEST_F(PauseMenuTests, QuickLoadIsDimmedUntilAQuickSaveExists) {
    PauseMenu& pause = Make(true);
    Tests::ScopedOutCapture out;
    pause.Open();
    EXPECT_TRUE(out.Has("Menu: Resume | Quick save | Quick load | Options | Main menu | Quit\n")) << out.Text();
    const auto& rows = pause.Rows().Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[2]->Disabled);
    // The cursor skips the dimmed row.
    Step();
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Selected(), "Quick save");
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Selected(), "Options");

    // Quick save closes the menu first, then runs the hook.
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN), PauseResult::None);
    EXPECT_FALSE(pause.IsOpen());
    EXPECT_EQ(saves, 1);
    pause.Open();
    EXPECT_FALSE(pause.Rows().Rows()[2]->Disabled);
    Step();
    SelectRow("Quick load");
    Key(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(pause.IsOpen());
    EXPECT_EQ(loads, 1);
}

TEST_F(PauseMenuTests, MainMenuAndQuitSetAResultThatEveryLaterFrameReturns) {
    struct Case {
        std::string Row;
        PauseResult Result;
    };
    for (const Case& c : {Case{"Main menu", PauseResult::MainMenu}, Case{"Quit", PauseResult::Quit}}) {
        SCOPED_TRACE(c.Row);
        PauseMenu& pause = Make(true);
        pause.Open();
        EXPECT_EQ(Step(), PauseResult::None);
        SelectRow(c.Row);
        EXPECT_EQ(Key(SDL_SCANCODE_RETURN), c.Result);
        EXPECT_EQ(Step(), c.Result);
        // Not even a closed and reopened menu forgets it.
        EXPECT_EQ(Key(SDL_SCANCODE_ESCAPE), c.Result);
        pause.Open();
        EXPECT_EQ(Step(), c.Result);
    }
    EXPECT_EQ(static_cast<std::int32_t>(PauseResult::Quit), 1);
    EXPECT_EQ(static_cast<std::int32_t>(PauseResult::MainMenu), 2);
}

TEST_F(PauseMenuTests, BackOnTheMainPageClosesWithoutASound) {
    PauseMenu& pause = Make(true);
    pause.Open();
    Step();
    ASSERT_TRUE(LiveGains().empty());
    EXPECT_EQ(Key(SDL_SCANCODE_ESCAPE), PauseResult::None);
    EXPECT_FALSE(pause.IsOpen());
    EXPECT_TRUE(LiveGains().empty());
    // A row's activation does push, at half gain.
    pause.Open();
    Step();
    Key(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(pause.IsOpen());
    EXPECT_EQ(LiveGains(), std::vector<float>{0.5f});
}

TEST_F(PauseMenuTests, OptionPagesHideTheHintAndBackLeadsThroughTheRootToTheMainPage) {
    PauseMenu& pause = Make(true);
    pause.Open();
    Step();
    EXPECT_GT(HintQuads(), 0);
    SelectRow("Options");
    Tests::ScopedOutCapture out;
    Key(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(pause.OptionsOpen());
    EXPECT_TRUE(out.Has("Menu: Display | Graphics | 3D Stereo | Audio | Keyboard & mouse | Gamepad | Game | Mods | "
                        "Back\n"))
        << out.Text();
    const std::int32_t music = pause.Rows().MusicVoice;
    EXPECT_NE(devices->audio->FindVoice(music), nullptr) << "the options music plays";
    SelectRow("Audio");
    Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(Selected().rfind("Master volume: ", 0), 0u) << Selected();
    devices->renderer->Queue.Discard();
    Step();
    EXPECT_EQ(HintQuads(), 0);

    // Back on a page rebuilds the root with the cursor on the page's row; the hint stays hidden.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(pause.IsOpen());
    EXPECT_TRUE(pause.OptionsOpen());
    EXPECT_EQ(Selected(), "Audio");
    devices->renderer->Queue.Discard();
    Step();
    EXPECT_EQ(HintQuads(), 0);

    // Back on the root is the root's own back action: the pause main page again, without the music.
    out.Clear();
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(pause.IsOpen());
    EXPECT_FALSE(pause.OptionsOpen());
    EXPECT_EQ(pause.Rows().BackAction, nullptr);
    EXPECT_EQ(Selected(), "Resume");
    EXPECT_TRUE(out.Has("Menu: Resume | Quick save | Quick load | Options | Main menu | Quit\n")) << out.Text();
    EXPECT_EQ(devices->audio->FindVoice(music), nullptr);
    devices->renderer->Queue.Discard();
    Step();
    EXPECT_GT(HintQuads(), 0);
}

TEST_F(PauseMenuTests, NoHintOnAWindowWithTouchControls) {
    Make(false, {.Width = 1280, .Height = 960, .Touch = true});
    menu->Open();
    Step();
    EXPECT_EQ(HintQuads(), 0);
}

TEST_F(PauseMenuTests, PausedFrameOverAPictureMatchesItsGoldenPicture) {
    PauseMenu& pause = Make(true, {.Width = 640, .Height = 480});
    Engine::Render::Renderer& renderer = *devices->renderer;
    // The host's picture: a 60 x 36 gradient over the whole virtual canvas.
    constexpr int Width = 60;
    constexpr int Height = 36;
    std::vector<std::uint8_t> indices(Width * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            indices[static_cast<std::size_t>(y * Width + x)] = static_cast<std::uint8_t>(1 + x * 4 + y / 6);
        }
    }
    std::vector<std::uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(i);
        palette[static_cast<std::size_t>(4 * i + 1)] = 200;
        palette[static_cast<std::size_t>(4 * i + 2)] = static_cast<std::uint8_t>(255 - i);
        palette[static_cast<std::size_t>(4 * i + 3)] = 255;
    }
    const std::int32_t texture = renderer.CreateIndexTexture(Width, Height, indices);
    const std::int32_t colours = renderer.CreatePaletteTexture(palette);
    auto picture = [&] {
        renderer.DrawImage(texture, colours, {Width, Height}, {0, 0, Width, Height},
                           devices->ui->View->ToScreen({0, 0, 600, 360}), {1, 1, 1, 1});
    };
    auto shoot = [&](const std::string& name) {
        const std::string path = devices->user / name;
        devices->ui->Present(path);
        Tests::PilImage image = Tests::ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        return image;
    };

    devices->ui->View->Fit();
    picture();
    const Tests::PilImage plain = shoot("plain.bmp");
    pause.Open();
    for (int i = 0; i < 30; ++i) {
        devices->renderer->Queue.Discard();
        picture();
        Step(); // the selected row's size settles
    }
    const Tests::PilImage paused = shoot("paused.bmp");
    ASSERT_TRUE(plain.Ok && paused.Ok);
    ASSERT_EQ(paused.Width, 640);

    // A point of the picture left of the rows and above the hint keeps 0.4 of its brightness.
    const ScreenView& view = *devices->ui->View;
    const float perUnit = 480.0f / 360;
    const int x = static_cast<int>((30 * view.Scale + view.OffsetX) * perUnit);
    const int y = static_cast<int>((300 * view.Scale + view.OffsetY) * perUnit);
    const std::vector<std::uint8_t> before = plain.At(x, y);
    const std::vector<std::uint8_t> after = paused.At(x, y);
    EXPECT_EQ(before[1], 200);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(after[c], 0.4 * before[c], 1.0) << "channel " << c;
    }
    Tests::ExpectGoldenPicture(paused, "pause_menu", 2, 16);
}

} // namespace
} // namespace Qor::Game::Menu
