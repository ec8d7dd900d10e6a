// Fans: placement on the arena's fan spots, the lift curves of the types, the box grown upward,
// the masks of remove and enable, type-6 rise times, particles in their draw order, and the
// snapshot form with its errors.

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"
#include "game/flow/ConsoleCapture.h"
#include "game/scripts/behaviours/Fans.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Qor::Tests::Behaviours {
namespace {

using Formats::Dti;
using Game::Scripts::Fans;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float Tick = 1 / 30.0f;

// The corners go in unchanged. Fans itself moves the bottom of a box half a unit down when it
// makes the fan, so the expected boxes in the tests differ from these points in their third
// number.
Dti::Spot SpotOf(std::int32_t kind, std::int32_t id, Vector3 min, Vector3 max) {
    Dti::Spot spot;
    spot.Kind = kind;
    spot.Number = id;
    spot.Point = min;
    spot.Point2 = max;
    return spot;
}

// Arena "ROOM": fan spots 1 (10.5 high after the lowering), 2 and 3 (10 high), a kind-6 spot of
// id 4; arena "HALL" without spots.
std::vector<Dti::ArenaInfo> SpotTable() {
    Dti::ArenaInfo room;
    room.Name = "ROOM";
    // Spot 1 starts at 0.5, so its lowered box begins at exactly 0 and is 10.5 high; spots 2 and 3
    // start at 0, so their boxes begin at -0.5. Spot 4 shares the table but has another kind,
    // which lets a test show that a matching id alone is not enough.
    room.Spots = std::make_shared<const std::vector<Dti::Spot>>(std::vector<Dti::Spot>{
        SpotOf(7, 1, {0, 0, 0.5f}, {10, 10, 10.5f}),
        SpotOf(7, 2, {20, 0, 0}, {30, 10, 10}),
        SpotOf(7, 3, {40, 0, 0}, {50, 10, 10}),
        SpotOf(6, 4, {60, 0, 0}, {70, 10, 10}),
    });
    Dti::ArenaInfo hall;
    hall.Name = "HALL";
    return {room, hall};
}

// The fixed seed makes the particle draws repeatable, so tests that count puffs get the same
// result on each run.
std::shared_ptr<Fans> MakeFans(std::int32_t seed = 9) {
    return std::make_shared<Fans>(SpotTable(), std::make_shared<Random>(seed));
}

// The speed a fan wants at the point: with a huge step the lift reaches it from far below; the
// value for air above a type's top (-64) leaves the speed as it was.
float Wanted(Fans& fans, Vector3 point) { return fans.Push("ROOM", point, -1000, Fans::PlayerBit, 1000); }

// The curve is strength * (1 - d * d), where d is the height above the lowered bottom divided by
// the box height. At 5.25 of 10.5, d is 0.5 and 100 * (1 - 0.25) gives 75; at the top it reaches
// 0. Above that, the -1000 in the table is the speed passed in, handed back unchanged.
TEST(FansTest, ATypeOneFanLiftsLessWithHeightAndNotAboveItsTop) {
    auto fans = MakeFans();
    fans->Add("ROOM", 1, "FAN1", 0, 1, 100);
    ASSERT_EQ(fans->fans.size(), 1u);
    const Fans::Fan& fan = *fans->fans.front();
    EXPECT_EQ(fan.box, (std::array<float, 6>{0, 0, 0, 10, 10, 10.5f}));
    // All bits are set in -1, so a new fan acts on the player, objects and debris alike until its
    // mask is changed.
    EXPECT_EQ(fan.mask, -1);
    EXPECT_EQ(fan.arena, "ROOM");

    struct Case {
        float z;
        float wanted;
    };
    const Case cases[] = {{0, 100}, {5.25f, 75}, {10.5f, 0}, {12, -1000}, {15.4f, -1000}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Wanted(*fans, {5, 5, c.z}), c.wanted) << c.z;
    }
    EXPECT_EQ(fans->Push("ROOM", {5, 5, 14}, 20, Fans::PlayerBit, Tick), 20.0f);  // no lift, no brake
    // The box ends at 10.5 + 5 = 15.5. Outside it the answer is NaN, not the unchanged speed as at
    // 14, so a caller can tell "no fan here" from "a fan that adds nothing".
    EXPECT_TRUE(std::isnan(fans->Push("ROOM", {5, 5, 15.6f}, 20, Fans::PlayerBit, Tick)));

    // param not 0: the top value everywhere.
    auto flat = MakeFans();
    // With param 1 the height is ignored and d counts as 1, so even at the bottom the lift is 100
    // * (1 - 1) = 0.
    flat->Add("ROOM", 1, "FLAT", 1, 1, 100);
    EXPECT_FLOAT_EQ(Wanted(*flat, {5, 5, 0}), 0);
}

// The rate 114 is 64 plus the strength 50, the same rule that gives 74 and 84 in the test with two
// fans. A tick adds 114 / 30 = 3.8, and the 150 from -100 to 50 need 39.5 such steps, hence 40
// calls with the last one cut off at exactly 50.
TEST(FansTest, ATypeThreeFanLiftsAFallBy114TimesTheStepUpToItsStrength) {
    auto fans = MakeFans();
    fans->Add("ROOM", 1, "FAN3", 0, 3, 50);
    float vz = -100;
    int calls = 0;
    // The limit of 100 calls ends the loop if the speed ever stops rising, so a broken lift fails
    // the count below instead of hanging.
    while (vz < 50 && calls < 100) {
        const float before = vz;
        vz = fans->Push("ROOM", {5, 5, 0}, vz, Fans::ObjectBit, Tick);
        ++calls;
        // The call that reaches 50 is left out, since it is cut short and adds less than a full
        // step.
        if (vz < 50) {
            EXPECT_FLOAT_EQ(vz, before + 114 * Tick) << calls;
        }
    }
    EXPECT_EQ(calls, 40);
    EXPECT_EQ(vz, 50.0f);
    EXPECT_EQ(fans->Push("ROOM", {5, 5, 0}, vz, Fans::ObjectBit, Tick), 50.0f);
    EXPECT_EQ(fans->Push("ROOM", {5, 5, 0}, 70, Fans::ObjectBit, Tick), 70.0f);  // faster stays faster
}

TEST(FansTest, TheBoxIsTestedUpToFiveUnitsAboveTheTop) {
    struct Case {
        std::int32_t type;
        float at49;  // wanted speed 4.9 above the top (d = 15.4 / 10.5)
    };
    const float d = 15.4f / 10.5f;
    // Here d is about 1.467. Type 2 gives 40 * 0.467 * 0.467, about 8.71, because its square grows
    // again beyond the top; types 7 and 0 keep their full 40 at that height; the other four hand
    // back -1000, which means no lift.
    const Case cases[] = {
        {1, -1000}, {3, -1000}, {4, -1000}, {5, -1000}, {2, 40 * (1 - d) * (1 - d)}, {7, 40}, {0, 40},
    };
    for (const Case& c : cases) {
        auto fans = MakeFans();
        fans->Add("ROOM", 1, "FAN", 0, c.type, 40);
        EXPECT_NEAR(Wanted(*fans, {5, 5, 15.4f}), c.at49, 1e-3f) << "type " << c.type;
        EXPECT_TRUE(std::isnan(Wanted(*fans, {5, 5, 15.6f}))) << "type " << c.type;
        // The point lies on the smallest x, the largest y and the lowered bottom at once, so the
        // comparisons must include equality on both sides.
        EXPECT_FALSE(std::isnan(Wanted(*fans, {0, 10, 0}))) << "edges belong to the box";
        EXPECT_TRUE(std::isnan(Wanted(*fans, {5, 5, -0.01f}))) << "below the lowered bottom";
        EXPECT_TRUE(std::isnan(Wanted(*fans, {10.01f, 5, 5})));
        // A comparison with NaN is false, so the box test has to accept a point because it is
        // inside. A test that rejects points for being outside would let NaN through.
        EXPECT_TRUE(std::isnan(Wanted(*fans, {NaN, 5, 5})));
    }
}

// Three separate reasons lead to NaN: no fans at all, a fan in another arena, and a mask that
// shares no bit with the caller's.
TEST(FansTest, PushAnswersNaNWhereNoFanActs) {
    auto fans = MakeFans();
    EXPECT_TRUE(std::isnan(fans->Push("ROOM", {5, 5, 5}, -3, Fans::PlayerBit, Tick)));
    fans->Add("ROOM", 1, "FAN", 0, 1, 40);
    EXPECT_TRUE(std::isnan(fans->Push("HALL", {5, 5, 5}, -3, Fans::PlayerBit, Tick)));
    fans->fans.front()->mask = Fans::DebrisBit;
    // The caller may pass several bits together. One common bit is enough for the fan to act, but
    // neither of these two is the debris bit.
    EXPECT_TRUE(std::isnan(fans->Push("ROOM", {5, 5, 5}, -3, Fans::PlayerBit | Fans::ObjectBit, Tick)));
    EXPECT_FALSE(std::isnan(fans->Push("ROOM", {5, 5, 5}, -3, Fans::DebrisBit, Tick)));
}

TEST(FansTest, SeveralFansActInTurnOnTheSameSpeed) {
    auto fans = MakeFans();
    fans->Add("ROOM", 2, "A", 0, 7, 10);
    fans->Add("ROOM", 2, "B", 0, 7, 20);
    // A: -100 + 74 dt; then B from there: + 84 dt.
    const float dt = 0.1f;
    const float afterA = -100 + 74 * dt;
    // A lifts -100 by 7.4 to -92.6, and B lifts that by 8.4 to -84.2. If B started again from the
    // speed passed in, A's share would be lost.
    EXPECT_FLOAT_EQ(fans->Push("ROOM", {25, 5, 5}, -100, Fans::PlayerBit, dt), afterA + 84 * dt);
}

TEST(FansTest, RemoveTakesTheFirstOfTwoNamesakesAndEnableSwitchesBoth) {
    auto fans = MakeFans();
    fans->Add("ROOM", 1, "TWIN", 0, 1, 10);
    fans->Add("ROOM", 2, "OTHER", 0, 1, 20);
    fans->Add("ROOM", 3, "TWIN", 0, 1, 30);
    fans->Add("HALL", 3, "TWIN", 0, 1, 40);  // no such spot there: not made

    fans->Enable("ROOM", "TWIN", false);
    // Disabling clears the lowest bit, so -1 becomes -2 and the other bits stay set.
    EXPECT_EQ(fans->fans[0]->mask, -2);
    EXPECT_EQ(fans->fans[1]->mask, -1);
    EXPECT_EQ(fans->fans[2]->mask, -2);
    // Starting from 8 shows that enabling adds the lowest bit to what is there, giving 9, and does
    // not reset the mask to -1.
    fans->fans[2]->mask = 8;
    fans->Enable("ROOM", "TWIN", true);
    EXPECT_EQ(fans->fans[0]->mask, -1);
    EXPECT_EQ(fans->fans[2]->mask, 9);
    // Name and arena must both match. An unknown name, or a known one in the wrong arena, changes
    // nothing and raises no error.
    fans->Enable("ROOM", "NOBODY", false);
    fans->Enable("HALL", "TWIN", false);
    EXPECT_EQ(fans->fans[0]->mask, -1);

    fans->Remove("ROOM", "TWIN");
    ASSERT_EQ(fans->fans.size(), 2u);
    EXPECT_EQ(fans->fans[0]->name, "OTHER");
    // Strength 30 belongs to the twin added last, which proves that the earlier one was removed
    // and that the order of the rest is kept.
    EXPECT_EQ(fans->fans[1]->strength, 30.0f);
    fans->Remove("ROOM", "NOBODY");
    fans->Remove("HALL", "OTHER");
    EXPECT_EQ(fans->fans.size(), 2u);
}

TEST(FansTest, EnableZeroStopsOnlyThePlayersLift) {
    auto fans = MakeFans(4);
    fans->Add("ROOM", 1, "FAN", 0, 1, 40);
    fans->SetEnabled("ROOM", "FAN", false);
    EXPECT_TRUE(std::isnan(fans->Push("ROOM", {5, 5, 1}, -5, Fans::PlayerBit, Tick)));
    EXPECT_FALSE(std::isnan(fans->Push("ROOM", {5, 5, 1}, -5, Fans::ObjectBit, Tick)));
    EXPECT_FALSE(std::isnan(fans->Push("ROOM", {5, 5, 1}, -5, Fans::DebrisBit, Tick)));
    int puffs = 0;
    fans->particle = [&](const std::string&, Vector3) { ++puffs; };
    // Particles do not depend on the player's bit. At one chance in eight, 80 ticks give about ten
    // puffs, and the seed keeps the number fixed.
    for (int tick = 0; tick < 80; ++tick) {
        fans->Update();
    }
    EXPECT_GT(puffs, 0);
}

TEST(FansTest, TypeSixReadsARiseTimeAndStrengthsThatAreNotFiniteBecomeZero) {
    struct Case {
        std::int32_t type;
        float operand;
        float strength;
    };
    // Type 6 turns its operand into a speed: the spot's own height of 10 divided by (operand -
    // 0.5). So 2.5 gives 10 / 2 = 5, and 0.4 gives 10 / -0.1 = -100, which is finite and kept. At
    // 0.5 the division by zero is not finite and ends as 0.
    const Case cases[] = {
        {6, 2.5f, 5},      {6, 0.5f, 0},      {6, NaN, 0},      {6, Infinity, 0}, {6, 0.4f, -100},
        {1, NaN, 0},       {1, Infinity, 0},  {3, -Infinity, 0}, {3, 40, 40},     {9, NaN, 0},
    };
    for (const Case& c : cases) {
        auto fans = MakeFans();
        fans->Create("ROOM", 2, "FAN", 0, c.type, c.operand);
        ASSERT_EQ(fans->fans.size(), 1u);
        EXPECT_NEAR(fans->fans.front()->strength, c.strength, 1e-3f) << c.type << " " << c.operand;
        // Every saved fan can be restored.
        Fans copy({}, nullptr);
        // The JSON library writes NaN and infinity as null, which cannot be read back as a number.
        // A strength that is not finite would therefore make its own snapshot unloadable.
        copy.Load(nlohmann::json::parse(fans->Save().dump()));
        EXPECT_EQ(copy.fans.size(), 1u);
    }
}

TEST(FansTest, TypeSixSlowsFastRisesAndWobblesNearItsTop) {
    auto fans = MakeFans();
    fans->Add("ROOM", 2, "SIX", 0, 6, 2.5f);  // strength 5 over a spot 10 high, top at 10
    // A single tick is enough to bring 25 down to 15, whereas the type 3 fan above leaves a speed
    // beyond its strength alone.
    EXPECT_FLOAT_EQ(fans->Push("ROOM", {25, 5, 2}, 25, Fans::PlayerBit, Tick), 15);
    // 4 below the top: 5 * (1 - 0.2 * 1) = 4, no wobble yet.
    EXPECT_FLOAT_EQ(fans->Push("ROOM", {25, 5, 6}, 0, Fans::PlayerBit, 1000), 4);
    // The slowdown starts 5 below the top, but the wobble must still be untouched at 4 below, or
    // the next expected value would be off by a step.
    EXPECT_EQ(fans->wobble, 0.0f);
    // 1 below the top: 5 * (1 - 0.2 * 4) = 1, plus the wobble, which first moves down.
    EXPECT_FLOAT_EQ(fans->Push("ROOM", {25, 5, 9}, -10, Fans::PlayerBit, 1000), 0.9f);
    float low = 0;
    float high = 0;
    // The wobble is kept in Fans between calls. At 0.1 a call, going down past -2 and then up past
    // 2 takes about 62 calls, so 200 cover both turns.
    for (int call = 0; call < 200; ++call) {
        fans->Push("ROOM", {25, 5, 9}, 0, Fans::PlayerBit, Tick);
        low = std::min(low, fans->wobble);
        high = std::max(high, fans->wobble);
    }
    // It turns once it is past 2 either way, one step of 0.1 at most.
    EXPECT_LT(low, -2.0f);
    EXPECT_GE(low, -2.1001f);
    EXPECT_GT(high, 2.0f);
    EXPECT_LE(high, 2.1001f);
}

TEST(FansTest, AMissingHotspotWritesItsLineAndMakesNoFan) {
    // The capture must exist before the first Add, because the lines are written while the fans
    // are being added.
    ScopedConsoleCapture console;
    auto fans = MakeFans();
    fans->Add("ROOM", 9, "NINE", 0, 1, 10);
    fans->Add("ROOM", 4, "KIND6", 0, 1, 10);  // a spot of that id, but not a fan spot
    fans->Add("HALL", 1, "HALLFAN", 0, 1, 10);
    fans->Add("NOWHERE", 1, "LOST", 0, 1, 10);
    EXPECT_TRUE(fans->fans.empty());
    EXPECT_EQ(console.Error(), "Cannot find fan hotspot id 9 for NINE\n"
                               "Cannot find fan hotspot id 4 for KIND6\n"
                               "Cannot find fan hotspot id 1 for HALLFAN\n"
                               "Cannot find fan hotspot id 1 for LOST\n");
    EXPECT_EQ(console.Out(), "");
}

TEST(FansTest, LiveFansPuffOneTickInEightInTheDrawOrder) {
    auto fans = MakeFans(21);
    fans->Add("ROOM", 1, "LIVE", 0, 1, 10);
    fans->Add("ROOM", 2, "ASLEEP", 0, 1, 10);
    fans->Add("ROOM", 3, "QUIET", 0, 1, 10);
    fans->IsLive = [](const std::string&) { return true; };
    std::vector<std::pair<std::string, Vector3>> puffs;
    std::vector<Vector3> expected;
    // This generator has the same seed as the fans' own and must be asked in exactly the same
    // order. Adding the fans takes no draws; one extra draw anywhere would shift all later points.
    Random mirror(21);
    for (int tick = 0; tick < 120; ++tick) {
        // The second fan's arena is asleep this time: no draws for it.
        fans->fans[1]->arena = "ASLEEP";
        fans->IsLive = [](const std::string& arena) { return arena != "ASLEEP"; };
        fans->particle = [&](const std::string& arena, Vector3 point) { puffs.emplace_back(arena, point); };
        fans->Update();
        for (int fan : {0, 2}) {
            // The two position draws follow only when the draw out of eight is 0, so a tick
            // without a puff costs a live fan one draw.
            if (mirror.Next(8) != 0) {
                continue;
            }
            const auto r1 = static_cast<float>(mirror.NextDouble());
            const auto r2 = static_cast<float>(mirror.NextDouble());
            const float x0 = fan == 0 ? 0.0f : 40.0f;
            const float z0 = fan == 0 ? 0.0f : -0.5f;
            // The first draw sets x and the second y across the 10 wide box; z is fixed at 0.25
            // above the lowered bottom, so spot 3 puffs at -0.25.
            expected.push_back({x0 + r1 * 10, r2 * 10, z0 + 0.25f});
        }
    }
    ASSERT_EQ(puffs.size(), expected.size());
    // Two live fans over 120 ticks make 240 draws, about 30 puffs. The wide limits guard against
    // an empty comparison that would pass without testing anything.
    EXPECT_GT(puffs.size(), 15u);
    EXPECT_LT(puffs.size(), 50u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        EXPECT_EQ(puffs[i].first, "ROOM");
        EXPECT_EQ(puffs[i].second, expected[i]) << i;
    }

    // Without a particle callback the draws are still taken; without IsLive it is an error.
    fans->particle = nullptr;
    fans->Update();
    fans->IsLive = nullptr;
    EXPECT_THROW(fans->Update(), std::bad_function_call);
}

TEST(FansTest, SaveLoadSaveGivesTheSameTextThatAnotherReaderAccepts) {
    auto fans = MakeFans();
    fans->Add("ROOM", 1, "FAN1", 0, 1, 100);
    fans->Add("ROOM", 3, "FAN3", 1, 6, 3.5f);
    fans->Add("ROOM", 2, "FAN2", 0, 3, 47.25f);
    fans->Enable("ROOM", "FAN3", false);
    const std::string text = fans->Save().dump();

    // Loading needs neither spots nor a generator, because boxes and strengths are restored as
    // saved and not worked out again. For FAN3 that is 10 / (3.5 - 0.5) = 3.33, not the operand
    // 3.5.
    Fans restored({}, nullptr);
    restored.Load(nlohmann::json::parse(text));
    ASSERT_EQ(restored.fans.size(), 3u);
    EXPECT_EQ(restored.fans[1]->name, "FAN3");
    EXPECT_EQ(restored.fans[1]->mask, -2);
    EXPECT_EQ(restored.fans[1]->type, 6);
    EXPECT_EQ(restored.fans[1]->param, 1);
    EXPECT_EQ(restored.fans[1]->box, fans->fans[1]->box);
    EXPECT_EQ(restored.fans[2]->strength, 47.25f);
    EXPECT_EQ(restored.Save().dump(), text);

    TempFolder folder;
    const std::string path = folder / "fans.json";
    // The temporary stream closes at the end of this statement, so the text is fully on disk
    // before the other reader opens it.
    std::ofstream(path) << text;
    // Python's reader accepts NaN and Infinity by default; the parse_constant hook turns them into
    // errors, so the snapshot has to be strict JSON.
    const ToolRun run = RunTool(
        {Python, "-c",
         "import json, sys\n"
         "def reject(name): raise ValueError(name)\n"
         "fans = json.load(open(sys.argv[1]), parse_constant=reject)\n"
         "assert [f['name'] for f in fans] == ['FAN1', 'FAN3', 'FAN2']\n"
         "assert all(len(f['box']) == 6 for f in fans)\n"
         "assert fans[0]['box'] == [0, 0, 0, 10, 10, 10.5]\n"
         "assert fans[1]['mask'] == -2 and abs(fans[1]['strength'] - 10 / 3) < 1e-6\n"
         "print('ok')\n",
         path});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output, "ok\n");
}

TEST(FansTest, LoadTakesArraysOrObjectsAndRaisesTheJsonErrors) {
    Fans fans({}, nullptr);
    const char* fan = R"({"box":[1,2,3,4,5,6],"name":"F","arena":"A","param":0,"type":1,"strength":1,"mask":1})";
    // Of an object, the values are read and the keys ignored. The 7 is not a fan and is skipped
    // without an error, which leaves two.
    fans.Load(nlohmann::json::parse(fmt::format(R"({{"x": {}, "y": 7, "z": {}}})", fan, fan)));
    EXPECT_EQ(fans.fans.size(), 2u);
    // A null value loads as an empty list and replaces the two fans from before, so loading does
    // not add to what is there.
    fans.Load(nlohmann::json());
    EXPECT_TRUE(fans.fans.empty());

    struct Case {
        const char* what;
        const char* json;
        std::function<void(const nlohmann::json&)> check;
    };
    // This is the standard library's exception, for a box that is too short. The JSON library's
    // out_of_range is an unrelated type, raised for a missing key, so the two checks cannot stand
    // in for each other.
    auto throwsOutOfRange = [&](const nlohmann::json& value) { EXPECT_THROW(fans.Load(value), std::out_of_range); };
    auto throwsTypeError = [&](const nlohmann::json& value) {
        // EXPECT_THROW would check the type alone; catching the error by hand lets the test look
        // at its message as well.
        try {
            fans.Load(value);
            ADD_FAILURE() << "no error";
        } catch (const nlohmann::json::type_error& error) {
            EXPECT_NE(std::string(error.what()).find("type must be number, but is string"), std::string::npos);
        }
    };
    auto throwsMissingKey = [&](const nlohmann::json& value) {
        EXPECT_THROW(fans.Load(value), nlohmann::json::out_of_range);
    };
    const Case cases[] = {
        {"five box numbers", R"([{"box":[1,2,3,4,5],"name":"F","arena":"A","param":0,"type":1,"strength":1,"mask":1}])",
         throwsOutOfRange},
        {"a string in the box",
         R"([{"box":[1,"2",3,4,5,6],"name":"F","arena":"A","param":0,"type":1,"strength":1,"mask":1}])",
         throwsTypeError},
        {"no mask", R"([{"box":[1,2,3,4,5,6],"name":"F","arena":"A","param":0,"type":1,"strength":1}])",
         throwsMissingKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(nlohmann::json::parse(c.json));
    }
}

} // namespace
} // namespace Qor::Tests::Behaviours
