/*
 * Answers questions about the process's surroundings, mostly by combining the folder, path and
 * clock helpers of the runtime.
 */
#include "runtime/core/Environment.h"

#include "runtime/core/AppContext.h"
#include "runtime/io/Directory.h"
#include "runtime/io/Path.h"
#include "runtime/core/Stopwatch.h"

#include <cstdlib>

namespace Qor {

namespace {
constexpr std::int64_t NanosecondsPerMillisecond = 1'000'000;
}

std::optional<std::string> Environment::GetEnvironmentVariable(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise, hence the temporary
    // copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string Environment::GetRoamingFolder() {
    return Path::Combine(AppContext::GetRoamingDataDirectory(), UserFolderName);
}

std::string Environment::GetLocalFolder() {
    return Path::Combine(AppContext::GetLocalDataDirectory(), UserFolderName);
}

std::string Environment::FirstWritableFolder(std::string_view preferred, std::string_view fallback) {
    if (Directory::IsWritable(preferred)) {
        return std::string(preferred);
    }
    // The fallback is created but, unlike the preferred folder, not tested for writing.
    Directory::CreateDirectory(fallback);
    return Path::GetFullPath(fallback);
}

std::int64_t Environment::TickCount64() {
    // Integer division drops the fraction: 1,999,999 ns reads as 1 ms.
    return Stopwatch::GetTimestamp() / NanosecondsPerMillisecond;
}

} // namespace Qor
