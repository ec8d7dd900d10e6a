// The fall's models and HUD on the renderer of a hidden window (software Vulkan under Xvfb),
// measured in the main thread's CPU time; frames are rendered outside the timing so the queue
// never fills. The model: a two-part "YELT" of 600 triangles (300 textured, 300 of one palette
// colour) with a 40-frame "YELTANIM" that moves every vertex of the textured part each frame.
//   Frame: twelve cached frames of the model drawn, then a full HUD frame: the panel, the health,
//     six item slots with counts and a two-line message at full size, over the fall fixtures'
//     pictures and fonts.
//   PoseAndBuild: a fresh FallModels draws each of the 40 frames once: the animation is read and
//     posed once, and every frame's mesh is built and uploaded.

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Palette.h"
#include "game/fall/FallHud.h"
#include "game/fall/FallModels.h"
#include "game/fall/FallPalette.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/FallFixtures.h"
#include "tools/authoring/geometry/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace Qor;
using Game::Fall::FallHud;
using Game::Fall::FallModels;
using Game::Fall::FallPalette;

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;
constexpr int QuadsPerPart = 150; // two triangles each
constexpr std::int32_t AnimationFrames = 40;
constexpr std::int32_t CachedFrames = 12;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A row of unit quads with their own corners at height z, every triangle of the material.
Authoring::ModelPartFixture Row(const std::string& name, float z, std::int16_t material) {
    Authoring::ModelPartFixture part;
    part.Name = name;
    for (int q = 0; q < QuadsPerPart; ++q) {
        const auto x = static_cast<float>(q);
        const auto first = static_cast<std::int16_t>(q * 4);
        part.Vertices.insert(part.Vertices.end(), {{x, 0, z}, {x + 1, 0, z}, {x + 1, 1, z}, {x, 1, z}});
        part.Triangles.push_back({first, static_cast<std::int16_t>(first + 1), static_cast<std::int16_t>(first + 2),
                                  material, {0, 0, 4, 0, 4, 4}});
        part.Triangles.push_back({first, static_cast<std::int16_t>(first + 2), static_cast<std::int16_t>(first + 3),
                                  material, {0, 0, 4, 4, 0, 4}});
    }
    return part;
}

std::vector<Authoring::ArchiveEntry> BenchArchive() {
    Authoring::ModelFixture model;
    model.MultiPart = true;
    model.Materials = {"SKIN"};
    model.Parts = {Row("BODY", 0, 0), Row("PACK", 1, -200)};
    Authoring::AnimationFixture animation;
    animation.FrameCount = AnimationFrames;
    // A keyed block for every frame after the first.
    const std::vector<std::int8_t> step(static_cast<std::size_t>(QuadsPerPart) * 4 * 3, 1);
    std::vector<Authoring::KeyedBlock> blocks;
    for (std::int16_t frame = 1; frame < AnimationFrames; ++frame) {
        blocks.push_back({step, static_cast<std::int16_t>(frame + 1)});
    }
    animation.Parts = {{"BODY", 0.01f, Authoring::KeyedFrames(model.Parts[0].Vertices, 1, blocks)}};
    animation.Motion.assign(AnimationFrames, Vector3{});
    std::vector<Authoring::ArchiveEntry> entries = Tests::FallArchiveEntries();
    for (Authoring::ArchiveEntry& entry : entries) {
        if (entry.Name == "YELT") {
            entry.Data = Authoring::ModelBytes(model);
        } else if (entry.Name == "YELTANIM") {
            entry.Data = Authoring::AnimationBytes(animation);
        }
    }
    return entries;
}

struct FallBench {
    FallBench() : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        archive = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(BenchArchive())));
        textures = Formats::TextureArchive::Read(Tests::FallTextureFile(), 4, 16, false, false);
        fonts = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Tests::FallFontArchive()));
        palette = std::make_shared<FallPalette>(Formats::Palette::FromRgb(Tests::FallPaletteRgb())->Colours);
        paletteTexture = renderer.CreatePaletteTexture(palette->Working());
        models = NewModels();
        hud = std::make_unique<FallHud>(renderer, *archive, paletteTexture, fonts, palette->Working(), nullptr);
        hud->GetMessages()->AddText("FALL IN\\nFALL IN FALL", 0, 1e9f);
        hud->GetMessages()->Update(1.0f);
        inventory.slots = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}};
        inventory.super_chain_gun = 90;
    }

    std::unique_ptr<FallModels> NewModels() {
        return std::make_unique<FallModels>(renderer, archive, textures, palette, paletteTexture);
    }

    void DrawModels(FallModels& target, std::int32_t frames) {
        for (std::int32_t frame = 0; frame < frames; ++frame) {
            target.DrawModel("YELT", Matrix4x4::CreateTranslation({0, 0, static_cast<float>(-frame)}), "YELTANIM",
                             frame, 0, Engine::Render::DrawKind::DoubleSided);
        }
    }

    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    std::shared_ptr<Formats::Bni> archive;
    std::shared_ptr<const Formats::TextureArchive> textures;
    std::shared_ptr<const Formats::Fti> fonts;
    std::shared_ptr<FallPalette> palette;
    std::int32_t paletteTexture = -1;
    std::unique_ptr<FallModels> models;
    std::unique_ptr<FallHud> hud;
    Game::Yelt::Inventory inventory;
};

void BM_FallFrame(benchmark::State& state) {
    FallBench bench;
    bench.DrawModels(*bench.models, CachedFrames); // builds the twelve meshes
    bench.renderer.RenderFrame({}, {0, 0, 0, 1});
    for (auto _ : state) {
        const double start = ThreadSeconds();
        bench.DrawModels(*bench.models, CachedFrames);
        bench.hud->Draw(64, bench.inventory, false, 0);
        state.SetIterationTime(ThreadSeconds() - start);
        bench.renderer.RenderFrame({}, {0, 0, 0, 1});
    }
}
BENCHMARK(BM_FallFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_PoseAndBuild(benchmark::State& state) {
    FallBench bench;
    for (auto _ : state) {
        const Engine::Render::ResourceMark mark = bench.renderer.Mark();
        std::unique_ptr<FallModels> models = bench.NewModels();
        const double start = ThreadSeconds();
        bench.DrawModels(*models, AnimationFrames);
        state.SetIterationTime(ThreadSeconds() - start);
        bench.renderer.RenderFrame({}, {0, 0, 0, 1});
        bench.renderer.ReleaseSince(mark); // the meshes and the skin of this iteration
    }
}
BENCHMARK(BM_PoseAndBuild)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
