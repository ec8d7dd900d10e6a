// One tick of the script runtime's services on the player's behalf: the pickups the player walks
// into, the timed chain gun and the object under the sniper scope. The runtime plays the runtime
// test level with HALL's floor replaced by the shared benchmark arena; the player stands at its
// centre (500, 250) on the floor facing +x, fires the timed chain gun and looks through the scope
// at zoom 0.5, level. 300 boxes of 2 x 2 x 4 units (one model of twelve triangles) stand on a
// 20 x 15 grid 10 units apart centred on the player, every tenth one a pickup out of the player's
// reach. The boxes the gun hits are in the indestructible health range, so every tick sees the
// same objects: the hits ricochet and nothing dies.

#include "bench/BenchArena.h"
#include "engine/audio/AudioEngine.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/player/Inventory.h"
#include "game/player/Scope.h"
#include "game/scripts/ScriptRuntime.h"

#include "fixtures/RuntimeLevelBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace Qor;
using Game::Scripts::ScriptRuntime;

constexpr Vector3 Centre{500, 250, 0};
constexpr std::int32_t Columns = 20;
constexpr std::int32_t Rows = 15;
constexpr float Spacing = 10;
constexpr Vector3 BoxSize{2, 2, 4};

float FloorAt(float x, float y) {
    return Bench::BenchArena::TileHeight(static_cast<std::int32_t>(x / Bench::BenchArena::TileSize),
                                         static_cast<std::int32_t>(y / Bench::BenchArena::TileSize));
}

struct Session {
    Session() : Engine(true) {
        Tests::LevelFixture fixture = Tests::RuntimeLevel();
        fixture.Arenas[0].Geometry =
            Bench::BenchArena::Geometry(Bench::BenchArena::DefaultColumns, Bench::BenchArena::DefaultRows);
        Builder.Level(fixture);
        Level = std::make_shared<Game::Level::LevelData>(Formats::QorData(Builder.Root()), fixture.Number);
        auto scripts = Formats::Cmi::Load(Builder.PathOf(Tests::DataFolderBuilder::LevelFileName(fixture.Number, ".cmi")));
        auto sprites = Formats::Bni::Load(Builder.PathOf(Tests::DataFolderBuilder::MixedCaseSpriteArchive));
        Space = std::make_shared<Game::Collision::ArenaSpace>();
        for (std::size_t i = 0; i < Level->Arenas.size(); ++i) {
            Space->Add(Level->Arenas[i], &Level->FlagsOf(i));
        }
        auto groups = std::make_shared<Game::Level::TriangleGroups>(Level);
        Mixer = std::make_shared<Game::Audio::SoundMixer>(Engine, [](const std::string&) { return std::nullopt; });
        Player = std::make_shared<Game::Yelt::Yelt>(*Space, *Mixer, [](Game::Yelt::Yelt::State) { return 0; });
        Runtime = std::make_shared<ScriptRuntime>(Level, scripts, sprites, Space, groups, Mixer, Player, 1);
        Runtime->Update(1.0f / 30);

        Runtime->Objects.clear();
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        for (std::int32_t j = 0; j < Rows; ++j) {
            for (std::int32_t i = 0; i < Columns; ++i) {
                const float x = Centre.X + Spacing * (static_cast<float>(i) - (Columns - 1) / 2.0f);
                const float y = Centre.Y + Spacing * static_cast<float>(j - Rows / 2);
                auto box = Runtime->SpawnBoxObject(*controller, {x, y, FloorAt(x, y) + BoxSize.Z / 2}, BoxSize, "CRATE", 0);
                box->Health = box->MaxHealth = 65000;
                if ((j * Columns + i) % 10 == 0) {
                    box->Flags = ScriptRuntime::PickupFlags;
                }
            }
        }

        const Vector3 stand{Centre.X, Centre.Y, FloorAt(Centre.X, Centre.Y)};
        Player->PlaceAt(stand, 0);
        Player->firing = true;
        Player->inventory->super_chain_gun = 1 << 30;
        Player->sniper_mode = true;
        Player->scope->zoom = 0.5f;
        Player->scope->pitch = 0;
        Runtime->PlayerPosition = Runtime->PreviousPlayerPosition = stand;
        Runtime->PlayerYaw = Runtime->TargetYaw = 0;
    }

    Tests::DataFolderBuilder Builder;
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<ScriptRuntime> Runtime;
};

void PlayerServicesTick(benchmark::State& state) {
    Session session;
    ScriptRuntime& runtime = *session.Runtime;
    for (auto _ : state) {
        runtime.CollectPickups();
        runtime.FirePlayerGun();
        runtime.UpdateScopeTarget();
        benchmark::DoNotOptimize(runtime.ScopeTarget);
    }
    if (!runtime.ScopeTarget || runtime.Stats->ShotHits != static_cast<std::int32_t>(state.iterations())) {
        state.SkipWithError("the scope found no target, or the gun missed");
    }
    for (const auto& object : runtime.Objects) {
        if ((object->Flags & 0x40000) != 0) {
            state.SkipWithError("a pickup out of reach was taken");
            break;
        }
    }
}
BENCHMARK(PlayerServicesTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The three services one by one, for where the time goes.
void CollectPickupsTick(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.Runtime->CollectPickups();
    }
}
BENCHMARK(CollectPickupsTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void FirePlayerGunTick(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.Runtime->FirePlayerGun();
    }
}
BENCHMARK(FirePlayerGunTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void UpdateScopeTargetTick(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        session.Runtime->UpdateScopeTarget();
        benchmark::DoNotOptimize(session.Runtime->ScopeTarget);
    }
}
BENCHMARK(UpdateScopeTargetTick)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
