// One tick of the sniper rounds and the air strike: three plain rounds, each entering the first
// box of its row among 200 modelled objects on the shared benchmark arena, and a bomber on its
// path over the grid short of its bombing stretch. Rounds and plane are put back before every
// measured tick, outside the timing.

#include "bench/BenchArena.h"
#include "game/collision/Bsp.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/AirStrike.h"
#include "game/scripts/behaviours/SniperRounds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Objects::QorObject;
using Game::Scripts::RayHit;

class BenchRuntime : public Game::Scripts::IRoundsRuntime {
public:
    std::vector<std::shared_ptr<QorObject>> List;
    std::shared_ptr<Game::Collision::Bsp> Tree;
    std::string Arena = "BENCH";
    Game::Scripts::GameStats Stats;

    const std::vector<std::shared_ptr<QorObject>>& Objects() const override { return List; }
    Vector3 PlayerPosition() const override { return {500, 0, 0}; }
    Vector3 TargetPosition() const override { return {500, 0, 0}; }
    std::int32_t LevelNumber() const override { return 3; }
    std::int32_t TickCounter() const override { return 1; }
    const std::string& CurrentArena() const override { return Arena; }
    void SetAlarmTicks(std::int32_t) override {}
    Formats::ByteSpan ScriptData() const override { return {}; }
    float ArenaFloor(const std::string&) override { return 0; }
    std::shared_ptr<Game::Collision::Bsp> GetArenaBsp(const std::string&) override { return Tree; }
    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override {
        Vector3 hit;
        if (Tree->RayCast(from, to, Game::Collision::Bsp::AllSurfaces, hit, 0) < 0) {
            return std::nullopt;
        }
        return RayHit{hit, {0, 0, 1}, Arena, 0};
    }
    void DestroyObject(QorObject& object) override { object.Dead = true; }
    void KillObject(QorObject& object, float) override { object.Dead = true; }
    void DeleteObject(QorObject& object) override { object.Dead = true; }
    void UpdateObjectArena(QorObject&) override {}
    Formats::Box WorldBox(QorObject& object) override {
        const Formats::Box local = object.LocalBox();
        return {object.Position + local.Min, object.Position + local.Max};
    }
    void PlayObjectSound(QorObject&, const std::string&, std::int32_t) override {}
    void PlaySoundAt(const std::string&, Vector3) override {}
    Formats::Box PlayerBox() const override { return {}; }
    void HurtPlayer(std::int32_t) override {}
    float FanPush(const std::string&, Vector3, float, std::int32_t, float) override {
        return std::numeric_limits<float>::quiet_NaN();
    }
    void UpdateItem(QorObject&) override {}
    void UpdateSpinner(QorObject&) override {}
    ModelPtr FindModel(const std::string&, const std::string&) override { return nullptr; }
    ObjectPtr SpawnOwnedObject(const std::string& type, Vector3 position, float yaw) override {
        auto object = std::make_shared<QorObject>();
        object->TypeName = type;
        object->Position = position;
        object->Yaw = yaw;
        return object;
    }
    ObjectPtr SpawnExplosion(const std::string&, Vector3, float, float, float) override { return nullptr; }
    std::int32_t GroupHitAt(const RayHit&, std::int32_t, std::int32_t, std::int32_t) override { return 0; }
    void Ricochet(Vector3, std::int32_t, std::int32_t, const std::string&) override {}
    std::optional<RayHit> SweepArenas(Vector3, Vector3, Vector3) override { return std::nullopt; }
    std::int32_t OneHitDamageFor(QorObject&, std::int32_t) override { return 0; }
    void Blast(Vector3, std::int32_t, float, std::int32_t, std::int32_t, const ObjectPtr&, std::int32_t) override {}
    Game::Scripts::GameStats& Statistics() override { return Stats; }
    void CountKill(const std::string&) override {}
    void PlayStrikeScene(std::int32_t, std::int32_t) override {}
    std::int32_t PlaySound(const std::string&, Game::Audio::PlayPolicy) override { return 0; }
    std::int32_t PlayTrackingSound(const std::string&, std::function<Vector3()>, Game::Audio::PlayPolicy) override {
        return 0;
    }
    std::int32_t LevelPosition() const override { return 0; }
    std::optional<float> ArenaTop(const std::string&) const override { return 30.0f; }
};

// A box of 2 x 2 x 4 units standing on its base: one part of twelve triangles.
std::shared_ptr<Formats::Model> BoxModel() {
    auto part = std::make_shared<Formats::Model::Part>();
    part->Name = "BODY";
    const Vector3 min{-1, -1, 0}, max{1, 1, 4};
    for (int k = 0; k < 8; ++k) {
        part->Vertices.push_back({(k & 1) ? max.X : min.X, (k & 2) ? max.Y : min.Y, (k & 4) ? max.Z : min.Z});
    }
    part->Indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    part->TriangleMaterials.assign(12, 0);
    part->TexCoords.assign(36, {});
    part->MarkedTriangles.assign(12, 0);
    part->Bounds = {min, max};
    auto model = std::make_shared<Formats::Model>();
    model->Name = "BOX";
    model->Bounds = part->Bounds;
    model->Parts.push_back(part);
    return model;
}

void RoundsAndStrikeTick(benchmark::State& state) {
    BenchRuntime runtime;
    const auto arena = Bench::BenchArena::Build();
    runtime.Tree = std::make_shared<Game::Collision::Bsp>(arena);
    const auto model = BoxModel();
    constexpr float Left = 405, Bottom = 205, Spacing = 10;
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 20; ++i) {
            auto object = std::make_shared<QorObject>();
            object->Arena = runtime.Arena;
            object->Model = model;
            const float x = Left + Spacing * static_cast<float>(i), y = Bottom + Spacing * static_cast<float>(j);
            object->Position = {x, y, Bench::BenchArena::TileHeight(static_cast<std::int32_t>(x / 10),
                                                                     static_cast<std::int32_t>(y / 10))};
            runtime.List.push_back(object);
        }
    }
    Game::Scripts::SniperRounds rounds(runtime);
    Game::Scripts::AirStrike strike(runtime);
    strike.Launch({500, 250, 0}, 0);
    const float planeStart = strike.targetDistance - 150;

    auto reset = [&] {
        for (std::size_t r = 0; r < 3; ++r) {
            rounds.slots[r]->state = Game::Scripts::SniperRounds::Free;
            const float y = Bottom + Spacing * static_cast<float>(r);
            const float ground = Bench::BenchArena::TileHeight(static_cast<std::int32_t>((Left - 30) / 10),
                                                               static_cast<std::int32_t>(y / 10));
            rounds.Fire(0, {Left - 30, y, ground + 2}, 0, 0, nullptr);
        }
        strike.plane->Dead = false;
        strike.travelled = planeStart;
        strike.teethDropped = 0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        rounds.Update(1);
        strike.Update(1);
        benchmark::DoNotOptimize(rounds.slots[0]->state);
    }
    if (rounds.slots[0]->state != Game::Scripts::SniperRounds::HitSurvivor || strike.teethDropped != 0) {
        state.SkipWithError("the rounds did not hit their boxes, or the plane bombed");
    }
}
BENCHMARK(RoundsAndStrikeTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
