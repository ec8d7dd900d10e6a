// The asset export of a larger synthetic campaign: six levels of 12 arenas, each level with 300
// distinct 64 x 64 textures in its arenas' own tables (20 of them of four frames; their index
// bytes drawn from the seeded generator with seed 1 over all 256 palette entries) and 40 models
// of 500 triangles, plus the campaign fixture's sprites, screens and fonts. Exported into a folder
// on a memory file system (/dev/shm): on one core (the process held to one processor, so the
// parallel loop has one worker; the goal: at most 1.5 s) and on all of them; and into a folder
// on the disk, where the whole-file writer waits for every file to reach the disk (reported
// beside them, not held to the goal).

#include "formats/data/QorData.h"
#include "game/assets/AssetExport.h"
#include "runtime/core/Console.h"
#include "runtime/core/TextWriter.h"
#include "runtime/io/Directory.h"
#include "runtime/math/Random.h"

#include "fixtures/Campaign.h"
#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/TempFolder.h"

#include "Comparison.h"
#include "MemoryFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace Qor;
using Bench::MemoryFolder;

constexpr int ArenasPerLevel = 12;
constexpr int TexturesPerArena = 25; // 300 per level
constexpr int AnimatedPerLevel = 20;
constexpr int ModelsPerLevel = 40;
constexpr int TrianglesPerModel = 500;
constexpr int Side = 64;
constexpr std::int32_t AnimatedKind = 0x10000;

// The CPU seconds of every thread of the process.
double ProcessSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class NullWriter final : public TextWriter {
public:
    void Write(std::string_view) override {}
    void Flush() override {}
};

Authoring::Bytes RandomPixels(Random& random, std::size_t count) {
    Authoring::Bytes pixels(count);
    for (std::uint8_t& pixel : pixels) {
        pixel = static_cast<std::uint8_t>(random.Next(256));
    }
    return pixels;
}

// A strip of triangles over the arena's first four textures and one palette colour.
Authoring::ModelFixture StripModel(const std::vector<std::string>& textures) {
    Authoring::ModelFixture model;
    model.FlagWord = 0;
    model.Materials = {textures[0], textures[1], textures[2], textures[3], "PEN_5"};
    Authoring::ModelPartFixture part;
    for (int i = 0; i < TrianglesPerModel + 2; ++i) {
        part.Vertices.push_back({static_cast<float>(i / 2), static_cast<float>(i % 2), static_cast<float>(i % 7)});
    }
    for (int t = 0; t < TrianglesPerModel; ++t) {
        const auto a = static_cast<std::int16_t>(t);
        const float u = static_cast<float>(t % Side);
        part.Triangles.push_back({a, static_cast<std::int16_t>(a + 1), static_cast<std::int16_t>(a + 2),
                                  static_cast<std::int16_t>(t % 5), {u, 0, u + 1, 0, u, 64}, 0});
    }
    model.Parts = {part};
    return model;
}

void MakeLargeLevel(Tests::LevelFixture& level, Random& random) {
    level.Arenas.clear();
    level.Description.Arenas.clear();
    level.Scripts = {};
    level.Textures = {};
    int texture = 0;
    int models = 0;
    for (int a = 0; a < ArenasPerLevel; ++a) {
        Authoring::ArenaFixture arena;
        arena.Name = fmt::format("A{}_{:02}", level.Number, a);
        arena.Colours = Tests::DataFolderBuilder::ArenaColours(static_cast<std::uint8_t>(a + 1));
        std::vector<std::string> names;
        for (int t = 0; t < TexturesPerArena; ++t, ++texture) {
            const std::string name = fmt::format("T{}_{:03}", level.Number, texture);
            names.push_back(name);
            if (texture < AnimatedPerLevel) {
                arena.Textures.push_back(
                    {name, AnimatedKind, 0, Authoring::AnimatedRecord(4, Side, Side, RandomPixels(random, 4 * Side * Side))});
            } else {
                arena.Textures.push_back({name, 0, 0, Authoring::PictureRecord(Side, Side, RandomPixels(random, Side * Side))});
            }
        }
        arena.Geometry.Materials = names;
        Authoring::AppendQuad(arena.Geometry, {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
        Authoring::NodeFixture root;
        root.Normal = {0, 0, 1};
        root.FirstCount = 2;
        arena.Geometry.Nodes = {root};
        const int arenaModels = (ModelsPerLevel - models) / (ArenasPerLevel - a);
        for (int m = 0; m < arenaModels; ++m, ++models) {
            arena.Models.push_back({fmt::format("M{}_{:02}", level.Number, models), StripModel(names)});
        }
        level.Description.Arenas.push_back({arena.Name, 0.0f, {}});
        level.Scripts.Arenas.push_back({arena.Name, "", {}});
        level.Arenas.push_back(std::move(arena));
    }
}

const Tests::DataFolderBuilder& Data() {
    static const auto folder = [] {
        Tests::CampaignFixture campaign = Tests::Campaign();
        Random random(1);
        for (Tests::LevelFixture& level : campaign.Levels) {
            MakeLargeLevel(level, random);
        }
        auto builder = std::make_unique<Tests::DataFolderBuilder>();
        builder->Campaign(campaign);
        return builder;
    }();
    return *folder;
}

void Export(benchmark::State& state, const std::string& folder) {
    const Formats::QorData data(Data().Root());
    NullWriter quiet;
    Console::SetOut(&quiet);
    double cpuSeconds = 0;
    double realSeconds = 0;
    std::string summary;
    for (auto _ : state) {
        const double cpu = ProcessSeconds();
        const auto start = std::chrono::steady_clock::now();
        summary = Game::Mods::AssetExport::Run(data, folder);
        realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += ProcessSeconds() - cpu;
    }
    Console::SetOut(nullptr);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["real_s"] = realSeconds / iterations;
    state.counters["cpu_s"] = cpuSeconds / iterations;
    state.SetLabel(summary);
}

// Holds the process to the first processor it may run on while it lives.
class OneProcessor {
public:
    OneProcessor() {
        if (::sched_getaffinity(0, sizeof(m_saved), &m_saved) != 0) {
            throw std::runtime_error("no affinity mask");
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ::sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneProcessor() { ::sched_setaffinity(0, sizeof(m_saved), &m_saved); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t m_saved;
};

void BM_ExportToMemoryOnOneCore(benchmark::State& state) {
    const MemoryFolder folder;
    const OneProcessor one;
    Export(state, folder.Path());
}
BENCHMARK(BM_ExportToMemoryOnOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportToMemory(benchmark::State& state) {
    const MemoryFolder folder;
    Export(state, folder.Path());
}
BENCHMARK(BM_ExportToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ExportToDisk(benchmark::State& state) {
    const Tests::TempFolder folder;
    Export(state, folder.Path());
}
BENCHMARK(BM_ExportToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    Data(); // written before any timing
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        Bench::PrintCounterAtMost(results, "export onto tmpfs on one core, seconds",
                                  "BM_ExportToMemoryOnOneCore/iterations:3/real_time", "real_s", 1.5);
    });
}
