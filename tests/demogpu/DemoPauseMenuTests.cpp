// The pause menu over a level of the demo campaign, as a player opens it: the level screen on a
// hidden window with the real renderer, events fed through the window's own pump as the frame
// loop reads them. Opened with the pointer at rest, the menu keeps its cursor on its first row
// (a golden frame: the level dimmed under readable rows); a real move of the mouse onto a row
// still selects that row.

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/menu/MenuItems.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/run/GameState.h"
#include "game/run/LoadProgress.h"
#include "game/run/Settings.h"
#include "game/viewer/Viewer.h"
#include "runtime/io/Path.h"

#include "demo/DemoData.h"
#include "gpu/GoldenPicture.h"
#include "gpu/GpuTestSupport.h"

#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Qor::Game {
namespace {

constexpr float Step = 1.0f / 60.0f;
constexpr int Width = 640;
constexpr int Height = 480;

void PushKey(SDL_Scancode key) {
    for (const bool down : {true, false}) {
        SDL_Event event{};
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.scancode = key;
        event.key.down = down;
        ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
}

void PushMotion(Vector2 to) {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.x = to.X;
    event.motion.y = to.Y;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

class DemoPauseMenuTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(Tests::DemoDataFolder()), *window,
                                        *renderer, *audio, input, settings, user.Path());
    }

    void TearDown() override {
        viewer.reset();
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The level, one second after its start: the player has landed.
    void Start(std::int32_t level) {
        ViewerOptions options;
        options.Level = level;
        Flow::LoadProgress progress([](float) {});
        viewer = std::make_shared<Viewer>(*ui, options, state, progress);
        for (int i = 0; i < 60; ++i) {
            Frame();
        }
    }

    // One frame of the loop: the window's events, then the screen.
    void Frame(const std::string* capture = nullptr) {
        ASSERT_TRUE(window->PumpEvents(input));
        viewer->Update(Step, capture);
    }

    // The window position over the middle of the row, from the two corners of the mapping the
    // menu reads the pointer through.
    Vector2 WindowPointOf(const Menu::MenuItems::Entry& row) const {
        Engine::Platform::Input probe;
        const Vector2 origin = ui->View->WindowToVirtual(probe);
        probe.PointerX = 100;
        probe.PointerY = 100;
        const Vector2 corner = ui->View->WindowToVirtual(probe);
        const float perX = (corner.X - origin.X) / 100;
        const float perY = (corner.Y - origin.Y) / 100;
        return {(row.X + row.Width / 2 - origin.X) / perX, (row.Y + row.Height / 2 - origin.Y) / perY};
    }

    Tests::TempFolder user;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Flow::Settings settings;
    std::unique_ptr<Menu::Ui> ui;
    Flow::GameState state;
    std::shared_ptr<Viewer> viewer;
};

TEST_F(DemoPauseMenuTests, OpenedWithThePointerAtRestItShowsItsFirstRowSelectedOverTheDimmedLevel) {
    Start(7);
    PushKey(SDL_SCANCODE_ESCAPE);
    Frame();
    ASSERT_TRUE(viewer->Pause()->IsOpen());
    // Long enough for the selected row to have grown to its full size.
    for (int i = 0; i < 30; ++i) {
        Frame();
    }
    const Menu::MenuItems& rows = viewer->Pause()->Rows();
    ASSERT_EQ(rows.Selected(), 0);
    EXPECT_EQ(rows.Rows().front()->Label, "Resume");
    const std::string path = Path::Combine(user.Path(), "pause.bmp");
    Frame(&path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    // A small tolerance: the text's edges may fall on other pixels on another driver.
    Tests::ExpectGoldenPicture(image, "demo_pause_menu", 8, image.Width * image.Height / 200);
}

TEST_F(DemoPauseMenuTests, AMoveOfTheMouseOntoARowSelectsIt) {
    Start(7);
    PushKey(SDL_SCANCODE_ESCAPE);
    Frame();
    Frame();
    ASSERT_TRUE(viewer->Pause()->IsOpen());
    const Menu::MenuItems& rows = viewer->Pause()->Rows();
    ASSERT_EQ(rows.Selected(), 0);
    const auto& all = rows.Rows();
    const auto mainMenu = std::find_if(all.begin(), all.end(), [](const auto& row) { return row->Label == "Main menu"; });
    ASSERT_NE(mainMenu, all.end()) << rows.Labels();
    ASSERT_GT((*mainMenu)->Height, 0) << "the row is laid out";
    PushMotion(WindowPointOf(**mainMenu));
    Frame();
    EXPECT_EQ(rows.Selected(), static_cast<std::int32_t>(mainMenu - all.begin())) << rows.Labels();
    // Accept on it leaves for the main menu.
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(window->PumpEvents(input));
    EXPECT_EQ(viewer->Update(Step, nullptr), 2);
}

} // namespace
} // namespace Qor::Game
