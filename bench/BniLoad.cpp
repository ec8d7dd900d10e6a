// Loads a 64 MiB BNI archive of 10,000 picture entries and decodes every texture, beside the
// plain read of the same file's bytes into memory that it is measured against.

#include "formats/pictures/Bni.h"
#include "runtime/io/File.h"

#include "fixtures/ArchiveWriter.h"
#include "fixtures/PictureWriter.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace {

constexpr std::size_t EntryCount = 10000;
constexpr std::size_t FileSize = 64u << 20;
constexpr std::uint16_t PictureWidth = 30;
constexpr std::uint16_t PictureHeight = 223;

// The archive file, written once for all benchmarks of this program.
class Archive {
public:
    static const Archive& Get() {
        static Archive archive;
        return archive;
    }
    const std::string& Path() const { return m_path; }

private:
    Archive() : m_path(m_folder / "BENCH.BNI") {
        std::vector<Qor::Tests::ArchiveEntry> entries;
        Qor::Tests::Bytes pixels(std::size_t{PictureWidth} * PictureHeight);
        for (std::size_t i = 0; i < EntryCount; ++i) {
            for (std::size_t p = 0; p < pixels.size(); ++p) {
                pixels[p] = static_cast<std::uint8_t>(i + p);
            }
            entries.push_back({fmt::format("T{:05}.LBB", i), Qor::Tests::PictureRecord(PictureWidth, PictureHeight, pixels)});
        }
        // Pad the last entry so that the file is exactly 64 MiB.
        std::size_t size = Qor::Tests::BniFile(entries).size();
        entries.back().Data.resize(entries.back().Data.size() + (FileSize - size));
        Qor::Tests::Bytes file = Qor::Tests::BniFile(entries);
        Qor::File::WriteAllBytes(m_path, file);
    }

    Qor::Tests::TempFolder m_folder;
    std::string m_path;
};

void ReadFileBytes(benchmark::State& state) {
    const Archive& archive = Archive::Get();
    for (auto _ : state) {
        auto bytes = Qor::File::ReadAllBytes(archive.Path());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}

void LoadAndDecodeEveryTexture(benchmark::State& state) {
    const Archive& archive = Archive::Get();
    for (auto _ : state) {
        auto bni = Qor::Formats::Bni::Load(archive.Path());
        std::size_t pixels = 0;
        for (const auto& [name, entry] : bni->Index()->Entries()) {
            pixels += bni->GetTexture(name)->Pixels.size();
        }
        if (pixels != EntryCount * PictureWidth * PictureHeight) {
            state.SkipWithError("wrong pixel count");
        }
        benchmark::DoNotOptimize(pixels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize));
}

BENCHMARK(ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndDecodeEveryTexture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
