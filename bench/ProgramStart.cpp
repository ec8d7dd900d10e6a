// The program's start to its end: the wall time from spawning the release program to its exit for
// "--menu --frames=out,1,1" on the smoke tests' synthetic data folder, with the user folder in a
// temporary folder. Run it under an X server (software Vulkan: VK_ICD_FILENAMES naming lavapipe).
// One start before the measured ones warms Mesa's shader cache; the line after the table gives the
// median of the five measured starts beside its goal of 1.5 s.
//
// The level load: the program started on the demo campaign's largest level ("--level=N
// --frames=out,1,1"), from the request to play it to its first frame as the program logs it in its
// load line ("Level N: ... loaded in M ms"); its median beside the goal of 150 ms.

#include "Comparison.h"
#include "DemoData.h"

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
#include <optional>
#include <regex>
#include <string>
#include <stdexcept>
#include <vector>

namespace {

constexpr double GoalSeconds = 1.5;
constexpr int Starts = 5;
constexpr double LoadGoalMilliseconds = 150;

std::vector<double> g_seconds;

// Starts the program once with the arguments and gives its wall time in seconds, each line of its
// output handed to the callable; throws when it fails.
double StartOnce(const std::string& work, const std::vector<std::string>& arguments,
                 const Qor::ProcessRunner::LineCallback& onOutput = [](const std::optional<std::string>&) {}) {
    Qor::ProcessStartInfo info;
    info.FileName = QOR_PROGRAM;
    info.ArgumentList = arguments;
    info.WorkingDirectory = work;
    info.RedirectStandardOutput = true;
    info.RedirectStandardError = true;
    const auto start = std::chrono::steady_clock::now();
    auto runner = Qor::ProcessRunner::Start(info);
    if (!runner) {
        throw std::runtime_error("the program did not start");
    }
    runner->OnOutput = onOutput;
    std::string errors;
    runner->OnError = [&errors](const std::optional<std::string>& line) {
        if (line) {
            errors += *line + "\n";
        }
    };
    runner->ReadOutput();
    runner->ReadErrorOutput();
    runner->WaitForExit();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (runner->ExitCode() != 0) {
        throw std::runtime_error(fmt::format("the program ended with {}:\n{}", runner->ExitCode(), errors));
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
    // The main menu's archives, as the smoke tests' folder has them.
    data.MenuArchives();
    Qor::Tests::TempFolder tree;
    Qor::Directory::CreateDirectory(tree / "work/out");
    Qor::Tests::ScopedEnvironmentVariable dataFolder("QOR_DATA_DIR", data.Root().c_str());
    Qor::Tests::ScopedEnvironmentVariable userFolder("QOR_USER_DIR", (tree / "user").c_str());
    const std::vector<std::string> arguments = {"--menu", "--frames=out,1,1", "--mute"};
    StartOnce(tree / "work", arguments);
    for (auto _ : state) {
        const double seconds = StartOnce(tree / "work", arguments);
        g_seconds.push_back(seconds);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ProgramStart)->UseManualTime()->Iterations(Starts)->Unit(benchmark::kMillisecond);

// The milliseconds of the program's load line for the level, from one start of it.
double LoadMilliseconds(const std::string& work, std::int32_t level) {
    const std::regex loadLine(fmt::format(R"(^Level {}: .* loaded in (\d+) ms)", level));
    std::optional<double> milliseconds;
    StartOnce(work, {fmt::format("--level={}", level), "--frames=out,1,1", "--mute"},
              [&](const std::optional<std::string>& line) {
                  std::smatch match;
                  if (line && std::regex_search(*line, match, loadLine)) {
                      milliseconds = std::stod(match[1].str());
                  }
              });
    if (!milliseconds) {
        throw std::runtime_error("the program wrote no load line");
    }
    return *milliseconds;
}

void BM_LevelLoad(benchmark::State& state) {
    const Qor::Bench::DemoData& demo = Qor::Bench::DemoData::Get();
    Qor::Tests::TempFolder tree;
    Qor::Directory::CreateDirectory(tree / "work/out");
    Qor::Tests::ScopedEnvironmentVariable dataFolder("QOR_DATA_DIR", demo.Root().c_str());
    Qor::Tests::ScopedEnvironmentVariable userFolder("QOR_USER_DIR", (tree / "user").c_str());
    LoadMilliseconds(tree / "work", demo.LargestLevel);
    std::vector<double> loads;
    for (auto _ : state) {
        const double milliseconds = LoadMilliseconds(tree / "work", demo.LargestLevel);
        loads.push_back(milliseconds);
        state.SetIterationTime(milliseconds / 1000.0);
    }
    std::sort(loads.begin(), loads.end());
    state.counters["load_ms"] = loads[loads.size() / 2];
    state.counters["level"] = demo.LargestLevel;
    state.counters["triangles"] = demo.LargestTriangles;
}
BENCHMARK(BM_LevelLoad)->UseManualTime()->Iterations(Starts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return Qor::Bench::RunAndCompare(argc, argv, [](const Qor::Bench::Results& results) {
        if (!g_seconds.empty()) {
            std::sort(g_seconds.begin(), g_seconds.end());
            const double median = g_seconds[g_seconds.size() / 2];
            std::printf("program start: median %.3f s of %zu starts, goal at most %.1f s: %s\n", median,
                        g_seconds.size(), GoalSeconds, median <= GoalSeconds ? "met" : "not met");
        }
        Qor::Bench::PrintCounterAtMost(results, "level load to the first frame",
                                       fmt::format("BM_LevelLoad/iterations:{}/manual_time", Starts), "load_ms",
                                       LoadGoalMilliseconds);
    });
}
