// One drawn frame's blending: the player's pose and scope (BlendPlayer), the follow camera's
// blended view and the blended vertices of 100 animated objects (BlendedFrame), measured as a
// whole frame over 10,000 frames.
//
// The objects are of one model of 5 parts of 100 vertices each whose two animation frames differ
// in every vertex, written with the model and animation fixture writers; they stand in the
// current arena of a script runtime built over the runtime tests' level, every one half way
// between its two frames (blend fraction 0.5), so every part is blended. The player stands on a
// room floor of the benchmarks' compiled level (LevelArena.h; the header lists its triangle, node
// and plane counts) with a previous step recorded.
//
// The output ends with the allocations of the objects' vertex blend per measured frame beside its
// goal of none: the blend reuses its per-model buffers (filled by one frame before the measured
// ones) instead of allocating every frame.

#include "bench/AllocationCounter.h"
#include "bench/Comparison.h"
#include "bench/LevelArena.h"
#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/level/LevelData.h"
#include "game/level/TriangleGroups.h"
#include "game/objects/QorObject.h"
#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/viewer/FollowCamera.h"
#include "game/views/FrameBlend.h"

#include <benchmark/benchmark.h>

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/LevelCollision.h"
#include "fixtures/RuntimeLevelBuilder.h"
#include "fixtures/TwoFrameModel.h"

#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Objects::QorObject;

constexpr float Dt = 1.0f / 60.0f;
constexpr int ObjectCount = 100;

struct Session {
    Session() : Engine(true) {
        const Tests::LevelFixture fixture = Tests::RuntimeLevel();
        Builder.Level(fixture);
        const Formats::QorData data(Builder.Root());
        Level = std::make_shared<Game::Level::LevelData>(data, fixture.Number);
        auto scripts =
            Formats::Cmi::Load(Builder.PathOf(Tests::DataFolderBuilder::LevelFileName(fixture.Number, ".cmi")));
        auto sprites = Formats::Bni::Load(Builder.PathOf(Tests::DataFolderBuilder::MixedCaseSpriteArchive));
        Space = Tests::SpaceOfEveryArena(*Level);
        Space->Add(Bench::LevelArena::Get().Arena);
        auto groups = std::make_shared<Game::Level::TriangleGroups>(Level);
        Mixer = std::make_shared<Game::Audio::SoundMixer>(
            Engine, [](const std::string&) -> std::optional<Game::Audio::SoundMixer::Entry> { return std::nullopt; });
        Player = std::make_shared<Game::Yelt::Yelt>(*Space, *Mixer, [](Game::Yelt::Yelt::State) { return 16; });
        Runtime = std::make_shared<Game::Scripts::ScriptRuntime>(Level, scripts, sprites, Space, groups, Mixer, Player, 7);
        Runtime->CurrentArena = "HALL";
        // Half way into the next tick.
        Runtime->TickTime = Dt;

        const Tests::TwoFrameModel model = Tests::TwoFrameModel::Build(5, 100, 5);
        for (int i = 0; i < ObjectCount; ++i) {
            auto object = std::make_shared<QorObject>();
            object->Model = model.Model;
            object->Arena = Runtime->CurrentArena;
            object->Position = {static_cast<float>(i % 10), static_cast<float>(i / 10), 0};
            object->SetAnimation(model.Animation, 1);
            object->SavePrevious();
            object->AnimationTime = 1;
            object->AnimationFrame = 1;
            Runtime->Objects.push_back(object);
        }

        Space->SetActive({Bench::LevelArena::Get().Arena->Name});
        Player->PlaceAt(Bench::LevelArena::Get().Spot(0) + Vector3{0, 0, 1}, 30);
        Camera = std::make_unique<Game::Yelt::FollowCamera>(Space, 1);
        // Down onto the floor, then a walking step so that the two records differ.
        for (int i = 0; i < 60; ++i) {
            Player->Update(Input, Dt);
        }
        for (int i = 0; i < 2; ++i) {
            Input.SetVirtualHold(Engine::Platform::Action::Forward, i);
            Player->Update(Input, Dt);
            Camera->Update(*Player, 4, Input, Dt);
            Blend.Capture(*Player, nullptr, nullptr, Runtime->TickCount);
        }
    }

    Tests::DataFolderBuilder Builder;
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<Game::Scripts::ScriptRuntime> Runtime;
    std::unique_ptr<Game::Yelt::FollowCamera> Camera;
    Engine::Platform::Input Input;
    Game::FrameBlend Blend{true};
};

void BM_BlendFrame(benchmark::State& state) {
    Session session;
    Game::FrameBlend& blend = session.Blend;
    const float b = session.Runtime->BlendFraction(0);
    blend.BlendPlayer(*session.Player, 0.5f, b);
    const QorObject& first = *session.Runtime->Objects.front();
    if (!session.Player->on_ground) {
        state.SkipWithError("the player must stand on the arena");
        return;
    }
    if (&blend.BlendedFrame(first) == &first.FrameMeshes()) {
        state.SkipWithError("the objects must lie between their frames");
        return;
    }
    // One frame fills the per-model buffers; the measured frames reuse them.
    for (const auto& object : session.Runtime->Objects) {
        benchmark::DoNotOptimize(blend.BlendedFrame(*object).data());
    }
    std::int64_t vertexAllocations = 0;
    for (auto _ : state) {
        blend.BlendPlayer(*session.Player, 0.5f, b);
        session.Camera->BlendedView(*session.Player, blend.Position, blend.Yaw, 0.5f);
        const std::int64_t before = Bench::AllocationCount();
        for (const auto& object : session.Runtime->Objects) {
            benchmark::DoNotOptimize(blend.BlendedFrame(*object).data());
        }
        vertexAllocations += Bench::AllocationCount() - before;
        benchmark::ClobberMemory();
    }
    state.counters["vertex_allocations_per_frame"] =
        static_cast<double>(vertexAllocations) / static_cast<double>(state.iterations());
    QorObject::ClearCaches();
}
BENCHMARK(BM_BlendFrame)->Iterations(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Bench::LevelArena::AddContext("level", *Bench::LevelArena::Get().Arena);
    return Bench::RunAndCompare(argc, argv, [](const Bench::Results& results) {
        // The blend of the objects' vertex lists reuses its buffers: no allocation per frame.
        Bench::PrintCounterAtMost(results, "vertex blend allocations", "BM_BlendFrame/iterations:10000",
                                  "vertex_allocations_per_frame", 0);
    });
}
