/*
 * Tests timed presses, the wait that fills up a frame, and the reading of a few option values. A
 * list such as "Jump@1" is parsed into entries, and each update presses those that are due and
 * removes them. The pacing test hands in its own delay function and records what it is asked to
 * wait, so no time passes. Option texts are checked for their defaults and for the kind of
 * exception that a bad one throws.
 */
#include "engine/platform/Input.h"
#include "game/run/OptionValues.h"
#include "game/flow/PaceFrame.h"
#include "game/flow/TestPresses.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qor::Game::Flow {
namespace {

using Qor::Engine::Platform::Action;
using Qor::Engine::Platform::Input;
using Qor::Engine::Platform::MenuKey;

// What one frame at time t presses.
struct Frame {
    Input::ActionSet Actions;
    Input::MenuKeySet MenuKeys;
};

// A new Input per step keeps the presses of one frame out of the next, while the entries left in
// presses carry over.
Frame Step(TestPresses& presses, float t) {
    Input input;
    presses.Update(input, t);
    return {input.PressedActions, input.PressedMenuKeys};
}

TEST(TestPressesTests, ParseNamesAndTimes) {
    // Empty pieces between commas are skipped and a missing "@" means time 0, but "@4" still makes
    // an entry with an empty name. Spaces stay in the name and are accepted around the number.
    EXPECT_EQ(TestPresses::Parse("Jump@1,,Menu.Accept@2.5,Fire,@4,"),
              (std::vector<TestPresses::Entry>{{"Jump", 1}, {"Menu.Accept", 2.5f}, {"Fire", 0}, {"", 4}}));
    EXPECT_EQ(TestPresses::Parse(" Jump @ 1"), (std::vector<TestPresses::Entry>{{" Jump ", 1}}));
    EXPECT_TRUE(TestPresses::Parse("").empty());
    // Only the first "@" splits: "a@b@3" has the time "b@3".
    EXPECT_THROW(TestPresses::Parse("a@b@3"), Qor::FormatException);
}

TEST(TestPressesTests, PressesFireAtTheirTimes) {
    TestPresses presses(TestPresses::Parse("Jump@1,Menu.Accept@2,Nothing@3"));
    Frame frame = Step(presses, 0.5f);
    EXPECT_TRUE(frame.Actions.empty() && frame.MenuKeys.empty());
    frame = Step(presses, 1.0f);
    EXPECT_EQ(frame.Actions, (Input::ActionSet{Action::Jump}));
    EXPECT_TRUE(frame.MenuKeys.empty());
    frame = Step(presses, 1.5f);
    EXPECT_TRUE(frame.Actions.empty());
    // No frame falls exactly on 2, so the press comes with the first one after it.
    frame = Step(presses, 2.25f);
    EXPECT_EQ(frame.MenuKeys, (Input::MenuKeySet{MenuKey::Accept}));
    EXPECT_EQ(presses.Entries.size(), 1u);
    frame = Step(presses, 3.0f);
    EXPECT_TRUE(frame.Actions.empty() && frame.MenuKeys.empty());
    // The unknown name presses nothing, yet it is removed once its time has come.
    EXPECT_TRUE(presses.Entries.empty());
}

TEST(TestPressesTests, NamesNumbersAndDuplicates) {
    struct Case {
        const char* Text;
        Input::ActionSet Actions;
        Input::MenuKeySet MenuKeys;
    };
    // Names must match in case, and numbers work as well: 8 is Fire and Menu.4 is Accept. Numbers
    // out of range and unknown names are dropped silently. The results are sets, so pressing Jump
    // twice in a frame counts once.
    const Case cases[] = {
        {"Fire", {Action::Fire}, {}},
        {"Jump@1,Jump@1", {Action::Jump}, {}},
        {"menu.Accept@1", {}, {}},
        {"Menu.4,8", {Action::Fire}, {MenuKey::Accept}},
        {"Menu.10,31,-1,fire,Menu.up", {}, {}},
        {"AlwaysRun,Menu.End,Menu.Up", {Action::AlwaysRun}, {MenuKey::End, MenuKey::Up}},
    };
    for (const Case& c : cases) {
        TestPresses presses(TestPresses::Parse(c.Text));
        const Frame frame = Step(presses, 1.0f);
        EXPECT_EQ(frame.Actions, c.Actions) << c.Text;
        EXPECT_EQ(frame.MenuKeys, c.MenuKeys) << c.Text;
        EXPECT_TRUE(presses.Entries.empty()) << c.Text;
    }
}

TEST(TestPressesTests, ATimeThatIsNotANumberFailsTheList) {
    try {
        TestPresses::Parse("Jump@1,Fire@soon");
        ADD_FAILURE() << "accepted";
    } catch (const Qor::FormatException& error) {
        EXPECT_STREQ(error.what(), "Not a number: 'soon'");
    }
    // An empty time after "@" is an error, unlike a missing "@", which means 0.
    EXPECT_THROW(TestPresses::Parse("Jump@"), Qor::FormatException);
}

TEST(PaceFrameTests, TheDelayGetsTheRestOfThePeriod) {
    struct Case {
        std::int64_t Elapsed;
        std::int32_t Fps;
        std::vector<std::uint64_t> Delays;
    };
    // Elapsed time is in ticks of 100 ns, the delay in nanoseconds. At 60 frames a second the
    // period is 10,000,000 / 60 = 166,666 ticks; after 100,000 of them 66,666 remain, or 6,666,600
    // ns. With nothing left, or a rate of 0 or below, the delay is not called at all.
    const Case cases[] = {
        {0, 0, {}},
        {200000, 60, {}},
        {166666, 60, {}},
        {100000, 60, {6666600}},
        {0, 144, {6944400}},
        {0, -5, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint64_t> delays;
        PaceFrame(c.Elapsed, c.Fps, [&](std::uint64_t ns) { delays.push_back(ns); });
        EXPECT_EQ(delays, c.Delays) << c.Elapsed << " at " << c.Fps;
    }
}

TEST(OptionValueTests, SniperPairs) {
    // Empty pieces are dropped, so the 2 becomes the first value. Missing values default to 1 and
    // 0.
    EXPECT_EQ(ParseFloatPair(",2"), (std::pair<float, float>{2, 0}));
    EXPECT_EQ(ParseFloatPair(""), (std::pair<float, float>{1, 0}));
    EXPECT_EQ(ParseFloatPair("3,4,5"), (std::pair<float, float>{3, 4}));
    // A third piece is unused but must still be a number.
    EXPECT_THROW(ParseFloatPair("3,4,x"), Qor::FormatException);
}

TEST(OptionValueTests, TeleportPoints) {
    const NamedPoint point = ParseNamedPoint("Hall,1.5,-2,3,4");
    EXPECT_EQ(point.Name, "Hall");
    EXPECT_EQ(point.Position, Qor::Vector3(1.5f, -2, 3));
    EXPECT_EQ(ParseNamedPoint(",1,2,3").Name, "");
    // Too few pieces is an argument error. An empty coordinate, as in "Hall,1,,3", counts as a
    // piece and fails as a number instead.
    EXPECT_THROW(ParseNamedPoint("Hall,1,2"), Qor::ArgumentException);
    EXPECT_THROW(ParseNamedPoint("Hall"), Qor::ArgumentException);
    EXPECT_THROW(ParseNamedPoint("Hall,1,,3"), Qor::FormatException);
}

TEST(OptionValueTests, FrameCaptures) {
    const FrameCapture capture = ParseFrameCapture("out,10");
    EXPECT_EQ(capture.Folder, "out");
    EXPECT_EQ(capture.Count, 10);
    // The step defaults to 4 when it is not given. A piece after the step is not read, so junk
    // there does no harm.
    EXPECT_EQ(capture.Step, 4);
    EXPECT_EQ(ParseFrameCapture("out,10,2,junk").Step, 2);
    EXPECT_THROW(ParseFrameCapture("out"), Qor::ArgumentException);
    EXPECT_THROW(ParseFrameCapture("out,"), Qor::FormatException);
    EXPECT_THROW(ParseFrameCapture("out,10,-1"), Qor::ArgumentException);
}

} // namespace
} // namespace Qor::Game::Flow
