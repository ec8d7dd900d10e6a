// The frame loop over a fake window, clock and screens: fixed steps of capture runs, the capture
// requests and how a capture run ends, the console's time scale, the status report, text input
// and the ways the loop ends.

#include "game/flow/GameDoubles.h"
#include "engine/platform/PlatformInfo.h"
#include "game/run/Event.h"
#include "game/flow/SystemReportLink.h"

#include <gmock/gmock.h>
#include <algorithm>
#include <gtest/gtest.h>

namespace Qor::Tests {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

using Request = std::optional<std::string>;

// The number of steps of that size after which their float sum reaches the time.
std::size_t StepsToReach(float step, float time) {
    // The sum is built by repeated addition because its rounding errors add up: a plain division
    // of time by step could give a count that is one off from what a loop adding the same floats
    // reaches.
    float t = 0;
    std::size_t n = 0;
    // The body runs before the test, so even a time of zero costs one step, which matches a run
    // that has to draw a frame before it can end.
    do {
        t += step;
        ++n;
    } while (t < time);
    return n;
}

// No quit is set on the window, so the run has to end by itself. The picture is asked for in the
// frame whose summed steps reach two seconds, and that frame is also the last one.
TEST(GameLoopTests, ScreenshotRunTakesItsPictureAfterTheWait) {
    GameRig rig({"--menu", "--screenshot=s.bmp", "--wait=2"});
    rig.Factory->NextEvents["MainMenu"] = {};
    rig.G().Run();
    const FakeScreen& menu = *rig.Factory->LastScreen;
    const std::size_t frames = StepsToReach(1.0f / 60.0f, 2.0f);
    ASSERT_EQ(menu.Steps.size(), frames);
    EXPECT_THAT(menu.Steps, Each(1.0f / 60.0f));
    // The vector starts with no request in any frame, and only the last entry gets the file name.
    // A request made too early, or made twice, breaks the comparison.
    std::vector<Request> expected(frames);
    expected.back() = "s.bmp";
    EXPECT_EQ(menu.Requests, expected);
    EXPECT_EQ(rig.Output.Out(), "display 0\nlayout 0x0\nSaved s.bmp\n");
}

// Without a wait the first frame is already the picture's frame. The queued Play event falls into
// that same frame and is dropped: no second screen is made, and the menu is not told to leave
// either.
TEST(GameLoopTests, TheScreenshotFramesEventIsNotHandled) {
    GameRig rig({"--menu", "--screenshot=s.bmp"});
    rig.Factory->NextEvents["MainMenu"] = {static_cast<std::int32_t>(Event::Play)};
    rig.G().Run();
    EXPECT_THAT(rig.Record.Made, ElementsAre("MainMenu 0"));
    EXPECT_EQ(rig.Factory->LastScreen->Leaves, 0);
}

// A capture run ignores the clock. The step is 1/60 s by default and 1/30 s with --fps=30, while a
// soak run keeps its own step of about 0.1 s even though --fps is given; half a second then takes
// five frames.
TEST(GameLoopTests, FixedStepsOfCaptureRuns) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        bool Soak;
        float Step;
    };
    const Case cases[] = {
        {"default", {"--menu", "--screenshot=s.bmp", "--wait=0.5"}, false, 1.0f / 60.0f},
        {"fps", {"--menu", "--screenshot=s.bmp", "--wait=0.5", "--fps=30"}, false, 1.0f / 30.0f},
        {"soak", {"--menu", "--screenshot=s.bmp", "--wait=0.5", "--fps=30"}, true, 0.10000001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameRig rig(c.Arguments, {}, c.Soak);
        rig.G().Run();
        const FakeScreen& menu = *rig.Factory->LastScreen;
        EXPECT_EQ(menu.Steps.size(), StepsToReach(c.Step, 0.5f));
        EXPECT_THAT(menu.Steps, Each(c.Step));
        // The sound mix has to advance by the same fixed step as the screen, or recorded sound and
        // pictures would drift apart.
        EXPECT_THAT(rig.Record.Mixes, Each(c.Step));
    }
}

// Here --fps=30 has no effect, because nothing is captured: the step is the 5 ms that passed on
// the clock and not 1/30 s.
TEST(GameLoopTests, StepsWithoutCaptureAreMeasured) {
    GameRig rig({"--menu", "--fps=30"});
    rig.Window->QuitAfter = 2;
    rig.G().Run();
    // The fake clock moves 5 ms a read: the loop's first read, then the frame's.
    EXPECT_EQ(rig.Factory->LastScreen->Steps.front(), 0.005f);
    EXPECT_EQ(rig.Factory->LastScreen->Steps.size(), 2u);
}

// With three pictures at a step of two, frames 0, 2 and 4 are taken, so the run lasts five frames
// and stops on the last picture without a closing gap. A count of zero still runs one frame. With
// a wait of 0.03 s the first frame reaches only about 0.017 s and passes without a picture; the
// second reaches about 0.033 s and gets it.
TEST(GameLoopTests, FramePictures) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<Request> Requests;
    };
    const Case cases[] = {
        {"three pictures every second frame",
         {"--menu", "--frames=out,3,2"},
         {"out/frame000.bmp", {}, "out/frame001.bmp", {}, "out/frame002.bmp"}},
        {"no picture", {"--menu", "--frames=out,0"}, {Request{}}},
        {"after the wait", {"--menu", "--frames=out,1,1", "--wait=0.03"}, {{}, "out/frame000.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameRig rig(c.Arguments);
        rig.G().Run();
        EXPECT_EQ(rig.Factory->LastScreen->Requests, c.Requests);
    }
}

// The loop passes no request to a level's screen, even though --screenshot is given, and does not
// end the run for it. It goes on until the window quits after three frames, each with an empty
// request.
TEST(GameLoopTests, LevelTakesItsOwnScreenshot) {
    GameRig rig({"--level=5", "--screenshot=x.bmp"});
    rig.Window->QuitAfter = 3;
    rig.G().Run();
    EXPECT_EQ(rig.Factory->LastLevel->Screen.Requests, std::vector<Request>(3));
}

// The frames end at about 0.1, 0.2 and 0.3 s of unscaled time. The press due at 0.15 s therefore
// shows up in the second frame only, although the screen itself gets steps of zero throughout.
TEST(GameLoopTests, TimeScaleZeroStopsOnlyTheScreen) {
    GameRig rig({"--menu", "--screenshot=s.bmp", "--wait=0.3", "--press=Menu.Accept@0.15"}, {}, true);
    rig.Commands->Scale = 0;
    std::vector<bool> accepted;
    // The screen does not exist before Run makes it, so the hook is attached through OnMade. It
    // reads the input during the update, while the presses of that frame are still set.
    rig.Factory->OnMade = [&](FakeScreen& screen) {
        screen.OnUpdate = [&] {
            accepted.push_back(rig.G().Input.PressedMenuKeys.contains(Qor::Engine::Platform::MenuKey::Accept));
        };
    };
    rig.G().Run();
    const FakeScreen& menu = *rig.Factory->LastScreen;
    const float step = 0.10000001f;
    EXPECT_THAT(menu.Steps, Each(0.0f));
    // The wait, the soak presses, the scripted presses and the mix all go on unscaled.
    ASSERT_EQ(menu.Steps.size(), StepsToReach(step, 0.3f));
    EXPECT_THAT(rig.Record.Mixes, Each(step));
    // The expected times are written as sums and not as products, so that they round in the same
    // way as a running total.
    EXPECT_EQ(rig.Record.SoakTimes, (std::vector<float>{step, step + step, step + step + step}));
    EXPECT_THAT(accepted, ElementsAre(false, true, false));
    // Only the text from the last "Saved" on is compared, which leaves the test independent of
    // whatever else the run prints before it.
    EXPECT_EQ(rig.Output.Out().substr(rig.Output.Out().rfind("Saved")), "Saved s.bmp\n");
}

// The menu's Briefing event and the console's EndMovie request meet in the first frame. Only
// EndMovie is made, so the screen's event is lost and not kept for the next frame.
TEST(GameLoopTests, ConsoleRequestReplacesTheScreensEvent) {
    GameRig rig({"--menu"});
    rig.Factory->NextEvents["MainMenu"] = {static_cast<std::int32_t>(Event::Briefing)};
    rig.Window->BeforeFrame = [&](Qor::Engine::Platform::Input&) {
        // Pumps is still zero before the first frame, so the request is placed once and is there
        // before the menu's first event is handled.
        if (rig.Window->Pumps == 0) {
            rig.Commands->Request = static_cast<std::int32_t>(Event::EndMovie);
        }
    };
    rig.Window->QuitAfter = 2;
    rig.G().Run();
    EXPECT_THAT(rig.Record.Made, ElementsAre("MainMenu 0", "EndMovie"));
}

// The status is read in each of the five frames but written twice: in the first frame, and in the
// fourth, where the target width changes. Both lines are written again although only the layout
// differs. The overlay text depends on the unchanged desktop width here, so it is set once.
TEST(GameLoopTests, StatusIsReportedOnChangeOnly) {
    GameRig rig({"--menu", "--frames=out,5,1"});
    rig.Renderer->CurrentStatus.DesktopWidth = 800;
    rig.Factory->NextEvents["MainMenu"] = {};
    rig.Window->BeforeFrame = [&](Qor::Engine::Platform::Input&) {
        if (rig.Window->Pumps == 3) {
            rig.Renderer->CurrentStatus.TargetWidth = 640;
        }
    };
    rig.G().Run();
    EXPECT_EQ(rig.Record.StatusReads, 5);
    EXPECT_EQ(rig.Record.DisplayLines, 2);
    EXPECT_EQ(rig.Record.LayoutLines, 2);
    EXPECT_EQ(rig.Output.Out(), "display 800\nlayout 0x0\ndisplay 800\nlayout 640x0\n");
    EXPECT_THAT(rig.Overlay->Lines, ElementsAre("status 800"));
}

TEST(GameLoopTests, WindowResizeWritesOneDisplayAndOneLayoutLineWithTheRealReport) {
    GameRig rig({"--menu", "--frames=out,4,1"});
    // The real report takes the place of the recording one before Run, so this test checks the
    // finished text and not just the number of calls.
    rig.G().Report = std::make_shared<SystemReportLink>(Qor::Engine::Render::DeviceInfo{});
    rig.Renderer->CurrentStatus.WindowWidth = 640;
    rig.Renderer->CurrentStatus.WindowHeight = 480;
    rig.Factory->NextEvents["MainMenu"] = {};
    std::string outBeforeResize;
    rig.Window->BeforeFrame = [&](Qor::Engine::Platform::Input&) {
        if (rig.Window->Pumps == 2) {
            // The output so far is kept just before the size changes, so that what the resize adds
            // can be cut off and counted by itself.
            outBeforeResize = rig.Output.Out();
            rig.Renderer->CurrentStatus.WindowWidth = 1024;
            rig.Renderer->CurrentStatus.WindowHeight = 768;
        }
    };
    rig.G().Run();

    const std::string resized = rig.Output.Out().substr(outBeforeResize.size());
    ASSERT_EQ(std::count(resized.begin(), resized.end(), '\n'), 2) << resized;
    // Searching backwards from position zero can match only at the very start, so this checks that
    // the display line comes first.
    EXPECT_EQ(resized.rfind("Display: ", 0), 0u) << resized;
    EXPECT_NE(resized.find("window 1024x768"), std::string::npos) << resized;
    EXPECT_NE(resized.find("\nLayout: "), std::string::npos) << resized;
    // This has to be an ASSERT, because the next line indexes the second entry and would read past
    // the end if the overlay had been set only once.
    ASSERT_EQ(rig.Overlay->Lines.size(), 2u);
    EXPECT_NE(rig.Overlay->Lines[1].find("1024x768"), std::string::npos) << rig.Overlay->Lines[1];
    // The first two frames saw one state: one pair of lines for both.
    EXPECT_EQ(std::count(outBeforeResize.begin(), outBeforeResize.end(), '\n'), 2) << outBeforeResize;
}

// A failed write still ends the run after its one frame. A loop that waited for a successful save
// would never return here, as the window is not told to quit.
TEST(GameLoopTests, FailedPictureIsNotReportedAsSaved) {
    GameRig rig({"--menu", "--screenshot=dir/s.bmp"});
    // The screen reports the renderer's write failure as the real present does.
    rig.Factory->OnMade = [&](FakeScreen& screen) {
        screen.OnUpdate = [&] { rig.Record.CaptureFailure = "Could not write 'dir/s.bmp'"; };
    };
    rig.G().Run();
    EXPECT_EQ(rig.Factory->LastScreen->Steps.size(), 1u);
    EXPECT_EQ(rig.Output.Out(), "display 0\nlayout 0x0\nNot saved dir/s.bmp: Could not write 'dir/s.bmp'\n");
}

// Both modes other than VSYNC are paced when a frame limit is set. A capture run is not, even in
// immediate mode, since its steps do not depend on real time and waiting would only slow it down.
TEST(GameLoopTests, PacingOnlyWithoutVSyncOrCapture) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        Qor::Engine::Render::VSync Mode;
        bool Paced;
    };
    const Case cases[] = {
        {"immediate", {"--menu"}, Qor::Engine::Render::VSync::IMMEDIATE, true},
        {"mailbox", {"--menu"}, Qor::Engine::Render::VSync::MAILBOX, true},
        {"vsync", {"--menu"}, Qor::Engine::Render::VSync::VSYNC, false},
        {"capture", {"--menu", "--frames=out,9,1"}, Qor::Engine::Render::VSync::IMMEDIATE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GameRig rig(c.Arguments);
        rig.G().Settings->FrameLimit = 60;
        rig.Renderer->Mode = c.Mode;
        rig.Window->QuitAfter = 2;
        rig.G().Run();
        // The fake clock moves 5 ms between the frame's timestamp and the pacing.
        const auto rest = static_cast<std::uint64_t>(Qor::Engine::Platform::FrameWaitTicks(50000, 60)) * 100;
        // The 5 ms already spent are 50000 ticks of 100 ns, and the factor 100 turns the remaining
        // ticks into nanoseconds. Two frames give two equal delays, so the last frame before the
        // quit is paced as well.
        const std::vector<std::uint64_t> expected = c.Paced ? std::vector<std::uint64_t>{rest, rest}
                                                            : std::vector<std::uint64_t>{};
        EXPECT_EQ(rig.Record.Delays, expected);
    }
}

TEST(GameLoopTests, PerformanceLogOfARun) {
    GameRig rig({"--level=3", "--perf"}, {}, false, true);
    rig.Window->QuitAfter = 2;
    rig.G().Run();
    // The load time runs from just before the level is made to after it: one clock read of 5 ms.
    EXPECT_THAT(rig.Record.LoadTicks, ElementsAre(50000));
    EXPECT_EQ(rig.Record.PerfTimes.size(), 2u);
    // The two lines are 9 characters each, hence 18. If the output were shorter, the subtraction
    // would wrap around and substr would throw.
    EXPECT_EQ(rig.Output.Out().substr(rig.Output.Out().size() - 18), "perf one\nperf two\n");
}

// The loop ends when the window quits, when a screen returns Quit, or before its first frame when
// the start itself fails, as with a saved game that does not exist.
TEST(GameLoopTests, WaysTheLoopEnds) {
    {
        GameRig rig({"--menu"});
        rig.Window->QuitAfter = 3;
        rig.G().Run();
        EXPECT_EQ(rig.Factory->LastScreen->Steps.size(), 3u);
    }
    {
        GameRig rig({"--menu"});
        // Zero means no event, so the first frame carries on and the second one quits. Afterwards
        // no screen is current, but the factory's LastScreen can still be read.
        rig.Factory->NextEvents["MainMenu"] = {0, static_cast<std::int32_t>(Event::Quit)};
        rig.G().Run();
        EXPECT_EQ(rig.Factory->LastScreen->Steps.size(), 2u);
        EXPECT_EQ(rig.G().CurrentScreen, nullptr);
    }
    {
        GameRig rig({"--load=missing"});
        rig.G().Run();
        EXPECT_TRUE(rig.Record.Made.empty());
        EXPECT_EQ(rig.Window->Pumps, 0);
        EXPECT_EQ(rig.Output.Error(), "No saved game missing\n");
    }
}

// The level becomes ready before the third of four frames, so the pending console line is run in
// the last two frames only. The menu has nothing to wait for and does it in its first frame.
TEST(GameLoopTests, ConsoleLineWaitsForTheLevel) {
    GameRig rig({"--level=3", "--console=god"});
    rig.Window->BeforeFrame = [&](Qor::Engine::Platform::Input&) {
        if (rig.Window->Pumps == 2) {
            rig.Factory->LastLevel->Ready = true;
        }
    };
    rig.Window->QuitAfter = 4;
    rig.G().Run();
    EXPECT_EQ(rig.Record.PendingRuns, 2);

    GameRig menu({"--menu", "--console=god"});
    menu.Window->QuitAfter = 1;
    menu.G().Run();
    EXPECT_EQ(menu.Record.PendingRuns, 1);
}

// Text input is wanted while either the screen or the console wants it, and the window is told
// only when that changes. When the menu's field closes in the same frame as the console opens,
// nothing is sent; closing the console then sends the one false.
TEST(GameLoopTests, TextInputFollowsTheScreenAndTheConsole) {
    GameRig rig({"--menu"});
    rig.Window->BeforeFrame = [&](Qor::Engine::Platform::Input&) {
        FakeScreen* menu = rig.Current();
        if (menu == nullptr) {
            return;
        }
        switch (rig.Window->Pumps) {
        case 1:
            menu->TextEntry = true;
            break;
        case 2:
            menu->TextEntry = false;
            rig.Console->ConsoleState = IDevConsole::Open;
            break;
        case 3:
            rig.Console->ConsoleState = IDevConsole::Closed;
            break;
        default:
            break;
        }
    };
    rig.Window->QuitAfter = 5;
    rig.G().Run();
    EXPECT_THAT(rig.Record.TextInput, ElementsAre(true, false));
}

// A tap counts only on a touch window: the same hit with touch off leaves the console open and the
// text input on. Closing by tap also clears the presses of that frame, so that the tap does not
// act in the game behind the console, while StopTyping only ends the text input.
TEST(GameLoopTests, ConsoleOpenRequestAndTaps) {
    struct Case {
        std::int32_t Hit;
        bool Touch;
        std::int32_t Console;      // after the tap
        bool PressesCleared;
        std::vector<bool> TextInput;
    };
    const Case cases[] = {
        {IDevOverlay::CloseButton, true, IDevConsole::Closed, true, {true, false}},
        {IDevOverlay::CloseOutside, true, IDevConsole::Closed, true, {true, false}},
        {IDevOverlay::StopTyping, true, IDevConsole::Open, false, {true, false}},
        {IDevOverlay::CloseButton, false, IDevConsole::Open, false, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Hit);
        GameRig rig({"--menu"});
        rig.Window->Touch = c.Touch;
        rig.Session->OpenConsole = true;
        rig.Overlay->Hit = c.Hit;
        rig.Window->BeforeFrame = [&](Qor::Engine::Platform::Input& input) {
            if (rig.Window->Pumps == 1) {
                // The click and the action arrive in the same second frame, which shows whether
                // handling the tap removes the action before the screen is updated.
                input.PointerClicks.insert(0);
                input.PressAction(Qor::Engine::Platform::Action::Forward);
            }
        };
        std::vector<bool> pressed;
        rig.Factory->OnMade = [&](FakeScreen& screen) {
            screen.OnUpdate = [&] { pressed.push_back(!rig.G().Input.PressedActions.empty()); };
        };
        rig.Window->QuitAfter = 2;
        rig.G().Run();
        // The loop has to take the request back once the console is open; left set, it would open
        // the console again after the tap had closed it.
        EXPECT_FALSE(rig.Session->OpenConsole);
        EXPECT_EQ(rig.Console->ConsoleState, c.Console);
        EXPECT_THAT(pressed, ElementsAre(false, !c.PressesCleared));
        EXPECT_EQ(rig.Record.TextInput, c.TextInput);
    }
}

} // namespace
} // namespace Qor::Tests
