// The touch-layout editor page hosted by the row engine on the real window with its touch-control
// set: menu keys and mouse presses through SDL's queue, the discard prompt, saving into a real
// settings.cfg, the log lines, the Touch options page around it, and the picture it draws.

#include "GoldenPicture.h"
#include "MenuFixture.h"

#include "game/menu/MenuItems.h"
#include "game/menu/TouchLayoutPage.h"
#include "runtime/io/File.h"

#include "fixtures/PilImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::TouchControl;
using Engine::Platform::TouchControls;
using Engine::Platform::TouchRect;
using Tests::MenuDevices;
using Tests::MenuDevicesOptions;

// Drives the layout editor through simulated input and checks what it selects, logs, saves and
// draws. Make builds the devices and then the menu on top of them, Open hosts the editor with a
// back action that only counts its runs, and Key, DragMouse and TapTool push SDL events which Step
// feeds through menu updates. The log text is compared whole, so where a capture begins decides
// which lines a test has to expect.
constexpr float Frame = 1.0f / 60;
constexpr MenuDevicesOptions TouchWindow{1280, 720, true, true};
constexpr MenuDevicesOptions PlainWindow{1280, 720, false, true};

class TouchLayoutPageTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }
    void TearDown() override {
        // The menu was built on the UI that the devices own, so it has to go first. The validation
        // layer is asked last, so that messages raised while the renderer is torn down count
        // against the test too.
        menu.reset();
        devices.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    MenuItems& Make(const MenuDevicesOptions& options = TouchWindow) {
        // The old menu was built on the old UI, so it is dropped before the devices under it.
        // References from an earlier call are no longer valid after this.
        menu.reset();
        devices.reset(); // one window at a time
        devices = std::make_unique<MenuDevices>(options);
        menu = std::make_shared<MenuItems>(*devices->ui, devices->MakeFonts(), 1.0f);
        return *menu;
    }

    // Opens the editor as the Touch page does, counting the back action's runs.
    TouchLayoutPage& Open() {
        menu->ShowTouchLayout([this] { ++backs; });
        return Page();
    }
    // Needs an editor to be hosted: a hosted page of another type makes the reference cast throw
    // std::bad_cast. Fetched anew on each call, since a later Open may replace the page.
    TouchLayoutPage& Page() const { return dynamic_cast<TouchLayoutPage&>(*menu->Hosted); }
    const TouchEditor& Editor() const { return Page().Editor(); }

    // One simulated frame. Events pushed to SDL's queue are pumped before the update, and the view
    // is fitted in between, so the update works with the new input and the fitted view.
    void Step() {
        devices->Pump();
        devices->ui->View->Fit();
        menu->Update(Frame);
    }
    // Press and release are seen by separate updates, so a key costs two frames and is never down
    // and up again within one.
    void Key(SDL_Scancode key) {
        MenuDevices::PushKey(key, true);
        Step();
        MenuDevices::PushKey(key, false);
        Step();
    }
    // A press at one point, a move to another while held, and the release.
    void DragMouse(Engine::Platform::TouchPoint from, Engine::Platform::TouchPoint to) {
        // The pointer is moved to the start first so that it agrees with the press. Press, move
        // and release each get an update of their own, which lets the editor see the button held
        // at both points.
        MenuDevices::PushMotion(from.X, from.Y);
        MenuDevices::PushButton(SDL_BUTTON_LEFT, true, from.X, from.Y);
        Step();
        MenuDevices::PushMotion(to.X, to.Y);
        Step();
        MenuDevices::PushButton(SDL_BUTTON_LEFT, false, to.X, to.Y);
        Step();
    }
    void Tap(Engine::Platform::TouchPoint at) { DragMouse(at, at); }
    void TapTool(EditorTool tool) {
        // Reads the button's place from the editor instead of using fixed coordinates, so the
        // tests hold when the toolbar is laid out differently. The search stops at the press,
        // since that press may close the page. A tool that is not there fails the test but does
        // not stop it.
        for (const ToolbarButton& button : Editor().Toolbar()) {
            if (button.Tool == tool) {
                Tap(Centre(button.Rect));
                return;
            }
        }
        ADD_FAILURE() << "no tool " << ToolLabel(tool);
    }
    static Engine::Platform::TouchPoint Centre(const TouchRect& r) {
        // X 10, Y 20, width 40 and height 30 give (30, 35).
        return {r.X + r.Width / 2, r.Y + r.Height / 2};
    }

    std::string SettingsPath() const { return Flow::Settings::PathIn(devices->user.Path()); }
    // A settings file of known bytes that a save would rewrite.
    std::string WriteSettings() {
        File::WriteAllText(SettingsPath(), "# kept\n");
        return File::ReadAllText(SettingsPath());
    }

    std::unique_ptr<MenuDevices> devices;
    std::shared_ptr<MenuItems> menu;
    int backs = 0;
};

TEST_F(TouchLayoutPageTests, OpeningLogsTheLabelsAndKeysMoveTheSelection) {
    Make();
    Tests::ScopedOutCapture out;
    Open();
    EXPECT_EQ(out.Text(), "Touch layout: || | FIRE | JUMP | USE | SNIPE | ITEM | + | - | MOVE\n");
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Editor().Selected(), TouchControl::Pause);
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(Editor().Selected(), TouchControl::Stick);
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Editor().Selected(), TouchControl::Pause) << "from the stick it wraps";
    const float side = Editor().Rects().at(TouchControl::Pause).Width;
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_GT(Editor().Rects().at(TouchControl::Pause).Width, side);
    Key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(backs, 0);
}

TEST_F(TouchLayoutPageTests, CancelWithoutChangesClosesAtOnceWithoutSaving) {
    Make();
    const std::string before = WriteSettings();
    Open();
    TapTool(EditorTool::Cancel);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(File::ReadAllText(SettingsPath()), before);

    // Changes undone exactly (Delete back to the empty layout it opened with) count as none.
    backs = 0;
    Open();
    // Down picks Pause, Right makes it larger and so puts an entry in the working layout, and
    // Delete empties that layout again. Escape then finds nothing changed and closes without the
    // prompt.
    Key(SDL_SCANCODE_DOWN);
    Key(SDL_SCANCODE_RIGHT);
    Key(SDL_SCANCODE_DELETE);
    EXPECT_EQ(Editor().Selected(), TouchControl::Pause) << "Delete keeps the selection";
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(File::ReadAllText(SettingsPath()), before);
}

TEST_F(TouchLayoutPageTests, AfterAChangeBackShowsThePromptOncePerShowing) {
    Make();
    const std::string before = WriteSettings();
    Open();
    const TouchRect fire = Editor().Rects().at(TouchControl::Fire);
    DragMouse(Centre(fire), {Centre(fire).X - 100, Centre(fire).Y});
    EXPECT_NEAR(Editor().Rects().at(TouchControl::Fire).X, fire.X - 100, 1e-3f);
    Tests::ScopedOutCapture out;
    TapTool(EditorTool::Cancel);
    EXPECT_TRUE(Editor().PromptShown());
    Step();
    Step();
    EXPECT_EQ(out.Text(), "Touch layout: DISCARD CHANGES?\n") << "once while it shows";
    // A press on a control does nothing while the prompt shows; Delete still resets.
    Tap(Centre(Editor().Rects().at(TouchControl::Jump)));
    // The drag had selected Fire, so a press that got through to Jump would change the selection.
    EXPECT_EQ(Editor().Selected(), TouchControl::Fire);
    Key(SDL_SCANCODE_DELETE);
    EXPECT_TRUE(Editor().WorkingLayout().empty());
    EXPECT_TRUE(Editor().PromptShown());
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(Editor().PromptShown()) << "Back again hides it";
    // Delete emptied the layout, so without a new change the next Escape would close the editor
    // instead of asking.
    Key(SDL_SCANCODE_RIGHT); // a change again
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(Editor().PromptShown());
    EXPECT_EQ(out.Text(), "Touch layout: DISCARD CHANGES?\nTouch layout: DISCARD CHANGES?\n");
    EXPECT_EQ(backs, 0);
    // Accept confirms the discard: closed, nothing saved.
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(File::ReadAllText(SettingsPath()), before);
}

TEST_F(TouchLayoutPageTests, DoneSavesTheLayoutAndHandsItToTheWindow) {
    Make();
    devices->settings.TouchLayout[TouchControl::Jump] = {1, 0.25f, 1, 0.5f, 10, 10};
    devices->settings.TouchControls = Engine::Platform::TouchSetting::On;
    {
        // Nothing changed: Done still saves and lists the entries already in the settings.
        Open();
        Tests::ScopedOutCapture out;
        TapTool(EditorTool::Done);
        EXPECT_EQ(backs, 1);
        EXPECT_EQ(out.Text(), "Touch layout saved: Jump\n");
    }
    Open();
    const TouchRect item = Editor().Rects().at(TouchControl::Item);
    DragMouse(Centre(item), {300, 200});
    // Right acts on Item, which the drag selected, so the saved entry carries a new size as well
    // as a new place.
    Key(SDL_SCANCODE_RIGHT);
    const Engine::Platform::TouchLayout edited = Editor().WorkingLayout();
    Tests::ScopedOutCapture out;
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(backs, 2);
    EXPECT_EQ(out.Text(), "Touch layout saved: Jump | Item\n");

    const std::string text = File::ReadAllText(SettingsPath());
    EXPECT_NE(text.find("touch.Item="), std::string::npos) << text;
    EXPECT_NE(text.find("touch.Jump="), std::string::npos) << text;
    // Loaded from the file and not taken from the live settings. The floats below are compared
    // exactly, so the text has to carry enough digits to give back the same values.
    const Flow::Settings written = Flow::Settings::Load(SettingsPath());
    ASSERT_EQ(written.TouchLayout.size(), 2u);
    for (const auto& [control, entry] : edited) {
        const Engine::Platform::TouchLayoutEntry& read = written.TouchLayout.at(control);
        EXPECT_EQ(read.AnchorX, entry.AnchorX);
        EXPECT_EQ(read.AnchorY, entry.AnchorY);
        EXPECT_EQ(read.X, entry.X);
        EXPECT_EQ(read.Y, entry.Y);
        EXPECT_EQ(read.Width, entry.Width);
        EXPECT_EQ(read.Height, entry.Height);
    }
    // The window's touch controls place Item where the editor left it.
    devices->window->SetLookMode(1);
    TouchControls* controls = devices->window->ActiveTouchControls();
    ASSERT_NE(controls, nullptr);
    const Engine::Platform::WindowSize size = devices->window->GetSize();
    // Given the same units per millimetre and safe area as the LayoutEntry call below, so the two
    // rectangles come from equal inputs and can be compared exactly.
    controls->SetMetrics(devices->window->UnitsPerMillimetre(), devices->window->GetSafeArea());
    const TouchRect placed = TouchControls::LayoutEntry(TouchControl::Item, edited, static_cast<float>(size.Width),
                                                        static_cast<float>(size.Height),
                                                        devices->window->GetSafeArea(),
                                                        devices->window->UnitsPerMillimetre());
    bool found = false;
    for (const Engine::Platform::TouchButton& button :
         controls->Layout(static_cast<float>(size.Width), static_cast<float>(size.Height))) {
        if (button.Label == "ITEM") {
            found = true;
            EXPECT_EQ(button.Rect, placed);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(TouchLayoutPageTests, DoneWithAnEmptyLayoutLogsNoNames) {
    Make(PlainWindow);
    Open();
    Tests::ScopedOutCapture out;
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(out.Text(), "Touch layout saved: \n");
    EXPECT_EQ(File::ReadAllText(SettingsPath()).find("touch."), std::string::npos);
}

TEST_F(TouchLayoutPageTests, TheTouchPageRowsStepsAndReturnFromTheEditor) {
    struct Case {
        MenuDevicesOptions Window;
        std::string Labels;
    };
    // The touch window has to come last: the checks after the loop go on with its menu, whose
    // first row is the touch setting.
    for (const Case& c : {Case{PlainWindow, "Touch opacity: 100% | Edit touch layout | Back"},
                          Case{TouchWindow, "Touch controls: Auto | Touch opacity: 100% | Edit touch layout | Back"}}) {
        MenuItems& items = Make(c.Window);
        int leaves = 0;
        items.ShowTouch([&] { ++leaves; });
        EXPECT_EQ(items.Labels(), c.Labels);
        EXPECT_EQ(items.Selected(), 0);
        EXPECT_EQ(items.HasTouchPage(), c.Window.Touch);
        devices->ui->StartOnTouchLayout = true;
        EXPECT_TRUE(items.HasTouchPage());
        devices->ui->StartOnTouchLayout = false;
    }
    MenuItems& items = *menu;
    Flow::Settings& settings = devices->settings;
    // The number 5 reads as On, and one step to the right takes it to 0, which reads as Auto.
    settings.TouchControls = static_cast<Engine::Platform::TouchSetting>(5);
    settings.TouchOpacity = 100;
    int leaves = 0;
    items.ShowTouch([&] { ++leaves; });
    EXPECT_EQ(items.Rows()[0]->Label, "Touch controls: On");
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(static_cast<int>(settings.TouchControls), 0);
    EXPECT_EQ(items.Rows()[0]->Label, "Touch controls: Auto");
    Key(SDL_SCANCODE_DOWN);
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(settings.TouchOpacity, 25);
    EXPECT_EQ(items.Rows()[1]->Label, "Touch opacity: 25%");
    EXPECT_EQ(Flow::Settings::Load(SettingsPath()).TouchOpacity, 25) << "each step is saved";

    // Into the editor and out again: the page is built anew with the cursor on the editor's row.
    Key(SDL_SCANCODE_DOWN);
    ASSERT_EQ(items.Selected(), 2);
    Key(SDL_SCANCODE_RETURN);
    ASSERT_NE(items.Hosted, nullptr);
    // Weak, so that the test does not itself keep the page alive and expired can prove that
    // closing the editor let go of it.
    std::weak_ptr<HostedPage> page = items.Hosted;
    // Held as an owner: while this copy lives no new view can get the same address, so the
    // comparison at the next visit proves it is the same object.
    const std::shared_ptr<Hud::TouchView> view = items.TouchControlsView;
    ASSERT_NE(view, nullptr);
    Key(SDL_SCANCODE_ESCAPE); // no changes: the editor closes and its back action drops it
    EXPECT_TRUE(page.expired());
    EXPECT_EQ(items.Hosted, nullptr);
    EXPECT_EQ(items.Labels(), "Touch controls: Auto | Touch opacity: 25% | Edit touch layout | Back");
    EXPECT_EQ(items.Selected(), 2);
    EXPECT_EQ(leaves, 0);
    // The next visit keeps the same touch view; Back leaves the page.
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(items.TouchControlsView, view);
    Key(SDL_SCANCODE_ESCAPE);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(leaves, 1);
}

TEST_F(TouchLayoutPageTests, TheEditorMatchesItsGoldenPicture) {
    Make();
    // Jump over Fire's lower right, Pause selected: red overlap, the marked Pause with its handle.
    devices->settings.TouchLayout[TouchControl::Fire] = {0, 0.45f, 0, 0.25f, 25, 25};
    devices->settings.TouchLayout[TouchControl::Jump] = {0, 0.48f, 0, 0.28f, 25, 25};
    Open();
    Key(SDL_SCANCODE_DOWN);
    ASSERT_EQ(Editor().Selected(), TouchControl::Pause);
    ASSERT_TRUE(Editor().Overlaps(TouchControl::Fire));
    ASSERT_TRUE(Editor().Overlaps(TouchControl::Jump));
    // Throws away what may have been queued before, so the picture holds one Draw.
    devices->renderer->Queue.Discard();
    menu->Draw();
    const std::string path = devices->user / "touch_layout.bmp";
    devices->ui->Present(path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    ASSERT_EQ(image.Width, 1280);
    ASSERT_EQ(image.Height, 720);

    // Inside each overlapping button, off the other one, its label and its rim: the overlap
    // colour at 0.55 over the black dimmed screen.
    const TouchRect fire = Editor().Rects().at(TouchControl::Fire);
    const TouchRect jump = Editor().Rects().at(TouchControl::Jump);
    // The sample points must be clear of the other button: Fire's lies 8% in from its left edge
    // and has to be left of Jump, Jump's lies 92% across and has to be right of Fire's end. With a
    // width of 100 that is 8 units in from either outer edge.
    ASSERT_LT(fire.X + 0.08f * fire.Width, jump.X);
    ASSERT_GT(jump.X + 0.92f * jump.Width, fire.X + fire.Width);
    for (const auto& [x, y] : {std::pair{fire.X + 0.08f * fire.Width, fire.Y + 0.5f * fire.Height},
                               std::pair{jump.X + 0.92f * jump.Width, jump.Y + 0.5f * jump.Height}}) {
        const std::vector<std::uint8_t> pixel = image.At(static_cast<int>(x), static_cast<int>(y));
        EXPECT_GT(pixel[0], 100) << x << "," << y;
        // Red must exceed three times the stronger of the other two: (140, 40, 30) passes with 140
        // against 120, while a grey or white pixel fails.
        EXPECT_GT(pixel[0], 3 * std::max(pixel[1], pixel[2])) << x << "," << y;
    }
    Tests::ExpectGoldenPicture(image, "touch_layout_editor", 2, 16);
}

} // namespace
} // namespace Qor::Game::Menu
