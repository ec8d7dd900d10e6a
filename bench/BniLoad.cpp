// Loads a BNI archive of picture entries and decodes every texture, beside the plain read of the
// same file's bytes into memory that it is measured against. The full archive is 64 MiB of 10,000
// entries; archives of 100 and 1,000 entries of the same pictures (and the same share of padding)
// show how the time per entry grows with the entries.

#include "formats/pictures/Bni.h"
#include "runtime/io/File.h"

#include "bench/Comparison.h"
#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <map>

namespace {

constexpr std::size_t FullEntryCount = 10000;
constexpr std::size_t FullFileSize = 64u << 20;
constexpr std::uint16_t PictureWidth = 30;
constexpr std::uint16_t PictureHeight = 223;

// The archive files, written once for all benchmarks of this program.
class Archives {
public:
    static const std::string& Path(std::size_t entryCount) {
        static Archives archives;
        auto found = archives.m_paths.find(entryCount);
        if (found == archives.m_paths.end()) {
            found = archives.m_paths.emplace(entryCount, archives.Write(entryCount)).first;
        }
        return found->second;
    }

private:
    std::string Write(std::size_t entryCount) const {
        std::vector<Qor::Authoring::ArchiveEntry> entries;
        Qor::Authoring::Bytes pixels(std::size_t{PictureWidth} * PictureHeight);
        for (std::size_t i = 0; i < entryCount; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p) {
                pixels[p] = static_cast<std::uint8_t>(i + p);
            }
            entries.push_back({fmt::format("T{:05}.LBB", i), Qor::Authoring::PictureRecord(PictureWidth, PictureHeight, pixels)});
        }
        // Pad the last entry so that the file holds 64 MiB per 10,000 entries.
        const std::size_t target = FullFileSize / FullEntryCount * entryCount + (entryCount == FullEntryCount ? FullFileSize % FullEntryCount : 0);
        const std::size_t size = Qor::Authoring::BniFile(entries).size();
        entries.back().Data.resize(entries.back().Data.size() + (target > size ? target - size : 0));
        const std::string path = m_folder / fmt::format("BENCH{}.BNI", entryCount);
        Qor::File::WriteAllBytes(path, Qor::Authoring::BniFile(entries));
        return path;
    }

    Qor::Tests::TempFolder m_folder;
    std::map<std::size_t, std::string> m_paths;
};

void ReadFileBytes(benchmark::State& state) {
    const std::string& path = Archives::Path(static_cast<std::size_t>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = Qor::File::ReadAllBytes(path);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void LoadAndDecodeEveryTexture(benchmark::State& state) {
    const auto entryCount = static_cast<std::size_t>(state.range(0));
    const std::string& path = Archives::Path(entryCount);
    for (auto _ : state) {
        auto bni = Qor::Formats::Bni::Load(path);
        std::size_t pixels = 0;
        for (const auto& [name, entry] : bni->Index()->Entries()) {
            pixels += bni->GetTexture(name)->Pixels.size();
        }
        if (pixels != entryCount * PictureWidth * PictureHeight) {
            state.SkipWithError("wrong pixel count");
        }
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * entryCount));
}

BENCHMARK(ReadFileBytes)->Arg(FullEntryCount)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndDecodeEveryTexture)->Arg(100)->Arg(1000)->Arg(FullEntryCount)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    using namespace Qor::Bench;
    return RunAndCompare(argc, argv, [](const Results& results) {
        PrintRatio(results, "BNI load and decode beside reading the file", "LoadAndDecodeEveryTexture/10000",
                   "ReadFileBytes/10000", 3.0);
        std::vector<double> perEntry;
        for (const int count : {100, 1000, 10000}) {
            if (const Results::Entry* entry = results.Find(fmt::format("LoadAndDecodeEveryTexture/{}", count))) {
                perEntry.push_back(entry->Nanoseconds / count / 1000.0);
            }
        }
        PrintSpread("BNI time per entry (us) at 100, 1,000 and 10,000 entries", perEntry, 1.5);
    });
}
