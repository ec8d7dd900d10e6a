// The developer console over the real input layer fed by calls: the console key, the edit keys
// and the typed text, the swallowing of the screen's input, the history and its browsing, Tab
// completion, scrolling, the overlay key and the --console line.

#include "engine/diagnostics/LogRing.h"
#include "engine/platform/Input.h"
#include "game/devtools/CommandHistory.h"
#include "game/devtools/ConsoleCommands.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevUi.h"

#include "RecordingTargets.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Engine::Platform::Action;
using Game::DevTools::CommandHistory;
using Game::DevTools::ConsoleAction;
using Lines = std::vector<std::string>;

// The frame length Frame passes to RouteInput. At five per second it moves Slide by only 5/60,
// about 0.083, so tests that go through Frame check IsOpen, and the slide test calls RouteInput
// with steps of its own.
constexpr float Step = 1.0f / 60.0f;

// Joins a console to real input, history, registry and log ring, and records what leaves it:
// printed lines in Printed, overlay toggles in OverlayToggles, command calls in Target. The two
// callbacks capture this, so a rig has to stay where it was built and must not be copied or moved.
struct ConsoleRig {
    ConsoleRig() {
        Game::DevTools::ConsoleCommands::Register(*Registry, Target);
        auto console = std::make_shared<Game::DevTools::DevConsole>(
            Registry, History, Ring, [this](const std::string& line) { Printed.push_back(line); });
        Ui = std::make_unique<Game::DevTools::DevUi>(console, [this] { ++OverlayToggles; });
    }

    Game::DevTools::DevConsole& Console() { return *Ui->Console; }

    // One frame: the keys pressed and the text typed, then the console's routing. Returns whether
    // it took the frame's input.
    bool Frame(const std::vector<SDL_Scancode>& keys, const std::string& text = "") {
        // A closed console leaves presses and text in the input for the screen. Without this clear
        // they would still be there when the next frame is routed.
        input.ClearFrameEvents();
        for (const SDL_Scancode key : keys) {
            input.OnKey(key, true, false);
        }
        // Appended, not assigned: OnKey may already have put a character there, as Backspace does,
        // and assigning the default empty text would lose it.
        input.TypedText += text;
        const bool taken = Ui->RouteInput(input, Step);
        // Released only after routing, so the console sees the press and a later call can press
        // the same key afresh, as two PAGEUP frames in a row need.
        for (const SDL_Scancode key : keys) {
            input.OnKey(key, false, false);
        }
        return taken;
    }
    // Opens the console, types the text and presses Return.
    void Type(const std::string& text) {
        // The console key is a toggle, so pressing it while the console is open would close it
        // before the text arrived.
        if (Console().IsOpen == 0) {
            Frame({SDL_SCANCODE_GRAVE}, "`");
        }
        // Text and Return share one frame. This works because the typed text enters the line
        // before Return submits it.
        Frame({SDL_SCANCODE_RETURN}, text);
    }
    // Whether the screen sees any press of the frame that was routed last.
    bool ScreenSeesPresses() const {
        // Reads what RouteInput left behind. Frame clears events at its start and not at its end,
        // so the result holds until the next Frame call.
        return !input.PressedActions.empty() || !input.PressedMenuKeys.empty() || !input.ConsoleKeys.empty() ||
               !input.TypedText.empty();
    }

    RecordingGame Target;
    std::shared_ptr<Game::DevTools::CommandRegistry> Registry = std::make_shared<Game::DevTools::CommandRegistry>();
    std::shared_ptr<CommandHistory> History = std::make_shared<CommandHistory>();
    Engine::Diagnostics::LogRing Ring{50};
    std::unique_ptr<Game::DevTools::DevUi> Ui;
    Engine::Platform::Input input;
    Lines Printed;
    std::int32_t OverlayToggles = 0;
};

TEST(DevConsoleTests, ConsoleKeyOpensAndClosesAndTheScreenSeesNeitherPress) {
    ConsoleRig rig;
    EXPECT_TRUE(rig.Frame({SDL_SCANCODE_GRAVE}, "`"));
    EXPECT_EQ(rig.Console().IsOpen, 1);
    // The backquote typed by the console key itself must not end up in the line.
    EXPECT_EQ(rig.Console().Line, "");
    EXPECT_FALSE(rig.ScreenSeesPresses());
    EXPECT_TRUE(rig.Frame({SDL_SCANCODE_W}, "w"));
    EXPECT_EQ(rig.Console().Line, "w");
    EXPECT_FALSE(rig.ScreenSeesPresses());
    EXPECT_FALSE(rig.input.IsDown(Action::Forward));
    EXPECT_TRUE(rig.Frame({SDL_SCANCODE_GRAVE}, "`"));
    EXPECT_EQ(rig.Console().IsOpen, 0);
    EXPECT_FALSE(rig.ScreenSeesPresses());
    // Closed, the screen gets the frame.
    EXPECT_FALSE(rig.Frame({SDL_SCANCODE_ESCAPE}));
    EXPECT_TRUE(rig.ScreenSeesPresses());
    // Closing keeps an unfinished line. The second backquote was dropped as well, or this would
    // read "w`".
    EXPECT_EQ(rig.Console().Line, "w");
}

TEST(DevConsoleTests, EscapeClosesTheOpenConsoleAndReachesNoScreen) {
    ConsoleRig rig;
    rig.Frame({SDL_SCANCODE_GRAVE}, "`");
    EXPECT_TRUE(rig.Frame({SDL_SCANCODE_ESCAPE}));
    EXPECT_EQ(rig.Console().IsOpen, 0);
    EXPECT_FALSE(rig.ScreenSeesPresses());
    // Close on its own, as the panel's close box calls it.
    rig.Console().IsOpen = 1;
    rig.Console().HandleKey(ConsoleAction::Close);
    EXPECT_EQ(rig.Console().IsOpen, 0);
}

// Slide gains or loses 5 times the step and stays within 0 and 1. The steps are passed straight to
// RouteInput, without the clearing Frame does.
TEST(DevConsoleTests, SlideFollowsTheOpenStateAtFivePerSecond) {
    ConsoleRig rig;
    rig.Ui->RouteInput(rig.input, 0);
    rig.input.OnKey(SDL_SCANCODE_GRAVE, true, false);
    rig.Ui->RouteInput(rig.input, 0.1f);
    EXPECT_FLOAT_EQ(rig.Console().Slide, 0.5f);
    // 0.5 + 5 * 0.3 would be 2, so the value stops at 1. The events were not cleared in between:
    // if the first routing had left the console key's press in place, this call would toggle the
    // console shut and Slide would fall.
    rig.Ui->RouteInput(rig.input, 0.3f);
    EXPECT_FLOAT_EQ(rig.Console().Slide, 1.0f);
    rig.input.OnKey(SDL_SCANCODE_ESCAPE, true, false);
    rig.Ui->RouteInput(rig.input, 0.1f);
    EXPECT_FLOAT_EQ(rig.Console().Slide, 0.5f);
    // 0.5 - 5 * 1 would be -4.5, so the value stops at 0.
    rig.Ui->RouteInput(rig.input, 1.0f);
    EXPECT_FLOAT_EQ(rig.Console().Slide, 0.0f);
}

TEST(DevConsoleTests, ReturnEchoesRunsAndRecordsTheLine) {
    ConsoleRig rig;
    rig.Type("map 3");
    EXPECT_EQ(rig.Printed, (Lines{"] map 3", "Loading level 3"}));
    EXPECT_EQ(rig.Console().Line, "");
    EXPECT_EQ(rig.History->Lines, Lines{"map 3"});
    EXPECT_EQ(rig.Target.Calls, Lines{"LoadLevel 3 ''"});

    // A line of blanks is neither echoed nor recorded, so both counts stay as "map 3" left them:
    // two printed lines, one history entry.
    rig.Type("   ");
    EXPECT_EQ(rig.Printed.size(), 2u);
    EXPECT_EQ(rig.History->Lines.size(), 1u);
    // The trimmed line is what runs and what the history keeps.
    rig.Type("  god  ");
    EXPECT_EQ(rig.Printed.back(), "god on from the next level");
    EXPECT_EQ(rig.History->Lines.back(), "god");
}

TEST(DevConsoleTests, HistoryKeepsDistinctNeighboursAndTheLastHundred) {
    {
        ConsoleRig rig;
        rig.Console().Submit("god");
        // Only a repeat of the newest entry is skipped. The later "god" after "pos" is stored
        // again.
        rig.Console().Submit("god");
        EXPECT_EQ(rig.History->Lines, Lines{"god"});
        rig.Console().Submit("pos");
        rig.Console().Submit("god");
        EXPECT_EQ(rig.History->Lines, (Lines{"god", "pos", "god"}));
    }
    CommandHistory history;
    for (int i = 0; i <= 100; ++i) {
        EXPECT_EQ(history.Add(fmt::format("line {}", i)), std::min(i + 1, 100));
    }
    ASSERT_EQ(history.Lines.size(), 100u);
    EXPECT_EQ(history.Lines.front(), "line 1");
    EXPECT_EQ(history.Lines.back(), "line 100");
    // A repeat appends nothing but resets the cursor.
    history.Older();
    EXPECT_EQ(history.Add("line 100"), 100);
}

TEST(DevConsoleTests, UpAndDownBrowseTheHistory) {
    ConsoleRig rig;
    rig.Frame({SDL_SCANCODE_GRAVE}, "`");
    rig.Frame({SDL_SCANCODE_UP});
    EXPECT_EQ(rig.Console().Line, "");
    // Added straight to the history object the console shares, so nothing has to be submitted and
    // the console sees the entries at once.
    rig.History->Add("a");
    rig.History->Add("b");
    const auto press = [&](SDL_Scancode key) {
        rig.Frame({key});
        return rig.Console().Line;
    };
    EXPECT_EQ(press(SDL_SCANCODE_UP), "b");
    EXPECT_EQ(press(SDL_SCANCODE_UP), "a");
    // Up on the oldest entry stays there and does not wrap round to the newest.
    EXPECT_EQ(press(SDL_SCANCODE_UP), "a");
    EXPECT_EQ(press(SDL_SCANCODE_DOWN), "b");
    // One step past the newest entry gives an empty line, and further presses of Down stay on it.
    EXPECT_EQ(press(SDL_SCANCODE_DOWN), "");
    EXPECT_EQ(press(SDL_SCANCODE_DOWN), "");
}

TEST(DevConsoleTests, TabCompletesTheCommandWord) {
    ConsoleRig rig;
    rig.Frame({SDL_SCANCODE_GRAVE}, "`");
    // "ti" enters the line before Tab is handled in the same frame. A single match is completed
    // with a space after it, ready for an argument.
    rig.Frame({SDL_SCANCODE_TAB}, "ti");
    EXPECT_EQ(rig.Console().Line, "timescale ");
    EXPECT_TRUE(rig.Printed.empty());
    rig.Console().Line = "g";
    rig.Frame({SDL_SCANCODE_TAB});
    // "give" and "god" share nothing beyond "g", so the line stays as typed and the candidates are
    // printed on one line, two spaces apart.
    EXPECT_EQ(rig.Console().Line, "g");
    EXPECT_EQ(rig.Printed, Lines{"give  god"});
}

TEST(DevConsoleTests, TypedTextIsEditedAsUtf8) {
    struct Case {
        std::string Typed;
        std::string Line;
    };
    // Characters up to U+00FF are kept and higher ones become question marks: one for the
    // three-byte euro sign, two for a four-byte sequence. Character 8 erases a whole character,
    // both bytes of U+00E9, and does nothing on an empty line. Tab, carriage return and 0x1F are
    // dropped.
    const std::vector<Case> cases{
        {"a\xC3\xA9", "a\xC3\xA9"},
        {"a\xC3\xA9\b", "a"},
        {"\b\b", ""},
        {"x\xE2\x82\xAC", "x?"},
        {"\xF0\x9F\x98\x80!", "??" "!"},
        {"a\tb\r\x1F", "ab"},
        // Bytes that start no complete sequence stand for themselves, written as UTF-8.
        {"\xC3", "\xC3\x83"},
        {"\xFF", "\xC3\xBF"},
        {"\x80z", "\xC2\x80z"},
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},
    };
    for (const Case& c : cases) {
        ConsoleRig rig;
        rig.Console().TypeText(c.Typed);
        EXPECT_EQ(rig.Console().Line, c.Line) << c.Typed;
    }
    // The Backspace key puts its character 8 into the frame's text.
    ConsoleRig rig;
    rig.Frame({SDL_SCANCODE_GRAVE}, "`");
    rig.Frame({}, "\xC3\xA9");
    rig.Frame({SDL_SCANCODE_BACKSPACE});
    EXPECT_EQ(rig.Console().Line, "");
    rig.Console().Line = "ab";
    rig.Console().HandleKey(ConsoleAction::Erase);
    EXPECT_EQ(rig.Console().Line, "a");
}

TEST(DevConsoleTests, PageKeysScrollAndRunAndClearScrollBack) {
    ConsoleRig rig;
    rig.Frame({SDL_SCANCODE_GRAVE}, "`");
    rig.Frame({SDL_SCANCODE_PAGEDOWN});
    // Scroll counts lines back from the newest, five to a page, and does not go below 0.
    EXPECT_EQ(rig.Console().Scroll, 0);
    rig.Frame({SDL_SCANCODE_PAGEUP});
    rig.Frame({SDL_SCANCODE_PAGEUP});
    EXPECT_EQ(rig.Console().Scroll, 10);
    rig.Frame({SDL_SCANCODE_PAGEDOWN});
    EXPECT_EQ(rig.Console().Scroll, 5);
    // Return jumps back to the newest lines even when the line is empty and nothing runs.
    rig.Frame({SDL_SCANCODE_RETURN});
    EXPECT_EQ(rig.Console().Scroll, 0);

    rig.Ring.Add("old line");
    rig.Console().Scroll = 15;
    rig.Type("clear");
    EXPECT_EQ(rig.Console().Scroll, 0);
    EXPECT_TRUE(rig.Ring.Tail(10).empty());
    // The command prints nothing itself, so its echo comes last. Here the echo goes to the rig's
    // callback and not to the ring, which is why the ring can be empty while Printed is not.
    EXPECT_EQ(rig.Printed.back(), "] clear");
}

TEST(DevConsoleTests, OverlayKeyFlipsTheOverlayOpenOrClosed) {
    ConsoleRig rig;
    // Closed, the overlay key does its work but the frame still goes to the screen. Open, the
    // frame is taken as usual and the console stays open.
    EXPECT_FALSE(rig.Frame({SDL_SCANCODE_F3}));
    EXPECT_EQ(rig.OverlayToggles, 1);
    rig.Frame({SDL_SCANCODE_GRAVE}, "`");
    EXPECT_TRUE(rig.Frame({SDL_SCANCODE_F3}));
    EXPECT_EQ(rig.OverlayToggles, 2);
    EXPECT_EQ(rig.Console().IsOpen, 1);
}

TEST(DevConsoleTests, ConsoleOptionRunsOnceAndOpensTheConsole) {
    ConsoleRig rig;
    rig.Ui->RunPending(std::nullopt);
    // A call without a line does not use up the one run, so a later call that brings one still
    // executes it.
    EXPECT_FALSE(rig.Ui->ConsoleOptionDone);
    rig.Ui->RunPending(std::string(" god "));
    EXPECT_EQ(rig.Console().IsOpen, 1);
    // The echo shows the line with its blanks, while the trimmed word is what runs.
    EXPECT_EQ(rig.Printed, (Lines{"]  god ", "god on from the next level"}));
    rig.Ui->RunPending(std::string(" god "));
    EXPECT_EQ(rig.Printed.size(), 2u);
    EXPECT_EQ(rig.Target.Calls, Lines{"ToggleGod"});
}

} // namespace
} // namespace Qor::Tests
