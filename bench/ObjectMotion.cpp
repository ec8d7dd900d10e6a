// Object motion: one script tick of 1,000 objects walking to destinations across a floor of 10 x
// 10 tiles (400 triangles, a tree of 100 nodes), each with gravity and sweeps through the tree,
// and of 1,000 objects following a looping script path of 16 keys without collision.

#include "bench/BenchArena.h"
#include "game/collision/Bsp.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/ObjectMotion.h"
#include "runtime/math/Random.h"

#include "tools/authoring/io/ByteWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Objects::QorObject;

// Times ObjectMotion::Update over a list of 1,000 objects, one pass over the list per iteration.
// BenchRuntime stands in for the game: it answers the motion code's questions from a few fields
// and ignores sounds, alarms and damage, so the time is that of the motion itself. Each benchmark
// fills the runtime's tree or script first, then adds the objects, then ticks them. Objects are
// not reset between iterations, so each tick carries on from the last.
constexpr int ObjectCount = 1000;

class BenchRuntime : public Game::Scripts::MotionRuntime {
public:
    std::vector<std::shared_ptr<QorObject>> List;
    // Set only by WalkersOnAFloor; for the path followers it stays null.
    std::shared_ptr<Game::Collision::Bsp> Tree;
    // Must hold the path before StartPath is called, since ScriptData hands out these bytes.
    std::vector<std::uint8_t> Script;
    std::string Arena = "BENCH";

    const std::vector<std::shared_ptr<QorObject>>& Objects() const override { return List; }
    Vector3 PlayerPosition() const override { return {50, 50, 0}; }
    Vector3 TargetPosition() const override { return {50, 50, 0}; }
    std::int32_t LevelNumber() const override { return 3; }
    std::int32_t TickCounter() const override { return 1; }
    const std::string& CurrentArena() const override { return Arena; }
    void SetAlarmTicks(std::int32_t) override {}
    Formats::ByteSpan ScriptData() const override { return Script; }
    float ArenaFloor(const std::string&) override { return 0; }
    std::shared_ptr<Game::Collision::Bsp> GetArenaBsp(const std::string&) override { return Tree; }
    std::optional<Game::Scripts::RayHit> Raycast(Vector3, Vector3) override { return std::nullopt; }
    // Removal only sets the flag here and in the two methods below. The list keeps its size, so
    // the loops over it stay valid while Update runs.
    void DestroyObject(QorObject& object) override { object.Dead = true; }
    void KillObject(QorObject& object, float) override { object.Dead = true; }
    void DeleteObject(QorObject& object) override { object.Dead = true; }
    void UpdateObjectArena(QorObject&) override {}
    Formats::Box WorldBox(QorObject& object) override { return {object.Position, object.Position}; }
    void PlayObjectSound(QorObject&, const std::string&, std::int32_t) override {}
    void PlaySoundAt(const std::string&, Vector3) override {}
    Formats::Box PlayerBox() const override { return {}; }
    void HurtPlayer(std::int32_t) override {}
    float FanPush(const std::string&, Vector3, float, std::int32_t, float) override {
        return std::numeric_limits<float>::quiet_NaN();
    }
    void UpdateItem(QorObject&) override {}
    void UpdateSpinner(QorObject&) override {}
};

void WalkersOnAFloor(benchmark::State& state) {
    BenchRuntime runtime;
    runtime.Tree = std::make_shared<Game::Collision::Bsp>(Bench::BenchArena::Build(10, 10));
    Game::Scripts::ObjectMotion motion(runtime);
    // The fixed seed gives the same start positions on each run.
    Random random(1);
    for (int i = 0; i < ObjectCount; ++i) {
        auto object = std::make_shared<QorObject>();
        object->Arena = runtime.Arena;
        object->Flags = QorObject::FallsFlag | QorObject::CollidesFlag;
        // Braces evaluate left to right, so X takes the first random number and Y the second. A
        // draw of 0.5 gives 50, the middle of the floor.
        object->Position = {5 + 90 * static_cast<float>(random.NextDouble()),
                            5 + 90 * static_cast<float>(random.NextDouble()), 2};
        object->MoveCommand = Game::Scripts::MoveCommands::MoveTo;
        // The destination is the start mirrored through the floor's centre (50, 50): from (20, 70)
        // an object walks to (80, 30). Paths therefore cross the middle and differ in length.
        object->MoveDestination = {100 - object->Position.X, 100 - object->Position.Y, 0};
        object->Waypoint = object->MoveDestination;
        object->MaxSpeed = 2;
        runtime.List.push_back(object);
    }
    for (auto _ : state) {
        for (const auto& object : runtime.List) {
            motion.Update(*object);
        }
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(WalkersOnAFloor)->Unit(benchmark::kMicrosecond);

void FollowersOfAPath(benchmark::State& state) {
    BenchRuntime runtime;
    Authoring::ByteWriter w;
    constexpr int keys = 16;
    // The key count comes first, followed by the keys in rising time order.
    w.U32(keys);
    for (int k = 0; k < keys; ++k) {
        float a = static_cast<float>(k) * 0.4f;
        // The keys lie on a circle of radius 50 at height 5, 10 time units and 0.4 radians apart.
        // The last, k = 15, is at time 150 and 6.0 radians, just short of a full turn.
        w.I32(10 * k).Vec3(50 * std::cos(a), 50 * std::sin(a), 5).Vec3(1, 1, 0).Vec3(1, 1, 0);
    }
    runtime.Script = w.Take();
    Game::Scripts::ObjectMotion motion(runtime);
    for (int i = 0; i < ObjectCount; ++i) {
        auto object = std::make_shared<QorObject>();
        object->Arena = runtime.Arena;
        // Start times of 0 to 149 spread the objects over the whole path, below the last key's
        // time of 150, so one tick covers all its segments.
        motion.StartPath(*object, 0, static_cast<float>(i % 150), {});
        runtime.List.push_back(object);
    }
    for (auto _ : state) {
        for (const auto& object : runtime.List) {
            motion.Update(*object);
        }
    }
    // Counts object updates, 1,000 per iteration, while the reported time is that of a whole tick.
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(FollowersOfAPath)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
