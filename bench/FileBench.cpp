// Whole-file writes (each one a temporary file, a data flush and a rename), whole-file reads
// beside a plain read(2) of the same file into a buffer allocated once, sorted listings and the
// wildcard match.
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include "bench/Comparison.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteAllBytes(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x5A);
    const std::string target = folder / "settings.cfg";
    for (auto _ : state) {
        // Every iteration writes the same path, so from the second one on the rename replaces an
        // existing file instead of creating a new name.
        Qor::File::WriteAllBytes(target, bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(WriteAllBytes)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void ReadAllBytes(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    const std::string target = folder / "data.bin";
    // Written once before the loop, so the timed reads normally find the file still in the page
    // cache and measure copying, not the disk.
    Qor::File::WriteAllBytes(target, std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 0x5A));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::File::ReadAllBytes(target));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ReadAllBytes)->Arg(4 << 10)->Arg(16 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

// The peer of ReadAllBytes: the file's bytes read with read(2) into a buffer allocated (and
// written) once, outside the timing.
void PlainRead(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    const std::string target = folder / "data.bin";
    const auto size = static_cast<std::size_t>(state.range(0));
    Qor::File::WriteAllBytes(target, std::vector<std::uint8_t>(size, 0x5A));
    // The vector zeroes its bytes, which touches every page here, so the timed reads don't pay for
    // first-touch page faults.
    std::vector<std::uint8_t> buffer(size);
    for (auto _ : state) {
        const int file = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t done = 0;
        // read(2) may return fewer bytes than asked for, so the loop continues from done until the
        // whole size has arrived. End of file (0) and an error (-1) both leave it early; a failed
        // open ends up here too, as reading descriptor -1 returns -1.
        while (done < size) {
            const ssize_t count = ::read(file, buffer.data() + done, size - done);
            if (count <= 0) {
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        ::close(file);
        if (done != size) {
            // SkipWithError doesn't leave the loop by itself, hence the break after it.
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PlainRead)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

void GetFiles(benchmark::State& state) {
    Qor::Tests::TempFolder folder;
    for (int i = 0; i < state.range(0); ++i) {
        // 10007 is prime, so the numbers are distinct for any i below it, and creation order isn't
        // sorted order: 0.PNG, 7919.png, 5831.PNG (15838 - 10007).
        Qor::File::WriteAllBytes(folder / fmt::format("{}.{}", i * 7919 % 10007, i % 2 ? "png" : "PNG"), {});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Qor::Directory::GetFiles(folder.Path(), "*.png"));
    }
    // Counts the files created in the folder, not the entries the listing returned.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(GetFiles)->Arg(1000)->Unit(benchmark::kMicrosecond);

void MatchPattern(benchmark::State& state) {
    for (auto _ : state) {
        // The first star has to take "texture_archive_" before "level" fits, the question mark
        // takes the 7 and the second star 0042; the extensions differ only in case.
        benchmark::DoNotOptimize(Qor::Directory::MatchPattern("texture_archive_level7_0042.png", "*level?_*.PNG"));
    }
}
BENCHMARK(MatchPattern);

} // namespace

int main(int argc, char** argv) {
    return Qor::Bench::RunAndCompare(argc, argv, [](const Qor::Bench::Results& results) {
        // Both names carry the argument in bytes, 64 << 20 = 67108864, so changing either
        // benchmark's Arg means changing them here.
        Qor::Bench::PrintRatio(results, "ReadAllBytes of 64 MiB beside read(2)", "ReadAllBytes/67108864",
                               "PlainRead/67108864", 1.3);
    });
}
