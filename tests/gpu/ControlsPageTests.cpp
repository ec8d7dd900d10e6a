// The Keyboard & mouse and Gamepad pages on the real devices: the binding capture fed by keys,
// mouse buttons, the wheel and a virtual gamepad through the window's pump, the order of stored
// bindings in the running input, in settings.cfg and after a restart, the reset rows and the
// sensitivity and inversion steps read back from the file.

#include "MenuPageFixture.h"

#include "engine/platform/Input.h"
#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::Action;
using Tests::MenuDevices;

// Rows of the Keyboard & mouse page.
constexpr std::size_t JumpRow = 8;
constexpr std::size_t FireRow = 11;
// Rows count from zero in the order PagesListTheirRowsInOrder expects: two settings rows, the
// eighteen bindings in rows 2 to 19, then this one and Back at 21. A row added or moved shifts
// these constants and that list together.
constexpr std::size_t DefaultKeysRow = 20;
// Rows of the Gamepad page.
constexpr std::size_t PadJumpRow = 2;
constexpr std::size_t PadFireRow = 5;
// The pad page has no movement or turning rows, so Jump is row 2 here against 8 on the keyboard
// page, and this reset row follows the last binding at 13.
constexpr std::size_t DefaultButtonsRow = 14;

// Opens either page with a back action that counts its calls, so a test can tell whether a key
// left the page or was taken by the capture.
class ControlsPageTests : public Tests::MenuPageTest {
public:
    void ShowControls() {
        menu->ShowControls([this] { ++backs; });
    }
    void ShowGamepad() {
        menu->ShowGamepad([this] { ++backs; });
    }
    // Activates a binding row and lets the capture see its first frame.
    void StartCapture(std::size_t row) {
        // A capture ignores its first frame, so a test that presses a key next needs that frame to
        // have passed already. A failed ASSERT returns from this helper only, not from the calling
        // test.
        Activate(row);
        ASSERT_TRUE(menu->Binding.Capturing);
        ASSERT_TRUE(menu->Binding.FirstFrameSeen) << "the key-up frame after the activation";
    }
    const Engine::Platform::Input& Input() const { return devices->input; }

    // Belongs to the test object and not to the page, so it adds up over the cases of a loop
    // unless the test sets it back to zero.
    int backs = 0;
};

TEST_F(ControlsPageTests, PagesListTheirRowsInOrder) {
    Make();
    // Set before the page is opened, so that the first two labels show changed values. The pad
    // page below still reads 1.00 and Off, which shows that the two pairs of settings are
    // separate.
    devices->settings.MouseSensitivity = 1.5f;
    devices->settings.InvertMouse = true;
    ShowControls();
    const std::vector<std::string> keyboard = Labels();
    EXPECT_EQ(keyboard, (std::vector<std::string>{
                            "Mouse sensitivity: 1.50", "Invert mouse: On", "Forward: W", "Back: S",
                            "Turn left: Left", "Turn right: Right", "Strafe left: A", "Strafe right: D",
                            "Jump: Space", "Run: Left Shift", "Always run: CapsLock", "Fire: Left Ctrl",
                            "Sniper mode: Right mouse", "Zoom in: PageUp", "Zoom out: PageDown", "Use item: Return",
                            "Next item: Tab", "Previous item: [", "Quick save: F2", "Quick load: F9",
                            "Default keys", "Back"}));
    EXPECT_EQ(menu->Selected(), 0);
    // Rows 2 to 19 are the bindings; the settings rows above them and the two action rows below
    // are left out.
    for (std::size_t row = 2; row < 20; ++row) {
        EXPECT_EQ(menu->Rows()[row]->Scale, MenuItems::RowScale);
        // Without a getter the row shows stored text, which is why a binding taken by another row
        // stays visible until the page is rebuilt.
        EXPECT_FALSE(menu->Rows()[row]->LabelGetter) << row;
        EXPECT_FALSE(menu->Rows()[row]->Step) << "left and right do nothing on a binding row";
    }
    ShowGamepad();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Look sensitivity: 1.00", "Invert look: Off", "Jump: A", "Run: B",
                                                  "Always run: L3", "Fire: RT", "Sniper mode: LT",
                                                  "Zoom in: D-pad up", "Zoom out: D-pad down", "Use item: X",
                                                  "Next item: Y", "Previous item: LB", "Quick save: -",
                                                  "Quick load: -",
                                                  "Default buttons", "Back"}));
    // The Gamepad page is the open one here, so the single call counted is that page's back
    // action.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(backs, 1) << "the Back key runs the page's back action";
}

// Each case starts from fresh devices, captures on the Jump row and then compares three places:
// the row's text, the running input and the saved file. A cancelled capture must leave all three
// at the default, with no bind line written.
TEST_F(ControlsPageTests, KeyboardCaptureTable) {
    struct Case {
        const char* Name;
        std::function<void(ControlsPageTests&)> Press;
        std::string JumpLabel;    // the row afterwards
        std::string JumpBinding;  // what the input reports for Jump
        std::vector<std::string> Stored;
    };
    const std::vector<Case> cases{
        {"Escape cancels", [](ControlsPageTests& t) { t.Key(SDL_SCANCODE_ESCAPE); }, "Jump: Space", "Space", {}},
        {"a key binds", [](ControlsPageTests& t) { t.Key(SDL_SCANCODE_K); }, "Jump: K", "K", {"bind.Jump=K"}},
        {"a left click binds the mouse button",
         [](ControlsPageTests& t) {
             // Press and release go through the pump in separate frames, as a real click would.
             // The release must not trigger anything on the page once the press has ended the
             // capture.
             Tests::MenuDevices::PushButton(SDL_BUTTON_LEFT, true, 10, 10);
             t.Step();
             Tests::MenuDevices::PushButton(SDL_BUTTON_LEFT, false, 10, 10);
             t.Step();
         },
         "Jump: Left mouse", "Left mouse", {"bind.Jump=Left mouse"}},
        {"a wheel turn binds its direction",
         [](ControlsPageTests& t) {
             // A wheel turn has no release, so one event and one frame are enough.
             PushWheel(1);
             t.Step();
         },
         "Jump: Wheel up", "Wheel up", {"bind.Jump=Wheel up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make();
        ShowControls();
        // Taken before the capture, so the comparison at the end would notice a page that was
        // replaced by one of another length.
        const std::size_t rows = menu->Rows().size();
        StartCapture(JumpRow);
        EXPECT_EQ(Label(JumpRow), "Jump: press a key...");
        c.Press(*this);
        EXPECT_FALSE(menu->Binding.Capturing);
        EXPECT_EQ(Label(JumpRow), c.JumpLabel);
        EXPECT_EQ(Input().KeyNamesFor(Action::Jump), c.JumpBinding);
        EXPECT_EQ(SavedLines("bind."), c.Stored);
        // Escape is the case that matters here: outside a capture the same key runs the back
        // action.
        EXPECT_EQ(backs, 0) << "Back does not leave the page during a capture";
        EXPECT_EQ(menu->Rows().size(), rows);
        EXPECT_EQ(menu->Selected(), static_cast<std::int32_t>(JumpRow)) << "nor does the cursor move";
    }
}

TEST_F(ControlsPageTests, TheFirstFrameAfterTheActivationIsIgnored) {
    Make();
    ShowControls();
    // The activation is done by hand, because StartCapture would already use up the frame this
    // test is about.
    menu->SelectFrom(FireRow);
    Tests::MenuDevices::PushKey(SDL_SCANCODE_RETURN, true);
    Step();
    ASSERT_TRUE(menu->Binding.Capturing);
    // K goes down in the frame right after the activation.
    Tests::MenuDevices::PushKey(SDL_SCANCODE_RETURN, false);
    // Return goes up and K goes down before the same Step, so both fall into the one frame that
    // the capture discards.
    Tests::MenuDevices::PushKey(SDL_SCANCODE_K, true);
    Step();
    // K's release comes in a frame the capture does look at, and must not bind either: only a new
    // press counts.
    Tests::MenuDevices::PushKey(SDL_SCANCODE_K, false);
    Step();
    EXPECT_TRUE(menu->Binding.Capturing);
    EXPECT_EQ(Label(FireRow), "Fire: press a key...");
    Key(SDL_SCANCODE_L);
    EXPECT_EQ(Label(FireRow), "Fire: L");
    EXPECT_EQ(Input().KeyNamesFor(Action::Fire), "L");
}

// Binding Space to Fire takes it from Jump in the running input at once, while Jump's row catches
// up only when the page is opened again.
TEST_F(ControlsPageTests, AKeyAnotherActionHoldsMovesWhileItsRowKeepsItsText) {
    Make();
    ShowControls();
    StartCapture(FireRow);
    Key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(Label(FireRow), "Fire: Space");
    EXPECT_EQ(Input().KeyNamesFor(Action::Jump), "-") << "Space was Jump's only binding";
    EXPECT_EQ(Label(JumpRow), "Jump: Space") << "until the page is rebuilt";
    // Space is held over one frame so that IsDown can be read, then released before the page is
    // reopened.
    MenuDevices::PushKey(SDL_SCANCODE_SPACE, true);
    Step();
    EXPECT_TRUE(Input().IsDown(Action::Fire));
    EXPECT_FALSE(Input().IsDown(Action::Jump));
    MenuDevices::PushKey(SDL_SCANCODE_SPACE, false);
    Step();
    ShowControls();
    EXPECT_EQ(Label(JumpRow), "Jump: -") << "an action with no binding";
}

TEST_F(ControlsPageTests, AGamepadButtonDuringAKeyCaptureDoesNothing) {
    Make();
    ShowControls();
    AttachPad();
    StartCapture(JumpRow);
    // B is a Back menu key as well, and still neither cancels nor leaves.
    Button(SDL_GAMEPAD_BUTTON_EAST);
    Button(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_TRUE(menu->Binding.Capturing);
    EXPECT_EQ(Label(JumpRow), "Jump: press a key...");
    EXPECT_EQ(backs, 0);
    // A key still binds after the two buttons, so the capture was really waiting and not merely
    // flagged as such.
    Key(SDL_SCANCODE_J);
    EXPECT_EQ(Label(JumpRow), "Jump: J");
}

TEST_F(ControlsPageTests, GamepadCaptureTable) {
    struct Case {
        const char* Name;
        std::function<void(ControlsPageTests&)> Press;
        std::string JumpLabel;
        std::vector<std::string> Stored;
    };
    // Only the last case changes anything. Start also ends the capture, so being refused means
    // that Jump keeps A, not that the page waits for another button.
    const std::vector<Case> cases{
        {"a key cancels", [](ControlsPageTests& t) { t.Key(SDL_SCANCODE_K); }, "Jump: A", {}},
        {"a mouse button cancels",
         [](ControlsPageTests& t) {
             Tests::MenuDevices::PushButton(SDL_BUTTON_RIGHT, true, 10, 10);
             t.Step();
             Tests::MenuDevices::PushButton(SDL_BUTTON_RIGHT, false, 10, 10);
             t.Step();
         },
         "Jump: A", {}},
        {"Start is refused", [](ControlsPageTests& t) { t.Button(SDL_GAMEPAD_BUTTON_START); }, "Jump: A", {}},
        {"B binds", [](ControlsPageTests& t) { t.Button(SDL_GAMEPAD_BUTTON_EAST); }, "Jump: B", {"pad.Jump=B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make();
        ShowGamepad();
        AttachPad();
        StartCapture(PadJumpRow);
        EXPECT_EQ(Label(PadJumpRow), "Jump: press a button...");
        c.Press(*this);
        EXPECT_FALSE(menu->Binding.Capturing);
        EXPECT_EQ(Label(PadJumpRow), c.JumpLabel);
        // "Jump: " is six characters long, so "Jump: B" leaves "B", the name the input should
        // report.
        EXPECT_EQ(Input().PadNamesFor(Action::Jump), c.JumpLabel.substr(6));
        EXPECT_EQ(SavedLines("pad."), c.Stored);
        EXPECT_EQ(backs, 0);
    }
}

// Two actions are given the same key or button in turn, and the last one bound must hold it in the
// running input, in the order of the saved lines and in an input loaded from them.
TEST_F(ControlsPageTests, TheBindingStoredLastWinsNowInTheFileAndAfterARestart) {
    struct Case {
        const char* Name;
        bool Pad;
        std::size_t FireRow;
        std::size_t JumpRow;
        std::function<void(ControlsPageTests&)> Press;
        std::string Binding;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> cases{
        {"keys", false, FireRow, JumpRow, [](ControlsPageTests& t) { t.Key(SDL_SCANCODE_X); }, "X",
         {"bind.Jump=X", "bind.Fire=X"}},
        {"pad buttons", true, PadFireRow, PadJumpRow,
         [](ControlsPageTests& t) { t.Button(SDL_GAMEPAD_BUTTON_NORTH); }, "Y", {"pad.Jump=Y", "pad.Fire=Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Make();
        if (c.Pad) {
            ShowGamepad();
            AttachPad();
        } else {
            ShowControls();
        }
        // Fire is bound a second time after Jump, so its line has to move behind Jump's. If it
        // kept its first place, the file would read Fire, Jump, and Jump would win when the lines
        // are applied in order.
        for (const std::size_t row : {c.FireRow, c.JumpRow, c.FireRow}) {
            StartCapture(row);
            c.Press(*this);
            ASSERT_FALSE(menu->Binding.Capturing);
        }
        const auto names = [&c](const Engine::Platform::Input& input, Action action) {
            return c.Pad ? input.PadNamesFor(action) : input.KeyNamesFor(action);
        };
        EXPECT_EQ(names(Input(), Action::Fire), c.Binding) << "in the running game";
        EXPECT_NE(names(Input(), Action::Jump), c.Binding);
        // Both lines keep the shared binding, although Jump has already lost it in the running
        // input; their order alone decides the owner on loading.
        EXPECT_EQ(SavedLines(c.Pad ? "pad." : "bind."), c.Lines);
        // A new input that gets nothing but the saved settings, as at the next start of the
        // program.
        Engine::Platform::Input restarted;
        SavedSettings().ApplyInput(restarted);
        EXPECT_EQ(names(restarted, Action::Fire), c.Binding) << "after a restart";
        EXPECT_NE(names(restarted, Action::Jump), c.Binding);
    }
}

TEST_F(ControlsPageTests, DefaultRowsResetOnlyTheirBindingsAndRebuildThePage) {
    struct Case {
        bool Pad;
        std::size_t ResetRow;
        std::string FirstRow;
    };
    for (const Case& c : {Case{false, DefaultKeysRow, "Mouse sensitivity: 2.00"},
                          Case{true, DefaultButtonsRow, "Look sensitivity: 2.00"}}) {
        SCOPED_TRACE(c.FirstRow);
        Make();
        // The Escape at the end of the first case has already counted one.
        backs = 0;
        Flow::Settings& settings = devices->settings;
        settings.MouseSensitivity = settings.PadSensitivity = 2.0f;
        settings.InvertMouse = settings.InvertPad = true;
        // Both maps get an entry, so that the reset of one can be told apart from a reset of both.
        settings.KeyBindings.GetOrAdd(Action::Fire) = "K";
        settings.PadBindings.GetOrAdd(Action::Fire) = "A";
        // Puts both entries into the file first; the counts read back below then show what the
        // reset itself saved.
        devices->ui->SaveSettings();
        c.Pad ? ShowGamepad() : ShowControls();
        ASSERT_EQ(Label(c.Pad ? PadFireRow : FireRow), c.Pad ? "Fire: A" : "Fire: K");
        Activate(c.ResetRow);
        EXPECT_EQ(Label(0), c.FirstRow);
        EXPECT_EQ(menu->Selected(), 0) << "the cursor on the first row";
        EXPECT_EQ(Label(c.Pad ? PadFireRow : FireRow), c.Pad ? "Fire: RT" : "Fire: Left Ctrl");
        const Flow::Settings saved = SavedSettings();
        // A default is stored as no entry at all, so a reset page leaves an empty map instead of a
        // list of default names.
        EXPECT_EQ((c.Pad ? saved.PadBindings : saved.KeyBindings).Count(), 0);
        EXPECT_EQ((c.Pad ? saved.KeyBindings : saved.PadBindings).Count(), 1) << "the other map stays";
        EXPECT_EQ(saved.MouseSensitivity, 2.0f);
        EXPECT_EQ(saved.PadSensitivity, 2.0f);
        EXPECT_TRUE(saved.InvertMouse);
        EXPECT_TRUE(saved.InvertPad);
        Key(SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(backs, 1) << "the rebuilt page keeps its back action";
    }
}

TEST_F(ControlsPageTests, SensitivityAndInversionStepsAreSavedAtOnce) {
    struct Case {
        float From;
        SDL_Scancode Key;
        float To;
    };
    // The range wraps: right from 3.00 gives 0.25, and left from 0.25 gives 3.00. A value between
    // the steps, 0.8, moves as if it were 1.00, to 1.25 or 0.75. Return steps upwards like the
    // right key.
    const std::vector<Case> cases{{3.0f, SDL_SCANCODE_RIGHT, 0.25f},
                                  {0.25f, SDL_SCANCODE_LEFT, 3.0f},
                                  {0.8f, SDL_SCANCODE_RIGHT, 1.25f},
                                  {0.8f, SDL_SCANCODE_LEFT, 0.75f},
                                  {1.0f, SDL_SCANCODE_RETURN, 1.25f}};
    for (const bool pad : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("pad {} from {} by key {}", pad, c.From, static_cast<int>(c.Key)));
            Make();
            (pad ? devices->settings.PadSensitivity : devices->settings.MouseSensitivity) = c.From;
            pad ? ShowGamepad() : ShowControls();
            // A page opens with the cursor on row 0, the sensitivity, so the key needs no
            // selection first.
            Key(c.Key);
            const Flow::Settings saved = SavedSettings();
            // The expected values are multiples of a quarter, which a float holds exactly, so they
            // can be compared for equality after the trip through the text file.
            EXPECT_EQ(pad ? saved.PadSensitivity : saved.MouseSensitivity, c.To);
            EXPECT_EQ(Label(0), fmt::format("{}: {:.2f}", pad ? "Look sensitivity" : "Mouse sensitivity", c.To));
        }
    }
    // Every step of the inversion row toggles, whatever its direction.
    Make();
    ShowControls();
    menu->SelectFrom(1);
    // Inversion starts off, so the three keys give On, Off, On; a key that set a fixed direction
    // instead of toggling would break this sequence.
    bool expected = false;
    for (const SDL_Scancode key : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN}) {
        Key(key);
        expected = !expected;
        EXPECT_EQ(SavedSettings().InvertMouse, expected);
        EXPECT_EQ(Label(1), expected ? "Invert mouse: On" : "Invert mouse: Off");
    }
}

} // namespace
} // namespace Qor::Game::Menu
