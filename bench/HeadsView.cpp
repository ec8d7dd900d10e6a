// The statistics screen's heads view on the renderer of a hidden window (software Vulkan under
// Xvfb). The head: one part of 2,000 triangles (1,000 quads) over ten materials, eight textures
// of 64 x 64 of "MISC/STATS.MTI" and two palette colours, in turn.
//   Build: the view made from the archive and the texture file (model read, palette, texture
//     file read, eight uploads, the mesh built and uploaded), in real time; the frame that flushes
//     the uploads and the release of the view's resources run outside the timing.
//   Frame: 16 heads spun and drawn (one overlay layer, 16 x 10 transformed draws), in the main
//     thread's CPU time; each frame is rendered outside the timing.

#include "bench/ThreadClock.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Bni.h"
#include "game/menu/HeadsView.h"
#include "game/views/RendererTarget.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/geometry/ModelWriter.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/StatsFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qor;
using Bench::ThreadSeconds;
using Game::Menu::HeadsView;

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;
constexpr int Quads = 1000;
constexpr int Textures = 8;
constexpr int TextureSide = 64;

Authoring::Bytes HeadArchive() {
    Authoring::ModelFixture model;
    model.MultiPart = true;
    for (int t = 0; t < Textures; ++t) {
        model.Materials.push_back("SKIN" + std::to_string(t));
    }
    Authoring::ModelPartFixture part;
    part.Name = "HEAD";
    for (int q = 0; q < Quads; ++q) {
        const auto x = static_cast<float>(q % 40) * 0.05f - 1;
        const auto z = static_cast<float>(q / 40) * 0.08f - 1;
        const auto first = static_cast<std::int16_t>(q * 4);
        // Eight textures, then colours 40 and 41.
        const auto material = static_cast<std::int16_t>(q % 10 < Textures ? q % 10 : -(40 + q % 10 - Textures));
        part.Vertices.insert(part.Vertices.end(), {{x, 0, z + 0.08f}, {x + 0.05f, 0, z + 0.08f}, {x + 0.05f, 0, z},
                                                   {x, 0, z}});
        part.Triangles.push_back({first, static_cast<std::int16_t>(first + 1), static_cast<std::int16_t>(first + 2),
                                  material, {0, 0, 64, 0, 64, 64}});
        part.Triangles.push_back({first, static_cast<std::int16_t>(first + 2), static_cast<std::int16_t>(first + 3),
                                  material, {0, 0, 64, 64, 0, 64}});
    }
    model.Parts = {part};
    return Tests::StatsArchive(model);
}

Authoring::Bytes HeadTextures() {
    std::vector<Authoring::TextureTableEntry> entries;
    for (int t = 0; t < Textures; ++t) {
        entries.push_back({"SKIN" + std::to_string(t), 1, 0,
                           Authoring::PictureRecord(TextureSide, TextureSide,
                                                Authoring::Bytes(TextureSide * TextureSide, static_cast<std::uint8_t>(t)))});
    }
    return Authoring::MtiFile(entries);
}

struct HeadsBench {
    HeadsBench() : window("QOR", TargetWidth, TargetHeight, true), renderer(window, Engine::Render::GpuBackend::Auto),
                   target(renderer), data(folder.Root()) {
        renderer.OffscreenWidth = TargetWidth;
        renderer.OffscreenHeight = TargetHeight;
        renderer.RenderFrame({}, {0, 0, 0, 1});
        folder.File("MISC/STATS.MTI", HeadTextures());
        archive = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(HeadArchive()));
    }

    std::unique_ptr<HeadsView> Make() {
        return std::make_unique<HeadsView>(target, *archive, [](Formats::ByteSpan rgb) {
            return Formats::ByteVector(rgb.begin(), rgb.end());
        }, data);
    }

    Tests::DataFolderBuilder folder;
    Engine::Platform::Window window;
    Engine::Render::Renderer renderer;
    Game::Level::RendererTarget target;
    Formats::QorData data;
    std::shared_ptr<Formats::Bni> archive;
};

void BM_HeadsBuild(benchmark::State& state) {
    HeadsBench bench;
    for (auto _ : state) {
        const Engine::Render::ResourceMark mark = bench.renderer.Mark();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<HeadsView> view = bench.Make();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(view->Mesh());
        bench.renderer.RenderFrame({}, {0, 0, 0, 1});
        view.reset();
        bench.renderer.ReleaseSince(mark);
    }
}
BENCHMARK(BM_HeadsBuild)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_HeadsFrame(benchmark::State& state) {
    HeadsBench bench;
    const std::unique_ptr<HeadsView> view = bench.Make();
    const Engine::Render::Rect canvas = bench.renderer.GetCanvasRect();
    bench.renderer.RenderFrame({}, {0, 0, 0, 1});
    for (auto _ : state) {
        const double start = ThreadSeconds();
        view->Spin(16, 1.0f / 60.0f);
        view->Draw(16, 16, canvas);
        state.SetIterationTime(ThreadSeconds() - start);
        bench.renderer.RenderFrame({}, {0, 0, 0, 1});
    }
}
BENCHMARK(BM_HeadsFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
