// The script runtime's tick on the runtime test level: 1,000 objects in the current arena, each
// running a one-instruction script and its motion step (gravity off, no collision), then the
// arenas' controllers; the portal tracking of one move across an arena's portals; and spawning
// and deleting 1,000 objects.

#include "engine/audio/AudioEngine.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/scripts/ScriptRuntime.h"

#include "fixtures/RuntimeLevelBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace Qor;
using Game::Scripts::ScriptRuntime;

constexpr int ObjectCount = 1000;

// A level session over the runtime test level, with the player standing in HALL.
struct Session {
    Session() : Engine(true) {
        const Tests::LevelFixture fixture = Tests::RuntimeLevel();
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
        Player->position = {5, 5, 0};
        Runtime = std::make_shared<ScriptRuntime>(Level, scripts, sprites, Space, groups, Mixer, Player, 1);
        Tick();
    }

    void Tick() {
        Runtime->Update(1.0f / 60);
        Runtime->Update(1.0f / 60);
    }

    std::shared_ptr<Game::Scripts::ScriptRuntime::Object> Spawn(std::int32_t restart) {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        return Runtime->SpawnObject(*controller, "GUARD", {5, 5, 0}, 0, -1, restart, 0);
    }

    Tests::DataFolderBuilder Builder;
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<ScriptRuntime> Runtime;
};

void BM_TickOfAThousandObjects(benchmark::State& state) {
    Session session;
    const std::int32_t script = session.Runtime->ScriptFile->ObjectScripts.At("HALL$GUARD_5");
    for (int i = 0; i < ObjectCount; ++i) {
        session.Spawn(script);
    }
    for (auto _ : state) {
        session.Tick();
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_TickOfAThousandObjects);

void BM_TrackAcrossPortals(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.Runtime->TrackArena("YARD", {28, 5, 0}, {32, 5, 0}));
    }
}
BENCHMARK(BM_TrackAcrossPortals);

void BM_SpawnAndDeleteAThousand(benchmark::State& state) {
    Session session;
    for (auto _ : state) {
        for (int i = 0; i < ObjectCount; ++i) {
            session.Spawn(0);
        }
        while (!session.Runtime->Objects.empty()) {
            session.Runtime->DeleteObject(*session.Runtime->Objects.front());
        }
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_SpawnAndDeleteAThousand);

} // namespace

BENCHMARK_MAIN();
