// The behaviours the runtime builds before their own steps exist: their records, their empty
// answers and the fans' snapshot form.

#include "MotionFixtures.h"

#include "game/scripts/behaviours/AirStrike.h"
#include "game/scripts/behaviours/Debris.h"
#include "game/scripts/behaviours/Effects.h"
#include "game/scripts/behaviours/EndLevel.h"
#include "game/scripts/behaviours/Fans.h"
#include "game/scripts/behaviours/ObjectBehaviors.h"
#include "game/scripts/behaviours/Rides.h"
#include "game/scripts/behaviours/SniperRounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace Qor::Tests::Motion {
namespace {

using Game::Objects::QorObject;
using namespace Game::Scripts;

// The runtime side for behaviours of real script objects; nothing is asked of it here.
class QuietRuntime : public IRoundsRuntime {
public:
    // Objects() hands out this list by reference, so an object a test pushes here is visible to
    // the behaviours at once, and the list shares its ownership.
    std::vector<std::shared_ptr<QorObject>> List;
    std::string Arena = "A";
    const std::vector<std::shared_ptr<QorObject>>& Objects() const override { return List; }
    Vector3 PlayerPosition() const override { return {}; }
    Vector3 TargetPosition() const override { return {}; }
    std::int32_t LevelNumber() const override { return 3; }
    std::int32_t TickCounter() const override { return 0; }
    const std::string& CurrentArena() const override { return Arena; }
    void SetAlarmTicks(std::int32_t) override {}
    Formats::ByteSpan ScriptData() const override { return {}; }
    // Far below the heights the tests use, so the floor stays out of the way of an object that
    // starts at z = 10.
    float ArenaFloor(const std::string&) override { return -1000; }
    std::shared_ptr<Game::Collision::Bsp> GetArenaBsp(const std::string&) override { return nullptr; }
    // No ray hits anything, here or in SweepArenas, so nothing stands in the way of a moving
    // object.
    std::optional<RayHit> Raycast(Vector3, Vector3) override { return std::nullopt; }
    // The three removal calls just set the Dead mark. The object stays in List, so a reference the
    // caller still holds remains valid.
    void DestroyObject(QorObject& object) override { object.Dead = true; }
    void KillObject(QorObject& object, float) override { object.Dead = true; }
    void DeleteObject(QorObject& object) override { object.Dead = true; }
    void UpdateObjectArena(QorObject&) override {}
    // The box has no extent: both corners are the object's position.
    Formats::Box WorldBox(QorObject& object) override { return {object.Position, object.Position}; }
    void PlayObjectSound(QorObject&, const std::string&, std::int32_t) override {}
    void PlaySoundAt(const std::string&, Vector3) override {}
    Formats::Box PlayerBox() const override { return {}; }
    void HurtPlayer(std::int32_t) override {}
    // NaN stands for "no fan pushes here", because 0 would be a valid speed. Fans::Push gives the
    // same answer in the first test.
    float FanPush(const std::string&, Vector3, float, std::int32_t, float) override { return std::nanf(""); }
    void UpdateItem(QorObject&) override {}
    void UpdateSpinner(QorObject&) override {}
    ModelPtr FindModel(const std::string&, const std::string&) override { return nullptr; }
    ObjectPtr SpawnOwnedObject(const std::string&, Vector3, float) override { return nullptr; }
    ObjectPtr SpawnExplosion(const std::string&, Vector3, float, float, float) override { return nullptr; }
    std::int32_t GroupHitAt(const RayHit&, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    void Ricochet(Vector3, std::int32_t, std::int32_t, const std::string&) override {}
    std::optional<RayHit> SweepArenas(Vector3, Vector3, Vector3) override { return std::nullopt; }
    // The amount comes back unchanged, so no one-hit rule alters the damage.
    std::int32_t OneHitDamageFor(QorObject&, std::int32_t amount) override { return amount; }
    void Blast(Vector3, std::int32_t, float, std::int32_t, std::int32_t, const ObjectPtr&, std::int32_t) override {}
    GameStats& Statistics() override { return Stats; }
    void CountKill(const std::string&) override {}
    void PlayStrikeScene(std::int32_t, std::int32_t) override {}
    std::int32_t PlaySound(const std::string&, Game::Audio::PlayPolicy) override { return 0; }
    std::int32_t PlayTrackingSound(const std::string&, std::function<Vector3()>, Game::Audio::PlayPolicy) override {
        return 0;
    }
    std::int32_t LevelPosition() const override { return 0; }
    std::optional<float> ArenaTop(const std::string&) const override { return std::nullopt; }
    GameStats Stats;
};

TEST(BehaviourShellTest, EveryQueryGivesItsEmptyAnswer) {
    // Declared before the behaviours that are built on it, and therefore destroyed after them.
    QuietRuntime runtime;
    // One generator is shared by the fans, the effects and the debris, so a draw made by one of
    // them would shift what the others draw next.
    auto random = std::make_shared<Random>(7);
    auto object = std::make_shared<QorObject>();
    object->Arena = "A";
    Fans fans({}, random);
    SniperRounds rounds(runtime);
    AirStrike strike(runtime);
    Effects effects(random);
    Debris debris(random);
    EndLevel end(12);
    ObjectMotion motion(runtime);
    // Turns the exception into a bool so that a throwing read fits the table below. Another
    // exception type passes through and fails the test. nlohmann's json::out_of_range is such a
    // type, since it does not derive from std::out_of_range.
    auto throwsOutOfRange = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::out_of_range&) {
            return true;
        }
        return false;
    };

    // Each row pairs a label for the failure message with a check that captures the locals by
    // reference. Building the table runs none of the checks.
    struct Case {
        const char* query;
        std::function<bool()> empty;
    };
    const Case cases[] = {
        {"Fans::Push", [&] { return std::isnan(fans.Push("A", {}, -3, 2, TickSeconds)); }},
        {"Fans::Save", [&] { return fans.Save() == nlohmann::json::array(); }},
        {"SniperRounds::BlendedPosition", [&] { return rounds.BlendedPosition(2, 0.5f).Mode == 0; }},
        {"SniperRounds::FlyingObjects", [&] { return rounds.FlyingObjects().empty(); }},
        {"AirStrike::IsFlying", [&] { return !strike.IsFlying() && !strike.used; }},
        {"AirStrike::Call without a target", [&] { return !strike.Call({}, {1, 0, 0}); }},
        {"AirStrike::FindTarget without a world", [&] { return !strike.FindTarget({}, {1, 0, 0}); }},
        {"Effects::AnyInArena", [&] { return !effects.AnyInArena("A") && !effects.HasEffectIn("A"); }},
        {"Effects::Spawn", [&] { return effects.Spawn("A", "SL_MED", 1, {}, 1, 0.5f) == nullptr; }},
        {"Debris::AnyInArena", [&] { return !debris.AnyInArena("A") && !debris.HasGroup("A"); }},
        {"Debris pool", [&] { return debris.pool.size() == Debris::PoolSize && debris.pieces.empty(); }},
        {"EndLevel::Name", [&] { return end.Name().empty() && end.torn.empty() && end.pieces.empty(); }},
        {"EndLevel::Describe",
         [&] { return end.Describe() == "end of level: torn 0, pieces 0, rise 0.00, tilt 0.0, flash 0"; }},
        {"a path read past the end of the script bytes",
         [&] { return throwsOutOfRange([&] { motion.PathKeyframe(0, 1); }); }},
    };
    // The checks run here in table order on the same objects, before any step below. EXPECT lets
    // the remaining rows run after one has failed.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.empty()) << c.query;
    }
    // Index 2 gave an empty round in the table, while 3 lies beyond the last one and must throw
    // instead of returning a default.
    EXPECT_THROW(rounds.BlendedPosition(3, 0), std::out_of_range);

    // The steps change nothing yet.
    fans.Add("A", 1, "FAN1", 0, 1, 40);
    fans.Update();
    rounds.Update(1);
    strike.Update(1);
    effects.SpawnSpark("A", {}, {}, 1);
    effects.Update(1);
    debris.Update(1);
    end.Update(1); // not started: no runtime to act on
    // The lists are still empty although Add and SpawnSpark were called above.
    EXPECT_TRUE(fans.fans.empty());
    EXPECT_TRUE(effects.effects.empty());
    EXPECT_TRUE(debris.pieces.empty());
    // The constructor's 12 is still there after an Update on an end of level that was not started.
    EXPECT_EQ(end.takeoffFrames, 12);
}

TEST(BehaviourShellTest, PathReadPastTheEndOfTheScriptIsOutOfRange) {
    RecordingRuntime runtime;
    runtime.Script = {2, 0, 0, 0};  // a key count and nothing more
    // The count can be read, but the first key lies beyond the four bytes. Both reads must throw
    // and not return made-up keys.
    Motion motion(runtime);
    EXPECT_THROW(motion.PathDuration(0, 0), std::out_of_range);
    EXPECT_THROW(motion.PathKeyframe(0, 1), std::out_of_range);
    ObjectPtr object = runtime.Add(NewObject());
    object->Path = 0;
    // Starting the object on the unreadable path throws as well, so the error reaches the caller
    // instead of leaving a half-read path in use.
    EXPECT_THROW(motion.StartPath(*object, 0, 0, {}), std::out_of_range);
}

TEST(BehaviourShellTest, FansSnapshotRoundTripAndItsErrors) {
    Fans fans({}, std::make_shared<Random>(1));
    nlohmann::json saved = nlohmann::json::parse(
        R"([{"box":[1,2,3,4,5,6.5],"name":"FAN1","arena":"A","param":0,"type":2,"strength":40.5,"mask":-1},
            7,
            {"box":[true,0,0,1,1,1],"name":"FAN2","arena":"B","param":1,"type":6,"strength":10,"mask":2}])");
    // Three entries go in and two fans come out: the bare 7 is not an object and is skipped. The
    // third entry therefore becomes fans[1], and the true in its box reads as 1.
    fans.Load(saved);
    ASSERT_EQ(fans.fans.size(), 2u);
    EXPECT_EQ(fans.fans[1]->box[0], 1.0f);
    EXPECT_EQ(fans.fans[0]->box[5], 6.5f);
    // The fractions used, 6.5 and 40.5, are exact in a float, so the saved values can be compared
    // with ==. Whole numbers saved as floats still equal the integers in the text, because the
    // JSON library compares numbers by value.
    nlohmann::json again = fans.Save();
    EXPECT_EQ(again[0]["name"], "FAN1");
    EXPECT_EQ(again[0]["strength"], 40.5);
    EXPECT_EQ(again[0]["box"], nlohmann::json::parse("[1,2,3,4,5,6.5]"));
    EXPECT_EQ(again[1]["mask"], 2);
    // This copy has no random source: loading and saving must work without one.
    Fans copy({}, nullptr);
    copy.Load(again);
    EXPECT_EQ(copy.Save(), again);

    // Three bad snapshots, each with its own error: a box of three numbers gives
    // std::out_of_range, a string inside the box gives the JSON library's type_error, and a
    // missing "mask" gives its out_of_range, which is a class unrelated to the standard one.
    EXPECT_THROW(fans.Load(nlohmann::json::parse(R"([{"box":[1,2,3],"name":"F","arena":"A","param":0,
        "type":1,"strength":1,"mask":1}])")), std::out_of_range);
    EXPECT_THROW(fans.Load(nlohmann::json::parse(R"([{"box":["x",2,3,4,5,6],"name":"F","arena":"A",
        "param":0,"type":1,"strength":1,"mask":1}])")), nlohmann::json::type_error);
    EXPECT_THROW(fans.Load(nlohmann::json::parse(R"([{"box":[1,2,3,4,5,6],"name":"F","arena":"A",
        "param":0,"type":1,"strength":1}])")), nlohmann::json::out_of_range);
}

TEST(BehaviourShellTest, ObjectMotionRunsOnTheLevelsScriptObjects) {
    QuietRuntime runtime;
    ObjectMotion motion(runtime);
    auto object = std::make_shared<QorObject>();
    object->Flags = QorObject::FallsFlag;
    object->Position = {0, 0, 10};
    runtime.List.push_back(object);
    motion.Update(*object);
    // The fall adds 32 per second squared for one tick, starting from rest.
    EXPECT_FLOAT_EQ(object->Velocity.Z, -32 * TickSeconds);
    // The position moves by the velocity already updated in this tick: the step is 32 *
    // TickSeconds, times TickSeconds again. Moving by the old velocity would leave z at 10.
    EXPECT_FLOAT_EQ(object->Position.Z, 10 - 32 * TickSeconds * TickSeconds);
    // After the update the previous position has caught up with the new one, so it cannot be used
    // to measure the step just made.
    EXPECT_EQ(object->PreviousPosition, object->Position);
}

} // namespace
} // namespace Qor::Tests::Motion
