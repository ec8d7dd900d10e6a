// Loading a level's mod images: 300 PNG files of 128 x 128 RGBA photo-like pixels (smooth colour
// fields of sines, noise of about +-6 levels, a soft-edged round hole in the alpha, as the PNG
// benchmark makes them; written by the project's encoder) in textures/LEVEL3 of a folder mod,
// and the same files deflated into one zip mod (Python's zipfile), whose reads are serialised
// while the decoding is not. Beside them the opening of an archive of 100,000 empty entries.

#include "game/mods/ModImages.h"
#include "game/mods/ZipFiles.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {

using namespace Qor;
using namespace Qor::Game::Mods;

// Times three paths over one shared set of files. Fixture() builds Mods on its first call: the
// pictures are encoded and written as loose files, then Python scripts pack those same files into
// a zip and make the archive of empty entries. The folder and zip benchmarks each hand one source
// to ModImages::Load for level 3, so the picture bytes are equal. Wall time is reported, since CPU
// time of the main thread would miss work done on other threads.
constexpr std::uint32_t kSide = 128;
constexpr int kFiles = 300;

// The seed drives both the noise and the phase of the colour fields, so the files differ from one
// another while each run gets the same set again.
std::vector<std::uint8_t> PhotoLike(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<std::uint8_t> rgba(kSide * kSide * 4);
    const double shift = seed * 0.37;
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const double fx = x / 128.0 + shift, fy = y / 128.0;
            const double base[3] = {
                128 + 90 * std::sin(fx * 5.1 + std::cos(fy * 3.3)) * std::cos(fy * 2.2),
                120 + 80 * std::sin(fy * 6.7 + fx * 1.9),
                110 + 70 * std::cos((fx + fy) * 4.4) * std::sin(fx * 9.1),
            };
            std::uint8_t* p = &rgba[(y * kSide + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Converting a double outside the byte's range is undefined, so the noisy value is
                // clamped before the cast.
                p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0.0, 255.0));
            }
            const double d = std::hypot(x / 128.0 - 0.6, fy - 0.4) * 128.0;
            // Alpha is 0 within 20 pixels of the centre and then gains 2 a pixel: 30 pixels away
            // gives 20, and the farthest corner, about 108 away, gives about 175, so no pixel is
            // fully opaque.
            p[3] = static_cast<std::uint8_t>(std::clamp((d - 20.0) * 2.0, 0.0, 255.0));
        }
    }
    return rgba;
}

// A failing script throws with its own output as the message, so nothing is measured on a
// half-built fixture.
void RunPython(const std::vector<std::string>& words) {
    std::vector<std::string> all = {Tests::Python};
    all.insert(all.end(), words.begin(), words.end());
    const Tests::ToolRun run = Tests::RunTool(all);
    if (run.ExitCode != 0) {
        throw std::runtime_error(run.Output);
    }
}

struct Mods {
    Mods() {
        const std::string level = folder / "mods/folder/textures/LEVEL3";
        Directory::CreateDirectory(level);
        std::vector<std::string> entries = {zip};
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = fmt::format("{}/t{:03}.png", level, i);
            File::WriteAllBytes(path, Formats::Png::Encode(kSide, kSide, PhotoLike(static_cast<std::uint32_t>(i)), true));
            entries.push_back(fmt::format("textures/LEVEL3/t{:03}.png={}", i, path));
        }
        // The script goes in front last, which gives the command line as script, zip path, then
        // one name=path pair for each picture.
        entries.insert(entries.begin(), Tests::FixturePath("zip/pack_files.py"));
        RunPython(entries);
        RunPython({Tests::FixturePath("zip/mod_zip.py"), empties, "--empties", "100000"});
    }
    // Must stay the first member: the two paths below are built from it in their initialisers.
    Tests::TempFolder folder;
    std::string zip = folder / "mods/pack.zip";
    std::string empties = folder / "empties.zip";
};

// The library may call a benchmark function several times to settle its iteration count; the
// static keeps the files from being built again each time.
const Mods& Fixture() {
    static const Mods mods;
    return mods;
}

void BM_LoadFolderMod(benchmark::State& state) {
    const ModFilesPtr source = FolderFiles::Make(Fixture().folder / "mods/folder");
    for (auto _ : state) {
        auto images = ModImages::Load({source}, 3);
        benchmark::DoNotOptimize(images);
    }
}
BENCHMARK(BM_LoadFolderMod)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadZipMod(benchmark::State& state) {
    const ModFilesPtr source = ZipFiles::Open(Fixture().zip);
    if (!source) {
        state.SkipWithError("the archive did not open");
        return;
    }
    for (auto _ : state) {
        auto images = ModImages::Load({source}, 3);
        benchmark::DoNotOptimize(images);
        // The close is timed with the load, and the next pass loads from the same source again.
        source->Close();
    }
}
BENCHMARK(BM_LoadZipMod)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenArchiveOf100000Entries(benchmark::State& state) {
    const std::string path = Fixture().empties;
    for (auto _ : state) {
        auto archive = ZipFiles::Open(path);
        if (!archive) {
            state.SkipWithError("the archive did not open");
            return;
        }
        // The archive is released at the end of each pass, so the time covers closing as well as
        // opening.
        benchmark::DoNotOptimize(archive);
    }
}
BENCHMARK(BM_OpenArchiveOf100000Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
