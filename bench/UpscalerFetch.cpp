// The upscaler driver's fetch of a 64 MiB archive of random bytes: copied from a local file and
// hashed in 64 KiB blocks, and downloaded from a loopback HTTP server and then hashed. Targets in
// a release build: at most 250 ms for the copy, 500 ms for the download.

#include "engine/upscale/RealEsrgan.h"
#include "fixtures/FileHttpServer.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/File.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Qor::Engine::Upscale::RealEsrgan;
using Qor::Engine::Upscale::UpscalerSource;

constexpr std::size_t ArchiveSize = 64u << 20;
constexpr const char* ArchiveName = "archive.zip";

// A folder holding the archive, made once; the fetched copies go beside it.
struct Files {
    Qor::Tests::TempFolder folder;
    std::string archive = folder / ArchiveName;
    std::string target = folder / "fetched.zip";

    Files() {
        std::vector<std::uint8_t> bytes(ArchiveSize);
        std::mt19937_64 random(54);
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t value = random();
            for (std::size_t b = 0; b < 8; ++b) {
                bytes[i + b] = static_cast<std::uint8_t>(value >> (b * 8));
            }
        }
        Qor::File::WriteAllBytes(archive, bytes);
    }
};

Files& SharedFiles() {
    static Files files;
    return files;
}

void FetchFrom(benchmark::State& state, const std::string& url) {
    const Files& files = SharedFiles();
    const UpscalerSource source{url, {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(RealEsrgan::Fetch(source, files.target, {}, {}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ArchiveSize));
}

void BM_FetchLocalFile(benchmark::State& state) { FetchFrom(state, SharedFiles().archive); }

void BM_FetchDownload(benchmark::State& state) {
    static const auto server = std::make_unique<Qor::Tests::FileHttpServer>(SharedFiles().folder.Path());
    FetchFrom(state, server->FileAddress(ArchiveName));
}

BENCHMARK(BM_FetchLocalFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FetchDownload)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
