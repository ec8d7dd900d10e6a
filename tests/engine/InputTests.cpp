/*
 * Feeds key, mouse, wheel, pad and touch events into an Input and reads back the actions, menu
 * keys and look values they produce. Two kinds of state run through the tests: holds, which last
 * until a release or a clearing call, and frame events such as presses and names, which
 * ClearFrameEvents empties. That is why many tests call it between two events, to tell a new press
 * from an old one. The binding tests then change the maps that translate inputs to actions and
 * check what a rebind takes away from other actions.
 */
#include "engine/platform/Bindings.h"
#include "engine/platform/Input.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>

#include <gtest/gtest.h>

namespace Qor::Engine::Platform {
namespace {

// W and Up both lead to Forward, and the keyboard counts as one source without counting keys.
// Releasing W therefore ends Forward although Up is still down.
TEST(InputTests, HeldStateIsPerSourceAndKeysShareOneSet) {
    Input input;
    input.OnKey(SDL_SCANCODE_W, true, false);
    EXPECT_TRUE(input.IsDown(Action::Forward));
    EXPECT_TRUE(input.WasPressed(Action::Forward));
    input.ClearFrameEvents();
    input.OnKey(SDL_SCANCODE_UP, true, false);
    EXPECT_FALSE(input.WasPressed(Action::Forward)) << "already held";
    input.OnKey(SDL_SCANCODE_W, false, false);
    EXPECT_FALSE(input.IsDown(Action::Forward)) << "releasing either key ends the action";
    // A repeat of the key still down starts Forward again. It counts as a press because the action
    // was not held at that moment, whatever the repeat flag says.
    input.OnKey(SDL_SCANCODE_UP, true, true);
    EXPECT_TRUE(input.IsDown(Action::Forward));
    EXPECT_TRUE(input.WasPressed(Action::Forward));

    // Another source keeps the action held when the key is released.
    input.SetPadActionHold(Action::Fire, true);
    input.OnKey(SDL_SCANCODE_LCTRL, true, false);
    input.OnKey(SDL_SCANCODE_LCTRL, false, false);
    EXPECT_TRUE(input.IsDown(Action::Fire));
    // The key's hold ended earlier, so the pad was the last source, and letting go of it ends
    // Fire.
    input.SetPadActionHold(Action::Fire, false);
    EXPECT_FALSE(input.IsDown(Action::Fire));
}

TEST(InputTests, RepeatsPressMenuAndConsoleKeysButNotHeldActions) {
    Input input;
    input.OnKey(SDL_SCANCODE_UP, true, false);
    input.ClearFrameEvents();
    // Up feeds three listeners. The menu and the console take a repeat as another step, while
    // Forward is still held from the first event and so is not pressed again.
    input.OnKey(SDL_SCANCODE_UP, true, true);
    EXPECT_TRUE(input.WasMenuKeyPressed(MenuKey::Up));
    EXPECT_EQ(input.ConsoleKeys.count(ConsoleKey::HistoryBack), 1u);
    EXPECT_FALSE(input.WasPressed(Action::Forward));
    EXPECT_EQ(input.LastInputName, "") << "repeats do not name the input";
    // Backspace arrives as a character in the typed text, repeats included, so holding it keeps
    // deleting.
    input.OnKey(SDL_SCANCODE_BACKSPACE, true, true);
    EXPECT_EQ(input.TypedText, "\b");
    input.OnKey(SDL_SCANCODE_KP_7, true, false);
    EXPECT_EQ(input.Digit, 7);
    EXPECT_EQ(input.LastInputName, SDL_GetScancodeName(SDL_SCANCODE_KP_7));
}

TEST(InputTests, ReleaseEndsTheActionItStartedAfterRebinding) {
    Input input;
    input.OnKey(SDL_SCANCODE_SPACE, true, false);
    // Space changes from Jump to Fire while it is down. The release has to end the action that the
    // press started; looking up the new binding instead would end Fire and leave Jump stuck.
    ASSERT_TRUE(input.BindKey(Action::Fire, "Space"));
    input.OnKey(SDL_SCANCODE_SPACE, false, false);
    EXPECT_FALSE(input.IsDown(Action::Jump));
    EXPECT_FALSE(input.IsDown(Action::Fire));
}

TEST(InputTests, CapsLockRunsOnlyWhileBoundToAlwaysRun) {
    Input input;
    input.OnKey(SDL_SCANCODE_CAPSLOCK, true, false);
    EXPECT_FALSE(input.IsDown(Action::AlwaysRun)) << "Caps Lock works through its lock state";
    // Turbo follows the lock state as long as Caps Lock is bound to AlwaysRun. Once R takes that
    // action, the lock state is ignored and RunToggle decides.
    input.CapsLock = true;
    EXPECT_TRUE(input.IsDown(Action::Turbo));
    ASSERT_TRUE(input.BindKey(Action::AlwaysRun, "R"));
    EXPECT_FALSE(input.IsDown(Action::Turbo));
    input.RunToggle = true;
    EXPECT_TRUE(input.IsDown(Action::Turbo));
}

TEST(InputTests, WheelSelectsItemsOrZoomsInSniperView) {
    Input input;
    input.OnWheel(0);
    EXPECT_EQ(input.LastInputName, "");
    input.OnWheel(1);
    EXPECT_TRUE(input.IsDown(Action::ItemPrevious));
    EXPECT_EQ(input.LastInputName, "Wheel up");
    // A wheel step has no release event, so the hold it starts is ended here by ClearHeld.
    input.ClearHeld();
    EXPECT_FALSE(input.IsDown(Action::ItemPrevious));
    input.SniperMode = true;
    input.OnWheel(-2);
    EXPECT_FLOAT_EQ(input.Zoom, -2);
    EXPECT_FALSE(input.IsDown(Action::ItemNext));
    // A key in both maps gives its zoom action in sniper view.
    ASSERT_TRUE(input.BindKey(Action::ZoomIn, "X"));
    // Written straight into the map because BindKey would take X away from its zoom action,
    // leaving the key in one map.
    input.KeyBindings.GetOrAdd(SDL_SCANCODE_X) = Action::Jump;
    input.OnKey(SDL_SCANCODE_X, true, false);
    EXPECT_TRUE(input.IsDown(Action::ZoomIn));
    input.OnKey(SDL_SCANCODE_X, false, false);
    input.SniperMode = false;
    input.OnKey(SDL_SCANCODE_X, true, false);
    EXPECT_TRUE(input.IsDown(Action::Jump));
}

TEST(InputTests, LookAndFrameState) {
    Input input;
    input.MouseSensitivity = 2;
    input.InvertMouse = true;
    // Sensitivity scales both axes and inversion flips Y: 1 * 2 = 2 and 3 * -2 = -6. Taking an
    // axis empties that axis alone.
    input.AddMouseLook(1, 3);
    EXPECT_FLOAT_EQ(input.TakeLookX(), 2);
    EXPECT_FLOAT_EQ(input.TakeLookX(), 0);
    EXPECT_FLOAT_EQ(input.TakeLookY(), -6);
    // LookX was emptied by TakeLookX above, so the 20 comes from the stick alone.
    input.AddStickLook(3, 0);
    EXPECT_FLOAT_EQ(input.LookX, 20);
    input.PressAction(Action::Jump);
    input.PressMenuKey(MenuKey::Accept);
    input.ClearFrameEvents();
    EXPECT_FALSE(input.WasPressed(Action::Jump));
    EXPECT_FALSE(input.WasMenuKeyPressed(MenuKey::Accept));
    input.SetVirtualHold(Action::Fire, 1);
    input.SetTouchHold(Action::Jump, true);
    input.OnKey(SDL_SCANCODE_W, true, false);
    // BeginFrame drops the key's hold and the collected look, while the virtual and touch holds
    // outlast it.
    input.BeginFrame();
    EXPECT_FALSE(input.IsDown(Action::Forward));
    EXPECT_TRUE(input.IsDown(Action::Fire));
    EXPECT_TRUE(input.IsDown(Action::Jump));
    EXPECT_FLOAT_EQ(input.LookX, 0);
}

TEST(InputTests, AnyPressedCountsEveryDownOfTheFrameButNoRepeatOrRelease) {
    struct Case {
        const char* Name;
        // Lambdas without captures convert to a plain function pointer, so the table needs no
        // std::function.
        void (*Feed)(Input&);
        bool Pressed;
    };
    const Case cases[] = {
        {"nothing", [](Input&) {}, false},
        {"an unbound key", [](Input& input) { input.OnKey(SDL_SCANCODE_F13, true, false); }, true},
        {"a key repeat", [](Input& input) { input.OnKey(SDL_SCANCODE_F13, true, true); }, false},
        {"a key release", [](Input& input) { input.OnKey(SDL_SCANCODE_W, false, false); }, false},
        {"a mouse button", [](Input& input) { input.OnMouseButton(SDL_BUTTON_MIDDLE, true); }, true},
        {"a pad button", [](Input& input) { input.OnPadButton(PadButton::Y, true); }, true},
        {"a touch hold", [](Input& input) { input.SetTouchHold(Action::Jump, true); }, true},
        {"an injected menu key", [](Input& input) { input.PressMenuKey(MenuKey::Accept); }, true},
        {"a mouse motion", [](Input& input) { input.SetPointer(3, 4); }, false},
    };
    for (const Case& c : cases) {
        Input input;
        // W is held before every case so that the release case releases a key that is really down.
        // Clearing afterwards keeps this press out of the result.
        input.OnKey(SDL_SCANCODE_W, true, false);
        input.ClearFrameEvents();
        EXPECT_FALSE(input.AnyPressed()) << c.Name << ": cleared with the frame's events";
        c.Feed(input);
        EXPECT_EQ(input.AnyPressed(), c.Pressed) << c.Name;
    }
}

TEST(InputTests, PadButtonsHoldActionsAndMenuKeys) {
    Input input;
    input.OnPadButton(PadButton::A, true);
    EXPECT_TRUE(input.IsDown(Action::Jump));
    EXPECT_TRUE(input.WasMenuKeyPressed(MenuKey::Accept));
    EXPECT_EQ(input.LastPadButtonName, "A");
    input.ClearFrameEvents();
    // A second down event without a release between is no new press, so it sets neither the name
    // nor the action's press.
    input.OnPadButton(PadButton::A, true);
    EXPECT_EQ(input.LastPadButtonName, "");
    EXPECT_FALSE(input.WasPressed(Action::Jump));
    input.OnPadButton(PadButton::A, false);
    EXPECT_FALSE(input.IsDown(Action::Jump));
    EXPECT_TRUE(input.MenuKeysHeldByPad.empty());
}

// A binding name and whether BindKey takes it.
struct BindCase {
    const char* Text;
    bool Accepted;
};

TEST(BindingTests, KeyBindingTable) {
    {
        Input input;
        // A binding replaces the action's old keys and takes the key from its old action: Space no
        // longer jumps and Left Shift no longer gives Turbo, but Right Shift still does.
        ASSERT_TRUE(input.BindKey(Action::Jump, "Left Shift"));
        input.OnKey(SDL_SCANCODE_SPACE, true, false);
        EXPECT_FALSE(input.IsDown(Action::Jump));
        input.OnKey(SDL_SCANCODE_LSHIFT, true, false);
        EXPECT_TRUE(input.IsDown(Action::Jump));
        EXPECT_FALSE(input.IsDown(Action::Turbo));
        input.OnKey(SDL_SCANCODE_RSHIFT, true, false);
        EXPECT_TRUE(input.IsDown(Action::Turbo));
    }
    {
        Input input;
        // The same rule reaches across maps: PageUp leaves the zoom keys, and Fire loses both its
        // left mouse button and Left Ctrl. Without the first, PageUp would still zoom in sniper
        // view.
        ASSERT_TRUE(input.BindKey(Action::Fire, "PageUp"));
        EXPECT_FALSE(input.ZoomKeys.ContainsKey(SDL_SCANCODE_PAGEUP));
        EXPECT_FALSE(input.DefaultZoomKeySet.count(SDL_SCANCODE_PAGEUP));
        EXPECT_TRUE(input.ZoomKeys.ContainsKey(SDL_SCANCODE_EQUALS));
        EXPECT_FALSE(input.MouseBindings.ContainsKey(MouseLeft));
        EXPECT_FALSE(input.KeyBindings.ContainsKey(SDL_SCANCODE_LCTRL));
        input.SniperMode = true;
        input.OnKey(SDL_SCANCODE_PAGEUP, true, false);
        EXPECT_TRUE(input.IsDown(Action::Fire));
        EXPECT_EQ(input.KeyNamesFor(Action::Fire), "PageUp");
    }
    {
        Input input;
        // Zoom-in gives up both its keys. Wheel up moves from the built-in wheel zoom to
        // ZoomMouse, so it is not counted twice, and the item selection outside sniper view stays
        // as it was.
        ASSERT_TRUE(input.BindKey(Action::ZoomIn, "Wheel up"));
        EXPECT_FALSE(input.ZoomKeys.ContainsKey(SDL_SCANCODE_PAGEUP));
        EXPECT_FALSE(input.ZoomKeys.ContainsKey(SDL_SCANCODE_EQUALS));
        EXPECT_EQ(input.ZoomMouse.At(MouseWheelUp), Action::ZoomIn);
        EXPECT_FALSE(input.WheelZoom.count(MouseWheelUp));
        input.SniperMode = true;
        input.OnWheel(1);
        input.OnWheel(-1);
        EXPECT_FLOAT_EQ(input.Zoom, 0) << "wheel up zooms in by its binding, wheel down zooms out";
        input.SniperMode = false;
        input.OnWheel(1);
        EXPECT_TRUE(input.IsDown(Action::ItemPrevious));
    }
    Input input;
    // Button numbers run from 1 to 255, and the digits must be present and fill the rest of the
    // name.
    for (BindCase c : {BindCase{"Mouse 0", false}, BindCase{"Mouse 256", false}, BindCase{"Mouse 4x", false},
                       BindCase{"Mouse ", false}, BindCase{"No Such Key", false}, BindCase{"Mouse 4", true}}) {
        EXPECT_EQ(input.BindKey(Action::Teleport, c.Text), c.Accepted) << c.Text;
    }
    EXPECT_EQ(input.KeyNamesFor(Action::Teleport), "Mouse 4");
    // The key name is valid, so the refusal comes from the action number.
    EXPECT_FALSE(input.BindKey(static_cast<Action>(31), "W"));
    EXPECT_FALSE(input.BindKey(static_cast<Action>(-1), "W"));
}

TEST(BindingTests, NamesAndPadBindings) {
    Input input;
    EXPECT_EQ(input.KeyNamesFor(Action::Sniper), "Right mouse");
    EXPECT_EQ(input.KeyNamesFor(Action::Up), "-");
    EXPECT_EQ(input.PadNamesFor(Action::Up), "-");
    EXPECT_EQ(input.KeyNamesFor(Action::ItemNext), "Tab");
    // Equals is a zoom-in key by default as well, yet PageUp alone is named.
    EXPECT_EQ(input.KeyNamesFor(Action::ZoomIn), "PageUp");
    EXPECT_EQ(input.PadNamesFor(Action::ItemNext), "Y");

    // Start is refused for Jump in either spelling, and the refusal leaves Jump on A.
    EXPECT_FALSE(input.BindPadButton(Action::Jump, "Start"));
    EXPECT_FALSE(input.BindPadButton(Action::Jump, "start"));
    EXPECT_FALSE(input.BindPadButton(static_cast<Action>(40), "A"));
    EXPECT_EQ(input.PadNamesFor(Action::Jump), "A");
    ASSERT_TRUE(input.BindPadButton(Action::Escape, "Back"));
    EXPECT_EQ(input.PadNamesFor(Action::Escape), "Back");
    EXPECT_FALSE(input.PadBindings.ContainsKey(static_cast<std::int32_t>(PadButton::Start)));
    // Start keeps its menu key though its action is gone.
    input.OnPadButton(PadButton::Start, true);
    EXPECT_TRUE(input.WasMenuKeyPressed(MenuKey::Back));
    EXPECT_FALSE(input.IsDown(Action::Escape));

    // Keys and pad buttons are reset separately.
    input.ResetBindings();
    input.ResetPadBindings();
    EXPECT_EQ(input.PadNamesFor(Action::Escape), "Start");
    EXPECT_EQ(input.PadBindings.Count(), 14);

    EXPECT_EQ(MouseInputName(4), "Mouse 4");
    EXPECT_EQ(MouseInputName(2), "Middle mouse");
    EXPECT_EQ(MouseCodeFromName("Mouse 255"), 255);
    EXPECT_EQ(PadButtonFromName("D-pad left"), PadButton::DpadLeft);
    EXPECT_FALSE(DefaultPadMenuKey(PadButton::LT));
    EXPECT_FALSE(DefaultPadAction(static_cast<PadButton>(16)));
    // DefaultPadAction answers an unknown button with nothing, but PadButtonName throws. FAIL
    // catches the case where it returns normally.
    try {
        PadButtonName(static_cast<PadButton>(16));
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "The given key was not present in the dictionary.");
    }
}

} // namespace
} // namespace Qor::Engine::Platform
