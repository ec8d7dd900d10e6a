#pragma once
// The process environment: variables, the per-user folders of this program, the choice of a
// writable folder and the millisecond clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Qor {

class Environment {
public:
    // The program's own folder below the per-user application-data folders.
    static constexpr const char* UserFolderName = "qor-sdl";

    // Nothing when the variable is not set; otherwise its value, possibly the empty text.
    static std::optional<std::string> GetEnvironmentVariable(std::string_view name);
    // The roaming application-data folder joined with "qor-sdl" (always absolute).
    static std::string GetRoamingFolder();
    // The local application-data folder joined with "qor-sdl" (always absolute).
    static std::string GetLocalFolder();
    // The preferred folder when a file can be written there; otherwise the fallback, created when
    // missing, as a full path. Never throws for file-system reasons.
    static std::string FirstWritableFolder(std::string_view preferred, std::string_view fallback);
    // The monotonic clock in whole milliseconds.
    static std::int64_t TickCount64();
};

} // namespace Qor
