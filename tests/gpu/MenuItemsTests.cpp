// The menu row engine on the real devices: layout on plain and touch windows, the cursor, hover,
// activation, steps with their repeat timing, drags and taps on scrolling pages, the back
// action, option steps through the settings save, the menu sounds, the sub-pages that take the
// rows' place, and one page drawn to a golden picture.

#include "GoldenPicture.h"
#include "MenuFixture.h"

#include "engine/platform/Gamepads.h"
#include "game/hdtextures/HdProgress.h"
#include "game/menu/HostedPage.h"
#include "game/menu/MenuItems.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include "fixtures/CaptureFile.h"
#include "fixtures/Expect.h"
#include "fixtures/PilImage.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Tests::MenuDevices;
using Tests::MenuDevicesOptions;

// The default frame length in seconds. Step hands the same value to the page's update and to the
// audio mix; cases that check timing pass their own dt instead.
constexpr float Frame = 1.0f / 60;

// A queued rectangle read back from its corners is exact but for the rounding of its size.
void ExpectNear(const Engine::Render::Rect& actual, const Engine::Render::Rect& expected) {
    EXPECT_NEAR(actual.X, expected.X, 1e-3f);
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3f);
    EXPECT_NEAR(actual.Width, expected.Width, 1e-3f);
    EXPECT_NEAR(actual.Height, expected.Height, 1e-3f);
}

// Each case calls Make for real devices and a fresh row engine, then drives it as a host would:
// the helpers only queue SDL events, and nothing reaches the page until the next Step pumps them.
class MenuItemsTests : public ::testing::Test {
protected:
    // Reports left over from earlier suites are taken and dropped here, so that the check in
    // TearDown counts only what this suite caused.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }
    void TearDown() override {
        // The menu was built on the devices' ui, so it goes first. The report check comes last so
        // that it also covers what the teardown itself triggers.
        menu.reset();
        devices.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // May be called again within one case, as the touch layout does for each window size.
    // References from an earlier Make are dangling afterwards.
    MenuItems& Make(const MenuDevicesOptions& options = {}) {
        menu.reset();
        // The old devices must be gone before make_unique runs; a plain assignment would build the
        // new set while the old one was still alive.
        devices.reset();
        devices = std::make_unique<MenuDevices>(options);
        menu = std::make_shared<MenuItems>(*devices->ui, devices->MakeFonts(), 1.0f);
        return *menu;
    }

    // One frame of a host: events, the fit, the page's update and the audio mix.
    void Step(float dt = Frame) {
        // The order matters: queued events must be pumped before Update can see them, and the fit
        // must be current before Update lays out rows and maps the pointer.
        devices->Pump();
        devices->ui->View->Fit();
        menu->Update(dt);
        devices->audio->Mix(dt);
    }

    // A page of buttons that count their activations.
    void Buttons(int count) {
        menu->Clear();
        // Sized and zeroed before the rows exist, because each row's action indexes this vector by
        // its own row number.
        activations.assign(static_cast<std::size_t>(count), 0);
        for (int i = 0; i < count; ++i) {
            menu->AddButton("A", [this, i] { ++activations[static_cast<std::size_t>(i)]; });
        }
    }

    // The window pixel (at the fit's scale) of a virtual point.
    Vector2 WindowPoint(float x, float y) const {
        const ScreenView& view = *devices->ui->View;
        // The virtual screen is 360 units high, and the height alone sets the factor for both
        // axes. A 960-pixel window gives 960 / 360 = 2.67 pixels per unit, a 300-pixel one 0.83.
        const float perUnit = static_cast<float>(devices->window->GetSize().Height) / 360;
        return {(x * view.Scale + view.OffsetX) * perUnit, (y * view.Scale + view.OffsetY) * perUnit};
    }
    void PointAt(float x, float y) {
        // Only queues the motion. The hover changes at the next Step.
        const Vector2 p = WindowPoint(x, y);
        MenuDevices::PushMotion(p.X, p.Y);
    }
    void Click(std::uint8_t button, float x, float y) {
        // The motion is queued ahead of the press, so the row is already under the pointer when
        // the press is handled. Press and release get a frame each, because a tap on a scrolling
        // page needs both.
        PointAt(x, y);
        const Vector2 p = WindowPoint(x, y);
        MenuDevices::PushButton(button, true, p.X, p.Y);
        Step();
        MenuDevices::PushButton(button, false, p.X, p.Y);
        Step();
    }
    void Key(SDL_Scancode key) {
        MenuDevices::PushKey(key, true);
        Step();
        // The release gets its own frame as well, so that the key does not stay held and repeat
        // into the next step of the case.
        MenuDevices::PushKey(key, false);
        Step();
    }
    // The centre of a laid-out row.
    Vector2 Centre(std::size_t row) const {
        // Only meaningful after a layout, so call Step or Layout first: a new row still has its Y
        // at 0. A row scrolled out of view has no height, and its centre is no use as a click
        // target.
        const MenuItems::Entry& entry = *menu->Rows()[row];
        return {entry.X + entry.Width / 2, entry.Y + entry.Height / 2};
    }

    // Declared before the menu, so that even without TearDown the members' reverse destruction
    // order would end the menu first.
    std::unique_ptr<MenuDevices> devices;
    std::shared_ptr<MenuItems> menu;
    std::vector<int> activations;
};

TEST_F(MenuItemsTests, ConstructionTakesTheMenuSoundsByExactName) {
    MenuItems& items = Make();
    ASSERT_NE(items.OptionsMusic, nullptr);
    EXPECT_EQ(items.OptionsMusic->Loop, 1);
    ASSERT_NE(items.OptionSound, nullptr);
    EXPECT_EQ(items.OptionSound->Loop, 0);
    // The first "OPTBUTT" of exactly that case: level 170, not "optbutt" (10) nor the later one (20).
    EXPECT_NEAR(items.OptionSound->Samples[0], (170 - 128) / 128.0f, 1e-6f);
    EXPECT_NE(SDL_GetCursor(), nullptr);

    // Without the sound archive both stay empty and the pages work silently.
    File::Delete(devices->data.PathOf("misc/QorSound.sni"));
    // Built on the same ui as the first menu, after the archive was deleted. The empty sounds
    // therefore show that the constructor looks for the archive itself each time.
    MenuItems quiet(*devices->ui, devices->MakeFonts(), 0.5f);
    EXPECT_EQ(quiet.OptionsMusic, nullptr);
    EXPECT_EQ(quiet.OptionSound, nullptr);
}

TEST_F(MenuItemsTests, MissingPushSoundEndsTheConstruction) {
    Make();
    // The sound's archive is replaced by one without the push sound. The Ui below is built anew
    // over the same folder, so that the construction works on the replaced archive.
    devices->data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes());
    Ui ui(std::make_shared<const Formats::QorData>(devices->data.Root()), *devices->window, *devices->renderer,
          *devices->audio, devices->input, devices->settings, devices->user.Path());
    // Unlike the option sounds of the case above, the push sound is required: its absence ends the
    // construction with an error that names the archive in capitals.
    Tests::ExpectGameFileFailure([&] { MenuItems items(ui, devices->MakeFonts(), 1.0f); },
                                 "MISC/QORFONT.FTI: The given key was not present in the dictionary.");
}

TEST_F(MenuItemsTests, LayoutOfPlainPages) {
    MenuItems& items = Make();
    struct Case {
        int Rows;
        float RowHeight;
        float Pitch;
        bool Big;
    };
    // The expected pitch is 350 / Rows, capped at 36. Five rows would get 70 and stay at 36,
    // twelve get 29.17, and twenty get 17.5, where the small font takes over.
    const Case cases[] = {
        {5, 36, 36, true},
        {12, 350.0f / 12, 350.0f / 12, true},
        {20, 17.5f, 17.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rows);
        Buttons(c.Rows);
        items.Layout();
        EXPECT_FLOAT_EQ(items.RowHeight(), c.RowHeight);
        EXPECT_FLOAT_EQ(items.Pitch(), c.Pitch);
        EXPECT_FLOAT_EQ(items.TextScale(), 1.0f);
        // Zero visible rows stands for a page that does not scroll, whatever its number of rows.
        EXPECT_EQ(items.VisibleRows(), 0);
        // "A" is 5 wide in the big font; the small font has no "A" and advances 4.
        const float width = c.Big ? 5.0f : 4.0f;
        for (int i = 0; i < c.Rows; ++i) {
            const MenuItems::Entry& row = *items.Rows()[static_cast<std::size_t>(i)];
            // The first row starts 5 units down, so in the first case row 2 lies at 2 * 36 + 5 =
            // 77.
            EXPECT_FLOAT_EQ(row.Y, static_cast<float>(i) * c.Pitch + 5);
            EXPECT_FLOAT_EQ(row.Width, width);
            // Rows are centred on a width of 600 units: a label 5 wide starts at 297.5.
            EXPECT_FLOAT_EQ(row.X, (600 - width) / 2);
            EXPECT_FLOAT_EQ(row.Height, c.Pitch);
        }
    }
    Buttons(5);
    EXPECT_EQ(items.Rows()[1]->Y, 0) << "not laid out before the first layout";
    items.Layout();
    std::vector<float> tops;
    for (const auto& row : items.Rows()) {
        tops.push_back(row->Y);
    }
    EXPECT_EQ(tops, (std::vector<float>{5, 41, 77, 113, 149}));
    // Leading blank rows push the rows down; not centred puts them at x 0.
    items.LeadingBlankRows = 2;
    items.Centred = 0;
    items.Layout();
    EXPECT_FLOAT_EQ(items.Rows()[0]->Y, 2 * 36 + 5);
    EXPECT_FLOAT_EQ(items.Rows()[0]->X, 0);
}

TEST_F(MenuItemsTests, TouchWindowsGetTallerRowsAndScrollingPages) {
    struct Case {
        const char* Name;
        int Width;
        int Height;
        int Rows;
        bool Scrolls;
    };
    const Case cases[] = {
        {"large window keeps the minimum pitch", 1280, 960, 5, false},
        {"a row of about 8 mm", 504, 378, 5, false},
        {"a row of about 6.4 mm, capped at 1.4", 400, 300, 5, false},
        {"twenty rows scroll", 400, 300, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The window's size is fixed when the devices are made, so every case needs a set of its
        // own.
        MenuItems& items = Make({c.Width, c.Height, true});
        ASSERT_TRUE(devices->window->HasTouchControls());
        const float units = devices->window->UnitsPerMillimetre();
        ASSERT_GT(units, 0);
        Buttons(c.Rows);
        devices->ui->View->Fit();
        items.Layout();
        // The height of a 36-unit row in millimetres on this window, as the window reports it.
        const float rowMillimetres = static_cast<float>(c.Height) * devices->ui->View->Scale / 360 * 36 / units;
        // Rows aim at a height of 10 mm. A row that already reaches it keeps 36 units; a smaller
        // one grows by 10 / rowMillimetres, but by no more than 1.4 times.
        const float minimum = 10 / rowMillimetres < 1 ? 36 : 36 * std::min(1.4f, 10 / rowMillimetres);
        if (!c.Scrolls) {
            EXPECT_FLOAT_EQ(items.Pitch(), minimum);
            EXPECT_FLOAT_EQ(items.RowHeight(), 36);
            // The growth shows in the pitch and the text, while RowHeight stays at 36.
            EXPECT_FLOAT_EQ(items.TextScale(), minimum / 36);
            EXPECT_EQ(items.VisibleRows(), 0);
        } else {
            // 43.75 is 350 / 8: the pitch is chosen so that eight whole rows fill the page and
            // none is cut off at the bottom.
            EXPECT_FLOAT_EQ(items.Pitch(), 43.75f);
            EXPECT_EQ(items.VisibleRows(), 8);
        }
        // Worked through: a row of 8.001 mm needs 10 / 8.001 = 1.2499 times its height, so the
        // pitch is 36 * 1.2499 = 44.99.
        if (c.Width == 504) {
            EXPECT_NEAR(rowMillimetres, 8.001f, 0.01f);
            EXPECT_NEAR(items.Pitch(), 44.99f, 0.01f);
            EXPECT_NEAR(items.TextScale(), 1.2499f, 0.001f);
        }
        // At about 6.4 mm the factor would be 1.56, so the cap applies: 36 * 1.4 = 50.4.
        if (c.Width == 400 && !c.Scrolls) {
            EXPECT_FLOAT_EQ(items.Pitch(), 50.4f);
            EXPECT_FLOAT_EQ(items.TextScale(), 1.4f);
        }
    }
}

TEST_F(MenuItemsTests, ScrollingPageShowsItsVisibleRowsAndABarThatFollowsTheScroll) {
    MenuItems& items = Make({400, 300, true});
    Buttons(20);
    // Eight rows fit, so showing row 12 as the last of them needs a scroll of 12 - 7 = 5. The Step
    // that follows does the layout.
    items.SelectFrom(12);
    Step();
    // The selected row brought into view: rows 5 to 12 shown.
    EXPECT_EQ(items.Scroll(), 5);
    // Rows on either side of the visible range get a height of 0, here row 4 above it and row 13
    // below.
    EXPECT_EQ(items.Rows()[4]->Height, 0);
    EXPECT_FLOAT_EQ(items.Rows()[5]->Y, 5);
    EXPECT_FLOAT_EQ(items.Rows()[12]->Y, 7 * 43.75f + 5);
    EXPECT_EQ(items.Rows()[13]->Height, 0);
    // Anything already queued is dropped, so that the two quads counted below can only come from
    // the scroll bar.
    devices->renderer->Queue.Discard();
    items.DrawScrollBar();
    const std::vector<Tests::QueuedQuad> quads = Tests::QueuedQuads(*devices->renderer);
    ASSERT_EQ(quads.size(), 2u);
    const ScreenView& view = *devices->ui->View;
    // The whole track is 8 * 43.75 = 350 units long. It is queued first, and the brighter thumb
    // over it.
    const float length = 8 * 43.75f;
    ExpectNear(quads[0].Rect, view.ToScreen({592, 5, 4, length}));
    EXPECT_FLOAT_EQ(quads[0].Material.Tint.A, 0.15f);
    // The thumb covers the shown share of the 20 rows: it starts at 5 + 5 * 350 / 20 = 92.5 and is
    // 8 * 350 / 20 = 140 long.
    ExpectNear(quads[1].Rect, view.ToScreen({592, 5 + 5 * length / 20, 4, 8 * length / 20}));
    EXPECT_FLOAT_EQ(quads[1].Material.Tint.A, 0.6f);
    devices->renderer->Queue.Discard();

    // A label wider than 584 is scaled down to 584 on a scrolling page.
    items.Clear();
    for (int i = 0; i < 20; ++i) {
        items.AddButton(std::string(150, 'A'), nullptr); // 750 wide at scale 1
    }
    items.Layout();
    EXPECT_FLOAT_EQ(items.Rows()[0]->Width, 584);
    // The pitch factor cancels out, leaving 584 / 750 = 0.779. The text is first enlarged with the
    // pitch and then shrunk until the label fits.
    EXPECT_FLOAT_EQ(items.TextScale(), 43.75f / 36 * 584 / (750 * 43.75f / 36));
    // Centring 584 in 600 leaves 8 on the left, so the label ends at 592, just where the scroll
    // bar begins.
    EXPECT_FLOAT_EQ(items.Rows()[0]->X, 8);
}

TEST_F(MenuItemsTests, CursorStartsOnTheFirstSelectableRowAndMovesWithoutWrap) {
    MenuItems& items = Make();
    items.AddTitle("Title");
    items.AddText("note");
    items.AddButton("one", nullptr);
    items.AddButton("two", nullptr);
    // No Step has run yet: adding the first selectable row is enough to place the cursor, and the
    // title and note before it are passed over.
    EXPECT_EQ(items.Selected(), 2);
    EXPECT_EQ(items.Labels(), "Title | note | one | two");
    Step();
    struct Case {
        SDL_Scancode Key;
        int Selected;
        bool Sound;
    };
    // The cases run in order on one page, each starting from the row where the one before left the
    // cursor.
    const Case cases[] = {
        {SDL_SCANCODE_UP, 2, false},   // the first selectable row: nothing above it
        {SDL_SCANCODE_DOWN, 3, true},
        {SDL_SCANCODE_DOWN, 3, false}, // the last
        {SDL_SCANCODE_UP, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Selected);
        // Voices from the previous key may still be playing. Stopping them makes the active count
        // depend on this key alone.
        devices->audio->StopAll();
        Key(c.Key);
        EXPECT_EQ(items.Selected(), c.Selected);
        EXPECT_EQ(devices->audio->ActiveCount() > 0, c.Sound);
    }
    items.SelectFrom(3);
    EXPECT_EQ(items.Selected(), 3);
    items.SelectFrom(4);
    EXPECT_EQ(items.Selected(), 3) << "no selectable row at or after 4";
    items.Clear();
    EXPECT_EQ(items.Selected(), -1);
    items.AddText("only a note");
    // With nothing selectable the cursor is -1, and the key press below must leave it there
    // instead of landing on the note.
    EXPECT_EQ(items.Selected(), -1);
    MenuDevices::PushKey(SDL_SCANCODE_DOWN, true);
    Step();
    EXPECT_EQ(items.Selected(), -1);
}

TEST_F(MenuItemsTests, HoverAndClicksSkipDisabledRows) {
    MenuItems& items = Make();
    int clicks = 0;
    items.AddButton("AAAA", [&] { ++clicks; });
    items.AddText("AAAA");
    items.AddButton("AAAA", [&] { ++clicks; });
    Step();
    // Taken after the Step above, since the rows have no positions before a layout.
    const Vector2 disabled = Centre(1);
    Click(SDL_BUTTON_LEFT, disabled.X, disabled.Y);
    EXPECT_EQ(items.Selected(), 0) << "a disabled row is never hovered";
    EXPECT_EQ(clicks, 0) << "nor activated";
    const Vector2 last = Centre(2);
    PointAt(last.X, last.Y);
    Step();
    EXPECT_EQ(items.Selected(), 2);
    EXPECT_EQ(clicks, 0) << "hovering does not activate";
    Click(SDL_BUTTON_LEFT, last.X, last.Y);
    EXPECT_EQ(clicks, 1);
    // A click outside every row activates nothing, even with a row selected.
    Click(SDL_BUTTON_LEFT, 5, 300);
    EXPECT_EQ(clicks, 1);
    // Return goes by the cursor and not the pointer: the click outside left row 2 selected, so it
    // runs although the pointer is elsewhere.
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(clicks, 2);
}

TEST_F(MenuItemsTests, HeldRightStepsAtOnceThenAfterTheDelayThenRepeatedly) {
    MenuItems& items = Make();
    std::vector<float> steps;
    // Simulated time, advanced only after each Step, so a recorded step carries the time at which
    // its tick began. That is why the first one is at exactly 0.
    float now = 0;
    items.AddButton("plain", nullptr);
    items.AddOption([] { return std::string("A"); }, [&](std::int32_t delta) {
        EXPECT_EQ(delta, 1);
        steps.push_back(now);
    });
    // The cursor starts on the plain button, which has nothing to step.
    items.SelectFrom(1);
    constexpr float Tick = 0.01f;
    auto run = [&](float until) {
        // Half a tick of slack absorbs the rounding of the summed ticks, so that run(0.7f) takes
        // 70 ticks and not 71.
        while (now < until - Tick / 2) {
            Step(Tick);
            now += Tick;
        }
    };
    MenuDevices::PushKey(SDL_SCANCODE_RIGHT, true);
    run(0.7f);
    // At once, after 0.4 s, then every 0.06 s (each within a frame of the schedule).
    ASSERT_GE(steps.size(), 5u);
    EXPECT_NEAR(steps[0], 0, 1e-6f);
    // The tolerance is one tick of 0.01 s plus a little rounding, as a step can only fall on a
    // tick.
    EXPECT_NEAR(steps[1], 0.4f, 0.011f);
    for (std::size_t i = 2; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i] - steps[i - 1], 0.06f, 0.011f) << i;
    }
    // A platform key repeat is a new press: a step at once and the long delay again.
    steps.clear();
    const float repeatAt = now;
    MenuDevices::PushKey(SDL_SCANCODE_RIGHT, true, true);
    // 0.3 s is shorter than the 0.4 s delay, so only the immediate step may show. Running on to
    // 0.45 s passes the delay but not the next step at 0.46 s, which makes two.
    run(now + 0.3f);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], repeatAt, 1e-6f);
    run(repeatAt + 0.45f);
    EXPECT_EQ(steps.size(), 2u);
    // Released: no more steps; the next press starts over with the long delay.
    MenuDevices::PushKey(SDL_SCANCODE_RIGHT, false);
    steps.clear();
    // Half a second is longer than the first delay, so a hold that outlived the release would show
    // up here.
    run(now + 0.5f);
    EXPECT_TRUE(steps.empty());
    const float pressAt = now;
    MenuDevices::PushKey(SDL_SCANCODE_RIGHT, true);
    run(now + 0.35f);
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_NEAR(steps[0], pressAt, 1e-6f);
    MenuDevices::PushKey(SDL_SCANCODE_RIGHT, false);
    Step();
}

TEST_F(MenuItemsTests, GamepadButtonStepsOnceHoweverLongItIsHeld) {
    // The last option asks for a shown window; gamepad events do not reach a hidden one.
    MenuItems& items = Make({1280, 960, false, false});
    ASSERT_NE(devices->window->GetGamepads(), nullptr);
    SDL_VirtualJoystickDesc desc;
    // Clears the description and sets its version, so it has to come before the fields are filled
    // in.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "menu pad";
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(id, 0u) << SDL_GetError();
    SDL_Joystick* pad = SDL_OpenJoystick(id);
    ASSERT_NE(pad, nullptr);
    int steps = 0;
    items.AddOption([] { return std::string("A"); }, [&](std::int32_t) { ++steps; });
    // The update makes SDL announce the new pad, and the Step lets the window open it. Only then
    // can its buttons reach the menu.
    SDL_UpdateJoysticks();
    Step();
    ASSERT_EQ(devices->window->GetGamepads()->OpenCount(), 1u);
    SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true);
    // 120 frames are two seconds, far beyond the 0.4 s after which a held key would step again.
    for (int i = 0; i < 120; ++i) {
        SDL_UpdateJoysticks();
        Step();
    }
    EXPECT_EQ(steps, 1);
    SDL_SetJoystickVirtualButton(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, false);
    SDL_UpdateJoysticks();
    Step();
    // The pad is detached while the window still exists, and a last Step lets the window handle
    // the removal, so that no pad is left over for later cases.
    SDL_CloseJoystick(pad);
    SDL_DetachVirtualJoystick(id);
    SDL_UpdateJoysticks();
    Step();
}

TEST_F(MenuItemsTests, ClicksOnTheSelectedOptionRowStepBothWays) {
    MenuItems& items = Make();
    int value = 0;
    // The added 5 keeps the repeat count positive for the values reached here, -1 to 1. The
    // label's width changes with the value, but the row stays centred, so the centre taken once
    // remains valid.
    items.AddOption([&] { return "A" + std::string(static_cast<std::size_t>(value + 5), 'g'); },
                    [&](std::int32_t delta) { value += delta; });
    Step();
    const Vector2 row = Centre(0);
    Click(SDL_BUTTON_RIGHT, row.X, row.Y);
    EXPECT_EQ(value, -1);
    Click(SDL_BUTTON_LEFT, row.X, row.Y);
    Click(SDL_BUTTON_LEFT, row.X, row.Y);
    EXPECT_EQ(value, 1);
    // A right click beside the row does nothing.
    Click(SDL_BUTTON_RIGHT, 5, 300);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(items.Rows()[0]->Label, "A" + std::string(6, 'g'));
}

TEST_F(MenuItemsTests, OnAScrollingPageATapRunsTheRowAndADragOnlyScrolls) {
    MenuItems& items = Make({400, 300, true});
    Buttons(20);
    Step();
    EXPECT_EQ(items.Scroll(), 0);
    // A tap that moves less than half a pitch runs the row under the pointer.
    const Vector2 third = Centre(2);
    PointAt(third.X, third.Y);
    Vector2 p = WindowPoint(third.X, third.Y);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, true, p.X, p.Y);
    Step();
    // 10 units is under half the pitch of 43.75, which is 21.9, so the press still counts as a
    // tap.
    PointAt(third.X, third.Y + 10);
    Step();
    // The release has to be at the moved position, so the window point is worked out again.
    p = WindowPoint(third.X, third.Y + 10);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, false, p.X, p.Y);
    Step();
    EXPECT_EQ(activations[2], 1);
    EXPECT_EQ(items.Selected(), 2);

    // Dragging up by 2.5 pitches scrolls by 2 (ties to even) and activates nothing.
    const float pitch = items.Pitch();
    PointAt(third.X, 300);
    p = WindowPoint(third.X, 300);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, true, p.X, p.Y);
    Step();
    PointAt(third.X, 300 - 2.5f * pitch);
    Step();
    EXPECT_EQ(items.Scroll(), 2);
    // 3.4 pitches from the press point round to 3.
    PointAt(third.X, 300 - 3.4f * pitch);
    Step();
    EXPECT_EQ(items.Scroll(), 3);
    p = WindowPoint(third.X, 300 - 3.4f * pitch);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, false, p.X, p.Y);
    Step();
    int total = 0;
    for (int count : activations) {
        total += count;
    }
    // The one activation is the earlier tap. The sum over all rows shows that no other row ran
    // either.
    EXPECT_EQ(total, 1) << "a drag activates nothing";
    // Dragging far down stops at the first row.
    PointAt(third.X, 20);
    p = WindowPoint(third.X, 20);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, true, p.X, p.Y);
    Step();
    // 320 units down is about 7.3 pitches, more than the 3 rows scrolled so far, so the scroll has
    // to stop at 0 and not turn negative.
    PointAt(third.X, 340);
    Step();
    EXPECT_EQ(items.Scroll(), 0);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, false, p.X, p.Y);
    Step();

    // A tapped row whose action rebuilds the page runs to its end.
    std::function<void()> rebuild;
    int rebuilt = 0;
    // Clear removes the very row whose action is running. The count is raised only after the
    // rebuilding, so it shows that the action lived on to its last line.
    rebuild = [&] {
        items.Clear();
        for (int i = 0; i < 20; ++i) {
            items.AddButton("A", rebuild);
        }
        ++rebuilt;
    };
    rebuild();
    Step();
    const Vector2 first = Centre(0);
    PointAt(first.X, first.Y);
    p = WindowPoint(first.X, first.Y);
    MenuDevices::PushButton(SDL_BUTTON_LEFT, true, p.X, p.Y);
    Step();
    MenuDevices::PushButton(SDL_BUTTON_LEFT, false, p.X, p.Y);
    Step();
    // One from the direct call and one from the tap.
    EXPECT_EQ(rebuilt, 2);
}

TEST_F(MenuItemsTests, BackRunsACopyOfTheBackActionAfterThePushSound) {
    MenuItems& items = Make();
    int pages = 0;
    // Declared before it is assigned, so that the lambda can refer to itself and hand a copy of
    // itself to AddBack.
    std::function<void()> build;
    build = [&] {
        ++pages;
        items.Clear();
        items.AddButton("A", nullptr);
        items.AddBack(build); // the back action rebuilds its own page and replaces itself
    };
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(devices->audio->ActiveCount(), 0) << "nothing without a back action";
    // In place before the first build, because AddBack prints the finished page's labels to the
    // standard output.
    Tests::ScopedOutCapture out;
    build();
    EXPECT_EQ(out.Text(), "Menu: A | Back\n");
    EXPECT_EQ(items.Labels(), "A | Back");
    ASSERT_TRUE(items.BackAction);
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(pages, 2);
    EXPECT_GT(devices->audio->ActiveCount(), 0);
    // The "Back" row runs it too; its action clears the page it belongs to while it runs.
    items.SelectFrom(1);
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(items.Labels(), "A | Back");
}

TEST_F(MenuItemsTests, OptionStepSavesRelabelsAndSounds) {
    MenuItems& items = Make();
    Flow::Settings& settings = devices->settings;
    items.AddOption([&] { return fmt::format("Gamma: {:.1f}", settings.Gamma); },
                    [&](std::int32_t delta) { settings.Gamma += 0.1f * static_cast<float>(delta); });
    // Changes nothing itself but shows the same setting. Its label turning to 2.2 proves that a
    // step relabels the other option rows too, not just its own.
    items.AddOption([&] { return fmt::format("Twice: {:.1f}", 2 * settings.Gamma); }, [](std::int32_t) {});
    items.AddButton("plain", nullptr);
    Step();
    devices->audio->StopAll();
    Key(SDL_SCANCODE_RIGHT);
    // The step does more than change the setting: the new gamma has reached the renderer, and the
    // file read back below holds it too.
    EXPECT_FLOAT_EQ(devices->renderer->Gamma, 1.1f);
    const Flow::Settings written = Flow::Settings::Load(Flow::Settings::PathIn(devices->user.Path()));
    EXPECT_FLOAT_EQ(written.Gamma, 1.1f);
    EXPECT_EQ(items.Labels(), "Gamma: 1.1 | Twice: 2.2 | plain");
    ASSERT_EQ(devices->audio->ActiveCount(), 1) << "the option sound only: a step plays no push";
    bool optionSound = false;
    // The playing voice is found by trying handles, then recognised by its sound. It must be on
    // bus 0.
    for (std::int32_t handle = 1; handle < 100; ++handle) {
        const Engine::Audio::Voice* voice = devices->audio->FindVoice(handle);
        if (voice && voice->Sound == items.OptionSound) {
            optionSound = voice->Bus == 0;
        }
    }
    EXPECT_TRUE(optionSound);

    // A folder where "settings.cfg" should be: reported, and the applied value stays.
    File::Delete(Flow::Settings::PathIn(devices->user.Path()));
    Directory::CreateDirectory(Flow::Settings::PathIn(devices->user.Path()));
    Tests::ScopedErrorCapture errors;
    Key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(errors.Text().rfind("Settings not saved: ", 0), 0u) << errors.Text();
    EXPECT_FLOAT_EQ(devices->renderer->Gamma, 1.2f);
    // AddOption calls the label function at once to get the first label, so an empty one fails
    // here and not at a later frame.
    EXPECT_THROW(items.AddOption(nullptr, [](std::int32_t) {}), std::bad_function_call);
}

TEST_F(MenuItemsTests, PushSoundOfAnUpPressReachesTheCapture) {
    MenuItems& items = Make();
    Buttons(3);
    items.SelectFrom(2);
    const std::string path = devices->user / "menu.wav";
    devices->audio->StartCapture(path);
    Step();
    // The size before any sound was played marks where the silent part of the capture ends.
    const std::uint64_t silentBytes = devices->audio->Capture().Size();
    Key(SDL_SCANCODE_UP);
    // The dummy device takes the mix in real time: frames until it has taken more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (devices->audio->Capture().Size() < silentBytes + 8 * 441 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Step();
    }
    // The capture is closed before it is read, so that the file is complete.
    devices->audio->Capture().Close();
    const std::vector<float> samples = Tests::ReadCapture(path).Samples();
    // Bytes to samples: the header takes 44 bytes and each sample 4, so a silent size of 4044
    // bytes would mean 1000 samples.
    const std::size_t before = static_cast<std::size_t>(silentBytes - 44) / 4;
    ASSERT_GT(samples.size(), before);
    float loudestBefore = 0;
    float loudestAfter = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        float& loudest = i < before ? loudestBefore : loudestAfter;
        loudest = std::max(loudest, std::fabs(samples[i]));
    }
    EXPECT_EQ(loudestBefore, 0);
    // The full level is 72 / 128 = 0.5625; the bound of 0.3 lies well below it.
    EXPECT_GT(loudestAfter, 0.3f) << "the push sound's level is (200 - 128) / 128";
}

TEST_F(MenuItemsTests, ScalesEaseTowardsTheirTargetsWithoutOvershoot) {
    MenuItems& items = Make();
    items.AddTitle("T");
    items.AddButton("A", nullptr);
    items.AddButton("B", nullptr);
    EXPECT_FLOAT_EQ(items.Rows()[0]->Scale, 1.0f);
    // Even the selected button starts at the unselected scale of 0.65 and grows from there, while
    // a title is at 1 from the start.
    EXPECT_FLOAT_EQ(items.Rows()[1]->Scale, 0.65f);
    Step(0.1f);
    // Scales move by 2.1 a second, so 0.1 s adds 0.21 and gives 0.86. The next 0.1 s would reach
    // 1.07 and is cut to 1.
    EXPECT_FLOAT_EQ(items.Rows()[1]->Scale, 0.65f + 0.21f);
    Step(0.1f);
    EXPECT_FLOAT_EQ(items.Rows()[1]->Scale, 1.0f) << "stops on the target";
    EXPECT_FLOAT_EQ(items.Rows()[0]->Scale, 1.0f);
    EXPECT_FLOAT_EQ(items.Rows()[2]->Scale, 0.65f);
    items.SelectFrom(2);
    // A twelfth of a second moves a scale by 0.175, half of the way between 0.65 and 1, so both
    // rows meet at 0.825: one shrinking, one growing.
    Step(1.0f / 12);
    EXPECT_FLOAT_EQ(items.Rows()[1]->Scale, 1.0f - 2.1f / 12);
    EXPECT_FLOAT_EQ(items.Rows()[2]->Scale, 0.65f + 2.1f / 12);
    items.Active = false;
    MenuDevices::PushKey(SDL_SCANCODE_UP, true);
    Step(1.0f / 12);
    EXPECT_EQ(items.Selected(), 2) << "an inactive page takes no input";
    EXPECT_FLOAT_EQ(items.Rows()[2]->Scale, 1.0f) << "but still eases";
}

// A hosted page that counts its calls and lets the case decide what happens during an update.
class RecordingPage final : public HostedPage {
public:
    explicit RecordingPage(std::function<void()> onUpdate) : m_onUpdate(std::move(onUpdate)) {}
    void Update() override {
        // Counted before the callback, which may clear the menu and with it the menu's hold on
        // this page. No member is touched after the call.
        ++Updates;
        m_onUpdate();
    }
    void Draw() override { ++Draws; }
    int Updates = 0;
    int Draws = 0;

private:
    std::function<void()> m_onUpdate;
};

TEST_F(MenuItemsTests, SubPagesTakeTheRowsPlaceUntilClearEndsThem) {
    MenuItems& items = Make();
    Buttons(2);
    // A hosted page gets the frame's input and drawing; its update may end the hosting.
    bool leave = false;
    // Watches the page without owning it, so that its destruction can be seen.
    std::weak_ptr<RecordingPage> watched;
    auto page = std::make_shared<RecordingPage>([&] {
        if (leave) {
            items.Clear();
            items.AddButton("A", nullptr);
        }
    });
    watched = page;
    items.Hosted = page;
    // Leaves the menu's Hosted as the only lasting owner; otherwise the page could not expire when
    // Clear drops it.
    page = nullptr;
    MenuDevices::PushKey(SDL_SCANCODE_DOWN, true);
    Step();
    EXPECT_EQ(items.Selected(), 0) << "the rows took no input";
    devices->renderer->Queue.Discard();
    items.Draw();
    EXPECT_TRUE(devices->renderer->Queue.Batches().empty()) << "nor were they drawn";
    EXPECT_EQ(watched.lock()->Draws, 1);
    leave = true;
    Step();
    EXPECT_TRUE(watched.expired()) << "dropped by the Clear of its own update";
    EXPECT_EQ(items.Labels(), "A");

    // A running capture replaces the rows' input, Back included, until Clear ends it.
    int backs = 0;
    items.BackAction = [&] { ++backs; };
    items.Binding.Capturing = true;
    // The rows would take Escape as Back. With the capture flag set the press goes to the capture,
    // so the back action must not run.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(backs, 0);
    items.Clear();
    EXPECT_FALSE(items.Binding.Capturing);

    // An HD job's rows follow its progress; Clear cancels the job and drops it.
    auto progress = std::make_shared<HdTextures::HdProgress>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    items.AddText("");
    items.AddButton("", nullptr);
    // The page is given the job's shared progress and cancel flag along with the two rows it
    // relabels. The Clear above emptied the page, so these are rows 0 and 1.
    items.HdPage = {progress, cancel, items.Rows()[0], items.Rows()[1]};
    progress->Set(HdTextures::HdPhase::Exporting, 3, 40);
    Step();
    EXPECT_EQ(items.Labels(), "Exporting 3/40 | Cancel");
    progress->Set(HdTextures::HdPhase::Done, 7, 7);
    Step();
    // Once the job is done there is nothing left to cancel, so the button's label turns from
    // "Cancel" to "Back".
    EXPECT_EQ(items.Labels(), "Done: 7 made | Back");
    items.Clear();
    // The case holds its own share of the flag, so it can still be read after Clear has dropped
    // the job. It is set even though the job had already finished.
    EXPECT_TRUE(cancel->load());
    EXPECT_EQ(items.HdPage.Progress, nullptr);
}

TEST_F(MenuItemsTests, PageDrawsToItsGoldenPicture) {
    MenuItems& items = Make({1280, 960});
    items.AddTitle("gAg");
    items.AddButton("AA", nullptr);
    items.AddButton("AgA", nullptr);
    items.AddText("AA");
    items.AddButton("AA", nullptr);
    items.SelectFrom(2);
    // Half a second of frames; the way from 0.65 to 1 takes only a sixth of a second at 2.1 a
    // second.
    for (int i = 0; i < 30; ++i) {
        Step(); // the scales settle
    }
    devices->renderer->Queue.Discard();
    items.Draw();
    const std::string path = devices->user / "menu.bmp";
    devices->ui->Present(path);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    ASSERT_EQ(image.Width, 1280);

    // The disabled row's "AA" against the same label on the enabled, unselected row below it:
    // every texel is drawn (more than a pixel each), so the brightest green of each row's band
    // is the glyph's brightest colour, at half strength on the disabled row.
    auto brightest = [&](std::size_t row) {
        const MenuItems::Entry& entry = *items.Rows()[row];
        // Ten units of margin on either side, so that glyph edges are not missed. The corners are
        // converted to window pixels because the picture has the window's size.
        const Vector2 top = WindowPoint(entry.X - 10, entry.Y);
        const Vector2 bottom = WindowPoint(entry.X + entry.Width + 10, entry.Y + entry.Height);
        int green = 0;
        for (int y = static_cast<int>(top.Y); y < static_cast<int>(bottom.Y); ++y) {
            for (int x = static_cast<int>(top.X); x < static_cast<int>(bottom.X); ++x) {
                green = std::max<int>(green, image.At(x, y)[1]);
            }
        }
        return green;
    };
    const int enabled = brightest(4);
    EXPECT_EQ(enabled, 254) << "palette entry 1 of the font's gradient";
    // Half of 254 is 127, with one level allowed for rounding in the blend.
    EXPECT_NEAR(brightest(3), enabled / 2, 1);
    Tests::ExpectGoldenPicture(image, "menu_page", 2, 4);
}

} // namespace
} // namespace Qor::Game::Menu
