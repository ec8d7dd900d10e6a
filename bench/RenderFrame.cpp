// One frame of 4,000 textured 2D quads alternating between two materials (so that none merge)
// and 100,000 triangles in 100 static meshes, at 1280 x 720 on the renderer's device. Beside the
// wall time of a frame it reports the main thread's CPU time in queueing and in RenderFrame (a
// wait for the GPU sleeps and costs none), and RenderFrame's wall time without its GPU waits; on
// software Vulkan the rasteriser's threads share the processors with the main thread, so the
// wall times include time the main thread was not running.

#include "bench/ThreadClock.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/core/Stopwatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Qor::Engine::Render;
using Qor::Bench::ThreadSeconds;

constexpr int TargetWidth = 1280;
constexpr int TargetHeight = 720;
constexpr int QuadCount = 4000;
constexpr int MeshCount = 100;
constexpr int TrianglesPerMesh = 1000;

// Small triangles scattered over a 20 x 20 wall 30 units ahead.
std::vector<Vertex> MeshVertices(int seed) {
    std::vector<Vertex> vertices;
    for (int t = 0; t < TrianglesPerMesh; ++t) {
        float x = std::fmod(static_cast<float>(t * 37 + seed * 11), 200.0f) / 10.0f - 10.0f;
        float z = std::fmod(static_cast<float>(t * 53 + seed * 7), 200.0f) / 10.0f - 10.0f;
        auto shade = static_cast<std::uint8_t>(t * 5 + seed);
        vertices.push_back({x, 30, z, 0, 0, shade, 128, 64, 255});
        vertices.push_back({x + 0.2f, 30, z, 1, 0, shade, 128, 64, 255});
        vertices.push_back({x, 30, z + 0.2f, 0, 1, shade, 128, 64, 255});
    }
    return vertices;
}

View Camera() {
    View view;
    view.HasCamera = true;
    view.Look = {0, 1, 0};
    view.Up = {0, 0, 1};
    view.Near = 0.1f;
    view.Projection = Qor::Matrix4x4::CreatePerspectiveFieldOfView(1.0f, 16.0f / 9.0f, 0.1f, 1000);
    view.ViewProjection = Qor::Matrix4x4::CreateLookAt(view.Eye, view.Look, view.Up) * view.Projection;
    return view;
}

void BM_RenderFrame(benchmark::State& state) {
    Qor::Engine::Platform::Window window("QOR", TargetWidth, TargetHeight, true);
    Renderer renderer(window, GpuBackend::Auto);
    renderer.OffscreenWidth = TargetWidth;
    renderer.OffscreenHeight = TargetHeight;

    std::vector<std::uint8_t> palette(1024);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::int32_t paletteId = renderer.CreatePaletteTexture(palette);
    std::vector<std::uint8_t> pixels(32 * 32);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i % 255 + 1);
    }
    std::int32_t textures[2] = {renderer.CreateIndexTexture(32, 32, pixels),
                                renderer.CreateIndexTexture(32, 32, pixels)};
    std::int32_t texture = renderer.CreateIndexTexture(32, 32, pixels);
    std::vector<std::int32_t> meshes;
    for (int m = 0; m < MeshCount; ++m) {
        meshes.push_back(renderer.CreateMesh(MeshVertices(m)));
    }
    Material solid;
    solid.Texture = texture;
    solid.Palette = paletteId;
    solid.Kind = DrawKind::DoubleSided;
    View view = Camera();

    auto quadCount = static_cast<int>(state.range(0));
    auto meshCount = static_cast<std::size_t>(state.range(1));
    auto queue = [&] {
        for (std::size_t m = 0; m < meshCount; ++m) {
            Qor::Matrix4x4 model = Qor::Matrix4x4::CreateTranslation({static_cast<float>(m % 10) - 5, 0, 0});
            renderer.DrawTransformed(meshes[m], 0, TrianglesPerMesh * 3, solid, 0, model);
        }
        for (int q = 0; q < quadCount; ++q) {
            float x = static_cast<float>(q % 80) * 8;
            float y = static_cast<float>(q / 80) * 7;
            renderer.DrawImage(textures[q % 2], paletteId, {32, 32}, {0, 0, 32, 32}, {x, y, 8, 7}, {1, 1, 1, 1});
        }
    };
    // Warm up the pipelines and the targets.
    queue();
    renderer.RenderFrame(view, {0, 0, 0, 1});

    double queueCpu = 0;
    double renderCpu = 0;
    double renderWall = 0;
    double waitMs = 0;
    for (auto _ : state) {
        double c0 = ThreadSeconds();
        queue();
        double c1 = ThreadSeconds();
        double t1 = Qor::Stopwatch::GetSeconds();
        float waited = renderer.RenderFrame(view, {0, 0, 0, 1});
        double t2 = Qor::Stopwatch::GetSeconds();
        double c2 = ThreadSeconds();
        queueCpu += c1 - c0;
        renderCpu += c2 - c1;
        renderWall += t2 - t1;
        waitMs += waited;
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["queue_cpu_ms"] = queueCpu / n * 1000;
    state.counters["render_cpu_ms"] = renderCpu / n * 1000;
    state.counters["render_wall_ms_no_wait"] = renderWall / n * 1000 - waitMs / n;
    state.counters["gpu_wait_ms"] = waitMs / n;
    state.counters["draw_calls"] = renderer.LastDrawCalls;
    state.counters["triangles"] = renderer.LastTriangles;
}

// The full frame, then its 2D and 3D halves alone and an empty frame.
BENCHMARK(BM_RenderFrame)
    ->Args({QuadCount, MeshCount})
    ->Args({QuadCount, 0})
    ->Args({0, MeshCount})
    ->Args({0, 0})
    ->ArgNames({"quads", "meshes"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
