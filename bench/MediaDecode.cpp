// Decoding of the movie and picture formats from memory: a 640 x 480 GIF of noise (the LZW
// table fills and clears over and over), 60 frames of a 320 x 200 FLC of byte runs and deltas,
// and 60 frames of a 640 x 480 MVE whose blocks cycle through every block mode, with sound.

#include "formats/media/Flc.h"
#include "formats/media/Gif.h"
#include "formats/media/Mve.h"

#include "tools/authoring/media/GifWriter.h"
#include "fixtures/MovieFixtures.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Noise(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(count);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(random());
    }
    return out;
}

void GifNoise(benchmark::State& state) {
    Qor::Authoring::GifImage image;
    image.Width = 640;
    image.Height = 480;
    image.Indices = Noise(640 * 480, 1);
    const Bytes file = Qor::Authoring::GifWriter(640, 480, Bytes(768, 7)).Image(image).Take();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::Formats::Gif::Decode(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(GifNoise)->Unit(benchmark::kMillisecond);

void FlcMovie(benchmark::State& state) {
    constexpr int Frames = 60;
    const Bytes file = Qor::Tests::BenchFlc(Frames);
    for (auto _ : state) {
        auto flc = Qor::Formats::Flc::FromBytes(file);
        while (flc->NextFrame()) {
        }
        benchmark::DoNotOptimize(flc->Frame().data());
        if (flc->FramesDecoded() != Frames) {
            state.SkipWithError("the movie did not decode whole");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Frames);
}
BENCHMARK(FlcMovie)->Unit(benchmark::kMillisecond);

void MveMovie(benchmark::State& state) {
    constexpr int Frames = 60;
    const Bytes file = Qor::Tests::BenchMve(Frames);
    for (auto _ : state) {
        auto mve = Qor::Formats::Mve::FromBytes(file);
        while (mve->NextFrame()) {
        }
        benchmark::DoNotOptimize(mve->Frame().data());
        if (mve->FrameCount() != Frames) {
            state.SkipWithError("the movie did not decode whole");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * Frames);
}
BENCHMARK(MveMovie)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
