// Load and Save of an HD manifest of 20,000 entries in a folder on a memory file system
// (/dev/shm). Targets in a release build: at most 40 ms each.

#include "game/hdtextures/HdManifest.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Qor::Game::HdTextures::HdManifest;

constexpr int EntryCount = 20000;

// A private folder on tmpfs, removed when the program ends.
struct MemoryFolder {
    std::string path;
    MemoryFolder() {
        std::string pattern = "/dev/shm/qor-manifest-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed in /dev/shm");
        }
        path = pattern;
    }
    ~MemoryFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

const std::string& Folder() {
    static MemoryFolder folder;
    return folder.path;
}

// A manifest like the generator's: pictures spread over the levels, names and files from their keys.
const HdManifest& Manifest() {
    static const HdManifest manifest = [] {
        HdManifest made;
        made.model = "realesrgan-x4plus";
        made.scale = 2;
        for (int i = 0; i < EntryCount; ++i) {
            const std::string key = fmt::format("{:016x}", 0x9e3779b97f4a7c15ull * static_cast<unsigned>(i + 1));
            const int level = i % 9;
            const std::string name = fmt::format("TEX{:05}.B", i);
            made.entries.GetOrAdd(key) = {key, level, name, 64, 32, 1 + i % 4,
                                          fmt::format("textures/LEVEL{}/{}@{}.png", level, name, key)};
        }
        return made;
    }();
    return manifest;
}

void BM_ManifestSave(benchmark::State& state) {
    for (auto _ : state) {
        Manifest().Save(Folder());
    }
}

void BM_ManifestLoad(benchmark::State& state) {
    Manifest().Save(Folder());
    for (auto _ : state) {
        const std::shared_ptr<HdManifest> loaded = HdManifest::Load(Folder());
        if (!loaded || loaded->entries.Count() != EntryCount) {
            state.SkipWithError("the manifest did not load whole");
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}

BENCHMARK(BM_ManifestSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManifestLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
