#pragma once
// Reading the enumeration and size values of the settings file and the command line.

#include "engine/platform/ScreenModes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Qor::Game::Flow {

// The trimmed text as one of the member names (their position is the value; exactly, or ignoring
// ASCII case), else as a decimal int32 of any value; none otherwise. Callers check the range.
std::optional<std::int32_t> TryParseEnum(std::string_view text, std::span<const std::string_view> names,
                                         bool ignoreCase);

// TryParseEnum (exact names) limited to the values that have a name.
std::optional<std::int32_t> TryParseMember(std::string_view text, std::span<const std::string_view> names);

// "WIDTHxHEIGHT": two runs of ASCII digits around one lower-case "x", each 1 to 2147483647.
std::optional<Qor::Engine::Platform::WindowSize> TryParseSize(std::string_view text);

} // namespace Qor::Game::Flow
