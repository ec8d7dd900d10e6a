// The options root and the Display, Graphics, 3D Stereo, Audio and Game pages on the real window
// under Xvfb, the renderer on software Vulkan and the audio engine on SDL's dummy driver: each
// step is read back from the settings file in the user folder and from the component it reaches;
// the root's rows, its return to the page's row and the options music; and the Game page's
// console request taken by the real frame loop.

#include "MenuFixture.h"
#include "RealGameParts.h"

#include "engine/platform/MotionSensor.h"
#include "engine/platform/ScreenModes.h"
#include "game/devtools/DevSession.h"
#include "game/flow/ConsoleLinks.h"
#include "game/flow/EngineLinks.h"
#include "game/run/Event.h"
#include "game/flow/Game.h"
#include "game/flow/GameOptions.h"
#include "game/run/ScreenFactory.h"
#include "game/menu/MenuItems.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/File.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::FullscreenKind;
using Engine::Platform::WindowSize;
using Engine::Render::GpuBackend;
using Engine::Render::VSync;
using Tests::MenuDevices;
using Tests::MenuDevicesOptions;

// The time step given to the menu's update and to the audio mix. It is fixed, so a test's outcome
// does not depend on how fast the machine runs.
constexpr float Frame = 1.0f / 60;
// A hidden window takes no pointer from the X server, so only the tests' keys move the cursor.
constexpr MenuDevicesOptions HiddenWindow{640, 480, false, true};
// A shown window that fits the tests' 1280 x 720 X screen, so that display modes are applied;
// its tests step the rows directly.
constexpr MenuDevicesOptions ShownWindow{640, 480, false, false};
using PageBuilder = void (MenuItems::*)(std::function<void()>);

// Owns one set of devices and one menu, and gives the tests two ways to work a row: Key sends real
// key events through a frame, while StepRow calls the row directly and reads the result back from
// disk. A test calls Make first, then Show for a page, and only then looks for rows.
class OptionsPagesTests : public ::testing::Test {
protected:
    // Takes and drops the reports gathered before this suite, so that the check in TearDown does
    // not charge them to these tests.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }
    // The menu was built on the Ui inside devices, so it goes first. The reports are checked last,
    // so that those raised while the window and renderer are torn down count against the test too.
    void TearDown() override {
        menu.reset();
        devices.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // May be called more than once in a test. A second call ends the first menu and its devices,
    // so references and rows taken from them before must not be used afterwards.
    MenuItems& Make(const MenuDevicesOptions& options = HiddenWindow) {
        menu.reset();
        devices.reset(); // one window at a time
        devices = std::make_unique<MenuDevices>(options);
        // The first save applies the whole record: it starts at the window's own size.
        devices->settings.WindowSize = devices->window->GetSize();
        menu = std::make_shared<MenuItems>(*devices->ui, devices->MakeFonts(), 1.0f);
        return *menu;
    }
    // Builds the page from the settings as they stand now. A test that writes a setting directly
    // calls this again to get rows that show it. The back action handed to the page only counts
    // and leaves the page on screen.
    void Show(PageBuilder page) { (menu.get()->*page)([this] { ++backs; }); }

    // One frame of a host: events, the fit, the page's update and the audio mix.
    void Step() {
        devices->Pump();
        devices->ui->View->Fit();
        menu->Update(Frame);
        devices->audio->Mix(Frame);
    }
    // Press and release go into separate frames, so the menu sees the key go down and come up, and
    // a following press of the same key counts as a new one.
    void Key(SDL_Scancode key) {
        MenuDevices::PushKey(key, true);
        Step();
        MenuDevices::PushKey(key, false);
        Step();
    }

    // The first row whose label starts with the text.
    MenuItems::EntryPtr Row(std::string_view start) const {
        for (const MenuItems::EntryPtr& row : menu->Rows()) {
            // Searching backwards from position 0 can match at the start of the label only, which
            // makes this a prefix test. Labels carry their value, so "Gamma" has to find "Gamma:
            // 1.1" whatever the value is.
            if (row->Label.rfind(start, 0) == 0) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << start << " in " << menu->Labels();
        // The failure above does not stop the test, so the caller gets an empty entry instead of
        // null and can still read its label.
        return std::make_shared<MenuItems::Entry>();
    }
    // Compares the whole label, unlike Row, so "Graphics" does not match "Graphics: Original". The
    // result is -1 when no row has the label, which tests use to show that a page has been
    // replaced.
    std::int32_t IndexOf(std::string_view label) const {
        const auto& rows = menu->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->Label == label) {
                return static_cast<std::int32_t>(i);
            }
        }
        return -1;
    }

    std::string SettingsPath() const { return Flow::Settings::PathIn(devices->user.Path()); }
    // The settings file as the step wrote it: the old file goes first, so that a step that
    // writes nothing fails here.
    Flow::Settings StepRow(const MenuItems::EntryPtr& row, std::int32_t step) {
        File::Delete(SettingsPath());
        row->Step(step);
        EXPECT_TRUE(File::Exists(SettingsPath()));
        // Returns what was read from the file, not devices->settings, so a caller's check covers
        // writing and parsing as well as the change in memory.
        return Flow::Settings::Load(SettingsPath());
    }

    // Declared before menu, so that the menu is destroyed first even without TearDown.
    std::unique_ptr<MenuDevices> devices;
    std::shared_ptr<MenuItems> menu;
    // How often a page ran the back action given by Show.
    int backs = 0;
};

// Each case writes a start value, rebuilds the page and makes one step, so the cases do not depend
// on the value left by the one before.
TEST_F(OptionsPagesTests, DisplayListStepsWrapAndReachTheRenderer) {
    Make();
    Flow::Settings& settings = devices->settings;
    const Engine::Render::Renderer& renderer = *devices->renderer;
    struct Case {
        const char* Row;
        // A pointer to the settings member, so that one loop can set and check both the render
        // scale and the frame limit.
        std::int32_t Flow::Settings::*Field;
        std::int32_t From;
        std::int32_t Step;
        std::int32_t To;
        const char* Label;
    };
    // Stepping wraps at both ends. An unlisted value counts as place -1: up leads to place 0,
    // which is Auto, and down leads to place -2, which wraps to the last entry but one. So 75 goes
    // down to 150, the entry before 200, and a frame limit of 30 goes down to 120, the entry
    // before 144.
    const Case cases[] = {
        {"Render scale", &Flow::Settings::RenderScale, 200, 1, 0, "Render scale: Auto"},
        {"Render scale", &Flow::Settings::RenderScale, 0, -1, 200, "Render scale: 200%"},
        {"Render scale", &Flow::Settings::RenderScale, 100, 1, 150, "Render scale: 150%"},
        // Only code can set an unlisted value: it steps as if it stood before the first entry.
        {"Render scale", &Flow::Settings::RenderScale, 75, 1, 0, "Render scale: Auto"},
        {"Render scale", &Flow::Settings::RenderScale, 75, -1, 150, "Render scale: 150%"},
        {"Frame limit", &Flow::Settings::FrameLimit, 144, 1, 0, "Frame limit: Off"},
        {"Frame limit", &Flow::Settings::FrameLimit, 0, -1, 144, "Frame limit: 144"},
        {"Frame limit", &Flow::Settings::FrameLimit, 30, -1, 120, "Frame limit: 120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} by {}", c.Row, c.From, c.Step));
        // Set before the page is built and without saving, so the step below is what first writes
        // and applies it.
        settings.*c.Field = c.From;
        Show(&MenuItems::ShowDisplay);
        const Flow::Settings saved = StepRow(Row(c.Row), c.Step);
        EXPECT_EQ(saved.*c.Field, c.To);
        EXPECT_EQ(Row(c.Row)->Label, c.Label);
    }
    // The last render scale case ended on 150. The frame limit cases after it saved the whole
    // record again and must have left the scale alone.
    EXPECT_EQ(renderer.RenderScale, 150);

    struct GammaCase {
        float From;
        std::int32_t Step;
        float To;
        const char* Label;
    };
    // An unlisted gamma does not count as standing before the list, as an unlisted render scale
    // does: 1.05 goes up to 1.1 and down to 0.9. The ends are 0.5 and 2.0 and wrap into each
    // other.
    const GammaCase gammas[] = {
        {1.05f, 1, 1.1f, "Gamma: 1.1"}, {1.05f, -1, 0.9f, "Gamma: 0.9"}, {2.0f, 1, 0.5f, "Gamma: 0.5"},
        {0.5f, -1, 2.0f, "Gamma: 2.0"}, {1.3f, 1, 1.4f, "Gamma: 1.4"},
    };
    for (const GammaCase& c : gammas) {
        SCOPED_TRACE(fmt::format("gamma {} by {}", c.From, c.Step));
        settings.Gamma = c.From;
        Show(&MenuItems::ShowDisplay);
        // Compared exactly, with no tolerance: the gamma has to come back from the settings file
        // as the very same float.
        EXPECT_EQ(StepRow(Row("Gamma"), c.Step).Gamma, c.To);
        EXPECT_EQ(renderer.Gamma, c.To);
        EXPECT_EQ(Row("Gamma")->Label, c.Label);
    }
    // The three stepped rows keep the values of their last cases, and the other rows still show
    // what they started with, though the whole record was saved at every step.
    EXPECT_EQ(menu->Labels(), "Display mode: Windowed | Resolution: 640x480 | Render scale: 150% | VSync: On | "
                              "Frame limit: 120 | GPU: Auto (Vulkan) | Gamma: 1.4 | Back");
}

// The cases form one chain, each starting where the last one ended: Windowed, Fullscreen,
// Exclusive, round to Windowed, then backwards by wrapping to Exclusive. Their order therefore
// matters.
TEST_F(OptionsPagesTests, DisplayModeStepsReachTheWindow) {
    Make(ShownWindow);
    Show(&MenuItems::ShowDisplay);
    // The same row is kept for the whole chain, which also shows that a step renews the label in
    // place without the page being built again.
    const MenuItems::EntryPtr row = Row("Display mode");
    struct Case {
        std::int32_t Step;
        FullscreenKind Mode;
        const char* Label;
    };
    const Case cases[] = {
        {1, FullscreenKind::Desktop, "Display mode: Fullscreen"},
        {1, FullscreenKind::Exclusive, "Display mode: Exclusive"},
        {1, FullscreenKind::Off, "Display mode: Windowed"},
        {-1, FullscreenKind::Exclusive, "Display mode: Exclusive"},
        {-1, FullscreenKind::Desktop, "Display mode: Fullscreen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(StepRow(row, c.Step).Fullscreen, c.Mode);
        // The window reports its mode as a number that matches the enum's values: 1 for Desktop
        // and 2 for Exclusive, as the resolution test expects too.
        EXPECT_EQ(devices->window->GetFullscreenMode(), static_cast<std::int32_t>(c.Mode));
        EXPECT_EQ(row->Label, c.Label);
    }
}

// Goes through the two fullscreen modes in turn; the windowed sizes have a test of their own.
// Expected sizes come from the window itself, so the test does not depend on the modes of a
// particular display.
TEST_F(OptionsPagesTests, ResolutionFollowsTheDisplayMode) {
    Make(ShownWindow);
    Flow::Settings& settings = devices->settings;
    Engine::Platform::Window& window = *devices->window;
    const Engine::Platform::ScreenMode desktop = window.GetDesktopSize();
    const std::string desktopText = Engine::Platform::SizeText(desktop.Width, desktop.Height);

    // Desktop fullscreen shows the desktop size, and no key changes a size.
    settings.Fullscreen = FullscreenKind::Desktop;
    Show(&MenuItems::ShowDisplay);
    const std::string label = fmt::format("Resolution: {} (desktop)", desktopText);
    EXPECT_EQ(Row("Resolution")->Label, label);
    const MenuItems::EntryPtr row = Row("Resolution");
    // Left, right and confirm. StepRow cannot serve here because it only steps, so the loop
    // deletes and loads the file itself.
    const std::vector<std::function<void()>> presses{[&] { row->Step(-1); }, [&] { row->Step(1); },
                                                     [&] { row->Action(); }};
    for (const std::function<void()>& press : presses) {
        File::Delete(SettingsPath());
        press();
        // Stops the test when the file is missing, as the checks below would then say nothing
        // about what was saved.
        ASSERT_TRUE(File::Exists(SettingsPath())) << "still saved";
        const Flow::Settings saved = Flow::Settings::Load(SettingsPath());
        EXPECT_EQ(saved.WindowSize, (WindowSize{640, 480}));
        // No value means that exclusive mode has no size of its own yet. A press in desktop mode
        // must not create one, since the second half of the test starts from that state.
        EXPECT_FALSE(saved.ExclusiveSize.has_value());
        EXPECT_EQ(row->Label, label);
    }
    // The mode was only written into the record above. A press that changes no size still saves
    // and applies the whole record, and that is what took the window to desktop fullscreen.
    EXPECT_EQ(window.GetFullscreenMode(), 1);

    // Exclusive without a size of its own shows the desktop size and steps from it.
    settings.Fullscreen = FullscreenKind::Exclusive;
    Show(&MenuItems::ShowDisplay);
    EXPECT_EQ(Row("Resolution")->Label, "Resolution: " + desktopText);
    std::vector<WindowSize> modeSizes;
    for (const Engine::Platform::ScreenMode& mode : window.FullscreenModes()) {
        modeSizes.push_back({mode.Width, mode.Height});
    }
    // The expected size comes from the same stepping function, starting at the desktop size
    // because no exclusive size is stored. This checks the row's starting point and list, not the
    // stepping rule itself.
    const WindowSize exclusive = Engine::Platform::StepSize(modeSizes, {desktop.Width, desktop.Height}, 1);
    const Flow::Settings saved = StepRow(Row("Resolution"), 1);
    ASSERT_TRUE(saved.ExclusiveSize.has_value());
    EXPECT_EQ(*saved.ExclusiveSize, exclusive);
    EXPECT_EQ(window.GetFullscreenMode(), 2);
    EXPECT_EQ(Row("Resolution")->Label, "Resolution: " + Engine::Platform::SizeText(exclusive.Width, exclusive.Height));
}

TEST_F(OptionsPagesTests, WindowedResolutionStepsResizeTheWindow) {
    Make(ShownWindow);
    Flow::Settings& settings = devices->settings;
    Engine::Platform::Window& window = *devices->window;
    const std::vector<WindowSize> sizes = window.WindowedSizes();
    // With a single size, a step would wrap onto itself and the resize below would prove nothing.
    ASSERT_GE(sizes.size(), 2u);
    Show(&MenuItems::ShowDisplay);
    const MenuItems::EntryPtr row = Row("Resolution");
    // The place of a size in the list. For a size that is not there std::find gives the end, so
    // the result would be sizes.size(); 640x480 has to be listed for the next line to make sense.
    const auto at = [&](WindowSize size) {
        return std::find(sizes.begin(), sizes.end(), size) - sizes.begin();
    };
    // Wraps as the row does: were 640x480 the last of n sizes, (n - 1 + 1) % n would give 0, the
    // first.
    const WindowSize next = sizes[static_cast<std::size_t>(at({640, 480}) + 1) % sizes.size()];
    EXPECT_EQ(StepRow(row, 1).WindowSize, next);
    // The window system resizes in its own time. SDL_SyncWindow waits for the pending change and
    // Pump then handles the events it caused; without both, the size read next could still be the
    // old one.
    SDL_SyncWindow(window.Handle());
    devices->Pump();
    EXPECT_EQ(window.GetSize(), next);
    EXPECT_EQ(row->Label, "Resolution: " + Engine::Platform::SizeText(next.Width, next.Height));
    EXPECT_EQ(StepRow(row, -1).WindowSize, (WindowSize{640, 480}));
    SDL_SyncWindow(window.Handle());
    devices->Pump();
    EXPECT_EQ(window.GetSize(), (WindowSize{640, 480}));

    // A size that is not among the window sizes steps to the smallest in both directions.
    for (std::int32_t step : {1, -1}) {
        // Written again for each direction, because the step before replaced it with a listed
        // size.
        settings.WindowSize = {1234, 567};
        Show(&MenuItems::ShowDisplay);
        // The row shows the stored size even though the window does not have it yet: nothing has
        // applied the setting at this point.
        EXPECT_EQ(Row("Resolution")->Label, "Resolution: 1234x567");
        EXPECT_EQ(StepRow(Row("Resolution"), step).WindowSize, sizes.front()) << step;
    }
}

// The steps run from Off to Adaptive to On and round to Off, that is IMMEDIATE, MAILBOX, VSYNC.
// The renderer's mode is then changed by hand to make it differ from the setting.
TEST_F(OptionsPagesTests, VSyncRowNamesTheModeInEffectWhenItDiffers) {
    Make();
    Flow::Settings& settings = devices->settings;
    Engine::Render::Renderer& renderer = *devices->renderer;
    settings.VSync = VSync::IMMEDIATE;
    Show(&MenuItems::ShowDisplay);
    const MenuItems::EntryPtr row = Row("VSync");
    EXPECT_EQ(StepRow(row, 1).VSync, VSync::MAILBOX);
    // The rest of the test needs mailbox mode to have taken effect, so it stops here if it has
    // not.
    ASSERT_EQ(renderer.PresentMode, VSync::MAILBOX) << "the software driver presents in mailbox mode";
    EXPECT_EQ(row->Label, "VSync: Adaptive");
    // As a driver without mailbox presenting leaves it: the renderer stays on VSYNC.
    renderer.PresentMode = VSync::VSYNC;
    Show(&MenuItems::ShowDisplay);
    // The stored choice comes first and the mode in effect follows in brackets. When the two
    // agree, as in the labels before and after, there are no brackets.
    EXPECT_EQ(Row("VSync")->Label, "VSync: Adaptive (On)");
    // The step starts from the setting and not from the mode in effect: MAILBOX leads to VSYNC.
    // Had it started from the renderer's VSYNC, the result would have been IMMEDIATE.
    EXPECT_EQ(StepRow(Row("VSync"), 1).VSync, VSync::VSYNC);
    EXPECT_EQ(Row("VSync")->Label, "VSync: On");
    EXPECT_EQ(StepRow(Row("VSync"), 1).VSync, VSync::IMMEDIATE);
    EXPECT_EQ(renderer.PresentMode, VSync::IMMEDIATE);
    EXPECT_EQ(Row("VSync")->Label, "VSync: Off");
}

TEST_F(OptionsPagesTests, GpuRowOffersTheAvailableBackEndsAndSaysWhenARestartIsDue) {
    Make();
    Flow::Settings& settings = devices->settings;
    // The steps below rely on there being exactly these two entries in this order.
    EXPECT_EQ(devices->renderer->AvailableBackends(), (std::vector<GpuBackend>{GpuBackend::Auto, GpuBackend::Vulkan}));
    Show(&MenuItems::ShowDisplay);
    const MenuItems::EntryPtr row = Row("GPU");
    // For Auto, the brackets name the back end that was picked.
    EXPECT_EQ(row->Label, "GPU: Auto (Vulkan)");
    EXPECT_EQ(StepRow(row, 1).GpuBackend, GpuBackend::Vulkan);
    // The restart note appears although Vulkan is already running, because the stored choice now
    // differs from the Auto that the renderer was started with. Going back to Auto removes the
    // note.
    EXPECT_EQ(row->Label, "GPU: Vulkan (restart)");
    EXPECT_EQ(StepRow(row, 1).GpuBackend, GpuBackend::Auto);
    EXPECT_EQ(row->Label, "GPU: Auto (Vulkan)");
    // With two entries, a step down from Auto wraps to Vulkan, the same place a step up leads to.
    EXPECT_EQ(StepRow(row, -1).GpuBackend, GpuBackend::Vulkan);
    EXPECT_EQ(StepRow(row, -1).GpuBackend, GpuBackend::Auto);
    EXPECT_EQ(row->Label, "GPU: Auto (Vulkan)");
    // A back end this system lacks is shown as it is and steps from before the first entry.
    settings.GpuBackend = GpuBackend::Direct3D12;
    Show(&MenuItems::ShowDisplay);
    EXPECT_EQ(Row("GPU")->Label, "GPU: Direct3D 12 (restart)");
    EXPECT_EQ(StepRow(Row("GPU"), 1).GpuBackend, GpuBackend::Auto);
    EXPECT_EQ(devices->renderer->RequestedBackend, GpuBackend::Auto) << "nothing changes before a restart";
}

TEST_F(OptionsPagesTests, RootListsThePagesWithTouchAfterGamepadWhenOffered) {
    const std::string plain =
        "Display | Graphics | 3D Stereo | Audio | Keyboard & mouse | Gamepad | Game | Mods | Back";
    const std::string withTouch =
        "Display | Graphics | 3D Stereo | Audio | Keyboard & mouse | Gamepad | Touch | Game | Mods | Back";
    {
        Make();
        Tests::ScopedOutCapture out;
        Show(&MenuItems::ShowOptions);
        // Building a page prints its labels as one line. This is read before the second Show,
        // which prints a line of its own.
        EXPECT_EQ(out.Text(), "Menu: " + plain + "\n");
        // Set after the menu was made: the root looks at it each time it is built, so the next
        // Show is enough to bring up the Touch row.
        devices->ui->StartOnTouchLayout = true;
        Show(&MenuItems::ShowOptions);
        EXPECT_EQ(menu->Labels(), withTouch);
        // Back runs the outer back action, by the row and by the key.
        menu->SelectFrom(IndexOf("Back"));
        Key(SDL_SCANCODE_RETURN);
        // The root is still on screen after Return, since the test's back action only counts.
        // Escape therefore runs it a second time, giving 2.
        Key(SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(backs, 2);
    }
    // These devices offer Touch through their options; the test sets no flag on the new Ui.
    Make({1280, 720, true, true});
    Show(&MenuItems::ShowOptions);
    EXPECT_EQ(menu->Labels(), withTouch);
    // Leaving a page after Touch returns to that page's row, Touch counted.
    menu->SelectFrom(IndexOf("Game"));
    Key(SDL_SCANCODE_RETURN);
    // The first row tells which page opened. Had the root counted its rows without Touch, Return
    // on this index would have opened a neighbouring page.
    EXPECT_EQ(menu->Rows().front()->Label, "Difficulty: Normal");
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Labels(), withTouch);
    EXPECT_EQ(menu->Selected(), IndexOf("Game"));
}

TEST_F(OptionsPagesTests, LeavingAPageReturnsToItsRowWhileTheOptionsMusicPlaysOn) {
    Make();
    Engine::Audio::AudioEngine& audio = *devices->audio;
    // Counts the playing voices that use the options music by trying the handles 1 to 199, and
    // checks the bus and gain of each one found. A voice with a higher handle would be missed, so
    // the test must not start that many sounds.
    const auto musicVoices = [&] {
        int count = 0;
        for (std::int32_t handle = 1; handle < 200; ++handle) {
            const Engine::Audio::Voice* voice = audio.FindVoice(handle);
            if (voice && voice->Sound == menu->OptionsMusic) {
                EXPECT_EQ(voice->Bus, 1);
                EXPECT_EQ(voice->Gain, 1.0f);
                ++count;
            }
        }
        return count;
    };
    // A null sound could match voices for the wrong reason in the count above, so the test ends
    // here without the music.
    ASSERT_NE(menu->OptionsMusic, nullptr);
    Show(&MenuItems::ShowOptions);
    const std::int32_t music = menu->MusicVoice;
    EXPECT_NE(music, 0);
    EXPECT_EQ(musicVoices(), 1);
    // Every root row except Back, in an order unlike the menu's, so that returning to the right
    // row cannot come from simply moving on by one.
    const char* const pages[] = {"Audio", "Display", "Graphics", "3D Stereo",
                                 "Keyboard & mouse", "Gamepad", "Game", "Mods"};
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        menu->SelectFrom(IndexOf(page));
        Key(SDL_SCANCODE_RETURN);
        // Works for the Graphics page too, although it has a row starting with the same word:
        // "Graphics: Original" is not equal to "Graphics".
        EXPECT_EQ(IndexOf(page), -1) << "the page took the root's place";
        Key(SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(menu->Rows()[static_cast<std::size_t>(menu->Selected())]->Label, page);
        // The same handle means the music was not restarted, and the count of one means that no
        // second copy was started beside it.
        EXPECT_EQ(menu->MusicVoice, music);
        EXPECT_EQ(musicVoices(), 1);
        EXPECT_NE(audio.FindVoice(music), nullptr) << "still playing";
    }
    // The page's Back row leads to the root as well.
    menu->SelectFrom(IndexOf("Audio"));
    Key(SDL_SCANCODE_RETURN);
    menu->SelectFrom(IndexOf("Back"));
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(menu->Selected(), IndexOf("Audio"));
    // Leaving a page leads to the root and not out of the options, so the outer back action has
    // not run at all.
    EXPECT_EQ(backs, 0);
    // Reset ends the music: the handle returns to 0, which stands for no voice, and the engine no
    // longer knows the old one.
    menu->Reset();
    EXPECT_EQ(menu->MusicVoice, 0);
    EXPECT_EQ(audio.FindVoice(music), nullptr);
    EXPECT_EQ(musicVoices(), 0);
}

// A run of steps on one row of a page: each step's label and value, the value as the settings
// file holds it and, where the step has an effect at once, as the component it reaches has it.
struct PageCase {
    const char* Name;
    PageBuilder Page;
    const char* Row;
    // Writes the start value into the live settings before the page is built.
    std::function<void(Flow::Settings&)> Start;
    struct Step {
        std::int32_t By;
        const char* Label;
        // One number is compared with both the file and the component, so flags and enums are
        // turned into floats and gains are scaled to percent.
        float Value;
    };
    std::vector<Step> Steps;
    std::function<float(const Flow::Settings&)> Saved;
    // Null where the case has no immediate effect to check; the loop then compares the file and
    // the label only.
    std::function<float(const MenuDevices&)> Effect;
};

TEST_F(OptionsPagesTests, PageStepsAreSavedAndReachTheEngine) {
    using Flow::Settings;
    // Turns a reader of the renderer into a reader of the devices, which is what PageCase holds.
    // The reader is captured by value because the returned function outlives this call. The audio
    // helper below works the same way.
    const auto renderer = [](std::function<float(const Engine::Render::Renderer&)> read) {
        return [read](const MenuDevices& d) { return read(*d.renderer); };
    };
    const auto audio = [](std::function<float(const Engine::Audio::AudioEngine&)> read) {
        return [read](const MenuDevices& d) { return read(*d.audio); };
    };
    const auto separation = [](float from) { return [from](Settings& s) { s.StereoSeparation = from; }; };
    const auto convergence = [](float from) { return [from](Settings& s) { s.StereoConvergence = from; }; };
    const auto readSeparation = [](const Settings& s) { return s.StereoSeparation; };
    const auto readConvergence = [](const Settings& s) { return s.StereoConvergence; };
    const auto master = [](std::int32_t from) { return [from](Settings& s) { s.MasterVolume = from; }; };
    const auto readMaster = [](const Settings& s) { return static_cast<float>(s.MasterVolume); };
    // The engine holds a gain where the setting is a percentage: a setting of 90 is a gain of 0.9,
    // and times 100 they compare.
    const auto masterGain = audio([](const Engine::Audio::AudioEngine& a) { return a.MasterGain() * 100; });
    // Volumes wrap between 0 and 100 and move to the next ten, so 75 becomes 80 or 70. Separation
    // moves by 0.05 and stops at 0 and 2 without wrapping. Convergence is multiplied or divided by
    // 1.15 and kept within 1 and 4000: 10 becomes 11.5, and 3500 would become 4025, so it stops at
    // 4000, shown as "far". One step back gives 4000 / 1.15, about 3478.3.
    const std::vector<PageCase> cases{
        {"look", &MenuItems::ShowGraphics, "Graphics",
         [](Settings& s) { s.Graphics = Engine::Render::Shading::Original; },
         {{1, "Graphics: Enhanced", 1}, {1, "Graphics: Original", 0}, {-1, "Graphics: Enhanced", 1},
          {-1, "Graphics: Original", 0}},
         [](const Settings& s) { return static_cast<float>(s.Graphics); },
         renderer([](const Engine::Render::Renderer& r) { return r.EnhancedLook ? 1.0f : 0.0f; })},
        {"anti-aliasing", &MenuItems::ShowGraphics, "Anti-aliasing",
         [](Settings& s) { s.Antialiasing = Flow::Antialiasing::Off; },
         {{1, "Anti-aliasing: 2x", 1}, {1, "Anti-aliasing: 4x", 2}, {1, "Anti-aliasing: Off", 0},
          {-1, "Anti-aliasing: 4x", 2}, {-1, "Anti-aliasing: 2x", 1}, {-1, "Anti-aliasing: Off", 0}},
         [](const Settings& s) { return static_cast<float>(s.Antialiasing); },
         renderer([](const Engine::Render::Renderer& r) { return static_cast<float>(r.Antialiasing); })},
        {"gore", &MenuItems::ShowGraphics, "Gore", [](Settings& s) { s.Gore = true; },
         {{1, "Gore: Off", 0}, {-1, "Gore: On", 1}}, [](const Settings& s) { return s.Gore ? 1.0f : 0.0f; }, nullptr},
        {"stereo mode", &MenuItems::ShowStereo, "Mode",
         [](Settings& s) { s.Stereo = Engine::Render::StereoMode::Vr; },
         {{1, "Mode: Off", 0}, {-1, "Mode: VR viewer (phone)", 8}, {-1, "Mode: Top and bottom rev.", 7}},
         [](const Settings& s) { return static_cast<float>(s.Stereo); },
         renderer([](const Engine::Render::Renderer& r) { return static_cast<float>(r.StereoMode); })},
        {"separation at 0", &MenuItems::ShowStereo, "Separation", separation(0.0f),
         {{-1, "Separation: 0.00", 0}, {1, "Separation: 0.05", 0.05f}}, readSeparation,
         renderer([](const Engine::Render::Renderer& r) { return r.StereoSeparation; })},
        {"separation at 2", &MenuItems::ShowStereo, "Separation", separation(2.0f),
         {{1, "Separation: 2.00", 2}, {-1, "Separation: 1.95", 1.95f}}, readSeparation,
         renderer([](const Engine::Render::Renderer& r) { return r.StereoSeparation; })},
        {"separation in floats", &MenuItems::ShowStereo, "Separation", separation(0.25f),
         {{1, "Separation: 0.30", 0.25f + 0.05f}}, readSeparation, nullptr},
        {"convergence", &MenuItems::ShowStereo, "Convergence", convergence(10.0f),
         {{1, "Convergence: 11.5", 11.5f}, {-1, "Convergence: 10", 10}}, readConvergence,
         renderer([](const Engine::Render::Renderer& r) { return r.StereoConvergence; })},
        {"far convergence", &MenuItems::ShowStereo, "Convergence", convergence(3500.0f),
         {{1, "Convergence: far", 4000}, {1, "Convergence: far", 4000}, {-1, "Convergence: 3478.3", 4000 / 1.15f}},
         readConvergence, renderer([](const Engine::Render::Renderer& r) { return r.StereoConvergence; })},
        {"near convergence", &MenuItems::ShowStereo, "Convergence", convergence(1.0f),
         {{-1, "Convergence: 1", 1}}, readConvergence, nullptr},
        // No gyroscope here: the motion sensor stays closed either way.
        {"head tracking", &MenuItems::ShowStereo, "Head tracking",
         [](Settings& s) { s.HeadTracking = Flow::HeadTracking::Off; },
         {{1, "Head tracking: On", 1}, {-1, "Head tracking: Off", 0}, {1, "Head tracking: On", 1}},
         [](const Settings& s) { return static_cast<float>(s.HeadTracking); },
         [](const MenuDevices& d) {
             // No step expects -1, so a sensor that opened fails the case. Otherwise the value
             // comes from the live settings, beside the one read from the file.
             return d.window->GetMotionSensor().IsOpen() ? -1.0f : static_cast<float>(d.settings.HeadTracking);
         }},
        {"master volume at 100", &MenuItems::ShowAudio, "Master volume", master(100),
         {{1, "Master volume: 0", 0}, {-1, "Master volume: 100", 100}, {-1, "Master volume: 90", 90}}, readMaster,
         masterGain},
        {"master volume off the tens", &MenuItems::ShowAudio, "Master volume", master(75),
         {{1, "Master volume: 80", 80}}, readMaster, masterGain},
        {"master volume off the tens, down", &MenuItems::ShowAudio, "Master volume", master(75),
         {{-1, "Master volume: 70", 70}}, readMaster, masterGain},
        {"music volume", &MenuItems::ShowAudio, "Music volume", [](Settings& s) { s.MusicVolume = 50; },
         {{1, "Music volume: 60", 60}}, [](const Settings& s) { return static_cast<float>(s.MusicVolume); },
         audio([](const Engine::Audio::AudioEngine& a) { return a.MusicGain() * 100; })},
        {"effects volume", &MenuItems::ShowAudio, "Effects volume", [](Settings& s) { s.EffectsVolume = 0; },
         {{-1, "Effects volume: 100", 100}}, [](const Settings& s) { return static_cast<float>(s.EffectsVolume); },
         audio([](const Engine::Audio::AudioEngine& a) { return a.EffectsGain() * 100; })},
        {"music filter", &MenuItems::ShowAudio, "Music filter", [](Settings& s) { s.MusicFilter = true; },
         {{1, "Music filter: Off", 0}, {-1, "Music filter: On", 1}},
         [](const Settings& s) { return s.MusicFilter ? 1.0f : 0.0f; },
         audio([](const Engine::Audio::AudioEngine& a) { return static_cast<float>(a.MusicFilter()); })},
        {"difficulty", &MenuItems::ShowGame, "Difficulty",
         [](Settings& s) { s.Difficulty = Flow::Difficulty::Normal; },
         {{1, "Difficulty: Hard", 2}, {1, "Difficulty: Easy", 0}, {-1, "Difficulty: Hard", 2}},
         [](const Settings& s) { return static_cast<float>(s.Difficulty); }, nullptr},
    };
    // One menu serves all the cases, so settings carry over from case to case; a case resets just
    // the field it tests. The readers above take the devices when called, so they could be built
    // before this line.
    Make();
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Start(devices->settings);
        Show(c.Page);
        const MenuItems::EntryPtr row = Row(c.Row);
        for (const PageCase::Step& step : c.Steps) {
            SCOPED_TRACE(step.Label);
            // Compared with a small tolerance, because steps such as 0.25 + 0.05 and gains times
            // 100 are not exact in floats.
            EXPECT_FLOAT_EQ(c.Saved(StepRow(row, step.By)), step.Value);
            EXPECT_EQ(row->Label, step.Label);
            if (c.Effect) {
                EXPECT_FLOAT_EQ(c.Effect(*devices), step.Value);
            }
        }
    }
}

// Uses fresh settings, so the labels also pin the default values, apart from the window size that
// Make sets.
TEST_F(OptionsPagesTests, PagesListTheirRowsInOrder) {
    Make();
    struct Case {
        PageBuilder Page;
        const char* Labels;
    };
    const Case cases[] = {
        {&MenuItems::ShowDisplay, "Display mode: Windowed | Resolution: 640x480 | Render scale: 100% | VSync: On | "
                                  "Frame limit: Off | GPU: Auto (Vulkan) | Gamma: 1.0 | Back"},
        {&MenuItems::ShowGraphics, "Graphics: Original | Anti-aliasing: Off | Gore: On | Back"},
        {&MenuItems::ShowStereo, "Mode: Off | Separation: 0.25 | Convergence: 10 | Head tracking: Off | Back"},
        {&MenuItems::ShowAudio, "Master volume: 80 | Music volume: 50 | Effects volume: 70 | Music filter: On | Back"},
        {&MenuItems::ShowGame, "Difficulty: Normal | FPS overlay: Off | Console | Back"},
    };
    for (const Case& c : cases) {
        // A new capture for each page, so the text holds that page's line alone.
        Tests::ScopedOutCapture out;
        Show(c.Page);
        EXPECT_EQ(out.Text(), fmt::format("Menu: {}\n", c.Labels));
        EXPECT_EQ(menu->Selected(), 0);
        // Calling an empty std::function throws, so a page without a back action stops the test
        // here with a clear message.
        ASSERT_TRUE(menu->BackAction);
        menu->BackAction();
    }
    // Five pages, one call each: every one of them passed on the action it was given.
    EXPECT_EQ(backs, 5);
}

// The overlay and the console request live in the session and not in the settings, so the test
// reads them there. It also counts the session's owners to see that the page's rows let go of it.
TEST_F(OptionsPagesTests, GamePageFlipsTheSessionsOverlayAndHoldsTheSession) {
    Make();
    const std::shared_ptr<DevTools::DevSession> session = devices->ui->Dev;
    ASSERT_NE(session, nullptr);
    // Taken before the page is built and including this test's own pointer. The later checks
    // compare with this number, so they do not depend on who else holds the session.
    const long owners = session.use_count();
    Show(&MenuItems::ShowGame);
    EXPECT_GT(session.use_count(), owners) << "held by the page's rows";
    MenuItems::EntryPtr overlay = Row("FPS overlay");
    StepRow(overlay, 1); // the settings file is written all the same
    EXPECT_EQ(session->Overlay, 1);
    EXPECT_EQ(overlay->Label, "FPS overlay: On");
    StepRow(overlay, -1);
    EXPECT_EQ(session->Overlay, 0);
    EXPECT_EQ(overlay->Label, "FPS overlay: Off");
    EXPECT_FALSE(Flow::Settings::Load(SettingsPath()).ToText().empty());

    // Removes the file left by the overlay steps, so that the check below can tell whether the
    // Console row wrote a new one.
    File::Delete(SettingsPath());
    Row("Console")->Action();
    EXPECT_TRUE(session->OpenConsole);
    // This pointer would keep the row alive after its page is gone, and with it the row's hold on
    // the session, so the last count would be too high.
    overlay.reset();
    EXPECT_FALSE(File::Exists(SettingsPath())) << "a plain row saves nothing";
    // Building another page drops the Game page's rows, which brings the owners back to the
    // starting number.
    Show(&MenuItems::ShowOptions);
    EXPECT_EQ(session.use_count(), owners) << "released with the rows";
}

// The Game page hosted as the game's only screen: each frame runs one scripted turn and the
// frame loop between them takes the console request.
class OptionsHost : public Flow::IScreen {
public:
    // Builds the Game page at once, so the first turn already finds its rows. The page's back
    // action does nothing, as there is no screen to return to.
    OptionsHost(Ui& ui, std::function<std::int32_t(MenuItems&)> turn) : m_turn(std::move(turn)) {
        Level::RendererTarget target(ui.GetRenderer());
        m_menu = std::make_unique<MenuItems>(ui, std::make_shared<Fonts>(target, *ui.MenuArchive, nullptr, nullptr),
                                             1.0f);
        m_menu->ShowGame([] {});
    }
    // The script's result goes straight to the frame loop: 0 carries on and an event's number asks
    // for that event. The menu's own Update is not called, so nothing but the script works the
    // rows.
    std::int32_t Update(float, const std::string*) override { return m_turn(*m_menu); }
    std::vector<std::string> Describe() override { return {}; }
    bool IsTextEntryActive() override { return false; }
    void Leave() override {}

private:
    std::function<std::int32_t(MenuItems&)> m_turn;
    std::unique_ptr<MenuItems> m_menu;
};

class OptionsHostFactory : public Flow::IScreenFactory {
public:
    OptionsHostFactory(Ui& ui, std::function<std::int32_t(MenuItems&)> turn) : m_ui(ui), m_turn(std::move(turn)) {}
    // Copies the script instead of moving it, so that a second request for the menu would still
    // get a working one. The other screens are null because the script quits from the menu; a
    // script that leads elsewhere would need real ones.
    std::shared_ptr<Flow::IScreen> MainMenu(std::int32_t, std::string) override {
        return std::make_shared<OptionsHost>(m_ui, m_turn);
    }
    std::shared_ptr<Flow::IScreen> Statistics(Flow::StatsPages, std::optional<std::int32_t>) override {
        return nullptr;
    }
    std::shared_ptr<Flow::IScreen> EndMovie() override { return nullptr; }
    std::shared_ptr<Flow::IScreen> Fall(const ViewerOptions&) override { return nullptr; }
    std::shared_ptr<Flow::IScreen> Stream(std::int32_t, std::shared_ptr<Stream::WatcomRandom>) override {
        return nullptr;
    }
    std::shared_ptr<Flow::ILevelScreen> Level(const ViewerOptions&, Flow::LoadProgress&) override {
        return nullptr;
    }
    std::unique_ptr<Flow::ILoadingScreen> Loading(std::int32_t) override { return nullptr; }
    std::shared_ptr<Flow::IScreen> SavePrompt(const Flow::SaveGame&, const std::string&) override { return nullptr; }

private:
    // Held by reference: the Ui has to outlive the game that owns this factory.
    Ui& m_ui;
    std::function<std::int32_t(MenuItems&)> m_turn;
};

// Three turns are enough: the first asks with the console closed, the second sees it open and asks
// again, and the third sees what became of that request and quits.
TEST_F(OptionsPagesTests, ConsoleRowAsksTheFrameLoopToOpenTheConsole) {
    Make({320, 240});
    Ui& ui = *devices->ui;
    const std::shared_ptr<DevTools::DevSession> session = ui.Dev;
    Menu::FramePresenter presenter(ui);
    Level::RendererTarget target(*devices->renderer);
    Flow::GameParts parts =
        Tests::RealGameParts(ui, presenter, std::make_shared<Flow::GameState>(), devices->user.Path(), target);
    // Taken before parts is moved into the game. The move hands over ownership and leaves the
    // object where it is, so the pointer stays good while the game runs.
    Flow::IDevConsole* console = parts.DevUi.get();
    struct Seen {
        bool Request;
        std::int32_t Console;
    };
    std::vector<Seen> seen;
    parts.Screens = std::make_unique<OptionsHostFactory>(ui, [&](MenuItems& items) {
        // Recorded before the row is pressed, so an entry shows what the loop did with the request
        // of the turn before, not the one about to be made.
        seen.push_back({session->OpenConsole, console->State()});
        // Returns before pressing the row, so the last turn leaves no new request behind and the
        // final check can expect none.
        if (seen.size() == 3) {
            return static_cast<std::int32_t>(Flow::Event::Quit);
        }
        for (const MenuItems::EntryPtr& row : items.Rows()) {
            if (row->Label == "Console") {
                row->Action();
            }
        }
        return 0;
    });
    // Real command line parsing with --menu, which makes the game start on the factory's main
    // menu.
    Flow::Game game(*Flow::GameOptions::FromArguments(Flow::GameOptions::ReadArguments({"--menu"})),
                    std::move(parts));
    game.Run();
    // Entries 0 to 2 are read below, so a run that ended early or went on too long must stop the
    // test here.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Console, Flow::IDevConsole::Closed);
    // The loop took the request before the next frame's update and opened the console; asked
    // again while it is open, it clears the request and leaves the console open.
    for (std::size_t frame = 1; frame < 3; ++frame) {
        EXPECT_FALSE(seen[frame].Request) << frame;
        EXPECT_EQ(seen[frame].Console, Flow::IDevConsole::Open) << frame;
    }
    EXPECT_FALSE(session->OpenConsole);
}

} // namespace
} // namespace Qor::Game::Menu
