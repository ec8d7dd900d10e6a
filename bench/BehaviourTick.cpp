// One script tick of the sprite effects, the fans and the debris (Effects::Update, Fans::Update,
// Debris::Update, in the runtime's order) with full loads: 96 sparks, 600 debris pieces and 8
// fans, on the benchmarks' compiled level (LevelArena.h) and, as a second case, on the tiled
// arena (BenchArena.h: 20,000 floor triangles at heights within 5 units). The header lists both
// arenas' triangle, node and plane counts.
//
// The behaviours are wired as the runtime wires them: the ray tests of effects and debris cast
// against the arena's tree, the debris asks the fans for lift with the debris mask and leaves
// its puffs as trail effects, and the fans' particles are debris pieces placed at rest. Spark
// velocities are drawn from seed 1; before each measured tick the sparks and pieces that
// expired are spawned again outside the timing, so every tick starts with 96 and 600.
//
// Level: sparks start 5 above 96 spots of the room floors, the pieces are one spawn of 600 at 5
// above the first spot, and the fans are type-1 fans of strength 50 over 10 x 10 x 8 boxes
// standing on 8 spots. Tiled: sparks start on a 12 x 8 grid 40 units apart around the arena's
// centre, 20 above the floor; the pieces are one spawn of 600 at the centre, 20 above the floor;
// the fans are 100 x 100 x 50 boxes in a 4 x 2 grid around the centre.

#include "bench/BenchArena.h"
#include "bench/LevelArena.h"
#include "formats/levels/Dti.h"
#include "game/collision/Bsp.h"
#include "game/scripts/behaviours/Debris.h"
#include "game/scripts/behaviours/Effects.h"
#include "game/scripts/behaviours/Fans.h"
#include "runtime/math/Random.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Bench::BenchArena;
using Game::Collision::Bsp;
using Game::Scripts::Debris;
using Game::Scripts::Effects;
using Game::Scripts::Fans;
using Game::Scripts::RayHit;

const std::string ArenaName = "BENCH";
constexpr std::int32_t SparkColumns = 12;
constexpr std::int32_t SparkRows = 8;
constexpr std::int32_t SparkCount = SparkColumns * SparkRows;
constexpr float SparkSpacing = 40.0f;
constexpr float AboveFloor = 20.0f;
constexpr float AboveRoomFloor = 5.0f;
constexpr std::int32_t FanColumns = 4;
constexpr std::int32_t FanRows = 2;
constexpr std::int32_t FanCount = FanColumns * FanRows;
constexpr float FanSide = 100.0f;
constexpr float FanHeight = 50.0f;
constexpr float RoomFanSide = 10.0f;
constexpr float RoomFanHeight = 8.0f;

// Where the sparks start, where the pieces spawn, and the fans' boxes (corner, far corner).
struct Placement {
    std::vector<Vector3> SparkPoints;
    Vector3 Centre;
    std::vector<std::pair<Vector3, Vector3>> FanBoxes;
};

float TileFloorAt(float x) {
    return BenchArena::TileHeight(static_cast<std::int32_t>(x / BenchArena::TileSize), 0);
}

Placement TiledPlacement() {
    const float width = BenchArena::TileSize * BenchArena::DefaultColumns;
    const float depth = BenchArena::TileSize * BenchArena::DefaultRows;
    Placement placement;
    const Vector3 centre{width / 2, depth / 2, TileFloorAt(width / 2) + AboveFloor};
    placement.Centre = centre;
    for (std::int32_t j = 0; j < SparkRows; ++j) {
        for (std::int32_t i = 0; i < SparkColumns; ++i) {
            const float x = centre.X + (static_cast<float>(i) - (SparkColumns - 1) / 2.0f) * SparkSpacing;
            const float y = centre.Y + (static_cast<float>(j) - (SparkRows - 1) / 2.0f) * SparkSpacing;
            placement.SparkPoints.push_back({x, y, TileFloorAt(x) + AboveFloor});
        }
    }
    for (std::int32_t j = 0; j < FanRows; ++j) {
        for (std::int32_t i = 0; i < FanColumns; ++i) {
            const Vector3 corner{centre.X + (static_cast<float>(i) - FanColumns / 2.0f) * FanSide,
                                 centre.Y + (static_cast<float>(j) - FanRows / 2.0f) * FanSide, 0};
            placement.FanBoxes.emplace_back(corner, corner + Vector3{FanSide, FanSide, FanHeight});
        }
    }
    return placement;
}

Placement LevelPlacement() {
    const Bench::LevelArena& level = Bench::LevelArena::Get();
    const Vector3 lift{0, 0, AboveRoomFloor};
    Placement placement;
    placement.Centre = level.Spot(0) + lift;
    for (std::int32_t k = 0; k < SparkCount; ++k) {
        placement.SparkPoints.push_back(level.Spot(static_cast<std::size_t>(k)) + lift);
    }
    const Vector3 half{RoomFanSide / 2, RoomFanSide / 2, 0};
    for (std::int32_t k = 0; k < FanCount; ++k) {
        const Vector3 corner = level.Spot(static_cast<std::size_t>(SparkCount + k)) - half;
        placement.FanBoxes.emplace_back(corner, corner + Vector3{RoomFanSide, RoomFanSide, RoomFanHeight});
    }
    return placement;
}

struct TickWorld {
    TickWorld(std::shared_ptr<const Formats::Arena> tickArena, Placement where)
        : arena(std::move(tickArena)), bsp(std::make_shared<Bsp>(arena)), random(std::make_shared<Random>(1)),
          sparkVelocities(1), placement(std::move(where)) {
        effects = std::make_shared<Effects>(random);
        debris = std::make_shared<Debris>(random);
        fans = std::make_shared<Fans>(FanSpots(), random);
        auto ray = [this](const std::string&, Vector3 from, Vector3 to) { return Raycast(from, to); };
        effects->frameCountOf = [](const std::string&, const std::string&) { return 4; };
        effects->raycast = ray;
        debris->raycast = ray;
        debris->emitTrail = [this](const std::string& name, Vector3 point) { effects->SpawnTrail(name, point); };
        debris->fanLift = [this](const std::string& name, Vector3 point, float vz, float step) {
            return fans->Push(name, point, vz, Fans::DebrisBit, step);
        };
        fans->particle = [this](const std::string& name, Vector3 point) {
            debris->Spawn(name, point, 1, 0.5f, 48, 16, 1.0f, Debris::PlaceAtRest);
        };
        for (std::int32_t id = 0; id < FanCount; ++id) {
            fans->Add(ArenaName, id, "FAN", 0, 1, 50);
        }
        Refill();
    }

    std::vector<Formats::Dti::ArenaInfo> FanSpots() const {
        std::vector<Formats::Dti::Spot> spots;
        for (const auto& [corner, farCorner] : placement.FanBoxes) {
            Formats::Dti::Spot spot;
            spot.Kind = Fans::FanSpotKind;
            spot.Number = static_cast<std::int32_t>(spots.size());
            spot.Point = corner;
            spot.Point2 = farCorner;
            spots.push_back(spot);
        }
        Formats::Dti::ArenaInfo info;
        info.Name = ArenaName;
        info.Spots = std::make_shared<const std::vector<Formats::Dti::Spot>>(std::move(spots));
        return {info};
    }

    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) {
        Vector3 hit;
        const std::int32_t triangle = bsp->RayCast(from, to, Bsp::AllSurfaces, hit, Bsp::UseArenaMask);
        if (triangle < 0) {
            return std::nullopt;
        }
        return RayHit{hit, bsp->NodeAt(bsp->NodeOfTriangle(triangle)).Normal, ArenaName, 0};
    }

    // Sparks back to 96 (trail puffs count as effects too, so they are cleared first) and pieces
    // back to 600.
    void Refill() {
        std::erase_if(effects->effects, [](const Effects::EffectPtr& e) { return e->kind != Effects::SparkKind; });
        while (effects->effects.size() < Effects::MaxEffects) {
            const Vector3 point = placement.SparkPoints[nextSpark++ % placement.SparkPoints.size()];
            const Vector3 velocity{sparkVelocities.NextSingle() * 2 - 1, sparkVelocities.NextSingle() * 2 - 1,
                                   sparkVelocities.NextSingle()};
            effects->SpawnSpark(ArenaName, point, velocity, 4);
        }
        const auto missing = static_cast<std::int32_t>(Debris::MaxPieces - debris->pieces.size());
        debris->Spawn(ArenaName, placement.Centre, missing, 1, 48, 16, 1, 0);
    }

    std::shared_ptr<const Formats::Arena> arena;
    std::shared_ptr<Bsp> bsp;
    std::shared_ptr<Random> random;
    Random sparkVelocities;
    Placement placement;
    std::size_t nextSpark = 0;
    std::shared_ptr<Effects> effects;
    std::shared_ptr<Debris> debris;
    std::shared_ptr<Fans> fans;
};

void Tick(benchmark::State& state, std::shared_ptr<const Formats::Arena> arena, Placement placement) {
    TickWorld world(std::move(arena), std::move(placement));
    for (auto _ : state) {
        world.Refill();
        const auto start = std::chrono::steady_clock::now();
        world.effects->Update(1);
        world.fans->Update();
        world.debris->Update(1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["sparks"] = static_cast<double>(world.effects->effects.size());
    state.counters["pieces"] = static_cast<double>(world.debris->pieces.size());
}

void BM_BehaviourTick(benchmark::State& state) {
    Tick(state, Bench::LevelArena::Get().Arena, LevelPlacement());
}
BENCHMARK(BM_BehaviourTick)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BehaviourTickOnTiledArena(benchmark::State& state) {
    Tick(state, BenchArena::Build(), TiledPlacement());
}
BENCHMARK(BM_BehaviourTickOnTiledArena)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return Bench::LevelArena::Run(argc, argv,
                                  {{"level", Bench::LevelArena::Get().Arena.get()}, {"tiled", BenchArena::Build().get()}});
}
