// The developer console and overlay in a whole game run inside this process: the program's game
// object over a synthetic level on software Vulkan under Xvfb, started on the main menu and
// capturing every frame, with key, text and pointer events pushed into SDL's queue, so that the
// real event pump and input layer see them. A script called from the renderer's overlay callback
// at every frame drawn pushes the events and notes what it sees; the captured frames are read
// with PIL afterwards.

#include "MenuFixture.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/flow/Game.h"
#include "game/flow/RunDevices.h"
#include "game/flow/ViewerScreen.h"
#include "runtime/core/AppContext.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/PlayerAnimations.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Flow {
namespace {

using Tests::MenuDevices;
using Rgb = std::vector<std::uint8_t>;

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;
// The canvas is 360 units high: units to frame pixels, and to units of the hidden window (1280 x 960).
constexpr float PixelsPerUnit = FrameHeight / 360.0f;
constexpr float WindowPerUnit = 960 / 360.0f;
constexpr float PanelHeight = 180;
// The panel slides 5 panel heights a second; the capture's frames are 1/60 s.
constexpr int SlideFrames = 12;
constexpr int ChannelTolerance = 3;
// The panel's lower edge line and the close box's cross: (0.5, 0.6, 0.8).
const Rgb EdgeColour{128, 153, 204};
// The overlay's first line of text and the distance between lines, in canvas units.
constexpr float OverlayTextTop = 10;
constexpr float OverlayLineHeight = 9;
// The last frame a run may take before the capture ends it.
constexpr int FrameLimit = 600;

bool Near(const Rgb& a, const Rgb& b) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])) > ChannelTolerance) {
            return false;
        }
    }
    return true;
}

// The frame pixel of a canvas point.
Rgb CanvasPixel(const Tests::PilImage& frame, float x, float y) {
    return frame.At(static_cast<int>(x * PixelsPerUnit), static_cast<int>(y * PixelsPerUnit));
}

// Whether the frame shows the close box of a fully open panel: the middle of its cross, 20 units
// from the top-right corner of the canvas (480 units wide at 4:3), in the edge line's colour.
bool ShowsCloseBox(const Tests::PilImage& frame) { return Near(CanvasPixel(frame, 480 - 20, 20), EdgeColour); }

// The first row of the frame's middle column in the edge line's colour, in canvas units.
std::optional<float> EdgeRow(const Tests::PilImage& frame) {
    for (int y = 0; y < frame.Height; ++y) {
        if (Near(frame.At(frame.Width / 2, y), EdgeColour)) {
            return static_cast<float>(y) / PixelsPerUnit;
        }
    }
    return std::nullopt;
}

// The lowest row of the frame's top-left quarter with a pixel that is not black, in canvas units.
std::optional<float> LowestLitRow(const Tests::PilImage& frame) {
    for (int y = frame.Height / 2 - 1; y >= 0; --y) {
        for (int x = 0; x < frame.Width / 2; ++x) {
            const Rgb pixel = frame.At(x, y);
            if (pixel[0] > ChannelTolerance || pixel[1] > ChannelTolerance || pixel[2] > ChannelTolerance) {
                return static_cast<float>(y) / PixelsPerUnit;
            }
        }
    }
    return std::nullopt;
}

void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_EVENT_TEXT_INPUT;
    event.text.text = text;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

void PushQuit() {
    SDL_Event event{};
    event.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

// A left-button press at a canvas point, through the window's units.
void PressAt(float x, float y) {
    MenuDevices::PushMotion(x * WindowPerUnit, y * WindowPerUnit);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, true, x * WindowPerUnit, y * WindowPerUnit);
}

void Release() { MenuDevices::PushButton(SDL_BUTTON_LEFT, false, 0, 0); }

// Where the game is when a frame is drawn: on the menus or in the level, the frame's number among
// that screen's frames (from 1), and the number of the picture the frame is captured as.
struct Moment {
    bool Level = false;
    int Frame = 0;
    int Picture = 0;
};

using Script = std::function<void(Game& game, const Moment& moment)>;

class DevToolsGameTests : public ::testing::Test {
protected:
    DevToolsGameTests()
        : m_folders({tree / "program", tree / "roaming", tree / "local"}), m_user("QOR_USER_DIR", user.c_str()) {
        // The level screen draws the player, so the level carries his animations.
        Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
        for (auto& entry : Tests::PlayerAnimations()) {
            level.Sprites.push_back(std::move(entry));
        }
        data.Level(level);
        data.MenuArchives();
        Directory::CreateDirectory(tree / "program");
        Directory::CreateDirectory(user);
        Directory::CreateDirectory(frames);
    }

    // Runs the program's game from the main menu with every frame captured, the window with or
    // without its touch-control set, until the script pushes a quit. The script is called while
    // the renderer draws a frame of the menus or the level; what it pushes is pumped at the next.
    void Run(bool touch, const Script& script) {
        GameOptions options = *GameOptions::FromArguments(GameOptions::ReadArguments(
            {"--menu", "--hidden", "--mute", fmt::format("--size={}x{}", FrameWidth, FrameHeight),
             fmt::format("--frames={},{},1", frames, FrameLimit)}));
        options.TouchControls = touch;
        Game game(std::make_shared<const Formats::QorData>(data.Root()), std::move(options));
        Engine::Render::Renderer& renderer = *game.Devices->Renderer;
        Moment menu;
        Moment level{true};
        renderer.BeforeFrame = [&, draw = renderer.BeforeFrame] {
            draw();
            Moment* moment = nullptr;
            if (dynamic_cast<const ViewerScreen*>(game.CurrentScreen.get()) != nullptr) {
                moment = &level;
            } else if (game.CurrentScreen && !game.LevelSession) {
                moment = &menu;
            }
            if (moment != nullptr) {
                ++moment->Frame;
                moment->Picture = static_cast<int>(Directory::GetFiles(frames, "*.bmp").size());
                script(game, *moment);
            }
        };
        game.Run();
        levelStarted = level.Frame > 0;
    }

    Tests::PilImage Picture(int number) const {
        return Tests::ReadWithPil(Path::Combine(frames, fmt::format("frame{:03}.bmp", number)));
    }
    std::string Log() const { return File::ReadAllText(Path::Combine(user, "qor.log")); }

    Tests::TempFolder tree;
    Tests::DataFolderBuilder data;
    std::string user = tree / "user";
    std::string frames = tree / "frames";
    bool levelStarted = false;

private:
    AppContext::ScopedOverride m_folders;
    Tests::ScopedEnvironmentVariable m_user;
};

// On the menu: Grave opens the console, "map 3" and Return load level 3. Notes the picture of the
// frame that takes the Grave press.
void OpenConsoleAndLoadLevel3(const Moment& moment, int& gravePicture) {
    if (moment.Level) {
        return;
    }
    switch (moment.Frame) {
    case 3:
        MenuDevices::PushKey(SDL_SCANCODE_GRAVE, true);
        gravePicture = moment.Picture + 1;
        break;
    case 4:
        MenuDevices::PushKey(SDL_SCANCODE_GRAVE, false);
        break;
    case 4 + SlideFrames + 4:
        PushText("map 3");
        break;
    case 4 + SlideFrames + 5:
        MenuDevices::PushKey(SDL_SCANCODE_RETURN, true);
        break;
    case 4 + SlideFrames + 6:
        MenuDevices::PushKey(SDL_SCANCODE_RETURN, false);
        break;
    default:
        break;
    }
}

TEST_F(DevToolsGameTests, GraveOpensThePanelMapLoadsTheLevelAndF3ShowsAndHidesTheOverlay) {
    int gravePicture = -1;
    int openPicture = -1;
    int withoutOverlay = -1;
    int withOverlay = -1;
    int hiddenAgain = -1;
    Run(false, [&](Game& game, const Moment& moment) {
        OpenConsoleAndLoadLevel3(moment, gravePicture);
        if (!moment.Level) {
            ASSERT_LT(moment.Frame, 200) << "the level never started";
            return;
        }
        // In the level: the panel still open, then closed with Grave; F3 twice.
        switch (moment.Frame) {
        case 5:
            EXPECT_EQ(game.DevUi->State(), IDevConsole::Open);
            openPicture = moment.Picture;
            break;
        case 6:
            MenuDevices::PushKey(SDL_SCANCODE_GRAVE, true);
            break;
        case 7:
            MenuDevices::PushKey(SDL_SCANCODE_GRAVE, false);
            break;
        case 30:
            withoutOverlay = moment.Picture;
            MenuDevices::PushKey(SDL_SCANCODE_F3, true);
            break;
        case 31:
            MenuDevices::PushKey(SDL_SCANCODE_F3, false);
            withOverlay = moment.Picture + 1;
            break;
        case 33:
            MenuDevices::PushKey(SDL_SCANCODE_F3, true);
            break;
        case 34:
            MenuDevices::PushKey(SDL_SCANCODE_F3, false);
            hiddenAgain = moment.Picture + 1;
            break;
        case 36:
            PushQuit();
            break;
        default:
            break;
        }
    });
    ASSERT_TRUE(levelStarted);
    const std::string log = Log();
    EXPECT_NE(log.find("\n] map 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nLoading level 3\n"), std::string::npos) << log;

    // The frame that took the Grave press shows the panel's edge one slide step down; each frame
    // after it one more, until the twelfth (0.2 s) shows it fully down, where it stays.
    ASSERT_GE(gravePicture, 1);
    EXPECT_FALSE(EdgeRow(Picture(gravePicture - 1)).has_value());
    for (int k = 1; k <= SlideFrames + 2; ++k) {
        SCOPED_TRACE(k);
        const Tests::PilImage frame = Picture(gravePicture + k - 1);
        ASSERT_TRUE(frame.Ok) << frame.Output;
        const std::optional<float> edge = EdgeRow(frame);
        ASSERT_TRUE(edge.has_value());
        const float expected = PanelHeight * static_cast<float>(std::min(k, SlideFrames)) / SlideFrames;
        EXPECT_NEAR(*edge, expected, 1.5f);
    }

    // No touch-control set: the open panel in the level has no close box.
    const Tests::PilImage open = Picture(openPicture);
    ASSERT_TRUE(open.Ok) << open.Output;
    EXPECT_TRUE(EdgeRow(open).has_value());
    EXPECT_FALSE(ShowsCloseBox(open));

    // The overlay in the top-left corner. The level is black there, so its box is too; the text on
    // it shows where the fixture's small font has glyphs (its only one is 'a', on every line but
    // the first). The lowest text is on the eighth line: 4 lines, the 2 status lines and the level
    // screen's 2. The second F3 takes it away.
    const Tests::PilImage before = Picture(withoutOverlay);
    const Tests::PilImage shown = Picture(withOverlay);
    const Tests::PilImage after = Picture(hiddenAgain);
    ASSERT_TRUE(before.Ok && shown.Ok && after.Ok);
    EXPECT_EQ(LowestLitRow(before), std::nullopt);
    const std::optional<float> lowest = LowestLitRow(shown);
    ASSERT_TRUE(lowest.has_value());
    EXPECT_GT(*lowest, OverlayTextTop + 6 * OverlayLineHeight);
    EXPECT_LE(*lowest, OverlayTextTop + 7 * OverlayLineHeight + 1);
    EXPECT_EQ(LowestLitRow(after), std::nullopt);
}

TEST_F(DevToolsGameTests, WithTheTouchControlSetPressesOnThePanelCloseItAndStartTextInput) {
    File::WriteAllText(Path::Combine(user, "settings.cfg"), "touch_controls=On\n");
    int openPicture = -1;
    std::vector<std::int32_t> states;
    std::vector<bool> typing;
    Run(true, [&](Game& game, const Moment& moment) {
        int ignored = 0;
        OpenConsoleAndLoadLevel3(moment, ignored);
        if (!moment.Level) {
            ASSERT_LT(moment.Frame, 200) << "the level never started";
            return;
        }
        SDL_Window* window = game.Devices->Window->Handle();
        switch (moment.Frame) {
        case 5:
            // In the level the pointer is captured (look mode 1) and the touch controls are on.
            EXPECT_EQ(game.Devices->Window->LookMode(), 1);
            EXPECT_NE(game.Devices->Window->ActiveTouchControls(), nullptr);
            openPicture = moment.Picture;
            break;
        case 6:
            PressAt(240, PanelHeight + 40); // below the panel
            break;
        case 7:
            Release();
            break;
        case 8:
            states.push_back(game.DevUi->State());
            MenuDevices::PushKey(SDL_SCANCODE_GRAVE, true);
            break;
        case 9:
            MenuDevices::PushKey(SDL_SCANCODE_GRAVE, false);
            break;
        case 9 + SlideFrames + 2:
            states.push_back(game.DevUi->State());
            typing.push_back(game.TextInputOn && SDL_TextInputActive(window));
            PressAt(240, 60); // on the panel above its input band: typing stops
            break;
        case 9 + SlideFrames + 3:
            Release();
            break;
        case 9 + SlideFrames + 4:
            typing.push_back(game.TextInputOn || SDL_TextInputActive(window));
            PressAt(240, PanelHeight - 10); // on the input band: typing starts
            break;
        case 9 + SlideFrames + 5:
            Release();
            break;
        case 9 + SlideFrames + 6:
            typing.push_back(game.TextInputOn && SDL_TextInputActive(window));
            states.push_back(game.DevUi->State());
            PushQuit();
            break;
        default:
            break;
        }
    });
    ASSERT_TRUE(levelStarted);
    // Closed by the press below the panel, open again after Grave, and left open by the presses on it.
    EXPECT_EQ(states, (std::vector<std::int32_t>{IDevConsole::Closed, IDevConsole::Open, IDevConsole::Open}));
    EXPECT_EQ(typing, (std::vector<bool>{true, false, true}));

    // The open panel in the level shows its close box.
    const Tests::PilImage open = Picture(openPicture);
    ASSERT_TRUE(open.Ok) << open.Output;
    EXPECT_TRUE(ShowsCloseBox(open));
}

} // namespace
} // namespace Qor::Game::Flow
