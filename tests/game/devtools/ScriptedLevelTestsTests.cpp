// The sniper and ride tests of the level screen and the runtime's ride status, over a headless
// session of the soak level (SoakRig.h), stepped at 1/60 s with the level time.

#include "game/devtools/RideTest.h"
#include "game/devtools/SniperTest.h"

#include "engine/platform/Input.h"
#include "game/player/Scope.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/behaviours/Bomber.h"
#include "game/scripts/behaviours/Rides.h"

#include "../flow/ConsoleCapture.h"
#include "SoakRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Engine::Platform::Action;
using Game::RideTest;
using Game::SniperTest;

// Time is a sum of these steps in single precision, so it may land slightly beside a round value.
// The tests therefore stop short of a moment and then run past it, or allow one step of tolerance.
constexpr float Step = 1.0f / 60.0f;

// One step's view of what the drivers did.
struct StepRecord {
    float T = 0;
    bool ZoomIn = false;
    bool Fire = false;
};

// Options is declared before the two drivers, which are built from the stored copy and not from
// the moved argument. The strike callback captures this, so a run must not be moved.
struct DriverRun {
    explicit DriverRun(Game::ViewerOptions options) : Options(std::move(options)), Sniper(Options), Ride(Options) {
        // The callback may come for several phases of a scene; only phase 0 is noted, so the list
        // holds one time per start.
        Rig.Session.Runtime->OnStrike = [this](std::int32_t phase) {
            if (phase == 0)
                StrikeStarts.push_back(Time);
        };
    }

    // Steps until the level time reaches the end; before runs ahead of each step.
    std::vector<StepRecord> RunUntil(float end, const std::function<void(float)>& before = {}) {
        std::vector<StepRecord> records;
        // Stops before a step that would go past the end. Time carries on between calls, and the
        // records returned are those of this call only, so the first entry is the first step after
        // whatever the test just changed.
        while (Time + Step <= end) {
            Time += Step;
            if (before)
                before(Time);
            // Both drivers work on the same input, sniper first, and the record is taken after
            // both. A key held by either shows up in it.
            Sniper.Update(Player(), Runtime(), Input, Time);
            Ride.Update(Player(), Runtime(), Input, Time);
            records.push_back(
                {Time, Input.VirtualHeld.contains(Action::ZoomIn), Input.VirtualHeld.contains(Action::Fire)});
        }
        return records;
    }
    Game::Yelt::Yelt& Player() { return *Rig.Session.Player; }
    Game::Scripts::ScriptRuntime& Runtime() { return *Rig.Session.Runtime; }

    Game::ViewerOptions Options;
    Soak::SoakRig Rig;
    Engine::Platform::Input Input;
    SniperTest Sniper;
    RideTest Ride;
    float Time = 0;
    std::vector<float> StrikeStarts;
};

// Scope zoom 2 and pitch 10, with ZoomIn held for the first 0.5 s and a short burst of fire later.
Game::ViewerOptions SniperOptions() {
    Game::ViewerOptions options;
    options.Sniper = std::make_pair(2.0f, 10.0f);
    options.Zoom = 0.5f;
    options.SniperFire = true;
    return options;
}

TEST(ScriptedLevelTestsTests, SniperModeZoomsAndFiresFromTheFirstStepOnTheGround) {
    struct Case {
        const char* Name;
        float Landing; // the player is in the air before this time
    };
    for (const Case c : {Case{"on the ground", 0}, Case{"in the air at 0.5", 0.8f}}) {
        DriverRun run(SniperOptions());
        // The ground flag is set again ahead of each step. In the second case the player lands at
        // 0.8 s, after the moment at which the mode would otherwise begin.
        const auto records = run.RunUntil(3, [&](float t) { run.Player().on_ground = t >= c.Landing; });
        ASSERT_TRUE(run.Player().sniper_mode) << c.Name;
        // The first step with t >= 0.5 on the ground started it.
        float started = -1;
        // ZoomIn is held from the very step that starts the mode, so the first record with it
        // gives the start time.
        for (const StepRecord& r : records) {
            if (r.ZoomIn) {
                started = r.T;
                break;
            }
        }
        // The start waits for both conditions, 0.5 s and the ground: the earliest is 0.5 in the
        // first case and 0.8 in the second. It has to come within one step of that.
        const float earliest = std::max(0.5f, c.Landing);
        EXPECT_GE(started, earliest) << c.Name;
        EXPECT_LT(started, earliest + Step) << c.Name;
        EXPECT_EQ(run.Player().scope->zoom, 2.0f) << c.Name;
        EXPECT_EQ(run.Player().scope->pitch, 10.0f) << c.Name;
        for (const StepRecord& r : records) {
            const float e = r.T - started;
            if (e < 0) {
                EXPECT_FALSE(r.ZoomIn || r.Fire) << c.Name << " " << r.T;
                continue;
            }
            // ZoomIn for half a second; Fire from 1.0 s to just under 1.1 s.
            if (e < 0.49f || e > 0.51f) {
                // Steps within 0.01 s of the edge are left unchecked, because rounding can put the
                // step due at 0.5 s on either side of it. The fire check below leaves the same
                // gaps around 1.0 and 1.1 s.
                EXPECT_EQ(r.ZoomIn, e < 0.5f) << c.Name << " " << e;
            }
            if (e < 0.99f || (e > 1.01f && e < 1.09f) || e > 1.11f) {
                EXPECT_EQ(r.Fire, e >= 1.0f && e < 1.1f) << c.Name << " " << e;
            }
        }
        const auto fired = std::count_if(records.begin(), records.end(), [](const StepRecord& r) { return r.Fire; });
        // 0.1 s at 60 steps a second is 6 steps; one more or less is allowed for rounding at the
        // two edges.
        EXPECT_GE(fired, 5) << c.Name;
        EXPECT_LE(fired, 7) << c.Name;
    }
}

TEST(ScriptedLevelTestsTests, WithoutZoomSecondsZoomInIsNeverHeldAndFireHoldsFire) {
    Game::ViewerOptions options;
    options.Sniper = std::make_pair(1.0f, 0.0f);
    // Unlike SniperFire, this holds the key from the start of the mode without a release. No zoom
    // time is set, so ZoomIn must stay up.
    options.Fire = true;
    DriverRun run(options);
    run.Player().on_ground = true;
    const auto records = run.RunUntil(2);
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const StepRecord& r) { return r.ZoomIn; }));
    // Fire from the start of the sniper mode on.
    for (const StepRecord& r : records)
        EXPECT_EQ(r.Fire, r.T >= 0.5f) << r.T;
}

TEST(ScriptedLevelTestsTests, TheStrikeScenePlaysOnceAtOneSecondWithOrWithoutSniperMode) {
    for (const bool sniper : {false, true}) {
        Game::ViewerOptions options = sniper ? SniperOptions() : Game::ViewerOptions{};
        options.Strike = 3;
        DriverRun run(options);
        run.Player().on_ground = true;
        run.RunUntil(4);
        // The run goes on for about three seconds after the scene is due, so a driver that started
        // it again on later steps would be caught.
        ASSERT_EQ(run.StrikeStarts.size(), 1u) << sniper;
        EXPECT_GE(run.StrikeStarts[0], 1.0f);
        EXPECT_LT(run.StrikeStarts[0], 1.0f + Step);
        EXPECT_TRUE(run.Runtime().StrikeScene);
        EXPECT_EQ(run.Player().sniper_mode, sniper);
    }
    // Without the option nothing plays.
    DriverRun idle(Game::ViewerOptions{});
    idle.RunUntil(2);
    EXPECT_TRUE(idle.StrikeStarts.empty());
    EXPECT_FALSE(idle.Runtime().StrikeScene);
    EXPECT_FALSE(idle.Player().sniper_mode);
    // With no options set, the drivers must not hold down a single key.
    EXPECT_TRUE(idle.Input.VirtualHeld.empty());
}

TEST(ScriptedLevelTestsTests, TeleportAndKillAfterTheDelay) {
    ScopedConsoleCapture console;
    Game::ViewerOptions options;
    options.Delay = 2;
    options.Teleport = Game::Flow::NamedPoint{"NORTH", {25, 5, 4}};
    options.Kill = "DOOR";
    DriverRun run(options);
    auto door = run.Rig.Spawn("DOOR", "YARD", {3, 3, 0});
    ASSERT_TRUE(door);
    // 1.98 s allows 118 steps, up to about 1.967 s, so the delay of 2 s has not passed. The next
    // call runs to about 2.033 s, past it by more than rounding could hide.
    run.RunUntil(1.98f);
    EXPECT_EQ(run.Runtime().CurrentArena, "YARD");
    EXPECT_EQ(run.Player().position, Vector3(5, 5, 0));
    EXPECT_FALSE(door->Dead);
    run.RunUntil(2.04f);
    EXPECT_EQ(run.Runtime().CurrentArena, "NORTH");
    EXPECT_EQ(run.Player().position, Vector3(25, 5, 4));
    EXPECT_EQ(run.Player().yaw, 90.0f);
    // Killed without a death script: it exploded.
    EXPECT_EQ(door->Health, 0);
    EXPECT_TRUE(door->Dead);
    // Once only: a moved player stays where he is.
    run.Player().position = {22, 2, 0};
    run.RunUntil(3);
    EXPECT_EQ(run.Player().position, Vector3(22, 2, 0));
    // A teleport that works prints nothing; only one that is refused leaves a line.
    EXPECT_TRUE(console.Out().empty()) << console.Out();
}

TEST(ScriptedLevelTestsTests, RideMountsTheFirstLiveObjectOfTheName) {
    Game::ViewerOptions options;
    options.Delay = 1;
    options.Ride = "XE";
    DriverRun run(options);
    auto older = run.Rig.Spawn("XE", "YARD", {2, 2, 0});
    auto plane = run.Rig.Spawn("XE", "YARD", {4, 4, 0});
    // The older object has the same name and was spawned first, so a search that ignored the flag
    // would choose it.
    older->Dead = true;
    run.RunUntil(0.98f);
    EXPECT_FALSE(run.Runtime().Rides->ride);
    run.RunUntil(1.04f);
    EXPECT_EQ(run.Runtime().Rides->ride, plane);
    // Mounting also moves the player to the plane's place.
    EXPECT_EQ(run.Player().position, Vector3(4, 4, 0));
}

TEST(ScriptedLevelTestsTests, NamesNoObjectHasAndTeleportsThatCannotOrNeedNotBeMade) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Line is the whole console output expected. Arena and Position are where the player ends up,
    // which for a refused teleport is where he started.
    struct Case {
        const char* Name;
        Game::Flow::NamedPoint Target;
        std::string Line;
        std::string Arena;
        Vector3 Position;
    };
    const Case cases[] = {
        {"a coordinate nan", {"NORTH", {25, nan, 4}}, "No teleport to NORTH: position not finite\n", "YARD", {5, 5, 0}},
        {"an infinite one", {"SOUTH", {infinity, 5, 4}}, "No teleport to SOUTH: position not finite\n", "YARD",
         {5, 5, 0}},
        {"an arena the level lacks", {"NOWHERE", {1, 2, 3}}, "", "NOWHERE", {1, 2, 3}},
    };
    // A coordinate that is not finite is refused with a message, and the player stays in YARD. An
    // arena the level lacks is not refused: its name becomes the current arena and the point is
    // taken as given, without a message.
    for (const Case& c : cases) {
        ScopedConsoleCapture console;
        Game::ViewerOptions options;
        options.Teleport = c.Target;
        options.Kill = "NOBODY";
        options.Ride = "NOTHING";
        DriverRun run(options);
        const auto objects = run.Runtime().Objects;
        run.RunUntil(1);
        EXPECT_EQ(console.Out(), c.Line) << c.Name;
        EXPECT_EQ(run.Runtime().CurrentArena, c.Arena) << c.Name;
        EXPECT_EQ(run.Player().position, c.Position) << c.Name;
        // The kill and the ride named nothing: every object lives and nothing is ridden.
        EXPECT_EQ(run.Runtime().Objects, objects) << c.Name;
        for (const auto& object : objects)
            EXPECT_FALSE(object->Dead) << c.Name;
        EXPECT_FALSE(run.Runtime().Rides->ride) << c.Name;
    }
    // The kill still runs after a refused teleport.
    Game::ViewerOptions options;
    options.Teleport = Game::Flow::NamedPoint{"NORTH", {nan, 5, 4}};
    options.Kill = "GUARD";
    ScopedConsoleCapture console;
    DriverRun run(options);
    auto guard = run.Runtime().FindObject("GUARD");
    ASSERT_TRUE(guard);
    run.RunUntil(0.5f);
    // The teleport and the kill are carried out separately, so the bad coordinate does not stop
    // the guard from being killed.
    EXPECT_EQ(guard->Health, 0);
}

TEST(ScriptedLevelTestsTests, TheBomberDropStartsPlacesThePlayerAndDropsOneBomb) {
    // Bomber set to 0 is still set: the scene starts and the player is placed as with 1, and only
    // the bomb is left out.
    for (const bool drop : {true, false}) {
        Game::ViewerOptions options;
        options.Delay = 1;
        options.Bomber = drop ? 1 : 0;
        DriverRun run(options);
        run.Player().yaw = 33;
        auto& runtime = run.Runtime();
        // An XE without the rideable flag is passed over.
        run.Rig.Spawn("XE", "YARD", {1, 1, 0});
        ScopedConsoleCapture console;
        // The hit is due one second after the delay of 1, so the bomber arena has no state yet
        // just before 2 s.
        run.RunUntil(1.98f);
        EXPECT_FALSE(runtime.ArenaStates.ContainsKey(RideTest::BomberArena));
        run.RunUntil(2.04f);
        // The hit on the plane's triangle group of DANT_5 came at delay + 1.
        EXPECT_TRUE(runtime.ArenaStates.ContainsKey(RideTest::BomberArena));
        // The only XE so far lacks the flag, so the player has not been moved.
        EXPECT_EQ(run.Player().position, Vector3(5, 5, 0));

        // The plane turns up: the player is put on it at once.
        auto plane = run.Rig.Spawn("XE", "YARD", {6, 7, 2});
        plane->Flags |= Game::Scripts::Rides::RideableFlag;
        run.RunUntil(2.5f);
        const Formats::Box box = runtime.WorldBox(*plane);
        // He stands one unit above the top of the plane's world box, at its x and y, and keeps the
        // yaw set at the start. This placing does not mount the plane; the test does that later.
        EXPECT_EQ(run.Player().position, Vector3(6, 7, box.Max.Z + 1));
        EXPECT_EQ(run.Player().yaw, 33.0f);
        // Placed once.
        run.Player().position = {8, 8, 0};
        run.RunUntil(3);
        EXPECT_EQ(run.Player().position, Vector3(8, 8, 0));

        // The ride runs: Fire on the first two steps only, and never without the drop.
        runtime.Rides->MountBomber(*plane);
        const auto records = run.RunUntil(3.5f);
        std::vector<bool> fire;
        for (const StepRecord& r : records)
            fire.push_back(r.Fire);
        // Index 0 is the first step after mounting, because the records start anew with each
        // RunUntil call. Fire is held for two steps and then released for the rest of the half
        // second.
        std::vector<bool> expected(fire.size(), false);
        if (drop)
            expected[0] = expected[1] = true;
        EXPECT_EQ(fire, expected) << drop;
        EXPECT_TRUE(console.Out().empty()) << console.Out();
    }
}

TEST(ScriptedLevelTestsTests, NoBombWhileTheRideIsLocked) {
    Game::ViewerOptions options;
    options.Bomber = 1;
    DriverRun run(options);
    auto plane = run.Rig.Spawn("XE", "YARD", {6, 7, 2});
    // Rideable and locked at once: the plane can be found and mounted, but the lock holds the bomb
    // back for the whole 1.5 s.
    plane->Flags |= Game::Scripts::Rides::RideableFlag | Game::Scripts::Rides::LockedFlag;
    run.Runtime().Rides->MountBomber(*plane);
    auto records = run.RunUntil(1.5f);
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const StepRecord& r) { return r.Fire; }));
    // Unlocked, the countdown starts.
    plane->Flags &= ~Game::Scripts::Rides::LockedFlag;
    records = run.RunUntil(2);
    // Guards the three lookups below. They show that the two steps of fire are counted from the
    // unlocking, not from the mounting.
    ASSERT_GE(records.size(), 3u);
    EXPECT_TRUE(records[0].Fire && records[1].Fire && !records[2].Fire);
}

TEST(ScriptedLevelTestsTests, TheRideStatus) {
    Soak::SoakRig rig;
    auto& runtime = *rig.Session.Runtime;
    auto plane = rig.Spawn("XE", "YARD", {6, 7, 2});
    auto board = rig.Spawn("GUARD", "YARD", {3, 3, 0});
    // Each call has a capture of its own, so the text returned is that of one status and never
    // includes an earlier one.
    auto status = [&] {
        ScopedConsoleCapture console;
        runtime.PrintRideStatus();
        return console.Out();
    };
    EXPECT_EQ(status(), "");
    runtime.Rides->Mount(*board);
    // An ordinary ride prints its name alone; the second line appears only for one mounted as a
    // bomber.
    EXPECT_EQ(status(), "riding GUARD\n");
    runtime.Rides->Dismount();
    runtime.Rides->MountBomber(*plane);
    // Printed with one decimal, so 42.75 becomes 42.8.
    runtime.Rides->bomber->view = 42.75f;
    runtime.Rides->bomber->bombs = 7;
    EXPECT_EQ(status(), "riding XE\nbomber view 42.8, locked false, bombs 7\n");
    // Set after mounting: the status has to read the lock from the plane's flags when it prints,
    // not remember it from the start of the ride.
    plane->Flags |= Game::Scripts::Rides::LockedFlag;
    EXPECT_EQ(status(), "riding XE\nbomber view 42.8, locked true, bombs 7\n");
}

} // namespace
} // namespace Qor::Tests
