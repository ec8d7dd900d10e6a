/*
 * Checks how the script runtime answers geometry queries over a small level of flat floors at
 * height 0, and how hits on a floor's triangle groups run scripts or remove triangles. Rays and
 * sweeps search the arenas named by CurrentArena and SecondArena, which many tests set by hand.
 * Group tests write flags, mask and script into HALL's arena state, then hit the group directly or
 * let the player stand on it. Hits leave their mark in globals, counters and group states that
 * last as long as the rig, so no rig is shared between tests.
 */
#include "RuntimeRig.h"

#include "engine/platform/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// HALL's group 1 is its first floor triangle (0, 0, 0), (10, 0, 0), (10, 10, 0): below x > y.
constexpr Vector3 kOnGroup{7, 3, 0};
// Here x = 3 is less than y = 7, so the point lies in the floor's other triangle, which belongs to
// no group and is reported as group 0.
constexpr Vector3 kOffGroup{3, 7, 0};

// The runtime level with YARD's floor laid over HALL's (x 0..10), its first triangle in group 2.
Tests::LevelFixture OverlappingFloors() {
    Tests::LevelFixture level = Tests::RuntimeLevel();
    // Index 1 is YARD in the level's order HALL, YARD, CAVE. Group 2 instead of HALL's 1 lets a
    // test tell from the group number which of two coinciding floors answered.
    level.Arenas[1].Geometry = Tests::FloorGeometry(0, 10, "FLOOR", 2);
    return level;
}

// A script that counts in global variable 0: the spawn script of an XB in HALL.
std::int32_t CountingScript(const RuntimeRig& rig) {
    return rig.Scripts->SpawnScripts.At("HALL$XB");
}

// Groups count from 1 and these arrays from 0, so slot 0 holds group 1. The state is reached
// through a pointer into the runtime, so the writes take effect for the next hit without any
// further call.
void SetUpGroup(ScriptRuntime& runtime, std::int32_t flags, std::int32_t scriptMask, std::int32_t script) {
    auto state = runtime.ArenaStateOf("HALL");
    state->GroupHitFlags[0] = flags;
    state->GroupHitMasks[0] = scriptMask;
    state->GroupHitScripts[0] = script;
}

TEST(ScriptRuntimeGeometryTests, RaysAskTheCurrentAndSecondArenaAndEqualHitsGoToTheCurrent) {
    RuntimeRig rig(OverlappingFloors());
    ScriptRuntime& runtime = *rig.Runtime;
    const Vector3 from = kOnGroup + Vector3{0, 0, 5};
    const Vector3 to = kOnGroup + Vector3{0, 0, -5};

    // Both floors are met at the same point, so distance can't decide. YARD comes after HALL in
    // the level, so its win here, and HALL's win once the names are swapped, show that the role
    // decides and not the level's order.
    runtime.CurrentArena = "YARD";
    runtime.SecondArena = "HALL";
    auto hit = runtime.Raycast(from, to);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Arena, "YARD");
    EXPECT_EQ(hit->Group, 2);
    // The ray runs from z = 5 to z = -5 and meets the floor exactly halfway, so the point can be
    // compared without a tolerance.
    EXPECT_EQ(hit->Point, kOnGroup);
    EXPECT_EQ(hit->Normal, (Vector3{0, 0, 1}));

    runtime.CurrentArena = "HALL";
    runtime.SecondArena = "YARD";
    hit = runtime.Raycast(from, to);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Arena, "HALL");
    EXPECT_EQ(hit->Group, 1);
    EXPECT_EQ(runtime.ActiveArenas().size(), 2u);

    // CAVE is neither current nor second: its floor is not seen.
    EXPECT_FALSE(runtime.Raycast({45, 5, 5}, {45, 5, -5}));
    // The ray toward the other triangle of the floor finds no group.
    hit = runtime.Raycast(kOffGroup + Vector3{0, 0, 5}, kOffGroup + Vector3{0, 0, -5});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Group, 0);
}

TEST(ScriptRuntimeGeometryTests, WithoutACurrentArenaRaysTestEveryArena) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // An empty CurrentArena is what widens the search to the whole level; a test that sets the
    // name beforehand would see CAVE's floor no longer.
    ASSERT_TRUE(runtime.CurrentArena.empty());
    const auto active = runtime.ActiveArenas();
    EXPECT_EQ(std::vector<std::string>(active.begin(), active.end()), (std::vector<std::string>{"HALL", "YARD", "CAVE"}));
    const auto hit = runtime.Raycast({45, 5, 5}, {45, 5, -5});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Arena, "CAVE");
    // Between the arenas there is no floor.
    EXPECT_FALSE(runtime.Raycast({15, 5, 5}, {15, 5, -5}));
}

TEST(ScriptRuntimeGeometryTests, OneArenaQueriesAndTheFloorTable) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    EXPECT_TRUE(runtime.RaycastArena("CAVE", {45, 5, 5}, {45, 5, -5}));
    EXPECT_FALSE(runtime.RaycastArena("HALL", {45, 5, 5}, {45, 5, -5}));
    EXPECT_FALSE(runtime.RaycastArena("NOWHERE", {45, 5, 5}, {45, 5, -5}));
    EXPECT_TRUE(runtime.HasFloorAt("HALL", {5, 5, 1}, {5, 5, -1}));
    // The segment ends at z = 1 and the floor lies at 0. A floor further along the same line
    // doesn't count, just what lies between the two ends.
    EXPECT_FALSE(runtime.HasFloorAt("HALL", {5, 5, 3}, {5, 5, 1}));
    EXPECT_FALSE(runtime.HasFloorAt("NOWHERE", {5, 5, 1}, {5, 5, -1}));
    EXPECT_TRUE(runtime.GetArenaBsp("YARD"));
    EXPECT_FALSE(runtime.GetArenaBsp("NOWHERE"));
    EXPECT_EQ(runtime.ArenaFloor("HALL"), 0.0f);
    // An unknown arena answers -1000, which can't be mistaken for HALL's real floor height of 0.
    EXPECT_EQ(runtime.ArenaFloor("NOWHERE"), -1000.0f);
}

// The runtime asks the arena space's own trees where they read the level's flag words, so a
// level builds each arena's tree once.
TEST(ScriptRuntimeGeometryTests, TheRuntimeSharesTheSpacesTreeOfEachArena) {
    RuntimeRig rig;
    for (const auto& arena : rig.Level->Arenas) {
        const Collision::ArenaSpace::Entry* entry = rig.Space->FindByName(arena->Name);
        ASSERT_TRUE(entry) << arena->Name;
        // Pointers are compared, not contents: a second tree built from the same triangles would
        // fail here, and would not notice when the flag words of the shared one change.
        EXPECT_EQ(rig.Runtime->GetArenaBsp(arena->Name), entry->Bsp) << arena->Name;
    }
}

// The yes-or-no ray of the opcodes answers as the full ray query does, over every arena choice,
// before and after a group's triangles stop being solid, and with the arenas switched between
// one query and the next (the trees found for one pair of arenas must not answer for the next).
TEST(ScriptRuntimeGeometryTests, TheYesOrNoRayAgreesWithTheFullRayAcrossArenaSwitchesAndGroupChanges) {
    struct Arenas {
        const char* Current;
        const char* Second;
    };
    // The rows cover one arena, two in both orders, the same arena twice, no arena at all, and an
    // unknown name in either place. Neighbouring rows differ, so an answer kept from the row
    // before shows up as a disagreement.
    const Arenas choices[] = {
        {"HALL", ""}, {"YARD", "HALL"}, {"HALL", "YARD"}, {"CAVE", ""}, {"", ""},
        {"HALL", "HALL"}, {"NOWHERE", "CAVE"}, {"YARD", ""}, {"HALL", "NOWHERE"},
    };
    struct Segment {
        const char* Name;
        Vector3 From;
        Vector3 To;
    };
    // Besides plain hits and misses there are the awkward segments: one running level at z = 1,
    // one whose two ends are the same point on the floor, and one that meets the floor from its
    // back. The expected answer isn't written down; whatever the full ray says is what the short
    // one has to say.
    const Segment segments[] = {
        {"down onto group 1", kOnGroup + Vector3{0, 0, 5}, kOnGroup + Vector3{0, 0, -5}},
        {"down beside the group", kOffGroup + Vector3{0, 0, 5}, kOffGroup + Vector3{0, 0, -5}},
        {"down into CAVE", {45, 5, 5}, {45, 5, -5}},
        {"between the arenas", {15, 5, 5}, {15, 5, -5}},
        {"level above the floor", {2, 2, 1}, {8, 8, 1}},
        {"of no length on the floor", kOnGroup, kOnGroup},
        {"up from below the floor", kOnGroup + Vector3{0, 0, -5}, kOnGroup + Vector3{0, 0, 5}},
    };
    RuntimeRig rig(OverlappingFloors());
    ScriptRuntime& runtime = *rig.Runtime;
    int hits = 0;
    int misses = 0;
    // The same runtime serves both passes, so trees remembered in the first pass are still there
    // when the groups change. A fresh rig for the second pass would hide an answer that had gone
    // stale.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            runtime.SetGroupState("HALL", 1, 0);
            runtime.SetGroupState("YARD", 2, 0);
        }
        for (const Arenas& arenas : choices) {
            for (const Segment& segment : segments) {
                SCOPED_TRACE(std::string(arenas.Current) + "/" + arenas.Second + ", " + segment.Name +
                             (pass == 1 ? ", groups gone" : ""));
                runtime.CurrentArena = arenas.Current;
                runtime.SecondArena = arenas.Second;
                const bool full = runtime.Raycast(segment.From, segment.To).has_value();
                EXPECT_EQ(runtime.RayHits(segment.From, segment.To), full);
                (full ? hits : misses) += 1;
            }
        }
    }
    // Two queries that miss everywhere would agree as well, so the comparison means something only
    // if both outcomes occurred.
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
    runtime.CurrentArena = "HALL";
    runtime.SecondArena.clear();
    EXPECT_FALSE(runtime.RayHits(kOnGroup + Vector3{0, 0, 5}, kOnGroup + Vector3{0, 0, -5}))
        << "group 1 is gone from HALL's floor";
    // The neighbouring triangle of the same floor still stops the ray: the change reaches the
    // triangles of the group and not the whole floor.
    EXPECT_TRUE(runtime.RayHits(kOffGroup + Vector3{0, 0, 5}, kOffGroup + Vector3{0, 0, -5}));
}

// The trees and floors found by name are remembered between queries: asking in any order for
// known, unknown and empty names gives the dictionaries' own answers, and an arena added after
// its name was asked for unknown is found once it is there.
TEST(ScriptRuntimeGeometryTests, ArenaTreesAndFloorsFoundByNameFollowTheTables) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // The order matters: YARD follows itself, known names follow unknown and empty ones, and the
    // second round starts with HALL right after the empty name. A remembered last name that is
    // matched wrongly would return its neighbour's tree or floor.
    const char* names[] = {"HALL", "YARD", "HALL", "", "CAVE", "NOWHERE", "YARD", "YARD", "CAVE", "HALL", ""};
    for (int round = 0; round < 2; ++round) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            // The tables are read directly for the expected answer. Find gives a null pointer for
            // a name that isn't there, which has to turn into a null tree and a floor of -1000.
            const std::shared_ptr<Collision::Bsp>* tree = runtime.Bsps.Find(name);
            EXPECT_EQ(runtime.GetArenaBsp(name), tree ? *tree : nullptr);
            const float* floor = runtime.ArenaFloors.Find(name);
            EXPECT_EQ(runtime.ArenaFloor(name), floor ? *floor : -1000.0f);
            Vector3 point;
            // RayCast returns a negative number when it meets nothing, so 0 already counts as a
            // hit. The test of the pointer comes first because unknown names have no tree to ask.
            const bool floorBelow = tree && (*tree)->RayCast({5, 5, 1}, {5, 5, -1}, Collision::Bsp::AllSurfaces, point,
                                                             Collision::Bsp::UseArenaMask) >= 0;
            EXPECT_EQ(runtime.HasFloorAt(name, {5, 5, 1}, {5, 5, -1}), floorBelow);
        }
    }
    // Asking before the entry exists is the point of these two lines: they give the runtime the
    // chance to remember "unknown", which the entries added next must overrule.
    ASSERT_FALSE(runtime.GetArenaBsp("ANNEX"));
    ASSERT_EQ(runtime.ArenaFloor("ANNEX"), -1000.0f);
    runtime.Bsps.GetOrAdd("ANNEX") = runtime.Bsps.At("CAVE");
    runtime.ArenaFloors.GetOrAdd("ANNEX") = -7.0f;
    EXPECT_EQ(runtime.GetArenaBsp("ANNEX"), runtime.Bsps.At("CAVE"));
    EXPECT_EQ(runtime.ArenaFloor("ANNEX"), -7.0f);
    EXPECT_TRUE(runtime.RaycastArena("ANNEX", {45, 5, 5}, {45, 5, -5}));
}

TEST(ScriptRuntimeGeometryTests, ASweptBoxStopsOnTheFloorWithTheNodesNormalAndTheGroup) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.CurrentArena = "HALL";
    // The last argument holds half sizes: with a half height of 1 the centre comes to rest near z
    // = 1, not at the floor's 0. The second sweep ends with its centre at z = 3 and its underside
    // at 2, so it touches nothing.
    const auto hit = runtime.SweepArenas(kOnGroup + Vector3{0, 0, 5}, kOnGroup + Vector3{0, 0, -5}, {0.5f, 0.5f, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Arena, "HALL");
    EXPECT_EQ(hit->Group, 1);
    EXPECT_EQ(hit->Normal, (Vector3{0, 0, 1}));
    EXPECT_NEAR(hit->Point.Z, 1.0f, 0.05f) << "the box rests on the floor";
    EXPECT_FALSE(runtime.SweepArenas({5, 5, 5}, {5, 5, 3}, {0.5f, 0.5f, 1}));
}

TEST(ScriptRuntimeGeometryTests, TheGroupUnderThePlayerAndTheCentresOfAGroup) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    runtime.CurrentArena = "HALL";
    runtime.PlayerPosition = kOnGroup;
    EXPECT_EQ(runtime.GroupUnderPlayer(), 1);
    runtime.PlayerPosition = kOffGroup;
    EXPECT_EQ(runtime.GroupUnderPlayer(), 0);
    runtime.PlayerPosition = {15, 5, 0};
    // Group 0 stands for two cases, a floor without a group and no floor at all, so a caller can't
    // tell them apart by this number.
    EXPECT_EQ(runtime.GroupUnderPlayer(), 0) << "nothing below";

    const auto centres = runtime.GroupTriangleCentres("HALL", 1);
    ASSERT_EQ(centres.size(), 1u);
    // A centre is the mean of the three corners (0, 0), (10, 0) and (10, 10): x = 20 / 3 and y =
    // 10 / 3.
    EXPECT_NEAR(centres[0].X, 20.0f / 3, 1e-5f);
    EXPECT_NEAR(centres[0].Y, 10.0f / 3, 1e-5f);
    EXPECT_TRUE(runtime.GroupTriangleCentres("HALL", 2).empty());
    EXPECT_TRUE(runtime.GroupTriangleCentres("NOWHERE", 1).empty());
    runtime.SetGroupState("HALL", 1, 4);
    EXPECT_TRUE(runtime.GroupTriangleCentres("HALL", 1).empty()) << "a group that lets things through is gone";
}

TEST(ScriptRuntimeGeometryTests, GroupHitsFollowTheGroupsFlagsAndScriptMask) {
    struct Case {
        const char* Name;
        std::int32_t Flags;
        std::int32_t ScriptMask;
        std::int32_t Amount;
        std::int32_t Result;
        std::int32_t Counter;
        bool Disappears;
    };
    // The hits below are of kind 8. Flag 0x08 matches that kind, and only with it do 0x80 (the
    // group disappears), 0x40 (the script is forced) and 0x20 (an effect is reported) appear to
    // act here; mask 0x08 runs the script without any flag. In the result, 1 means the script ran
    // and 2 adds the effect, so 0x28 with mask 0x08 gives 3. The counter grows by the amount when
    // the script runs and stays at 0 otherwise.
    const Case cases[] = {
        {"no matching bit", 0x02, 0x08, 3, 1, 3, false},
        {"script mask misses", 0x08, 0x02, 3, 0, 0, false},
        {"forced script raises the amount to 1", 0x48, 0x00, 0, 1, 1, false},
        {"forced script keeps an amount of 2", 0x48, 0x00, 2, 1, 2, false},
        {"disappears, script mask misses", 0x88, 0x02, 1, 0, 0, true},
        {"disappears, script runs", 0x88, 0x08, 1, 1, 1, true},
        {"reports an effect", 0x28, 0x08, 1, 3, 1, false},
        {"effect bit without a matching kind", 0x22, 0x08, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A rig for each row, since the counter, global 0 and a vanished group would carry over
        // into the next.
        RuntimeRig rig;
        ScriptRuntime& runtime = *rig.Runtime;
        SetUpGroup(runtime, c.Flags, c.ScriptMask, CountingScript(rig));
        EXPECT_EQ(runtime.GroupHit("HALL", 1, c.Amount, 8, -11), c.Result);
        auto state = runtime.ArenaStateOf("HALL");
        EXPECT_EQ(state->GroupCounters[0], c.Counter);
        const bool ran = (c.Result & 1) != 0;
        EXPECT_EQ(rig.Global(0), ran ? 1.0f : 0.0f);
        if (ran) {
            EXPECT_EQ(state->HitScripts->HitType, -11);
        }
        const auto group = rig.Groups->Find("HALL", 1);
        EXPECT_EQ(group->State, c.Disappears ? Level::TriangleGroups::StateFlags : 0);
        if (c.Disappears) {
            EXPECT_FALSE(runtime.RaycastArena("HALL", kOnGroup + Vector3{0, 0, 5}, kOnGroup - Vector3{0, 0, 5}))
                << "a gone group no longer stops rays";
        }
    }
}

TEST(ScriptRuntimeGeometryTests, GroupsOutsideOneToSixteenAreNeverHit) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // Flags 0xC8 combine disappearing, a forced script and the matching kind, so group 1 would
    // react to this hit at once. A number 0 or 17 that strayed onto its slot would therefore show
    // in global 0 or in the group's state.
    SetUpGroup(runtime, 0xC8, 0xFF, CountingScript(rig));
    EXPECT_EQ(runtime.GroupHit("HALL", 0, 1, 8, 0), 0);
    EXPECT_EQ(runtime.GroupHit("HALL", 17, 1, 8, 0), 0);
    EXPECT_EQ(rig.Global(0), 0.0f);
    EXPECT_EQ(rig.Groups->Find("HALL", 1)->State, 0);
    const RayHit hit{kOnGroup, {0, 0, 1}, "HALL", 1};
    EXPECT_EQ(runtime.GroupHitAt(hit, 1, 8, 0), 1) << "the hit's arena and group";
}

// Steps the player and the runtime through one tick of two fixed steps.
void StepTick(RuntimeRig& rig, Engine::Platform::Input& input) {
    for (int i = 0; i < 2; ++i) {
        // The player moves first, so the touches of this step are there when the runtime looks for
        // them. Two steps of 1/60 second make one tick of 1/30.
        rig.Player->Update(input, 1.0f / 60.0f);
        rig.Runtime->Update(1.0f / 60.0f);
    }
}

TEST(ScriptRuntimeGeometryTests, StandingOnAGroupedFloorRunsItsTouchScriptOncePerTick) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    Engine::Platform::Input input;
    rig.Player->PlaceAt(kOnGroup, 0);
    StepTick(rig, input);
    ASSERT_EQ(runtime.CurrentArena, "HALL");
    // The group is set up after a first tick, when the runtime has found the player's arena, so
    // that tick isn't counted. Mask 0x08 is the touch kind; flags of 0 leave the floor in place.
    SetUpGroup(runtime, 0, 0x08, CountingScript(rig));
    for (int tick = 0; tick < 10; ++tick) {
        StepTick(rig, input);
    }
    // Ten ticks hold twenty player steps, yet the script runs ten times: repeated touches of one
    // group within a tick count once.
    EXPECT_EQ(rig.Global(0), 10.0f);
    EXPECT_EQ(runtime.ArenaStateOf("HALL")->GroupCounters[0], 0) << "a touch counts 0";
    EXPECT_EQ(runtime.GroupHitsThisTick, (std::unordered_set<std::int32_t>{1}));
    EXPECT_TRUE(rig.Player->TouchedTriangles().empty()) << "the touches were taken";

    // Touches of the other triangle, or in another arena, hit nothing.
    rig.Player->PlaceAt(kOffGroup, 0);
    StepTick(rig, input);
    StepTick(rig, input);
    EXPECT_EQ(rig.Global(0), 10.0f);
    EXPECT_TRUE(runtime.GroupHitsThisTick.empty());
}

TEST(ScriptRuntimeGeometryTests, AFloorThatDisappearsOnTouchDropsThePlayer) {
    RuntimeRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    Engine::Platform::Input input;
    rig.Player->PlaceAt(kOnGroup, 0);
    StepTick(rig, input);
    // Flag 0x08 matches the touch and 0x80 removes the group, while mask 0x02 keeps the script
    // out. Disappearing thus doesn't depend on the script running.
    SetUpGroup(runtime, 0x88, 0x02, CountingScript(rig));
    StepTick(rig, input);
    EXPECT_EQ(rig.Global(0), 0.0f) << "the script mask has no touch bit";
    EXPECT_EQ(rig.Groups->Find("HALL", 1)->State, Level::TriangleGroups::StateFlags);
    // Ten ticks are a third of a second, time enough to fall more than one unit once nothing holds
    // the player.
    for (int tick = 0; tick < 10; ++tick) {
        StepTick(rig, input);
    }
    EXPECT_LT(rig.Player->position.Z, -1.0f) << "the floor below is gone";
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
