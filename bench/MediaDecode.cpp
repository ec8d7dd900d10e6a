// Decoding of the movie and picture formats from memory: a 640 x 480 GIF of noise (the LZW
// table fills and clears over and over), 60 frames of a 320 x 200 FLC of byte runs and deltas,
// and 60 frames of a 640 x 480 MVE whose blocks cycle through every block mode, with sound.

#include "formats/media/Flc.h"
#include "formats/media/Gif.h"
#include "formats/media/Mve.h"

#include "fixtures/FlcWriter.h"
#include "fixtures/GifWriter.h"
#include "fixtures/MveWriter.h"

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
    Qor::Tests::GifImage image;
    image.Width = 640;
    image.Height = 480;
    image.Indices = Noise(640 * 480, 1);
    const Bytes file = Qor::Tests::GifWriter(640, 480, Bytes(768, 7)).Image(image).Take();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::Formats::Gif::Decode(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(GifNoise)->Unit(benchmark::kMillisecond);

void FlcMovie(benchmark::State& state) {
    constexpr int W = 320;
    constexpr int H = 200;
    constexpr int Frames = 60;
    Qor::Tests::FlcWriter writer(Frames, W, H);
    Bytes frame(W * H);
    for (int i = 0; i < W * H; ++i) {
        frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / 9) % 50);
    }
    writer.Frame({{15, Qor::Tests::FlcByteRuns(frame, W, H)}});
    std::mt19937 random(3);
    for (int f = 1; f < Frames; ++f) {
        Bytes next = frame;
        for (int k = 0; k < 2000; ++k) {
            next[random() % next.size()] = static_cast<std::uint8_t>(random());
        }
        const std::uint16_t type = f % 2 ? 7 : 12;
        writer.Frame({{type, type == 7 ? Qor::Tests::FlcWordDelta(frame, next, W, H) : Qor::Tests::FlcByteDelta(frame, next, W, H)}});
        frame = next;
    }
    const Bytes file = writer.Take();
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
    namespace Ops = Qor::Tests::MveOps;
    constexpr int Blocks = 80 * 60;
    constexpr int Frames = 60;
    Qor::Tests::MveWriter writer;
    writer.Chunk({Ops::VideoSetUp(80, 60), Ops::AudioSetUp(1, 7, 22050)});
    // Each block's data in the variant of its mode that stores the least, so that a frame's
    // video opcode stays within its 16-bit length.
    const std::vector<Bytes> modeData = {
        {}, {}, {9}, {9}, {0x99}, {3, 2}, {}, {9, 3, 1, 2},
        {9, 3, 1, 2, 3, 4, 7, 8, 1, 2, 3, 4},
        {1, 2, 9, 3, 5, 6, 7, 8},
        {9, 3, 1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 1, 2, 3, 4, 5, 6, 7, 8},
        Noise(64, 5), Noise(16, 6), {1, 2, 3, 4}, {5}, {6, 7},
    };
    std::vector<int> modes(Blocks);
    Bytes data;
    for (int k = 0; k < Blocks; ++k) {
        modes[static_cast<std::size_t>(k)] = (k * 7) % 16;
        const Bytes& block = modeData[static_cast<std::size_t>((k * 7) % 16)];
        data.insert(data.end(), block.begin(), block.end());
    }
    for (int f = 0; f < Frames; ++f) {
        Bytes sound = Noise(1474, static_cast<std::uint32_t>(f));
        writer.Chunk({Ops::Map(modes), Ops::Video(data), Ops::Sound(1, 1474, sound), Ops::Show()});
    }
    writer.Chunk({Ops::End()});
    const Bytes file = writer.Take();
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
