/*
 * Drives a platform Window together with the Input that it fills, mostly by putting synthetic
 * events on SDL's queue and then pumping them. One PumpEvents call turns the waiting events into
 * Input state, so each check on the input belongs to the pump just before it, and the order of
 * pushes and pumps matters. Tests of input work on a hidden window, while those of sizes, modes
 * and cursors show one and compare the wrapper's answers with what SDL itself reports.
 */
#include "GpuTestSupport.h"

#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "runtime/core/Exceptions.h"

#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Qor::Engine::Platform {
namespace {

// The direction is stored twice, in the event type and in key.down, and both must agree. A failed
// ASSERT_TRUE leaves just this helper, which is why it returns void; the calling test carries on.
void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = scancode;
    event.key.down = down;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

// Sends an event with nothing but its type set, which suits events such as quit that need no
// further data.
void PushType(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

// The capture is made before the window so that reports from the constructor are caught too.
TEST(WindowTests, StartsWithItsIconAndNoReports) {
    Qor::Tests::ScopedErrorCapture errors;
    Window window("QOR", 640, 480, false);
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_FALSE(window.IsHidden());
    EXPECT_EQ(window.LookMode(), 0);
    EXPECT_EQ(window.ActiveTouchControls(), nullptr);
    EXPECT_FALSE(window.GetMotionSensor().IsOpen());
    EXPECT_TRUE(SDL_TextInputActive(window.Handle()));
    EXPECT_EQ(errors.Text(), "");
}

// A quit makes PumpEvents return false at once, so the key pushed behind it stays in SDL's queue:
// Digit is still -1 after that pump and becomes 3 in the next one.
TEST(WindowTests, QuitEndsThePumpAndLeavesLaterEventsQueued) {
    Window window("QOR", 1280, 960, true);
    Input input;
    ASSERT_TRUE(window.PumpEvents(input)); // the window's own start-up events
    PushType(SDL_EVENT_QUIT);
    PushKey(SDL_SCANCODE_3, true);
    EXPECT_FALSE(window.PumpEvents(input));
    EXPECT_EQ(input.Digit, -1);
    EXPECT_TRUE(window.PumpEvents(input));
    EXPECT_EQ(input.Digit, 3);
    EXPECT_EQ(input.LastInputName, "3");
    // The next frame clears what lasted one frame.
    EXPECT_TRUE(window.PumpEvents(input));
    EXPECT_EQ(input.Digit, -1);
}

// Four kinds of event are handled by a single pump. A held key differs from the one-frame values:
// Forward stays down until the key-up event arrives in a later pump.
TEST(WindowTests, PumpFeedsKeysMouseAndWheelIntoTheInput) {
    Window window("QOR", 1280, 960, true);
    Input input;
    window.PumpEvents(input);
    PushKey(SDL_SCANCODE_W, true);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = 100;
    motion.motion.y = 50;
    motion.motion.xrel = 4;
    motion.motion.yrel = -2;
    ASSERT_TRUE(SDL_PushEvent(&motion));
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = 1;
    ASSERT_TRUE(SDL_PushEvent(&wheel));
    SDL_Event text{};
    text.type = SDL_EVENT_TEXT_INPUT;
    text.text.text = nullptr; // an absent text counts as empty
    ASSERT_TRUE(SDL_PushEvent(&text));
    ASSERT_TRUE(window.PumpEvents(input));
    EXPECT_TRUE(input.IsDown(Action::Forward));
    EXPECT_FLOAT_EQ(input.PointerX, 100);
    EXPECT_FLOAT_EQ(input.PointerY, 50);
    // Look and wheel are compared with zero alone, so scale and sign can change without breaking
    // this test.
    EXPECT_NE(input.LookX, 0);
    EXPECT_NE(input.Wheel, 0);
    EXPECT_EQ(input.TypedText, "");
    PushKey(SDL_SCANCODE_W, false);
    ASSERT_TRUE(window.PumpEvents(input));
    EXPECT_FALSE(input.IsDown(Action::Forward));
}

// A motion to (x, y) in the next pump: whether the input takes it for a move of the player's.
bool MotionIsAMove(Window& window, Input& input, float x, float y) {
    // The relative motion stays zero here; just the position is set, so the answer cannot come
    // from xrel or yrel.
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    EXPECT_TRUE(SDL_PushEvent(&motion));
    EXPECT_TRUE(window.PumpEvents(input));
    // The position must follow the event in both cases, whether or not the motion counts as a
    // move.
    EXPECT_FLOAT_EQ(input.PointerX, x);
    EXPECT_FLOAT_EQ(input.PointerY, y);
    return input.PointerMoved;
}

// The steps depend on each other, because leaving look mode discounts the motion of exactly one
// pump: (320, 240) is no move, and (321, 240) right after it is one again.
TEST(WindowTests, PointerMovesThatTheProgramCausesAreNoMoves) {
    Window window("QOR", 640, 480, true);
    Input input;
    window.PumpEvents(input);
    EXPECT_TRUE(MotionIsAMove(window, input, 10, 20));
    // While the mouse looks around, motion turns the view and only places the pointer.
    window.SetLookMode(1);
    EXPECT_FALSE(MotionIsAMove(window, input, 30, 40));
    // A second motion shows that the discount lasts as long as look mode does, not for one pump.
    EXPECT_FALSE(MotionIsAMove(window, input, 50, 60));
    // Letting the pointer go may warp it: the next pump's motion is the program's.
    window.SetLookMode(0);
    EXPECT_FALSE(MotionIsAMove(window, input, 320, 240));
    EXPECT_TRUE(MotionIsAMove(window, input, 321, 240));
    // Setting the same mode again moves nothing.
    window.SetLookMode(0);
    EXPECT_TRUE(MotionIsAMove(window, input, 322, 240));
    // Capturing it again does.
    window.SetLookMode(1);
    // No pump runs between the two switches, yet the release alone is enough to discount the next
    // motion.
    window.SetLookMode(0);
    EXPECT_FALSE(MotionIsAMove(window, input, 100, 100));
    EXPECT_TRUE(MotionIsAMove(window, input, 100, 101));
}

// Both requests ask for 800 by 600, one of them in fullscreen, and the hidden window must keep its
// 1280 by 960 and fullscreen mode 0.
TEST(WindowTests, HiddenWindowIgnoresDisplayModes) {
    Window window("QOR", 1280, 960, true);
    EXPECT_TRUE(window.IsHidden());
    EXPECT_EQ(window.GetGamepads(), nullptr);
    window.ApplyDisplayMode({FullscreenKind::Desktop, 800, 600, 0, 0, false});
    EXPECT_EQ(window.GetFullscreenMode(), 0);
    window.ApplyDisplayMode({FullscreenKind::Off, 800, 600, 0, 0, false});
    EXPECT_EQ(window.GetSize(), (WindowSize{1280, 960}));
}

TEST(WindowTests, TheSameDisplayModeIsAppliedOnce) {
    Window window("QOR", 640, 480, false);
    DisplayMode mode{FullscreenKind::Off, 800, 600, 1024, 768, false};
    window.ApplyDisplayMode(mode);
    // Window systems may apply size changes later, so the test waits for them before it reads the
    // size.
    SDL_SyncWindow(window.Handle());
    EXPECT_EQ(window.GetSize(), (WindowSize{800, 600}));
    // This resize goes round the wrapper and serves as a marker: if the next ApplyDisplayMode did
    // any work, the size would return to 800 by 600 instead of staying at 700 by 500.
    SDL_SetWindowSize(window.Handle(), 700, 500);
    SDL_SyncWindow(window.Handle());
    // Only the exclusive size differs, and neither side asks for one: nothing is applied.
    mode.ExclusiveWidth = 1920;
    window.ApplyDisplayMode(mode);
    SDL_SyncWindow(window.Handle());
    EXPECT_EQ(window.GetSize(), (WindowSize{700, 500}));
    EXPECT_EQ(window.GetFullscreenMode(), 0);
    // A different kind is a real change, so this request is applied although width and height are
    // the same as before.
    window.ApplyDisplayMode({FullscreenKind::Desktop, 800, 600, 0, 0, false});
    EXPECT_EQ(window.GetFullscreenMode(), 1);
}

// A size of 123 by 45 stands for one that the display does not offer. Two results are accepted:
// the window takes the desktop's mode without a report, or the switch fails and is reported. The
// window counts as exclusive (2) in both.
TEST(WindowTests, ExclusiveRequestForAnUnofferedSizeUsesTheDesktopMode) {
    Qor::Tests::ScopedErrorCapture errors;
    Window window("QOR", 640, 480, false);
    window.ApplyDisplayMode({FullscreenKind::Exclusive, 640, 480, 123, 45, true});
    EXPECT_EQ(window.GetFullscreenMode(), 2);
    const SDL_DisplayMode* chosen = SDL_GetWindowFullscreenMode(window.Handle());
    ScreenMode desktop = window.GetDesktopSize();
    if (errors.Text().empty()) {
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->w, desktop.Width);
        EXPECT_EQ(chosen->h, desktop.Height);
    } else {
        // rfind with position 0 can match at the very start only, so this checks the prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(errors.Text().rfind("Exclusive fullscreen: ", 0), 0u) << errors.Text();
    }
}

TEST(WindowTests, SizesModesAndMetricsOfTheDisplay) {
    Window window("QOR", 640, 480, false);
    ScreenMode desktop = window.GetDesktopSize();
    EXPECT_GT(desktop.Width, 0);
    EXPECT_GT(desktop.Height, 0);
    std::vector<WindowSize> sizes = window.WindowedSizes();
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), window.GetSize()), sizes.end());
    for (const WindowSize& size : sizes) {
        // The window's current size is listed even if it exceeds the desktop, so it is exempt from
        // the limit.
        EXPECT_TRUE(size == window.GetSize() || (size.Width <= desktop.Width && size.Height <= desktop.Height));
    }
    std::vector<ScreenMode> modes = window.FullscreenModes();
    // Modes come in order of growing area and without equal neighbours. Starting at 1 lets an
    // empty or one-entry list pass.
    for (std::size_t i = 1; i < modes.size(); ++i) {
        EXPECT_LE(modes[i - 1].Width * modes[i - 1].Height, modes[i].Width * modes[i].Height);
        EXPECT_FALSE(modes[i - 1].Width == modes[i].Width && modes[i - 1].Height == modes[i].Height);
    }
    TouchRect safe = window.GetSafeArea();
    WindowSize size = window.GetSize();
    EXPECT_EQ(safe, (TouchRect{0, 0, static_cast<float>(size.Width), static_cast<float>(size.Height)}));
    EXPECT_GT(window.UnitsPerMillimetre(), 0);
}

TEST(WindowTests, CursorImagesAndLookMode) {
    Window window("QOR", 640, 480, false);
    // Four bytes for each of 16 by 16 pixels make 1024 bytes, so the 10 bytes passed further down
    // fall far short of an image.
    std::vector<std::uint8_t> arrow(16 * 16 * 4, 0xFF);
    window.SetCursorImage(arrow, 16, 16, 0, 0);
    window.SetCursorImage(arrow, 16, 16, 2, 2); // replaces and frees the first
    window.SetCursorImage(std::span<const std::uint8_t>(arrow).first(10), 16, 16, 0, 0); // too short: ignored
    window.SetLookMode(1);
    EXPECT_EQ(window.LookMode(), 1);
    EXPECT_EQ(window.ActiveTouchControls(), nullptr);
    window.SetLookMode(0);
    EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(window.Handle()));
    window.SetTextInput(0); // no touch controls: text input stays on
    EXPECT_TRUE(SDL_TextInputActive(window.Handle()));
}

} // namespace
} // namespace Qor::Engine::Platform
