// Saving and restoring the state text of a level with 200 live objects: the tiny fixture level
// with the benchmarks' compiled level ("BENCH", LevelArena.h; the header lists its triangle, node
// and plane counts) added as its current arena. The objects are spawned through the runtime's
// spawner in BENCH, on spots of its room floors: 100 linked pairs of a model of five parts (each
// a 12-triangle box) playing a 10-frame animation of the arena, each object with its four
// variables and two level timers set, every tenth a box object. Two type-1 fans stand on BENCH's
// kind-7 spots (10 x 10 x 8 boxes on room floors), both item slots hold objects, and the tiny
// level's own triangle groups are all hidden (state 0x30). A restore goes into a fresh runtime of the same level, made outside the
// timing. Each figure is the median of 20 single runs.

#include "bench/LevelArena.h"
#include "engine/audio/AudioEngine.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/scripts/ScriptRuntime.h"

#include "fixtures/LevelCollision.h"
#include "fixtures/RuntimeLevelBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace Qor;
using Game::Scripts::ScriptRuntime;

const std::string ArenaName = "BENCH";
const std::string ModelName = "BOX5";
const std::string AnimationName = "SPIN";
constexpr int PairCount = 100;
constexpr int PartCount = 5;
constexpr int FrameCount = 10;

std::vector<Vector3> BoxCorners(float x) {
    std::vector<Vector3> corners;
    for (int k = 0; k < 8; ++k) {
        corners.push_back({x + ((k & 1) ? 1.0f : 0.0f), (k & 2) ? 1.0f : 0.0f, (k & 4) ? 1.0f : 0.0f});
    }
    return corners;
}

Authoring::ModelFixture FivePartModel() {
    static constexpr std::int16_t kTriangles[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                                       {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                                       {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    Authoring::ModelFixture model;
    model.FlagWord = 1;
    model.MultiPart = true;
    for (int p = 0; p < PartCount; ++p) {
        const float x = 2.0f * static_cast<float>(p);
        Authoring::ModelPartFixture part{"PART" + std::to_string(p), {}, BoxCorners(x), {}, {x, x + 1, 0, 1, 0, 1}};
        for (const auto& t : kTriangles) {
            Authoring::TriangleFixture triangle;
            triangle.A = t[0];
            triangle.B = t[1];
            triangle.C = t[2];
            part.Triangles.push_back(triangle);
        }
        model.Parts.push_back(std::move(part));
    }
    model.Box = {0, 2.0f * PartCount - 1, 0, 1, 0, 1};
    return model;
}

// Every part rises a little per frame (keyed deltas of one unit on z).
Authoring::AnimationFixture TenFrameAnimation() {
    Authoring::AnimationFixture animation;
    animation.FramesPerSecond = 15;
    animation.FrameCount = FrameCount;
    animation.Motion.assign(FrameCount, Vector3{});
    for (int p = 0; p < PartCount; ++p) {
        std::vector<Authoring::KeyedBlock> blocks;
        for (int frame = 1; frame < FrameCount; ++frame) {
            std::vector<std::int8_t> deltas;
            for (int v = 0; v < 8; ++v) {
                deltas.insert(deltas.end(), {0, 0, 1});
            }
            blocks.push_back({deltas, static_cast<std::int16_t>(frame + 1)});
        }
        animation.Parts.push_back(
            {"PART" + std::to_string(p), 0.05f, Authoring::KeyedFrames(BoxCorners(2.0f * static_cast<float>(p)), 1, blocks)});
    }
    return animation;
}

Tests::LevelFixture SnapshotLevel() {
    Tests::LevelFixture level = Tests::DataFolderBuilder::TinyLevel();
    const Bench::LevelArena& compiled = Bench::LevelArena::Get();
    const Vector3 fan{10, 10, 8};
    const Vector3 first = compiled.Spot(1) - Vector3{5, 5, 0};
    const Vector3 second = compiled.Spot(2) - Vector3{5, 5, 0};
    using Bench::LevelArena;
    level.Description.Arenas.push_back(
        {ArenaName,
         0.0f,
         {Tests::TriggerSpot(7, 1, LevelArena::Point(first), LevelArena::Point(first + fan)),
          Tests::TriggerSpot(7, 2, LevelArena::Point(second), LevelArena::Point(second + fan))}});
    Authoring::ArenaFixture arena;
    arena.Name = ArenaName;
    arena.Colours = Tests::DataFolderBuilder::ArenaColours(4);
    arena.Geometry = compiled.Geometry();
    arena.Animations = {{AnimationName, TenFrameAnimation()}};
    level.Arenas.push_back(arena);
    level.Scripts.Templates = {{ModelName, FivePartModel()}};
    level.Scripts.Arenas.push_back({ArenaName, "", {}});
    return level;
}

struct Session {
    Session() : Engine(true) {
        const Tests::LevelFixture fixture = SnapshotLevel();
        Builder.Level(fixture);
        Level = std::make_shared<Game::Level::LevelData>(Formats::QorData(Builder.Root()), fixture.Number);
        Scripts = Formats::Cmi::Load(Builder.PathOf(Tests::DataFolderBuilder::LevelFileName(fixture.Number, ".cmi")));
        Sprites = Formats::Bni::Load(Builder.PathOf(Tests::DataFolderBuilder::MixedCaseSpriteArchive));
        Space = Tests::SpaceOfEveryArena(*Level);
        Groups = Tests::GroupsOfEveryArena(Level);
        Mixer = std::make_shared<Game::Audio::SoundMixer>(Engine, [](const std::string&) { return std::nullopt; });
        Player = std::make_shared<Game::Yelt::Yelt>(*Space, *Mixer, [](Game::Yelt::Yelt::State) { return 0; });
        Player->position = Bench::LevelArena::Get().Spot(0) + Vector3{0, 0, 1};
        FreshRuntime();
    }

    // The old runtime goes first: its release takes back the callbacks it installed on the player.
    void FreshRuntime() {
        Runtime.reset();
        Runtime = std::make_shared<ScriptRuntime>(Level, Scripts, Sprites, Space, Groups, Mixer, Player, 1);
    }

    void Populate() {
        ScriptRuntime& runtime = *Runtime;
        runtime.CurrentArena = ArenaName;
        const auto controller = runtime.ArenaStateOf(ArenaName)->Controller;
        const auto animation = runtime.FindArenaAnimation(ArenaName, AnimationName);
        ScriptRuntime::ObjectPtr previous;
        for (int i = 0; i < 2 * PairCount; ++i) {
            const Vector3 position = Bench::LevelArena::Get().Spot(static_cast<std::size_t>(i)) + Vector3{0, 0, 1};
            ScriptRuntime::ObjectPtr object =
                i % 10 == 9 ? runtime.SpawnBoxObject(*controller, position, {2, 2, 4}, "CRATE", 0)
                            : runtime.SpawnObject(*controller, ModelName, position, 0, -1, 0, 0);
            object->PlayAnimation(animation, 1);
            object->Variables = {1.5f, 2.5f, static_cast<float>(i), -1};
            object->LevelTimers[0] = 3.25f;
            object->LevelTimers[1] = 0.5f;
            if (i % 2 == 1) {
                object->Linked = previous;
                previous->Linked = object;
            }
            previous = object;
        }
        runtime.Fans->Add(ArenaName, 1, "FAN1", 0, 1, 50);
        runtime.Fans->Add(ArenaName, 2, "FAN2", 0, 1, 50);
        runtime.Items->bomb = runtime.Objects[0];
        runtime.Items->decoy = runtime.Objects[1];
        for (const auto& group : Groups->GroupsOf("HALL")) {
            runtime.SetGroupState("HALL", group->Id, 0);
        }
    }

    Tests::DataFolderBuilder Builder;
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Formats::Cmi> Scripts;
    std::shared_ptr<Formats::Bni> Sprites;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Level::TriangleGroups> Groups;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<ScriptRuntime> Runtime;
};

void BM_SaveStateJson(benchmark::State& state) {
    Session session;
    session.Populate();
    if (session.Runtime->Objects.size() != 2 * PairCount) {
        state.SkipWithError("the objects were not spawned");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = session.Runtime->SaveStateJson();
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SaveStateJson)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);

// The level part alone, as a JSON value: the share of SaveStateJson that is not the text.
void BM_Snapshot(benchmark::State& state) {
    Session session;
    session.Populate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.Runtime->Snapshot());
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true);

void BM_RestoreStateJson(benchmark::State& state) {
    Session session;
    session.Populate();
    const std::string text = session.Runtime->SaveStateJson();
    for (auto _ : state) {
        state.PauseTiming();
        session.FreshRuntime();
        state.ResumeTiming();
        session.Runtime->RestoreStateJson(text);
    }
    if (session.Runtime->Objects.size() != 2 * PairCount || session.Runtime->SaveStateJson() != text) {
        state.SkipWithError("the restore did not give the saved level back");
    }
}
BENCHMARK(BM_RestoreStateJson)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return Bench::LevelArena::Run(argc, argv, {{"level", Bench::LevelArena::Get().Arena.get()}});
}
