/*
 * Builds the message before it touches any writer, then picks the route by the type of the error
 * writer: a LogWriter gets the write with a bounded wait, another writer a plain WriteLine.
 */
#include "engine/diagnostics/Terminate.h"

#include "engine/diagnostics/LogWriter.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace Qor::Engine::Diagnostics {
namespace {

constexpr std::chrono::milliseconds LockWait{1000};

std::string CurrentExceptionMessage() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return "unknown";
    }
    // An exception_ptr does not reveal its type, so the exception is thrown again and caught here
    // to reach what().
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "unknown";
    }
}

void WriteToStandardError(const std::string& line) {
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
    (void)std::fputc('\n', stderr);
    (void)std::fflush(stderr);
}

} // namespace

void OnTerminate() {
    const std::string line = fmt::format("Unhandled exception: {}", CurrentExceptionMessage());
    TextWriter& error = Console::Error();
    if (auto* log = dynamic_cast<LogWriter*>(&error)) {
        // False means nothing was written, so the direct write cannot repeat the line.
        if (!log->TryWriteLine(line, LockWait)) {
            WriteToStandardError(line);
        }
    } else {
        error.WriteLine(line);
    }
    std::abort();
}

} // namespace Qor::Engine::Diagnostics
