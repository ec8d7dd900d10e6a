// Loading a whole level from a data folder whose files are in the page cache: 40 arenas of 20,000
// triangles each in the arena archive, their description records, the level's textures and sound
// archives. Each iteration builds the level data from the files (description, system colours,
// every arena decoded, session copies of the flags) and then the triangle groups of every arena.

#include "formats/data/QorData.h"
#include "game/level/LevelData.h"
#include "game/level/TriangleGroups.h"

#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include "LargeArena.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Qor;

constexpr int ArenaCount = 40;
constexpr int GroupsPerArena = 16;

Authoring::ArenaFixture LargeArena(int index) {
    Authoring::ArenaFixture arena =
        Bench::LargeArena(index, [](int t) { return ((t % GroupsPerArena) << 24) | (t % 5 == 0 ? 0x02 : 0); });
    arena.Colours = Tests::DataFolderBuilder::ArenaColours(static_cast<std::uint8_t>(index));
    arena.Sounds = {Authoring::SoundFixture{"STEP.WAV", Tests::DataFolderBuilder::WaveSound()}};
    return arena;
}

// The data folder, written once and removed at exit.
const Tests::DataFolderBuilder& Folder() {
    static const auto folder = [] {
        Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
        level.Arenas.clear();
        level.Description.Arenas.clear();
        for (int i = 0; i < ArenaCount; ++i) {
            level.Arenas.push_back(LargeArena(i));
            level.Description.Arenas.push_back({level.Arenas.back().Name, 0.0f, {}});
        }
        auto builder = std::make_unique<Tests::DataFolderBuilder>();
        builder->Level(level);
        return builder;
    }();
    return *folder;
}

void LoadLevel(benchmark::State& state) {
    const Formats::QorData data(Folder().Root());
    std::size_t arenas = 0;
    for (auto _ : state) {
        auto level = std::make_shared<Game::Level::LevelData>(data, 3);
        Game::Level::TriangleGroups groups(level);
        for (const auto& arena : level->Arenas) {
            groups.AddArena(arena);
        }
        arenas = level->Arenas.size();
        benchmark::DoNotOptimize(groups.Groups.Count());
    }
    state.counters["arenas"] = static_cast<double>(arenas);
}

BENCHMARK(LoadLevel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
