/*
 * Saves a script runtime as JSON text, restores the text into a second, fresh runtime and compares
 * the two. One test fills a level with linked objects, animations, fans and groups and demands the
 * identical text back. Two tables of cases then edit the JSON saved from three plain objects, and
 * each edit must either restore to a stated value or raise an error with a stated message. The
 * remaining tests cover when saving is allowed and how triangle groups are written and loaded.
 * Objects are matched across runtimes by instance id or by position in the list, since their
 * pointers differ.
 */
#include "SnapshotRig.h"

#include "game/scripts/GroupSnapshot.h"

#include "game/player/Scope.h"
#include "runtime/core/Exceptions.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

using Json = nlohmann::json;
using ObjectPtr = ScriptRuntime::ObjectPtr;

// NaN is unequal even to itself, so a restored NaN has to be checked with std::isnan, while
// Infinity can be compared with EXPECT_EQ.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The level the round trip saves: a box object, a linked pair led by HALL's controller, an object
// with yaw NaN and bit 31 in its flags, a dead object still referenced, script and arena
// animations, two fans, both item slots, a hidden group and a player with items.
struct PopulatedRig : SnapshotRig {
    PopulatedRig() {
        // This tick has to come first: it starts HALL and places its own objects, the guard and
        // the medical kit, which the round trip counts along with the spawned ones.
        WalkTo({5, 5, 0});
        ScriptRuntime& runtime = *Runtime;
        Box = runtime.SpawnBoxObject(*Controller(), {2, 2, 0}, {1, 2, 3}, "CRATE", 0);
        First = Spawn("GUARD", {1, 1, 0});
        Second = Spawn("GUARD", {2, 1, 0});
        First->Linked = Second;
        Second->Linked = First;
        First->Leader = Controller();
        Second->Leader = runtime.ArenaStateOf("HALL")->HitScripts;
        First->Yaw = NaN;
        // The two animations come from different sources, a script record here and an arena
        // animation found by name below, because the snapshot writes each kind of reference
        // differently.
        First->PlayAnimation(runtime.GetAnimation(*First, Animations.Record), 1);
        First->Flags = 0x80000001u;
        Second->PlayAnimation(runtime.FindArenaAnimation("HALL", "WAVE"), 1);
        Second->Variables = {1.5f, -2, 0, 1e-7f};
        Dead = Spawn("XB", {3, 1, 0});
        // The reference is made while the object lives and is kept when the object is deleted. The
        // save therefore meets a pointer to something no longer in Objects and must write null for
        // it.
        Second->CowTarget = Dead;
        runtime.DeleteObject(*Dead);
        runtime.AlienTarget = Second;
        runtime.Items->bomb = First;
        runtime.Items->decoy = Box;
        runtime.Fans->Add("HALL", 1, "FAN1", 3, 1, 50);
        runtime.Fans->Add("HALL", 2, "FAN2", 4, 1, 25);
        runtime.SetGroupState("HALL", 1, 0);
        runtime.GlobalFlags = -5;
        runtime.ShatterDirection = {0, 1, 0};
        Player->GiveItem("SW_DUMMY");
        Player->GiveItem("SW_HBOMB");
        Player->health = 77;
        Player->scope->chamber = 2;
    }

    ObjectPtr Box, First, Second, Dead;
};

// Finds an object again after a restore, where the instance id is the same but the pointer is new.
// Gives null when no object has the id, so callers check the result before using it.
ObjectPtr ByInstance(ScriptRuntime& runtime, std::int32_t instance) {
    for (const auto& object : runtime.Objects) {
        if (object->InstanceId == instance) {
            return object;
        }
    }
    return nullptr;
}

// Runs python3 on the text: it checks that no blank stands between tokens and that every object's
// keys are in ascending byte order, then prints the text's SHA-256.
std::string IndependentCheck(const std::string& text) {
    const Tests::TempFolder folder;
    const std::string path = folder / "state.json";
    Tests::WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    // The scan tracks strings and escapes so that blanks inside a string are allowed and an
    // escaped quote does not end it. Keys are compared as UTF-8 bytes, at each nesting level,
    // through the pairs hook. sys.exit with a text ends Python with exit code 1, which the caller
    // sees as a failure.
    const char* script = R"(
import hashlib, json, sys
data = open(sys.argv[1], 'rb').read()
text = data.decode('utf-8')
inside = False
escaped = False
for c in text:
    if inside:
        if escaped: escaped = False
        elif c == '\\': escaped = True
        elif c == '"': inside = False
    elif c == '"': inside = True
    elif c in ' \t\r\n': sys.exit('blank between tokens')
def pairs(items):
    keys = [k.encode('utf-8') for k, _ in items]
    if keys != sorted(keys): sys.exit('keys out of order: %r' % keys)
    return dict(items)
json.loads(text, object_pairs_hook=pairs)
print(hashlib.sha256(data).hexdigest())
)";
    const Tests::ToolRun run = Tests::RunTool({Tests::Python, "-c", script, path});
    // An EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string. After a failure the function goes on and the hash comparison
    // fails as well.
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return run.Output.substr(0, run.Output.find('\n'));
}

// Comparing the second text with the first shows only that saving and restoring agree with each
// other. The checks that follow therefore look into the restored runtime and into the JSON, so
// that a value lost in both directions is still noticed.
TEST(SnapshotTests, ARestoredLevelSavesTheSameTextAgain) {
    PopulatedRig source;
    const std::string text = source.Runtime->SaveStateJson();
    const Json state = Json::parse(text);
    // Five objects are expected: the box and the two linked guards, plus the two the level placed
    // itself. The deleted XB has already left the list.
    const std::size_t live = source.Runtime->Objects.size();
    ASSERT_EQ(live, 5U) << "the three spawned, the placed guard and the medical kit";
    ASSERT_EQ(state["level"]["objects"].size(), live) << "the dead object is not saved";

    SnapshotRig target;
    target.Runtime->RestoreStateJson(text);
    EXPECT_EQ(target.Runtime->SaveStateJson(), text);

    ScriptRuntime& runtime = *target.Runtime;
    EXPECT_EQ(runtime.NextInstance, source.Runtime->NextInstance);
    ASSERT_EQ(runtime.Objects.size(), live);
    const ObjectPtr box = ByInstance(runtime, source.Box->InstanceId);
    ASSERT_TRUE(box);
    ASSERT_EQ(runtime.BoxObjects.size(), 1U);
    EXPECT_EQ(runtime.BoxObjects[0], box);
    // The box object's model is not looked up by type but rebuilt from the saved size, so its
    // extent must come out as the 1 by 2 by 3 it was spawned with.
    EXPECT_EQ(box->Model->Bounds.Max - box->Model->Bounds.Min, (Vector3{1, 2, 3}));
    const ObjectPtr first = ByInstance(runtime, source.First->InstanceId);
    const ObjectPtr second = ByInstance(runtime, source.Second->InstanceId);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Linked, second);
    EXPECT_EQ(second->Linked, first);
    // Controllers and hit-script objects are not in the objects array. References to them are
    // saved by arena and must resolve to the new runtime's own objects, not to fresh copies.
    EXPECT_EQ(first->Leader, runtime.ArenaStateOf("HALL")->Controller);
    EXPECT_EQ(second->Leader, runtime.ArenaStateOf("HALL")->HitScripts);
    EXPECT_TRUE(std::isnan(first->Yaw));
    EXPECT_EQ(first->Flags, 0x80000001u);
    EXPECT_FALSE(second->CowTarget) << "the dead object comes back as none";
    EXPECT_EQ(first->Animation, runtime.GetAnimation(*first, target.Animations.Record));
    EXPECT_EQ(second->Animation, runtime.FindArenaAnimation("HALL", "WAVE"));
    EXPECT_EQ(runtime.AlienTarget, second);
    EXPECT_EQ(runtime.Items->bomb, first);
    EXPECT_EQ(runtime.Items->decoy, box);
    EXPECT_EQ(runtime.Fans->fans.size(), 2U);
    EXPECT_EQ(runtime.Groups->Find("HALL", 1)->State, 0x30);
    // The mask keeps the group byte at the top and the two state bits. 0x01000030 means group 1
    // with both state bits set, so the hiding has reached the level's triangles and not just the
    // group's record.
    EXPECT_EQ(target.Level->FlagsOf(0)[0] & 0xFF000030, 0x01000030) << "the hidden group's triangle";
    EXPECT_EQ(target.Player->health, 77);
    EXPECT_EQ(target.Player->inventory->slots, source.Player->inventory->slots);
    EXPECT_EQ(runtime.PreviousPlayerPosition, target.Player->position);

    // Newest first: the second of the pair, the first, the box object.
    const Json& level = state["level"];
    // JSON has no literal for NaN, so it is written as a string.
    EXPECT_EQ(level["objects"][1]["variables"]["Yaw"], "NaN");
    // Flags are unsigned in memory but saved as a signed 32-bit number: 0x80000001 becomes
    // -2147483647, and the restore has to turn it back into the same bits.
    EXPECT_LT(level["objects"][1]["variables"]["Flags"].get<std::int64_t>(), 0) << "bit 31 is the sign";
    // An object reference is an index into the saved array. The array runs newest first, so the
    // second guard, spawned last of those still alive, is entry 0.
    EXPECT_EQ(level["alien_target"], (Json{{"#obj", 0}}));
    EXPECT_TRUE(level["objects"][0]["variables"]["CowTarget"].is_null());
    EXPECT_EQ(level["objects"][2]["box"], Json::array({1.0, 2.0, 3.0}));
    EXPECT_FALSE(level["objects"][1].contains("box"));
    EXPECT_EQ(level["arenas"]["HALL"]["Controller"], (Json{{"#fixed", "arena:HALL"}}));
    // A group is saved as a pair of state and texture, under its arena and its number written as a
    // string. Null in the second place means that no texture override is set.
    EXPECT_EQ(level["groups"], (Json{{"HALL", {{"1", {0x30, nullptr}}}}}));
    // This count is tied to the set of saved fields, so adding or removing one means changing it
    // here.
    EXPECT_EQ(level["objects"][0]["variables"].size(), 108U);
    // An arena animation is referenced by its name; one that belongs to a script record is written
    // as CMI_ followed by the record in hex.
    EXPECT_EQ(level["objects"][0]["variables"]["Animation"], (Json{{"#anim", "WAVE"}}));
    EXPECT_EQ(level["objects"][1]["variables"]["Animation"], (Json{{"#anim", "CMI_1a2b"}}));

    const std::string independent = IndependentCheck(text);
    // The state hash is the first 16 hex digits of the text's SHA-256, that is its first 8 bytes.
    // Python computes the digest separately, and the well-known digest of "abc" checks the
    // function without a snapshot.
    EXPECT_EQ(ScriptRuntime::StateHash(text), independent.substr(0, 16));
    EXPECT_EQ(ScriptRuntime::StateHash("abc"), "ba7816bf8f01cfea");
}

// The three positions differ on purpose: the source runtime last ticked at (5, 5), the saved
// player stands at (8, 2) and the target's at (1, 9). If the restore left an old position as the
// previous one, the first tick would report a jump, for instance (8 - 1) * 30 = 210 along X.
TEST(SnapshotTests, TheFirstTickAfterARestoreDoesNotMoveThePlayer) {
    PopulatedRig source;
    source.Player->position = {8, 2, 0};
    const std::string text = source.Runtime->SaveStateJson();
    SnapshotRig target;
    target.Player->position = {1, 9, 0};
    target.Runtime->RestoreStateJson(text);
    EXPECT_EQ(target.Player->position, (Vector3{8, 2, 0}));
    target.Tick();
    EXPECT_EQ(target.Runtime->PlayerVelocity, (Vector3{0, 0, 0}));
}

// One case of the read rules: a change to the saved state of three objects, then either a check
// of the restored runtime or the message of the error the restore raises.
struct ReadCase {
    const char* name;
    std::function<void(Json& state)> change;
    std::function<void(SnapshotRig& rig)> check;
    // Empty means that the restore must succeed and check is then called, so check has to be set.
    // Otherwise the restore must throw a message containing this text, and check is not used and
    // may be null.
    std::string error;
};

// Gives the saved fields of one object for editing in place. Entry 0 is the XB, 1 the guard at (3,
// 3) and 2 the guard at (2, 2), as the array runs newest first. Assigning to a key that is not
// there adds it, so a misspelt name changes nothing the restore reads.
Json& Record(Json& state, std::size_t entry) {
    return state["level"]["objects"][entry]["variables"];
}

// The state is saved once, and each case edits its own copy and restores into its own fresh rig,
// so no case sees what another changed. The source has not ticked, which leaves just the three
// spawned objects in the array.
void RunCases(const std::vector<ReadCase>& cases) {
    SnapshotRig source;
    source.SpawnThree();
    const Json saved = source.State();
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Json state = saved;
        c.change(state);
        SnapshotRig target;
        if (c.error.empty()) {
            target.Runtime->RestoreStateJson(state.dump());
            c.check(target);
            continue;
        }
        try {
            target.Runtime->RestoreStateJson(state.dump());
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            // Only a part of the message has to match, which leaves the wording around it free; on
            // a mismatch the whole message is printed.
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
}

// The object restored from entry i of "objects" (all three types have models).
ObjectPtr Entry(SnapshotRig& rig, std::size_t i) {
    // The index equals that of the saved array only while no entry is dropped. at() throws on a
    // missing object instead of reading past the list.
    return rig.Runtime->Objects.at(i);
}

// Each case breaks one field's kind. Floats accept numbers, bools and numeric strings including
// both spellings of infinity; ints accept numbers and bools but no strings, and fractions are cut
// toward zero, so -7.9 gives -7. Missing object fields keep a default, while a missing
// global_flags or a null sky_mode is an error. A reference that is out of range reads as none, and
// #obj wins over #fixed when both are present.
TEST(SnapshotTests, ValuesAreReadByTheRulesOfTheirKind) {
    RunCases({
        {"NaN", [](Json& s) { Record(s, 0)["Yaw"] = "NaN"; },
         [](SnapshotRig& r) { EXPECT_TRUE(std::isnan(Entry(r, 0)->Yaw)); }, ""},
        {"Infinity", [](Json& s) { Record(s, 0)["Yaw"] = "Infinity"; },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Yaw, Infinity); }, ""},
        {"infinity", [](Json& s) { Record(s, 0)["Yaw"] = "infinity"; },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Yaw, Infinity); }, ""},
        {"a float as the string 1.5", [](Json& s) { Record(s, 0)["Yaw"] = "1.5"; },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Yaw, 1.5f); }, ""},
        {"a bool as a float and an int", [](Json& s) { Record(s, 0)["Yaw"] = true, Record(s, 0)["Health"] = true; },
         [](SnapshotRig& r) { 
             EXPECT_EQ(Entry(r, 0)->Yaw, 1.0f);
             EXPECT_EQ(Entry(r, 0)->Health, 1);
          }, ""},
        {"an int from a fraction", [](Json& s) { Record(s, 0)["Health"] = -7.9; },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Health, -7); }, ""},
        {"the string x", [](Json& s) { Record(s, 0)["Yaw"] = "x"; }, nullptr, "Not a float: x"},
        {"a string for an int", [](Json& s) { Record(s, 0)["Health"] = "7"; }, nullptr, "type must be number"},
        {"a number for a bool", [](Json& s) { Record(s, 0)["Visible"] = 1; }, nullptr, "type must be boolean"},
        {"a null bool and string", [](Json& s) { Record(s, 0)["Visible"] = nullptr, Record(s, 0)["Connects"] = nullptr; },
         [](SnapshotRig& r) {
             // For a bool or a string null stands for false or the empty text.
             EXPECT_FALSE(Entry(r, 0)->Visible);
             EXPECT_EQ(Entry(r, 0)->Connects, "");
         },
         ""},
        {"CMI_zz", [](Json& s) { Record(s, 0)["Animation"] = {{"#anim", "CMI_zz"}}; }, nullptr,
         "Not a hex number: CMI_zz"},
        {"a group key a", [](Json& s) { s["level"]["groups"] = {{"HALL", {{"a", {48, nullptr}}}}}; }, nullptr,
         "Not an integer: 'a'"},
        {"#obj 5 of three", [](Json& s) { Record(s, 0)["Linked"] = {{"#obj", 5}}; },
         [](SnapshotRig& r) { EXPECT_FALSE(Entry(r, 0)->Linked); }, ""},
        {"#obj -1", [](Json& s) { Record(s, 0)["Linked"] = {{"#obj", -1}}; },
         [](SnapshotRig& r) { EXPECT_FALSE(Entry(r, 0)->Linked); }, ""},
        {"#obj beside #fixed", [](Json& s) { Record(s, 0)["Linked"] = {{"#obj", 1}, {"#fixed", "arena:HALL"}}; },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Linked, Entry(r, 1)); }, ""},
        {"#fixed alone", [](Json& s) { Record(s, 0)["Linked"] = {{"#fixed", "hits:HALL"}}; },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Linked, r.Runtime->ArenaStateOf("HALL")->HitScripts); }, ""},
        {"no Health", [](Json& s) { Record(s, 0).erase("Health"); },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 0)->Health, 100); }, ""},
        {"no town_total", [](Json& s) { s["level"].erase("town_total"), s["level"]["town_ticks"] = 12; },
         [](SnapshotRig& r) {
             EXPECT_EQ(r.Runtime->TownTicks, 12);
             // With no saved total it is taken from the TownLimits table, while the saved 12 ticks
             // are kept.
             EXPECT_EQ(r.Runtime->TownTotal, ScriptRuntime::TownLimits[1]);
         },
         ""},
        {"no shatter_direction", [](Json& s) { s["level"].erase("shatter_direction"); },
         [](SnapshotRig& r) { EXPECT_EQ(r.Runtime->ShatterDirection, (Vector3{0, 0, 0})); }, ""},
        {"no global_flags", [](Json& s) { s["level"].erase("global_flags"); }, nullptr, "global_flags"},
        {"objects that are no array", [](Json& s) { s["level"]["objects"] = Json::object(); }, nullptr,
         "type_error"},
        {"a null required int", [](Json& s) { s["level"]["sky_mode"] = nullptr; }, nullptr, "null"},
        {"an unknown type",
         [](Json& s) {
             // Entry 0 now has a type without a model and is dropped. Entry 2 points to entry 1,
             // which survives, and entry 1 points to the dropped one.
             s["level"]["objects"][0]["type"] = "NOSUCH";
             Record(s, 2)["Linked"] = {{"#obj", 1}};
             Record(s, 1)["Linked"] = {{"#obj", 0}};
         },
         [](SnapshotRig& r) {
             // Old entries 1 and 2 are now objects 0 and 1. The saved index 1 must still mean old
             // entry 1, so references are resolved by array position before the gap closes;
             // resolved against the shortened list it would make the object point to itself.
             ASSERT_EQ(r.Runtime->Objects.size(), 2U);
             EXPECT_EQ(r.Runtime->Objects[1]->Linked, r.Runtime->Objects[0]) << "indexes stay those of the array";
             EXPECT_FALSE(r.Runtime->Objects[0]->Linked) << "the dropped entry reads as none";
         },
         ""},
        {"an unknown arena", [](Json& s) { s["level"]["arenas"]["NOWHERE"] = s["level"]["arenas"]["HALL"]; },
         [](SnapshotRig& r) { EXPECT_TRUE(r.Runtime->ArenaStates.ContainsKey("NOWHERE")); }, ""},
        {"an object of an arena without record",
         [](Json& s) { s["level"]["arenas"].erase("CAVE"), s["level"]["objects"][0]["arena"] = "CAVE"; },
         [](SnapshotRig& r) { EXPECT_TRUE(r.Runtime->ArenaStates.ContainsKey("CAVE")); }, ""},
    });
}

// The target starts with the opposite Option, so the 0 can only have come from the text.
TEST(SnapshotTests, OptionAndStrikeUsedComeFromTheSnapshot) {
    SnapshotRig source;
    source.SpawnThree();
    source.Runtime->Option = 0;
    source.Runtime->AirStrike->used = true;
    const std::string text = source.Runtime->SaveStateJson();
    SnapshotRig target;
    target.Runtime->Option = 1;
    target.Runtime->RestoreStateJson(text);
    EXPECT_EQ(target.Runtime->Option, 0);
    EXPECT_TRUE(target.Runtime->AirStrike->used);
}

// Values with a fixed shape, such as vectors, pairs and matrices, are refused when short, and the
// message names the field. Lists with a fixed length are padded or cut, numbers are clamped, and
// selections are moved into range.
TEST(SnapshotTests, HostileTextsAreMendedOrRefused) {
    constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
    RunCases({
        {"a short Vector3", [](Json& s) { Record(s, 0)["Position"] = {1, 2}; }, nullptr, "\"Position\""},
        {"a short int pair", [](Json& s) { Record(s, 0)["AttachPoints"] = {1}; }, nullptr, "\"AttachPoints\""},
        {"a null in an int pair", [](Json& s) { Record(s, 0)["AttachPoints"] = {1, nullptr}; }, nullptr, "null"},
        {"a short matrix", [](Json& s) { Record(s, 0)["RollingBasis"] = Json::array({1, 0, 0}); }, nullptr,
         "\"RollingBasis\""},
        {"a short box", [](Json& s) { s["level"]["objects"][0]["box"] = {1, 2}; }, nullptr, "\"box\""},
        {"a short group value", [](Json& s) { s["level"]["groups"] = {{"HALL", {{"1", {48}}}}}; }, nullptr,
         "\"1\""},
        {"a short player position", [](Json& s) { s["yelt"]["position"] = {1, 2}; }, nullptr, "\"position\""},
        {"a null player position", [](Json& s) { s["yelt"]["position"][0] = nullptr; }, nullptr, "null"},
        {"short fixed lists",
         [](Json& s) {
             Json& r = Record(s, 0);
             // Missing entries are filled with zeros or empty strings: [1, 2] becomes {1, 2, 0,
             // 0}, and the rope points beyond the first become zero vectors.
             r["Variables"] = {1, 2};
             r["LevelTimers"] = {3};
             r["Labels"] = {"A"};
             r["DoorSounds"] = {"S"};
             r["DoorAnimations"] = {9};
             r["PathSpeeds"] = {4};
             r["RopePoints"] = Json::array({{1, 2, 3}});
         },
         [](SnapshotRig& r) {
             const auto& o = *Entry(r, 0);
             EXPECT_EQ(o.Variables, (std::array<float, 4>{1, 2, 0, 0}));
             EXPECT_EQ(o.LevelTimers, (std::array<float, 5>{3, 0, 0, 0, 0}));
             EXPECT_EQ(o.Labels, (std::array<std::string, 2>{"A", ""}));
             EXPECT_EQ(o.DoorSounds, (std::array<std::string, 4>{"S", "", "", ""}));
             EXPECT_EQ(o.DoorAnimations, (std::array<std::int32_t, 2>{9, 0}));
             EXPECT_EQ(o.PathSpeeds, (std::array<float, 4>{4, 0, 0, 0}));
             EXPECT_EQ(o.RopePoints[0], (Vector3{1, 2, 3}));
             EXPECT_EQ(o.RopePoints[3], (Vector3{}));
         },
         ""},
        {"long fixed lists",
         [](Json& s) {
             Json& r = Record(s, 0);
             // Entries beyond the fixed length are ignored, so 5 and 6 are lost here and the first
             // four stay in place.
             r["Variables"] = {1, 2, 3, 4, 5, 6};
             r["LevelTimers"] = {1, 2, 3, 4, 5, 6, 7};
             r["Labels"] = {"A", "B", "C"};
             r["DoorSounds"] = {"1", "2", "3", "4", "5"};
             r["DoorAnimations"] = {1, 2, 3};
             r["PathSpeeds"] = {1, 2, 3, 4, 5};
         },
         [](SnapshotRig& r) {
             const auto& o = *Entry(r, 0);
             EXPECT_EQ(o.Variables, (std::array<float, 4>{1, 2, 3, 4}));
             EXPECT_EQ(o.LevelTimers[4], 5);
             EXPECT_EQ(o.Labels[1], "B");
             EXPECT_EQ(o.DoorSounds[3], "4");
             EXPECT_EQ(o.DoorAnimations[1], 2);
             EXPECT_EQ(o.PathSpeeds[3], 4);
         },
         ""},
        {"lists that go in step",
         [](Json& s) {
             Json& r = Record(s, 0);
             // Returns and restarts form one stack of pairs and are cut to the shorter list: six
             // against three leaves three of each. In entry 1 both have six, and the depth limit
             // of four applies.
             r["GosubReturns"] = {1, 2, 3, 4, 5, 6};
             r["GosubRestarts"] = {7, 8, 9};
             r["PartHealth"] = {10, 20, 30};
             r["PartMaxHealth"] = {40};
             Record(s, 1)["GosubReturns"] = {1, 2, 3, 4, 5, 6};
             Record(s, 1)["GosubRestarts"] = {1, 2, 3, 4, 5, 6};
             // PartHealth sets the number of parts. In entry 0 it has three, so the single maximum
             // is padded to {40, 0, 0}; here it is empty, so all three maximums go.
             Record(s, 1)["PartMaxHealth"] = {1, 2, 3};
             Record(s, 1)["PartHealth"] = Json::array();
         },
         [](SnapshotRig& r) {
             const auto& o = *Entry(r, 0);
             EXPECT_EQ(o.GosubReturns, (std::vector<std::int32_t>{1, 2, 3}));
             EXPECT_EQ(o.GosubRestarts, (std::vector<std::int32_t>{7, 8, 9}));
             EXPECT_EQ(o.PartMaxHealth, (std::vector<std::int32_t>{40, 0, 0}));
             EXPECT_EQ(Entry(r, 1)->GosubReturns.size(), 4U);
             EXPECT_EQ(Entry(r, 1)->GosubRestarts.size(), 4U);
             EXPECT_TRUE(Entry(r, 1)->PartMaxHealth.empty());
         },
         ""},
        {"an animation frame past its animation",
         [](Json& s) {
             // WAVE has two frames, so 1000 is brought down to frame 1, and -3 below is brought up
             // to 0.
             Record(s, 0)["Animation"] = {{"#anim", "WAVE"}};
             Record(s, 0)["AnimationFrame"] = 1000;
             Record(s, 1)["Animation"] = {{"#anim", "WAVE"}};
             Record(s, 1)["AnimationFrame"] = -3;
         },
         [](SnapshotRig& r) {
             EXPECT_EQ(Entry(r, 0)->AnimationFrame, 1) << "the last of two frames";
             EXPECT_EQ(Entry(r, 1)->AnimationFrame, 0);
         },
         ""},
        {"ints beyond 32 bits",
         [](Json& s) {
             Record(s, 0)["Health"] = 99999999999LL;
             Record(s, 1)["Health"] = -1e15;
             // This is the largest unsigned 64-bit value. Read as a signed number it would be -1,
             // so the expected upper limit shows that large unsigned values are recognised before
             // clamping.
             Record(s, 2)["Health"] = 18446744073709551615ULL;
             Record(s, 0)["Flags"] = 1LL << 40;
             Record(s, 0)["Yaw"] = 1e300;
             s["yelt"]["health"] = 1e20;
             s["level"]["next_instance"] = -99999999999LL;
         },
         [=](SnapshotRig& r) {
             EXPECT_EQ(Entry(r, 0)->Health, IntMax);
             EXPECT_EQ(Entry(r, 1)->Health, IntMin);
             EXPECT_EQ(Entry(r, 2)->Health, IntMax);
             // Flags pass through the same signed clamp as other ints, so 1 << 40 ends as
             // 0x7FFFFFFF and not as its low 32 bits, which would be zero.
             EXPECT_EQ(Entry(r, 0)->Flags, static_cast<std::uint32_t>(IntMax));
             // A number too large for a float becomes the largest finite one, not infinity.
             EXPECT_EQ(Entry(r, 0)->Yaw, std::numeric_limits<float>::max());
             EXPECT_EQ(r.Player->health, IntMax);
             EXPECT_EQ(r.Runtime->NextInstance, IntMin);
         },
         ""},
        {"a fan's numbers beyond their range",
         [](Json& s) {
             s["level"]["fans"] = Json::array({{{"name", "F"}, {"arena", "HALL"}, {"param", 1e20}, {"type", 1},
                                                {"strength", 1e300}, {"mask", -1e20},
                                                {"box", {0, 0, 0, 1, 1, 1}}}});
         },
         [=](SnapshotRig& r) {
             ASSERT_EQ(r.Runtime->Fans->fans.size(), 1U);
             EXPECT_EQ(r.Runtime->Fans->fans[0]->param, IntMax);
             EXPECT_EQ(r.Runtime->Fans->fans[0]->mask, IntMin);
             EXPECT_EQ(r.Runtime->Fans->fans[0]->strength, std::numeric_limits<float>::max());
         },
         ""},
        {"a group state of 0xFF", [](Json& s) { s["level"]["groups"] = {{"HALL", {{"1", {0xFF, 7}}}}}; },
         [](SnapshotRig& r) {
             // Only the state bits 0x30 are taken from the saved 0xFF. Flags and group number
             // share one word per triangle, so stray bits must not reach the top byte.
             EXPECT_EQ(r.Groups->Find("HALL", 1)->State, 0x30);
             EXPECT_EQ(r.Groups->Find("HALL", 1)->Texture, 7);
             EXPECT_EQ(static_cast<std::uint32_t>(r.Level->FlagsOf(0)[0]) >> 24, 1U) << "the group byte stays";
         },
         ""},
        {"selections of 99",
         [](Json& s) {
             s["yelt"]["inventory"]["slots"] = Json::array({{1, 1}, {2, 1}});
             s["yelt"]["inventory"]["selected"] = 99;
             s["yelt"]["inventory"]["selected_ammo"] = 99;
         },
         [](SnapshotRig& r) {
             // The selection moves to the last of the two slots, index 1. The ammunition selection
             // is held to 0..5 regardless of the slots.
             EXPECT_EQ(r.Player->inventory->selected, 1);
             EXPECT_EQ(r.Player->inventory->selected_ammo, 5);
         },
         ""},
        {"selections of -1",
         [](Json& s) {
             s["yelt"]["inventory"]["selected"] = -1;
             s["yelt"]["inventory"]["selected_ammo"] = -1;
         },
         [](SnapshotRig& r) {
             EXPECT_EQ(r.Player->inventory->selected, 0);
             EXPECT_EQ(r.Player->inventory->selected_ammo, 0);
         },
         ""},
        {"more items than the inventory holds",
         [](Json& s) {
             s["yelt"]["inventory"]["slots"] = Json::array({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}});
             s["yelt"]["inventory"]["ammo"] = {9};
         },
         [](SnapshotRig& r) {
             // Seven slots are offered and the inventory takes five. The ammo list with a single
             // value is accepted too and sets the first kind.
             EXPECT_EQ(r.Player->inventory->slots.size(), 5U);
             EXPECT_EQ(r.Player->inventory->ammo[0], 9);
         },
         ""},
        {"a cycle of references",
         [](Json& s) {
             // Entry 0 points forward to 1, entry 1 points back and is also attached to itself.
             // This works only if the objects exist before their references are resolved.
             Record(s, 0)["Linked"] = {{"#obj", 1}};
             Record(s, 1)["Linked"] = {{"#obj", 0}};
             Record(s, 1)["Attached"] = {{"#obj", 1}};
         },
         [](SnapshotRig& r) { EXPECT_EQ(Entry(r, 1)->Attached, Entry(r, 1)); }, ""},
    });
}

// One reason not to save, made on a ticked runtime with the player in HALL.
struct SaveCase {
    const char* name;
    std::function<void(SnapshotRig& rig)> apply;
};

// Each case makes exactly one thing wrong in a state that has just been shown to be saveable, so a
// refusal can be blamed on that one thing. Non-finite player values are among the reasons, next to
// scenes and rides in progress.
TEST(SnapshotTests, CanSaveOnlyBetweenScenesWithALivingPlayer) {
    const std::vector<SaveCase> cases = {
        {"a running sequence", [](SnapshotRig& r) { r.Runtime->Sequence = 2; }},
        {"an ended level", [](SnapshotRig& r) { r.Runtime->LevelEnded = true; }},
        {"a break-up", [](SnapshotRig& r) { r.Runtime->EndLevel = std::make_shared<EndLevel>(); }},
        {"a flying strike plane",
         [](SnapshotRig& r) { r.Runtime->AirStrike->plane = std::make_shared<Objects::QorObject>(); }},
        {"a playing strike scene",
         [](SnapshotRig& r) {
             r.Runtime->StrikeScene = std::make_shared<Scripts::StrikeScene>();
             r.Runtime->StrikeScene->Playing = true;
         }},
        {"a ride", [](SnapshotRig& r) { r.Runtime->Rides->ride = std::make_shared<Objects::QorObject>(); }},
        {"a dead player", [](SnapshotRig& r) { r.Player->health = 0; }},
        {"no current arena", [](SnapshotRig& r) { r.Runtime->CurrentArena.clear(); }},
        {"a position not finite", [](SnapshotRig& r) { r.Player->position.Y = NaN; }},
        {"a yaw not finite", [](SnapshotRig& r) { r.Player->yaw = Infinity; }},
        {"an invulnerable time not finite", [](SnapshotRig& r) { r.Player->invulnerable = Infinity; }},
        {"a reload timer not finite", [](SnapshotRig& r) { r.Player->scope->reload_timer = NaN; }},
    };
    SnapshotRig rig;
    rig.WalkTo({5, 5, 0});
    ASSERT_TRUE(rig.Runtime->CanSave());
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The runtime is made anew for each case, while the player's values are put back by hand,
        // since earlier cases leave health at zero or a NaN behind. The arena name is set directly
        // because the new runtime has not ticked and a missing arena alone forbids saving.
        rig.MakeRuntime(7);
        rig.Player->position = {5, 5, 0};
        rig.Player->yaw = 0;
        rig.Player->health = 100;
        rig.Player->invulnerable = 0;
        rig.Player->scope->reload_timer = 0;
        rig.Runtime->CurrentArena = "HALL";
        ASSERT_TRUE(rig.Runtime->CanSave());
        c.apply(rig);
        EXPECT_FALSE(rig.Runtime->CanSave());
    }
    rig.MakeRuntime(7);
    // The last case in the table left NaN here, which would make the final check fail for the
    // wrong reason.
    rig.Player->scope->reload_timer = 0;
    rig.Runtime->CurrentArena = "HALL";
    // The refusal must follow the current value: saving is possible again as soon as the sequence
    // is back at 0.
    rig.Runtime->Sequence = 1;
    EXPECT_FALSE(rig.Runtime->CanSave());
    rig.Runtime->Sequence = 0;
    EXPECT_TRUE(rig.Runtime->CanSave()) << "after the sequence ends";
}

// A group appears in the text only once something about it has changed. Setting just the texture
// writes the pair of state 0 and texture 4, and other groups and arenas stay out.
TEST(SnapshotTests, AnUntouchedGroupAndArenaAreNotWritten) {
    SnapshotRig rig;
    rig.SpawnThree();
    EXPECT_EQ(rig.State()["level"]["groups"], Json::object());
    rig.Runtime->SetGroupTexture("HALL", 1, 4);
    EXPECT_EQ(rig.State()["level"]["groups"], (Json{{"HALL", {{"1", {0, 4}}}}}));
}

TEST(SnapshotTests, RestoredGroupsAreReportedAndUnknownOnesSkipped) {
    SnapshotRig rig;
    // The override has to exist first; otherwise the null in the loaded pair would have nothing to
    // take away.
    rig.Runtime->SetGroupTexture("HALL", 1, 4);
    std::vector<std::string> changes;
    rig.Groups->OnChanged = [&](const std::string& arena, std::int32_t id) {
        changes.push_back(arena + ":" + std::to_string(id));
    };
    // Group 77 and arena NOWHERE are not in the level. They must be passed over without an error
    // and without a report, which leaves HALL:1 as the single change.
    LoadTriangleGroups(*rig.Groups, Json{{"HALL", {{"1", {0x10, nullptr}}, {"77", {0x30, 1}}}},
                                         {"NOWHERE", {{"1", {0x30, 1}}}}});
    EXPECT_EQ(changes, std::vector<std::string>{"HALL:1"});
    const auto group = rig.Groups->Find("HALL", 1);
    EXPECT_EQ(group->State, 0x10);
    EXPECT_FALSE(group->HasTexture) << "null takes the override away";
    // The loaded state must also be written into the triangles: of the two state bits only 0x10
    // may be set.
    EXPECT_EQ(rig.Level->FlagsOf(0)[0] & 0x30, 0x10);
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
