// PNG encode and decode against libpng on a synthetic photo-like 2048 x 2048 RGBA picture:
// smooth colour fields (sums of sines over x and y), per-pixel noise of about +-6 levels
// and an alpha channel that is opaque except for a soft-edged round hole. Both encoders start from
// the same pixels; both decoders read the same file, written by libpng with its default settings
// (zlib level 6, adaptive filters).

#include "runtime/imaging/Png.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Side of the square picture in pixels. One picture is 2048 * 2048 * 4 = 16,777,216 bytes, so the
// 32-bit index arithmetic below stays well within range.
constexpr std::uint32_t kSide = 2048;

// Fills the buffer row by row, four interleaved bytes per pixel. The fixed seed makes every call
// produce the same pixels, so the encoders' file sizes can be compared between runs.
Bytes PhotoLike() {
    std::mt19937 random(2048);
    std::normal_distribution<double> noise(0.0, 3.0);
    Bytes rgba(kSide * kSide * 4);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            double fx = x / 2048.0, fy = y / 2048.0;
            double base[3] = {
                128 + 90 * std::sin(fx * 5.1 + std::cos(fy * 3.3)) * std::cos(fy * 2.2),
                120 + 80 * std::sin(fy * 6.7 + fx * 1.9),
                110 + 70 * std::cos((fx + fy) * 4.4) * std::sin(fx * 9.1),
            };
            std::uint8_t* p = &rgba[(y * kSide + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // The noise can push a channel outside 0 to 255, and converting such a double to a
                // byte is undefined, so the clamp has to come before the cast.
                p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0.0, 255.0));
            }
            // Distance in pixels from the hole's centre, at about x = 1229, y = 819.
            double d = std::hypot(fx - 0.6, fy - 0.4) * 2048.0;
            // Alpha is 0 up to 300 pixels from the centre, then rises by 2 per pixel: 100 at 350
            // and 255 from 427.5 outwards.
            p[3] = static_cast<std::uint8_t>(std::clamp((d - 300.0) * 2.0, 0.0, 255.0));
        }
    }
    return rgba;
}

// Built on the first call and kept. The benchmarks call this before their loops, so making the
// picture is not timed.
const Bytes& Pixels() {
    static const Bytes pixels = PhotoLike();
    return pixels;
}

// libpng requires that its error callback does not return; the throw meets that, and no setjmp
// point is set up.
void Fail(png_structp, png_const_charp message) { throw std::runtime_error(message); }

Bytes LibpngEncode(const Bytes& rgba) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* target = static_cast<Bytes*>(png_get_io_ptr(p));
            // libpng hands over the file in pieces, in order, so appending each one builds it up
            // in memory.
            target->insert(target->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(kSide);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        // libpng takes non-const row pointers even for writing; the cast only satisfies that type,
        // as the rows are just read.
        rows[y] = const_cast<png_bytep>(&rgba[y * kSide * 4]);
    }
    // Only the pointers are stored, so rows and rgba must live until png_write_png returns.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Read position in a file held in memory; the bytes stay owned by the caller.
struct Reader {
    const Bytes* File;
    std::size_t Offset;
};

// Applies no transforms and reserves four bytes per pixel, so the file must be 8-bit RGBA, as
// LibpngEncode writes it.
Bytes LibpngDecode(const Bytes& file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{&file, 0};
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
        auto* r = static_cast<Reader*>(png_get_io_ptr(p));
        std::memcpy(data, r->File->data() + r->Offset, n);
        r->Offset += n;
    });
    // The header has to be read first, because the size of the pixel buffer comes from it.
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = &pixels[static_cast<std::size_t>(y) * width * 4];
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// Encoded once, so both decoders get identical bytes and the encoding stays outside their timing.
const Bytes& LibpngFile() {
    static const Bytes file = LibpngEncode(Pixels());
    return file;
}

void EncodeQor(benchmark::State& state) {
    const Bytes& rgba = Pixels();
    std::size_t size = 0;
    for (auto _ : state) {
        Bytes file = Qor::Formats::Png::Encode(kSide, kSide, rgba, true);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    // Counts raw pixel bytes rather than file bytes, so throughput does not depend on how well an
    // encoder compresses.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgba.size()));
}

void EncodeLibpng(benchmark::State& state) {
    const Bytes& rgba = Pixels();
    std::size_t size = 0;
    for (auto _ : state) {
        Bytes file = LibpngEncode(rgba);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rgba.size()));
}

void DecodeQor(benchmark::State& state) {
    const Bytes& file = LibpngFile();
    // Checked once before timing, so a wrong decoder reports an error instead of a speed.
    if (Qor::Formats::Png::Decode(file).Pixels != Pixels()) {
        state.SkipWithError("decoded pixels differ");
        return;
    }
    for (auto _ : state) {
        Qor::Formats::Png::Image image = Qor::Formats::Png::Decode(file);
        benchmark::DoNotOptimize(image.Pixels.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Pixels().size()));
}

void DecodeLibpng(benchmark::State& state) {
    const Bytes& file = LibpngFile();
    if (LibpngDecode(file) != Pixels()) {
        state.SkipWithError("decoded pixels differ");
        return;
    }
    for (auto _ : state) {
        // The timed work includes setting up libpng's structures and allocating the pixel buffer.
        Bytes pixels = LibpngDecode(file);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Pixels().size()));
}

// One iteration handles 16 MiB, so the longer minimum time gathers more iterations to average.
BENCHMARK(EncodeQor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EncodeLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DecodeQor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DecodeLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
