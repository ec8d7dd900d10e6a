// The program's start to its end: the wall time from spawning the release program to its exit for
// "--menu --frames=out,1,1" on the smoke tests' synthetic data folder, with the user folder in a
// temporary folder. Run it under an X server (software Vulkan: VK_ICD_FILENAMES naming lavapipe).
// One start before the measured ones warms Mesa's shader cache; the line after the table gives the
// median of the five measured starts beside its goal of 1.5 s.

#include "runtime/io/Directory.h"
#include "runtime/process/ProcessRunner.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PlayerAnimations.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr double GoalSeconds = 1.5;
constexpr int Starts = 5;

std::vector<double> g_seconds;

// Starts the program once and gives its wall time in seconds; throws when it fails.
double StartOnce(const std::string& work) {
    Qor::ProcessStartInfo info;
    info.FileName = QOR_PROGRAM;
    info.ArgumentList = {"--menu", "--frames=out,1,1", "--mute"};
    info.WorkingDirectory = work;
    info.RedirectStandardOutput = true;
    info.RedirectStandardError = true;
    const auto start = std::chrono::steady_clock::now();
    auto runner = Qor::ProcessRunner::Start(info);
    if (!runner) {
        throw std::runtime_error("the program did not start");
    }
    runner->OnOutput = [](const std::optional<std::string>&) {};
    runner->OnError = [](const std::optional<std::string>&) {};
    runner->ReadOutput();
    runner->ReadErrorOutput();
    runner->WaitForExit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runner->ExitCode() != 0) {
        throw std::runtime_error(fmt::format("the program ended with {}", runner->ExitCode()));
    }
    return seconds;
}

void BM_ProgramStart(benchmark::State& state) {
    Qor::Tests::DataFolderBuilder data;
    {
        // The level screen draws the player, so the level carries his animations.
        Qor::Tests::LevelFixture level = Qor::Tests::DataFolderBuilder::TinyLevel();
        for (auto& entry : Qor::Tests::PlayerAnimations())
            level.Sprites.push_back(std::move(entry));
        data.Level(level);
    }
    Qor::Tests::TempFolder tree;
    Qor::Directory::CreateDirectory(tree / "work/out");
    Qor::Tests::ScopedEnvironmentVariable dataFolder("QOR_DATA_DIR", data.Root().c_str());
    Qor::Tests::ScopedEnvironmentVariable userFolder("QOR_USER_DIR", (tree / "user").c_str());
    StartOnce(tree / "work");
    for (auto _ : state) {
        const double seconds = StartOnce(tree / "work");
        g_seconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ProgramStart)->UseManualTime()->Iterations(Starts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_seconds.empty()) {
        std::sort(g_seconds.begin(), g_seconds.end());
        const double median = g_seconds[g_seconds.size() / 2];
        std::printf("program start: median %.3f s of %zu starts, goal at most %.1f s: %s\n", median, g_seconds.size(),
                    GoalSeconds, median <= GoalSeconds ? "met" : "not met");
    }
    return 0;
}
