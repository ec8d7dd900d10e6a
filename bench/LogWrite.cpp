// Printing through the installed log: Console::WriteLine of 60-byte lines with the log file open
// and the console's output going to /dev/null, on one thread and on eight at once. Each line is
// written twice (console, file) and flushed twice, under the writer's and the ring's locks.
// Goals: at most 2.5 us a line on one thread (2.5 s for a million), and above 150,000 lines a
// second for eight threads together.

#include "bench/Comparison.h"

#include "engine/diagnostics/LogRing.h"
#include "runtime/core/Console.h"

#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using Qor::Engine::Diagnostics::LogRing;

// The process's log over /dev/null, with its file in a temporary folder, made once.
LogRing& BenchLog() {
    static LogRing& ring = [] () -> LogRing& {
        std::FILE* null = std::fopen("/dev/null", "wb");
        if (null == nullptr) {
            throw std::runtime_error("cannot open /dev/null");
        }
        Qor::Console::SetOut(new Qor::FileWriter(null));
        return LogRing::Install(500);
    }();
    return ring;
}

void BM_WriteLineThroughLog(benchmark::State& state) {
    static Qor::Tests::TempFolder folder;
    LogRing& ring = BenchLog();
    if (state.thread_index() == 0) {
        ring.OpenFile(folder / "qor.log"); // emptied for each run
    }
    std::string line(60, 'x');
    line.back() = static_cast<char>('0' + state.thread_index() % 10);
    for (auto _ : state) {
        Qor::Console::WriteLine(line);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        ring.CloseFile();
    }
}
BENCHMARK(BM_WriteLineThroughLog)->UseRealTime()->Threads(1)->Threads(8);

// The peer: the same two flushed writes of each line in a plain loop, without locks or a ring.
void BM_PlainFlushedWrites(benchmark::State& state) {
    static Qor::Tests::TempFolder folder;
    std::FILE* null = std::fopen("/dev/null", "wb");
    std::ofstream file(folder / "plain.log", std::ios::binary | std::ios::trunc);
    std::string line(60, 'x');
    line.push_back('\n');
    for (auto _ : state) {
        (void)std::fwrite(line.data(), 1, line.size(), null);
        (void)std::fflush(null);
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
        file.flush();
    }
    (void)std::fclose(null);
}
BENCHMARK(BM_PlainFlushedWrites)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return Qor::Bench::RunAndCompare(argc, argv, [](const Qor::Bench::Results& results) {
        if (const Qor::Bench::Results::Entry* one = results.Find("BM_WriteLineThroughLog/real_time/threads:1")) {
            Qor::Bench::PrintVerdict(fmt::format("log, one thread: {:.0f} ns a line, {:.2f} s for a million (goal at most 2.5 s)",
                                                 one->Nanoseconds, one->Nanoseconds * 1e6 / 1e9),
                                     one->Nanoseconds <= 2500);
        } else {
            std::printf("log, one thread: not measured in this run\n");
        }
        Qor::Bench::PrintRatio(results, "log over plain writes", "BM_WriteLineThroughLog/real_time/threads:1",
                               "BM_PlainFlushedWrites/real_time", 2500.0 / 1500.0);
        Qor::Bench::PrintCounterAtLeast(results, "log, eight threads", "BM_WriteLineThroughLog/real_time/threads:8",
                                        "items_per_second", 150000);
    });
}
