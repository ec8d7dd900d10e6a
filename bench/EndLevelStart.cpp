// The start of the end-of-level break-up: queuing the current arena's visible, drawable
// triangles by their highest corner. The runtime test level's HALL is replaced by the shared
// benchmark arena (20,000 triangles, none hidden, all of its one textured material, so every
// triangle is queued); the player stands in it. Each repetition times one Start, as it runs
// inside one tick; the median of 20 is the figure.

#include "bench/BenchArena.h"
#include "engine/audio/AudioEngine.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/behaviours/EndLevel.h"

#include "fixtures/RuntimeLevelBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using namespace Qor;
using Game::Scripts::ScriptRuntime;

// A level session over the runtime test level whose HALL is the benchmark arena.
struct Session {
    Session() : Engine(true) {
        Tests::LevelFixture fixture = Tests::RuntimeLevel();
        fixture.Arenas[0].Geometry = Bench::BenchArena::Geometry(Bench::BenchArena::DefaultColumns,
                                                                 Bench::BenchArena::DefaultRows);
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
        Player->position = {5, 5, 1};
        Runtime = std::make_shared<ScriptRuntime>(Level, scripts, sprites, Space, groups, Mixer, Player, 1);
        Runtime->Update(1.0f / 60);
        Runtime->Update(1.0f / 60);
    }

    Tests::DataFolderBuilder Builder;
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<ScriptRuntime> Runtime;
};

void BM_EndLevelStart(benchmark::State& state) {
    Session session;
    constexpr std::size_t Triangles = std::size_t{Bench::BenchArena::DefaultColumns} * Bench::BenchArena::DefaultRows *
                                      Bench::BenchArena::TrianglesPerTile;
    std::size_t queued = 0;
    for (auto _ : state) {
        Game::Scripts::EndLevel breakUp;
        breakUp.Start(*session.Runtime);
        queued = breakUp.queue.size();
        benchmark::DoNotOptimize(queued);
    }
    if (session.Runtime->CurrentArena != "HALL" || queued != Triangles) {
        state.SkipWithError("the player is not in the benchmark arena, or not every triangle was queued");
    }
}
BENCHMARK(BM_EndLevelStart)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
