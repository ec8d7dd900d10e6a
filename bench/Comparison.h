#pragma once
// Benchmark programs that measure the project beside a peer in the same run: the usual console
// table, then one line per comparison giving the ratio of the two real times (or a counter beside
// its goal) and whether the goal is met.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Qor::Bench {

// What the finished benchmarks measured, by their full names ("Name/Arg").
class Results {
public:
    struct Entry {
        double Nanoseconds = 0.0; // real time per iteration
        std::map<std::string, double> Counters;
    };

    void Record(const std::string& name, Entry entry) { m_entries[name] = std::move(entry); }
    const Entry* Find(const std::string& name) const {
        auto found = m_entries.find(name);
        return found == m_entries.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, Entry> m_entries;
};

// The console reporter, also keeping each run's real time and counters. With repetitions the
// median aggregate replaces the single runs.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit RecordingReporter(Results& results) : ConsoleReporter(OO_Tabular), m_results(results) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            Results::Entry entry;
            entry.Nanoseconds = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [name, counter] : run.counters) {
                entry.Counters[name] = counter.value;
            }
            m_results.Record(run.run_name.str(), std::move(entry));
        }
    }

private:
    Results& m_results;
};

inline void PrintVerdict(const std::string& text, bool met) {
    std::printf("%s %s\n", text.c_str(), met ? "[met]" : "[NOT met]");
}

// The project's time over the peer's, at most atMost.
inline void PrintRatio(const Results& results, const std::string& label, const std::string& project,
                       const std::string& peer, double atMost) {
    const Results::Entry* a = results.Find(project);
    const Results::Entry* b = results.Find(peer);
    if (a == nullptr || b == nullptr || b->Nanoseconds <= 0.0) {
        std::printf("%s: not measured in this run\n", label.c_str());
        return;
    }
    const double ratio = a->Nanoseconds / b->Nanoseconds;
    PrintVerdict(fmt::format("{}: {} / {} = {:.2f} (goal at most {:.2f})", label, project, peer, ratio, atMost),
                 ratio <= atMost);
}

// The largest over the smallest of the values, at most atMost.
inline void PrintSpread(const std::string& label, const std::vector<double>& values, double atMost) {
    if (values.empty()) {
        std::printf("%s: not measured in this run\n", label.c_str());
        return;
    }
    double low = values.front();
    double high = values.front();
    std::string listed;
    for (const double value : values) {
        low = std::min(low, value);
        high = std::max(high, value);
        listed += fmt::format("{}{:.3g}", listed.empty() ? "" : ", ", value);
    }
    const double spread = high / low;
    PrintVerdict(fmt::format("{}: {} -> largest / smallest = {:.2f} (goal at most {:.2f})", label, listed, spread, atMost),
                 spread <= atMost);
}

// A counter of one benchmark, at least atLeast.
inline void PrintCounterAtLeast(const Results& results, const std::string& label, const std::string& benchmarkName,
                                const std::string& counter, double atLeast) {
    const Results::Entry* entry = results.Find(benchmarkName);
    if (entry == nullptr || !entry->Counters.contains(counter)) {
        std::printf("%s: not measured in this run\n", label.c_str());
        return;
    }
    const double value = entry->Counters.at(counter);
    PrintVerdict(fmt::format("{}: {} {} = {:.4g} (goal at least {:.4g})", label, benchmarkName, counter, value, atLeast),
                 value >= atLeast);
}

// A counter of one benchmark, at most atMost.
inline void PrintCounterAtMost(const Results& results, const std::string& label, const std::string& benchmarkName,
                               const std::string& counter, double atMost) {
    const Results::Entry* entry = results.Find(benchmarkName);
    if (entry == nullptr || !entry->Counters.contains(counter)) {
        std::printf("%s: not measured in this run\n", label.c_str());
        return;
    }
    const double value = entry->Counters.at(counter);
    PrintVerdict(fmt::format("{}: {} {} = {:.4g} (goal at most {:.4g})", label, benchmarkName, counter, value, atMost),
                 value <= atMost);
}

// Runs the benchmarks chosen on the command line, then prints the comparisons.
inline int RunAndCompare(int argc, char** argv, const std::function<void(const Results&)>& compare) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Results results;
    RecordingReporter reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::printf("\n");
    compare(results);
    benchmark::Shutdown();
    return 0;
}

} // namespace Qor::Bench
