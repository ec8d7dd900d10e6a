/*
 * Checks how command line words become game options and how bad ones are refused. The arguments
 * pass through two stages: ReadArguments splits them into an ordered table of names and values,
 * and FromArguments turns that table into a GameOptions value, into nothing when a stereo mode is
 * refused, or into an exception that names the option. Options serves the tests that expect
 * success, and ErrorOf those that compare messages. The only state from outside is the QOR_HIDDEN
 * environment variable, which the tests that check Hidden without an option set for themselves.
 */
#include "ConsoleCapture.h"
#include "fixtures/ScopedEnvironmentVariable.h"

#include "game/flow/GameOptions.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Qor::Game::Flow {
namespace {

// ADD_FAILURE is used because gtest's ASSERT macros cannot stand in a function that returns a
// value. The test is marked as failed and goes on with default options, so dereferencing an empty
// optional is avoided. An exception is not caught here and fails the calling test.
GameOptions Options(const std::vector<std::string>& arguments) {
    const auto options = GameOptions::FromArguments(GameOptions::ReadArguments(arguments));
    if (!options) {
        ADD_FAILURE() << "no options";
        return {};
    }
    return *options;
}

// The message of what reading the options throws; empty when nothing is thrown.
std::string ErrorOf(const std::vector<std::string>& arguments) {
    // The returned optional is not looked at, so a refusal that only prints a line, as for
    // --stereo=bogus, would also give an empty text. That case therefore has a test of its own.
    try {
        GameOptions::FromArguments(GameOptions::ReadArguments(arguments));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Words without two leading dashes are skipped, even -x=1. The first equals sign splits, so a=b=c
// gives the value b=c. A bare -- becomes an entry with an empty name, and --flag cannot be told
// from --flag= afterwards. Names keep their case, which is why level and Level can stand side by
// side.
TEST(OptionTableTests, ArgumentsWithTwoDashesBecomeNamesAndValues) {
    const OptionTable table =
        GameOptions::ReadArguments({"--level=3", "-h", "plain", "-x=1", "--a=b=c", "--flag", "--", "--empty=", "--Level=4"});
    // The table is copied into a vector of pairs so that the comparison also covers the order of
    // the entries, which has to stay that of the command line.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, value] : table) {
        entries.emplace_back(name, value);
    }
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                           {"level", "3"}, {"a", "b=c"}, {"flag", ""}, {"", ""}, {"empty", ""}, {"Level", "4"}}));
    // A repeated name is refused already in the first stage, even when both values are equal, so
    // no later code has to decide which one wins.
    try {
        GameOptions::ReadArguments({"--level=3", "--level=3"});
        ADD_FAILURE() << "a repeated option was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "--level: given twice");
    }
}

// Most options stay unset and not zero, so that later code can tell "not given" from a given 0.
// Those that do have a default, such as level 7 and a wait of 0, are compared by value.
TEST(GameOptionsTests, NoOptionsGiveTheDefaults) {
    // A value of this variable in the tester's own shell would turn Hidden on and break the check
    // of the defaults, so it is overridden for the length of the test.
    Qor::Tests::ScopedEnvironmentVariable hidden("QOR_HIDDEN", nullptr);
    const GameOptions o = Options({});
    EXPECT_EQ(o.StartScreen, 0);
    EXPECT_EQ(o.MenuPage, 0);
    EXPECT_TRUE(o.Splash);
    EXPECT_FALSE(o.Hidden);
    EXPECT_EQ(o.Viewer.Level, 7);
    EXPECT_EQ(o.Viewer.Wait, 0);
    EXPECT_EQ(o.Wait, 0);
    EXPECT_FALSE(o.Viewer.At || o.Viewer.Yaw || o.Viewer.Screenshot || o.Viewer.Sniper || o.Viewer.Strike ||
                 o.Viewer.Event || o.Viewer.Teleport || o.Viewer.Kill || o.Viewer.Ride || o.Viewer.Bomber ||
                 o.Viewer.Snapshot || o.Viewer.Soak || o.Viewer.BetaTeleport || o.Viewer.Roll || o.Viewer.Console ||
                 o.Viewer.Frames || o.Viewer.Fps);
    EXPECT_FALSE(o.Viewer.Mute || o.Viewer.Jump || o.Viewer.Fire || o.Viewer.Use || o.Viewer.Fly || o.Viewer.Profile ||
                 o.Viewer.Trace || o.Viewer.SniperFire || o.Viewer.Die || o.Viewer.Tour);
    EXPECT_TRUE(o.Viewer.Give.empty());
    EXPECT_FALSE(o.Phase || o.Towns || o.Load || o.Save || o.Screenshot || o.Health || o.Graphics || o.Gore ||
                 o.Stereo || o.StereoSeparation || o.StereoConvergence || o.Gamma || o.Quality || o.Presses || o.Mods ||
                 o.Perf || o.Gpu || o.Size || o.RecordAudio || o.ImportFolder);
    EXPECT_TRUE(o.Counts.empty());
    EXPECT_FALSE(o.Swapchain);
}

// The screen and the level number are chosen separately. With --stats=5 and --level=3 the stats
// screen (2) opens for level 3: --level wins the number but not the screen. Between --stream=8 and
// --fall=4 the first wins both.
TEST(GameOptionsTests, StartScreenLevelAndMenuRules) {
    struct Case {
        std::vector<std::string> Arguments;
        std::int32_t StartScreen, Level, MenuPage;
        bool Splash;
    };
    // A screenshot alone starts a level (1), but --menu beats it and also turns the splash off
    // unless --splash is given. Where two menu pages are asked for, controls wins over options,
    // gamepad over beta-levels and touch-layout over gamepad, whatever order the numbers suggest.
    const Case cases[] = {
        {{"--stats=5", "--level=3"}, 2, 3, 0, true},
        {{"--end", "--level=4"}, 4, 4, 0, true},
        {{"--briefing=6"}, 3, 6, 0, true},
        {{"--stream=8", "--fall=4"}, 5, 8, 0, true},
        {{"--fall=4"}, 6, 4, 0, true},
        {{"--level=961"}, 1, 961, 0, true},
        {{"--screenshot=a.bmp"}, 1, 7, 0, true},
        {{"--screenshot=a.bmp", "--menu"}, 0, 7, 0, false},
        {{"--menu"}, 0, 7, 0, false},
        {{"--menu", "--splash"}, 0, 7, 0, true},
        {{"--splash"}, 0, 7, 0, true},
        {{"--options", "--controls"}, 0, 7, 2, true},
        {{"--beta-levels", "--gamepad"}, 0, 7, 3, true},
        {{"--options"}, 0, 7, 1, true},
        {{"--beta-levels"}, 0, 7, 4, true},
        {{"--gamepad", "--touch-layout"}, 0, 7, 5, true},
    };
    for (const Case& c : cases) {
        const GameOptions o = Options(c.Arguments);
        const std::string label = ::testing::PrintToString(c.Arguments);
        EXPECT_EQ(o.StartScreen, c.StartScreen) << label;
        EXPECT_EQ(o.Viewer.Level, c.Level) << label;
        EXPECT_EQ(o.MenuPage, c.MenuPage) << label;
        EXPECT_EQ(o.Splash, c.Splash) << label;
    }
}

// Nearly every option is given in one run, which also shows that they do not disturb one another.
// Several values are odd on purpose, to pin down what happens to surplus, empty or oddly cased
// parts.
TEST(GameOptionsTests, ValueRules) {
    const GameOptions o = Options({"--at=1,2,3,90,7", "--pitch=-10", "--stereo=SBS_Full", "--stereo-separation=0.5",
                                   "--stereo-convergence=20", "--screenshot=a.bmp", "--wait=2.5", "--mute", "--give=a,,b",
                                   "--sniper=,2", "--strike=dive", "--bomber=bomb", "--roll=LEFT", "--soak",
                                   "--teleport=Hall,1,2,3", "--frames=out,10", "--fps=30", "--counts=1,2,+3",
                                   "--towns=2", "--load=A", "--save=B", "--health=40", "--enhanced", "--original",
                                   "--bloodyes", "--nobloodno", "--gamma=1.2", "--quality= mobile ", "--mod=,x,,y,",
                                   "--perf", "--gpu=vulkan", "--size=640x480", "--swapchain", "--record-audio=out.wav",
                                   "--press=Jump@1", "--hidden", "--phase=3", "--event=8", "--kill=K", "--ride=R",
                                   "--snapshot=S", "--beta-teleport=2", "--console=level 3", "--zoom=2", "--walk=1",
                                   "--look=2", "--delay=3", "--jump", "--fire", "--use", "--fly", "--profile", "--trace",
                                   "--sniper-fire", "--die", "--tour"});
    const ViewerOptions& v = o.Viewer;
    ASSERT_TRUE(v.At);
    EXPECT_EQ(*v.At, Qor::Vector3(1, 2, 3));
    // The fourth number of --at is the yaw. The fifth, 7, is ignored and does not count as an
    // error.
    EXPECT_EQ(v.Yaw, 90.0f);
    EXPECT_EQ(v.Pitch, -10.0f);
    EXPECT_EQ(o.Stereo, Qor::Engine::Render::StereoMode::SbsFull);
    EXPECT_EQ(o.StereoSeparation, 0.5f);
    EXPECT_EQ(o.StereoConvergence, 20.0f);
    // One --screenshot value fills both the viewer's field and the outer one, and --wait does the
    // same. Code that reads either field relies on the two being equal.
    EXPECT_EQ(v.Screenshot, "a.bmp");
    EXPECT_EQ(o.Screenshot, "a.bmp");
    EXPECT_EQ(v.Wait, 2.5f);
    EXPECT_EQ(o.Wait, 2.5f);
    EXPECT_TRUE(v.Mute);
    // Empty parts are kept here, while --mod below drops them: ",x,,y," leaves just x and y.
    EXPECT_EQ(v.Give, (std::vector<std::string>{"a", "", "b"}));
    // The empty part before the comma is dropped, so the 2 moves up to first place and the second
    // number falls back to 0.
    EXPECT_EQ(v.Sniper, (std::pair<float, float>{2.0f, 0.0f}));
    EXPECT_EQ(v.Strike, 1);
    EXPECT_EQ(v.Bomber, 0);
    // Only the exact lower-case word left gives 0. LEFT is not recognised and gives 1, like --roll
    // without a value.
    EXPECT_EQ(v.Roll, 1);
    // A bare --soak counts as 1, and a bare --perf further down as 2 seconds' worth of its
    // unit-less value 2.
    EXPECT_EQ(v.Soak, 1);
    ASSERT_TRUE(v.Teleport);
    EXPECT_EQ(v.Teleport->Name, "Hall");
    EXPECT_EQ(v.Teleport->Position, Qor::Vector3(1, 2, 3));
    ASSERT_TRUE(v.Frames);
    EXPECT_EQ(v.Frames->Folder, "out");
    EXPECT_EQ(v.Frames->Count, 10);
    // The step was left out of --frames=out,10 and falls back to 4.
    EXPECT_EQ(v.Frames->Step, 4);
    EXPECT_EQ(v.Fps, 30);
    EXPECT_EQ(o.Counts, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(o.Towns, 2);
    EXPECT_EQ(o.Load, "A");
    EXPECT_EQ(o.Save, "B");
    EXPECT_EQ(o.Health, 40);
    // When both --enhanced and --original are given, enhanced wins. In the same way --bloodyes
    // wins over --nobloodno in the next check.
    EXPECT_EQ(o.Graphics, Qor::Engine::Render::Shading::Enhanced);
    EXPECT_EQ(o.Gore, true);
    EXPECT_EQ(o.Gamma, 1.2f);
    // The name is matched without regard to case and after the blanks around it are cut off.
    EXPECT_EQ(o.Quality, Qor::Engine::Render::Quality::Mobile);
    EXPECT_EQ(o.Mods, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(o.Perf, 2.0f);
    EXPECT_EQ(o.Gpu, "vulkan");
    EXPECT_EQ(o.Size, (Qor::Engine::Platform::WindowSize{640, 480}));
    EXPECT_TRUE(o.Swapchain);
    EXPECT_EQ(o.RecordAudio, "out.wav");
    ASSERT_TRUE(o.Presses);
    EXPECT_EQ(o.Presses->Entries, (std::vector<TestPresses::Entry>{{"Jump", 1.0f}}));
    EXPECT_TRUE(o.Hidden);
    EXPECT_EQ(o.Phase, 3);
    EXPECT_EQ(v.Event, 8);
    EXPECT_EQ(v.Kill, "K");
    EXPECT_EQ(v.Ride, "R");
    EXPECT_EQ(v.Snapshot, "S");
    EXPECT_EQ(v.BetaTeleport, 2);
    EXPECT_EQ(v.Console, "level 3");
    EXPECT_EQ(v.Zoom, 2.0f);
    EXPECT_EQ(v.Walk + v.Look + v.Delay, 6.0f);
    EXPECT_TRUE(v.Jump && v.Fire && v.Use && v.Fly && v.Profile && v.Trace && v.SniperFire && v.Die && v.Tour);

    // Copies share the press list.
    const GameOptions copy = o;
    EXPECT_EQ(copy.Presses, o.Presses);
}

// Each case carries its own check as a function, since the fields differ in type. A function
// cannot be printed usefully, so the label is what identifies a failed case.
TEST(GameOptionsTests, SmallValueVariants) {
    struct Case {
        std::vector<std::string> Arguments;
        std::function<bool(const GameOptions&)> Holds;
        const char* Label;
    };
    // Given but empty is not the same as absent: --mod= and --press= yield an empty list that is
    // present, and --give yields a list with one empty name. A size with a capital X is dropped
    // without an error, unlike the bad numbers tested further down. A quality may also be given by
    // its number.
    const Case cases[] = {
        {{"--soak=42"}, [](const GameOptions& o) { return o.Viewer.Soak == 42; }, "soak 42"},
        {{"--perf=10"}, [](const GameOptions& o) { return o.Perf == 10.0f; }, "perf 10"},
        {{"--roll"}, [](const GameOptions& o) { return o.Viewer.Roll == 1; }, "roll"},
        {{"--roll=left"}, [](const GameOptions& o) { return o.Viewer.Roll == 0; }, "roll left"},
        {{"--strike"}, [](const GameOptions& o) { return o.Viewer.Strike == 0; }, "strike"},
        {{"--bomber=drop"}, [](const GameOptions& o) { return o.Viewer.Bomber == 1; }, "bomber drop"},
        {{"--at=1,2,3"}, [](const GameOptions& o) { return o.Viewer.At && !o.Viewer.Yaw; }, "at without yaw"},
        {{"--sniper"}, [](const GameOptions& o) { return o.Viewer.Sniper == std::pair<float, float>{1, 0}; }, "sniper"},
        {{"--original"}, [](const GameOptions& o) { return o.Graphics == Qor::Engine::Render::Shading::Original; },
         "original"},
        {{"--nobloodno"}, [](const GameOptions& o) { return o.Gore == false; }, "no gore"},
        {{"--quality=1"}, [](const GameOptions& o) { return o.Quality == Qor::Engine::Render::Quality::Mobile; },
         "quality 1"},
        {{"--quality=FULL"}, [](const GameOptions& o) { return o.Quality == Qor::Engine::Render::Quality::Full; },
         "quality FULL"},
        {{"--size=640X480"}, [](const GameOptions& o) { return !o.Size; }, "bad size"},
        {{"--give"}, [](const GameOptions& o) { return o.Viewer.Give == std::vector<std::string>{""}; }, "give"},
        {{"--mod="}, [](const GameOptions& o) { return o.Mods && o.Mods->empty(); }, "mod empty"},
        {{"--press="}, [](const GameOptions& o) { return o.Presses && o.Presses->Entries.empty(); }, "press empty"},
        {{"--frames=out,10,1"}, [](const GameOptions& o) { return o.Viewer.Frames && o.Viewer.Frames->Step == 1; },
         "frames step 1"},
        {{"--stereo=off"}, [](const GameOptions& o) { return o.Stereo == Qor::Engine::Render::StereoMode::Off; },
         "stereo off"},
        {{"--stereo=tabr"},
         [](const GameOptions& o) { return o.Stereo == Qor::Engine::Render::StereoMode::TabReversed; }, "stereo tabr"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.Holds(Options(c.Arguments))) << c.Label;
    }
}

// An empty variable counts as not set. The first override sits in a block of its own so that it is
// gone before the second one is made, and the two do not overlap.
TEST(GameOptionsTests, HiddenFromTheEnvironment) {
    {
        Qor::Tests::ScopedEnvironmentVariable hidden("QOR_HIDDEN", "");
        EXPECT_FALSE(Options({}).Hidden);
    }
    Qor::Tests::ScopedEnvironmentVariable hidden("QOR_HIDDEN", "1");
    EXPECT_TRUE(Options({}).Hidden);
}

// The message starts with the option's name and then gives the reason, so the user can see which
// word to correct. The texts are compared in full, and a change of wording has to be made here
// too.
TEST(GameOptionsTests, BadValuesAndTheirMessages) {
    struct Case {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    // An option without a value is read as empty text, hence the quoted nothing after --level.
    // Numbers are parsed before they are counted: a bare --at fails on its empty first part, while
    // --at=1,2 parses and then fails for having two numbers. The quality message quotes the value
    // with its blanks, although matching ignores them.
    const Case cases[] = {
        {{"--level"}, "--level: Not an integer: ''"},
        {{"--level=x"}, "--level: Not an integer: 'x'"},
        {{"--stats=2.5"}, "--stats: Not an integer: '2.5'"},
        {{"--soak=x"}, "--soak: Not an integer: 'x'"},
        {{"--pitch=up"}, "--pitch: Not a number: 'up'"},
        {{"--at"}, "--at: Not a number: ''"},
        {{"--at=1,,3"}, "--at: Not a number: ''"},
        {{"--at=1,2"}, "--at: X,Y,Z or X,Y,Z,YAW (three or four numbers)"},
        {{"--teleport=Hall,1,2"}, "--teleport: NAME,X,Y,Z (a name and three numbers)"},
        {{"--teleport=Hall,1,2,z"}, "--teleport: Not a number: 'z'"},
        {{"--frames=out"}, "--frames: DIR,COUNT or DIR,COUNT,STEP (a folder and a count)"},
        {{"--frames=out,ten"}, "--frames: Not an integer: 'ten'"},
        {{"--frames=out,10,0"}, "--frames: the step must be 1 or more"},
        {{"--fps=0"}, "--fps: the frame rate must be 1 or more"},
        {{"--counts=1,x"}, "--counts: Not an integer: 'x'"},
        {{"--counts"}, "--counts: Not an integer: ''"},
        {{"--quality= Best "}, "--quality: Requested value ' Best ' was not found."},
        {{"--press=Jump@soon"}, "--press: Not a number: 'soon'"},
        {{"--sniper=1,x"}, "--sniper: Not a number: 'x'"},
        // The first bad option in reading order is the one reported.
        {{"--walk=bogus", "--at=1,2"}, "--at: X,Y,Z or X,Y,Z,YAW (three or four numbers)"},
        {{"--stereo=bogus", "--level=bogus"}, "--level: Not an integer: 'bogus'"},
        {{"--gamma=x", "--fps=0"}, "--fps: the frame rate must be 1 or more"},
        {{"--event=1.5"}, "--event: Not an integer: '1.5'"},
        {{"--perf=soon"}, "--perf: Not a number: 'soon'"},
        {{"--health=lots"}, "--health: Not an integer: 'lots'"},
        {{"--stereo-separation=wide"}, "--stereo-separation: Not a number: 'wide'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.Arguments), c.Message) << ::testing::PrintToString(c.Arguments);
    }
}

// Five options can name a level, and each is held to the same set of numbers. The message names
// the option that was wrong, which matters when several are given at once.
TEST(GameOptionsTests, ALevelOutsideThePlayOrderIsRefusedNamingItsOption) {
    const std::string levels = " is not a level; levels 3 to 8, or 961, 963 and 966 of the 1996 demo";
    struct Case {
        std::vector<std::string> Arguments;
        std::string Message;
    };
    // The refused numbers lie close to the accepted ones: 2 and 9 enclose the range 3 to 8, and
    // 960 and 962 surround 961. This catches a check that accepts the whole span of the demo
    // levels instead of its three members.
    const Case cases[] = {
        {{"--level=0"}, "--level: 0" + levels},
        {{"--level=2"}, "--level: 2" + levels},
        {{"--level=9"}, "--level: 9" + levels},
        {{"--level=999"}, "--level: 999" + levels},
        {{"--level=960"}, "--level: 960" + levels},
        {{"--level=962"}, "--level: 962" + levels},
        {{"--level=-3"}, "--level: -3" + levels},
        {{"--stats=1"}, "--stats: 1" + levels},
        {{"--briefing=10"}, "--briefing: 10" + levels},
        {{"--stream=2"}, "--stream: 2" + levels},
        {{"--fall=9"}, "--fall: 9" + levels},
        // Every level option is looked at, not only the one that gives the level.
        {{"--level=3", "--fall=9"}, "--fall: 9" + levels},
        // Accepted.
        {{"--level=3"}, ""},
        {{"--level=8"}, ""},
        {{"--level=961"}, ""},
        {{"--level=963"}, ""},
        {{"--level=966"}, ""},
        {{"--stats=5", "--level=3"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.Arguments), c.Message) << ::testing::PrintToString(c.Arguments);
    }
}

// A bad stereo value prints its line and gives no options, without throwing. The bad --walk would
// throw if it were read, so reaching the checks at all proves that reading stopped at the stereo
// option.
TEST(GameOptionsTests, ARejectedStereoValueStopsBeforeTheOtherOptions) {
    Qor::Tests::ScopedConsoleCapture console;
    EXPECT_FALSE(GameOptions::FromArguments(GameOptions::ReadArguments({"--stereo=bogus", "--walk=bogus"})));
    EXPECT_EQ(console.Error(), "--stereo: off, sbs, sbsfull, crossview, int, intr, tab, tabr or vr\n");
}

// Blanks and a plus sign are allowed around an integer, but 1e3 is refused as one and accepted as
// the float 1000. A missing name gives no value, whereas a malformed value throws, so callers can
// tell the two apart.
TEST(GameOptionsTests, GetIntAndGetFloat) {
    const OptionTable table = GameOptions::ReadArguments({"--a= +5 ", "--b=1e3", "--c=NaN"});
    EXPECT_EQ(GameOptions::GetInt(table, "a"), 5);
    EXPECT_EQ(GameOptions::GetInt(table, "missing"), std::nullopt);
    EXPECT_THROW(GameOptions::GetInt(table, "b"), Qor::FormatException);
    EXPECT_EQ(GameOptions::GetFloat(table, "b"), 1000.0f);
    // NaN is unequal to itself, so an ordinary comparison could not confirm it.
    EXPECT_TRUE(std::isnan(*GameOptions::GetFloat(table, "c")));
    EXPECT_EQ(GameOptions::GetFloat(table, "missing"), std::nullopt);
}

} // namespace
} // namespace Qor::Game::Flow
