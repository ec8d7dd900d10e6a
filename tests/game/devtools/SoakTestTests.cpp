// The level soak test over a headless session of the soak level (SoakRig.h): the tour through
// the arenas, the healing, each check with its timer, the once-per-arena reports and the end line.

#include "game/devtools/SoakTest.h"

#include "game/collision/ArenaSpace.h"
#include "game/level/LevelData.h"
#include "game/player/Yelt.h"
#include "game/run/GameStats.h"
#include "game/scripts/ScriptRuntime.h"

#include "../flow/ConsoleCapture.h"
#include "SoakRig.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::SoakTest;
using State = Game::Yelt::Yelt::State;
using Door = Game::Objects::QorObject;
using Runtime = Game::Scripts::ScriptRuntime;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Takes the lines that end in a newline; text after the last newline is dropped, and empty text
// gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : LinesOf(text)) {
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

// The soak test over the rig, stepped as the level screen steps it.
struct SoakRun {
    explicit SoakRun(bool tour = false, float duration = 60)
        : Test(*Rig.Session.Level, *Rig.Session.Space, tour, duration) {}

    // Advances the clock first, so the first Update comes at one step and not at 0; sixty steps
    // make a second. Only the soak test runs here, not the player's movement or the scripts, so he
    // stays where a test puts him unless the tour moves him.
    void Step(std::int32_t count = 1) {
        for (std::int32_t i = 0; i < count; ++i) {
            Time += SoakTest::StepSeconds;
            Test.Update(Player(), Runtime(), *Rig.Session.Space, Time);
        }
    }
    // Puts the player at the point, on the ground or in the air.
    void Place(Vector3 at, bool onGround) {
        Player().position = at;
        Player().on_ground = onGround;
    }
    Game::Yelt::Yelt& Player() { return *Rig.Session.Player; }
    Game::Scripts::ScriptRuntime& Runtime() { return *Rig.Session.Runtime; }

    // Rig must stand before Test: members are built in this order, and Test's constructor takes
    // the rig's level and space.
    Soak::SoakRig Rig;
    SoakTest Test;
    float Time = 0;
};

TEST(SoakTestTests, TheTourTakesOneSpotPerArenaAndSpreadsThemOverTheRun) {
    ScopedConsoleCapture console;
    SoakRun run(true, 60);
    // TWIN's spot repeats NORTH's and is left out.
    std::vector<std::string> arenas;
    for (const SoakTest::Spot& spot : run.Test.Spots())
        arenas.push_back(spot.Arena);
    EXPECT_EQ(arenas, (std::vector<std::string>{"YARD", "LOFT", "NORTH", "SOUTH"}));
    // A tour spot lies 4 units above the level's own spot, so LOFT's at z 98 gives 102.
    ASSERT_EQ(run.Test.Spots()[1].Position, Vector3(2, 2, Soak::LoftHeight + 4));

    std::vector<std::pair<float, std::string>> arrivals;
    std::string arena = run.Runtime().CurrentArena;
    for (std::int32_t step = 0; step < 70 * 60; ++step) {
        run.Step();
        if (run.Runtime().CurrentArena != arena) {
            arena = run.Runtime().CurrentArena;
            // The arrival is added before the spot is looked up, so the first one, with a count of
            // 1, is compared with spot 1, LOFT; spot 0 is YARD, where the player starts.
            arrivals.emplace_back(run.Time, arena);
            // The player stands on the spot, with the spot's arena active.
            EXPECT_EQ(run.Player().position, run.Test.Spots()[arrivals.size()].Position);
            ASSERT_EQ(run.Rig.Session.Space->Active().size(), 1u);
            EXPECT_EQ(run.Rig.Session.Space->Active()[0]->GetArena()->Name, arena);
        }
    }
    EXPECT_EQ(LinesWith(console.Out(), "teleport"),
              (std::vector<std::string>{"Soak t 0.0: teleport to YARD 8 8 4", "Soak t 15.0: teleport to LOFT 2 2 102",
                                        "Soak t 30.0: teleport to NORTH 25 5 4",
                                        "Soak t 45.0: teleport to SOUTH 45 5 4"}));
    ASSERT_EQ(arrivals.size(), 3u); // the first teleport stays in YARD
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        // 60 seconds over four spots give 15 each: LOFT is due at 15, NORTH at 30, SOUTH at 45.
        // The clock moves in steps, so an arrival may be late by less than one step.
        const float start = 15.0f * static_cast<float>(i + 1);
        EXPECT_GE(arrivals[i].first, start);
        EXPECT_LT(arrivals[i].first, start + SoakTest::StepSeconds);
    }
}

TEST(SoakTestTests, WithoutADurationTheTourGoesToTheLastSpot) {
    ScopedConsoleCapture console;
    SoakRun run(true, 0);
    run.Step(3);
    EXPECT_EQ(LinesWith(console.Out(), "teleport"), (std::vector<std::string>{"Soak t 0.0: teleport to SOUTH 45 5 4"}));
    EXPECT_EQ(run.Runtime().CurrentArena, "SOUTH");
}

TEST(SoakTestTests, WithoutTheTourNothingMovesWhileHealingChecksAndTheReportWork) {
    ScopedConsoleCapture console;
    SoakRun run;
    EXPECT_TRUE(run.Test.Spots().empty());
    struct Case {
        std::int32_t Health;
        State Is;
        std::int32_t After;
        std::int32_t Heals;
    };
    // Health below 50 is set to 100 unless the player is dead: 49 heals, 50 does not, and a dead
    // player with 10 keeps 10. One run serves all cases, so Heals adds up from case to case.
    const Case cases[] = {{40, State::Still, 100, 1}, {49, State::Run, 100, 2}, {50, State::Still, 50, 2},
                          {0, State::Dead, 0, 2},     {10, State::Dead, 10, 2}};
    for (const Case& c : cases) {
        run.Player().health = c.Health;
        run.Player().state = c.Is;
        run.Step();
        EXPECT_EQ(run.Player().health, c.After) << c.Health;
        EXPECT_EQ(run.Test.Heals(), c.Heals) << c.Health;
    }
    EXPECT_EQ(run.Player().position, Vector3(5, 5, 0));
    EXPECT_TRUE(LinesWith(console.Out(), "teleport").empty());
    // The checks run: a player outside every box is reported.
    run.Player().state = State::Still;
    // State and health are both reset because the last case left him dead with 10 health: a dead
    // player outside the boxes gives another line, and low health would bring a third heal against
    // the 2 expected below.
    run.Player().health = 100;
    run.Place({500, 500, 0}, true);
    run.Step(200);
    EXPECT_EQ(LinesWith(console.Out(), "Yelt outside every arena").size(), 1u);
    EXPECT_NE(run.Test.Report(run.Runtime(), run.Player(), run.Time).find("heals 2, "), std::string::npos);
}

TEST(SoakTestTests, OutsideEveryArenaNeedsThreeSecondsOnTheGroundAndIsPrintedOncePerArena) {
    ScopedConsoleCapture console;
    SoakRun run;
    const Vector3 outside(500, 500, 0);
    run.Place(outside, true);
    run.Step(179);
    // One step inside a box starts the count again.
    run.Place({5, 5, 0}, true);
    run.Step();
    run.Place(outside, true);
    run.Step(179);
    // In the air it does not count either.
    run.Place(outside, false);
    run.Step();
    run.Place(outside, true);
    run.Step(179);
    EXPECT_TRUE(LinesWith(console.Out(), "outside every arena").empty()) << console.Out();
    // The report needs 180 steps in a row, and each stretch above stopped at 179. This is step 540
    // of the run (179 + 1 + 179 + 1 + 179 + 1), hence t 9.00 in the line; the 100 steps after it
    // print nothing new.
    run.Step();
    run.Step(100);
    EXPECT_EQ(LinesWith(console.Out(), "outside every arena"),
              (std::vector<std::string>{"Soak problem t 9.00 in YARD: Yelt outside every arena: at 500.0 500.0 0.0 "
                                        "Still vz 0.0, stood at 500.0 500.0 0.0"}));
    // The same problem in another arena is new.
    run.Runtime().CurrentArena = "NORTH";
    // One step is enough: the time outside goes on when the arena changes, and only the record of
    // what was printed is kept by arena.
    run.Step();
    EXPECT_EQ(LinesWith(console.Out(), "outside every arena").size(), 2u);
    EXPECT_NE(run.Test.Report(run.Runtime(), run.Player(), run.Time).find(", problems 2"), std::string::npos);
}

TEST(SoakTestTests, StandingOnAnotherArenasFloorForThreeSeconds) {
    struct Case {
        const char* Name;
        Vector3 At;
        const char* Arena;
        bool Reported;
    };
    // A report needs a floor of another arena under him and none of his own. YARD's box reaches z
    // 110, so on LOFT's floor he is still inside the box of his arena, and over the hole there is
    // no floor to find. In TWIN his own floor lies in the same place as NORTH's.
    const Case cases[] = {
        {"on LOFT's floor inside YARD's box, in YARD", {2, 5, Soak::LoftHeight}, "YARD", true},
        {"on LOFT's floor, in LOFT", {2, 5, Soak::LoftHeight}, "LOFT", false},
        {"over LOFT's hole", {5, 5, Soak::LoftHeight}, "YARD", false},
        {"on YARD's floor", {5, 5, 0}, "YARD", false},
        {"on NORTH's floor, in YARD", {25, 5, 0}, "YARD", true},
        {"on NORTH's floor where TWIN's lies too, in TWIN", {25, 5, 0}, "TWIN", false},
    };
    for (const Case& c : cases) {
        ScopedConsoleCapture console;
        SoakRun run;
        run.Runtime().CurrentArena = c.Arena;
        run.Place(c.At, true);
        run.Step(179);
        EXPECT_TRUE(LinesWith(console.Out(), "outside his arena").empty()) << c.Name;
        run.Step(10);
        EXPECT_EQ(LinesWith(console.Out(), "outside his arena").size(), c.Reported ? 1u : 0u) << c.Name;
    }
    ScopedConsoleCapture console;
    SoakRun run;
    run.Place({2, 5, Soak::LoftHeight}, true);
    run.Step(180);
    EXPECT_EQ(LinesWith(console.Out(), "outside his arena"),
              (std::vector<std::string>{"Soak problem t 3.00 in YARD: Yelt stands outside his arena: on LOFT, at "
                                        "2.0 5.0 98.0 Still vz 0.0, stood at 2.0 5.0 98.0"}));
}

TEST(SoakTestTests, AnOpenDoorToAnUndrawnArenaAfterHalfASecond) {
    struct Case {
        const char* Name;
        void (*Change)(Door& door, Runtime& runtime);
        bool Reported;
    };
    // A door counts when it has the door flag, is alive, visible and open, and leads to an arena
    // that is not in the shown list. Bit 8 of DoorState means closed: 0x17 has other bits set but
    // not that one, so the door is open. Each case but the first and that one breaks one
    // condition.
    const Case cases[] = {
        {"open to LOFT, not shown", [](Door&, Runtime&) {}, true},
        {"LOFT shown", [](Door&, Runtime& r) { r.ShownArenaList.push_back("LOFT"); },
         false},
        {"closed", [](Door& d, Runtime&) { d.DoorState = 8; }, false},
        {"other state bits", [](Door& d, Runtime&) { d.DoorState = 0x17; }, true},
        {"hidden", [](Door& d, Runtime&) { d.Visible = false; }, false},
        {"dead", [](Door& d, Runtime&) { d.Dead = true; }, false},
        {"no door", [](Door& d, Runtime&) { d.Flags &= ~0x100000u; }, false},
        {"connecting nowhere", [](Door& d, Runtime&) { d.Connects.clear(); }, false},
    };
    for (const Case& c : cases) {
        ScopedConsoleCapture console;
        SoakRun run;
        auto door = run.Rig.Door();
        ASSERT_TRUE(door);
        run.Runtime().ShownArenaList = {"YARD"};
        c.Change(*door, run.Runtime());
        // Half a second is 30 steps: 29 stay silent, and the report comes at the first of the next
        // five, at t 0.50.
        run.Step(29);
        EXPECT_TRUE(LinesWith(console.Out(), "open door").empty()) << c.Name;
        run.Step(5);
        const auto lines = LinesWith(console.Out(), "open door");
        ASSERT_EQ(lines.size(), c.Reported ? 1u : 0u) << c.Name;
        if (c.Reported) {
            EXPECT_EQ(lines[0], fmt::format("Soak problem t 0.50 in YARD: open door shows an undrawn arena: DOOR_{} "
                                            "in YARD to LOFT, at 5.0 5.0 0.0 Still vz 0.0, stood at 5.0 5.0 0.0",
                                            door->InstanceId));
        }
    }
    // Shown for a step, the door's count starts again.
    ScopedConsoleCapture console;
    SoakRun run;
    run.Rig.Door();
    run.Runtime().ShownArenaList = {"YARD"};
    // 29 steps undrawn, one with LOFT shown, then 29 again: 58 undrawn steps in all but never 30
    // in a row, so nothing is printed until the one after.
    run.Step(29);
    run.Runtime().ShownArenaList = {"YARD", "LOFT"};
    run.Step();
    run.Runtime().ShownArenaList = {"YARD"};
    run.Step(29);
    EXPECT_TRUE(LinesWith(console.Out(), "open door").empty());
    run.Step();
    EXPECT_EQ(LinesWith(console.Out(), "open door").size(), 1u);
}

TEST(SoakTestTests, AFallThroughAFloorInOneStep) {
    struct Case {
        const char* Name;
        Vector3 From;
        Vector3 To;
        bool Reported;
    };
    // LOFT's floor is at z 98 and the player's arena stays YARD, so the floors of other arenas
    // count too. Ending at 97.6, only 0.4 below the floor, is not enough, and 9.5 units down in
    // one step count where 10 do not. The hole has no floor to cross.
    const Case cases[] = {
        {"through LOFT's floor", {2, 5, 100}, {2, 5, 97}, true},
        {"through the hole", {5, 5, 100}, {5, 5, 97}, false},
        {"9.5 units through the floor", {2, 5, 99.5f}, {2, 5, 90}, true},
        {"10 units through the floor", {2, 5, 99.5f}, {2, 5, 89.5f}, false},
        {"rising through it", {2, 5, 97}, {2, 5, 100}, false},
        {"ending less than half a unit below it", {2, 5, 99}, {2, 5, 97.6f}, false},
    };
    for (const Case& c : cases) {
        ScopedConsoleCapture console;
        SoakRun run;
        // The check needs two updates: the first records the place before the fall, the second
        // sees the player below the floor.
        run.Place(c.From, false);
        run.Step();
        run.Place(c.To, false);
        run.Step();
        const auto lines = LinesWith(console.Out(), "fell through a floor");
        ASSERT_EQ(lines.size(), c.Reported ? 1u : 0u) << c.Name << console.Out();
        if (c.Reported) {
            EXPECT_TRUE(lines[0].ends_with(", floor at 98.0")) << lines[0];
        }
    }
    // On the ground the same move is no fall.
    ScopedConsoleCapture console;
    SoakRun run;
    run.Place({2, 5, 100}, true);
    run.Step();
    run.Place({2, 5, 97}, true);
    run.Step();
    EXPECT_TRUE(LinesWith(console.Out(), "fell through").empty());
}

TEST(SoakTestTests, SixSecondsInTheAirIsAPitOncePerArena) {
    ScopedConsoleCapture console;
    SoakRun run;
    run.Place({5, 5, 50}, false);
    // Six seconds are 360 steps, so this stops one short. He hangs at z 50, inside YARD's box, so
    // the outside check stays quiet meanwhile.
    run.Step(359);
    // Standing on an object for a step starts the count again.
    auto guard = run.Rig.Spawn("GUARD", "YARD", {5, 5, 49});
    // Standing on an object counts as support even with on_ground false. The pointer is bare, so
    // guard keeps the object alive while it is set.
    run.Player().standing_on = guard.get();
    run.Step();
    run.Player().standing_on = nullptr;
    run.Step(359);
    EXPECT_TRUE(LinesWith(console.Out(), "pit").empty());
    // The first of these steps makes 360 in a row and prints; the rest repeat nothing. The line
    // has "stood at" zero because he was never on the ground during a step.
    run.Step(200);
    EXPECT_EQ(LinesWith(console.Out(), "pit"),
              (std::vector<std::string>{
                  "Soak note in YARD: Yelt falls into a pit: at 5.0 5.0 50.0 Still vz 0.0, stood at 0.0 0.0 0.0"}));
    run.Runtime().CurrentArena = "SOUTH";
    run.Step();
    EXPECT_EQ(LinesWith(console.Out(), "pit").size(), 2u);
    // Notes are no problems.
    EXPECT_NE(run.Test.Report(run.Runtime(), run.Player(), run.Time).find(", problems 0"), std::string::npos);
}

TEST(SoakTestTests, ADeadPlayerOutsideEveryArenaFellOut) {
    ScopedConsoleCapture console;
    SoakRun run;
    run.Player().state = State::Dead;
    run.Player().health = 0;
    run.Place({500, 500, -300}, true);
    // He is on the ground and outside for five seconds, well over three, yet the note comes in
    // place of the outside problem, and only once; the whole output is compared to show it.
    run.Step(300);
    EXPECT_EQ(LinesOf(console.Out()),
              (std::vector<std::string>{"Soak note in YARD: Yelt fell out of the arena: at 500.0 500.0 -300.0 Dead "
                                        "vz 0.0, stood at 0.0 0.0 0.0"}));
}

TEST(SoakTestTests, PositionsThatAreNotNumbers) {
    ScopedConsoleCapture console;
    SoakRun run;
    // Three guards of YARD and one of NORTH break: one report per arena, in the list's order (the
    // newest object first).
    std::vector<Game::Scripts::ScriptRuntime::ObjectPtr> guards;
    for (const char* arena : {"YARD", "YARD", "YARD", "NORTH"})
        guards.push_back(run.Rig.Spawn("GUARD", arena, {5, 5, 0}));
    // Infinity counts as well as NaN, and one bad coordinate of the three is enough.
    guards[0]->Position = {NaN, 1, 2};
    guards[1]->Position = {1, std::numeric_limits<float>::infinity(), 2};
    guards[2]->Position = {1, 2, NaN};
    guards[3]->Position = {-std::numeric_limits<float>::infinity(), 0.5f, 2};
    run.Player().position.X = NaN;
    run.Player().yaw = 90;
    run.Step(20);
    // The newest guard is NORTH's, so it comes first; then guards[2] is the newest of YARD, and
    // the two older ones there stay silent as repeats. The arena in a guard's line is its own, not
    // the player's. One step is 0.0167 seconds, printed as 0.02.
    EXPECT_EQ(LinesOf(console.Out()),
              (std::vector<std::string>{
                  "Soak problem t 0.02 in YARD: Yelt's position is not a number: <NaN, 5, 0> yaw 90",
                  fmt::format("Soak problem t 0.02 in NORTH: GUARD position is not a number: GUARD_{} "
                              "<-Infinity, 0.5, 2>",
                              guards[3]->InstanceId),
                  fmt::format("Soak problem t 0.02 in YARD: GUARD position is not a number: GUARD_{} <1, 2, NaN>",
                              guards[2]->InstanceId)}));
    EXPECT_NE(run.Test.Report(run.Runtime(), run.Player(), run.Time).find(", problems 3"), std::string::npos);
}

TEST(SoakTestTests, AStateAboveTheLastHasAnEmptyName) {
    ScopedConsoleCapture console;
    SoakRun run;
    // The value lies past the named states. The empty name leaves two spaces before vz in the
    // problem line and one before the comma in the report.
    run.Player().state = static_cast<State>(26);
    run.Place({500, 500, 0}, true);
    run.Step(180);
    EXPECT_EQ(LinesOf(console.Out()),
              (std::vector<std::string>{
                  "Soak problem t 3.00 in YARD: Yelt outside every arena: at 500.0 500.0 0.0  vz 0.0, stood at "
                  "500.0 500.0 0.0"}));
    EXPECT_TRUE(run.Test.Report(run.Runtime(), run.Player(), run.Time).ends_with("Yelt at 500 500 0 , problems 1"));
}

TEST(SoakTestTests, TheReportLine) {
    ScopedConsoleCapture console;
    // Four seconds over four spots give one second each, so step 150, at 2.5 seconds, finds the
    // player at the third, NORTH.
    SoakRun run(true, 4);
    run.Runtime().Stats->Shots = 12;
    run.Runtime().Stats->ShotHits = 7;
    run.Runtime().Stats->SniperShots = 99;
    run.Runtime().Stats->Kills = 3;
    run.Player().health = 20;
    // Through YARD and LOFT to NORTH: three arenas seen.
    run.Step(150);
    const auto objects = run.Runtime().Objects.size();
    EXPECT_EQ(run.Test.Report(run.Runtime(), run.Player(), 2.5f),
              fmt::format("Soak end t 2.5: arenas 3 (NORTH), objects {}, shots 12, hits 7, kills 3, heals 1, "
                          "Yelt at 25 5 4 Still, problems 0",
                          objects));
}

TEST(SoakTestTests, VectorText) {
    // Each number is the shortest text that gives the float back: -0.1, not the longer decimals of
    // the value it stores. Large values take an exponent with E+.
    EXPECT_EQ(SoakTest::VectorText({1.5f, -0.1f, 1e20f}), "<1.5, -0.1, 1E+20>");
    EXPECT_EQ(SoakTest::VectorText({NaN, std::numeric_limits<float>::infinity(), 0}), "<NaN, Infinity, 0>");
}

} // namespace
} // namespace Qor::Tests
