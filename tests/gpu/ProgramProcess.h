#pragma once
// Starts a copy of the program as a child process and collects what it prints, for the tests that
// run the program as its users do.

#include "runtime/process/ProcessRunner.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Tests {

struct ProgramResult {
    bool Ended = false;
    std::uint32_t Code = 0;
    std::string Out;
    std::string Error;
};

// Runs the program to its end in the working folder, killed after the time limit.
inline ProgramResult RunProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                                       const std::string& workingFolder, std::int32_t timeLimitMs) {
    ProcessStartInfo info;
    info.FileName = program;
    info.ArgumentList = arguments;
    info.WorkingDirectory = workingFolder;
    info.RedirectStandardOutput = true;
    info.RedirectStandardError = true;
    auto runner = ProcessRunner::Start(info);
    if (!runner) {
        throw std::runtime_error("the program did not start");
    }
    ProgramResult result;
    std::mutex mutex;
    runner->OnOutput = [&](const std::optional<std::string>& line) {
        std::lock_guard lock(mutex);
        if (line) {
            result.Out += *line + "\n";
        }
    };
    runner->OnError = [&](const std::optional<std::string>& line) {
        std::lock_guard lock(mutex);
        if (line) {
            result.Error += *line + "\n";
        }
    };
    runner->ReadOutput();
    runner->ReadErrorOutput();
    result.Ended = runner->WaitFor(timeLimitMs);
    if (!result.Ended) {
        runner->Kill(true);
    }
    runner->WaitForExit();
    result.Code = runner->ExitCode();
    return result;
}

} // namespace Qor::Tests
