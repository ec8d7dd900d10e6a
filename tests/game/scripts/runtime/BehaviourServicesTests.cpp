// The runtime's services as the items, twisters, doors and the break-up reach them: the queries
// that the link answers itself rather than forwarding to one of the runtime's operations.

#include "RuntimeRig.h"

#include "game/scripts/behaviours/IBehaviourRuntime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// Sets fields of the runtime directly and asks its Services for the answer, one table of cases per
// query. Group hits are looked up in the named arena's own state, where either a flag or a script
// is enough. Whether an arena is shown depends on the current arena, the second arena and its
// active switch.
TEST(BehaviourServicesTests, AGroupIsWatchedByItsHitFlagOrItsHitScriptAndNoOtherGroupIs) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // Groups count from 1 but the arrays from 0, so index 2 is group 3, index 4 is group 5 and
    // index 15 is group 16.
    runtime.ArenaStateOf("HALL")->GroupHitFlags[2] = 1;
    runtime.ArenaStateOf("HALL")->GroupHitScripts[4] = 100;
    runtime.ArenaStateOf("HALL")->GroupHitFlags[15] = 1;
    struct Case {
        const char* arena;
        std::int32_t group;
        bool watched;
    };
    // Groups 0, -1 and 17 lie outside the arrays and must answer false.
    const Case cases[] = {
        {"HALL", 3, true},   {"HALL", 5, true},  {"HALL", 16, true},  {"HALL", 4, false},
        {"HALL", 1, false},  {"YARD", 3, false}, {"HALL", 0, false},  {"HALL", 17, false},
        {"HALL", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime.Services().WatchesGroupHits(c.arena, c.group), c.watched) << c.arena << " group " << c.group;
    }
}

TEST(BehaviourServicesTests, TheCurrentArenaIsShownAndTheSecondOneOnlyWhileItIsActive) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.CurrentArena = "HALL";
    runtime.SecondArena = "YARD";
    struct Case {
        bool secondActive;
        const char* arena;
        bool shown;
    };
    const Case cases[] = {
        {false, "HALL", true}, {false, "YARD", false}, {true, "YARD", true},
        {true, "HALL", true},  {true, "CAVE", false},  {true, "", false},
    };
    for (const Case& c : cases) {
        // Only the switch changes between cases; YARD stays named as the second arena even while
        // hidden.
        runtime.SecondActive = c.secondActive;
        EXPECT_EQ(runtime.Services().IsArenaShown(c.arena), c.shown)
            << c.arena << (c.secondActive ? " beside an active YARD" : " beside a hidden YARD");
    }
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
