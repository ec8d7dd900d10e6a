/*
 * Turns setting texts into optional values and reports failure as an empty result, so that a
 * caller can keep what it had. TryParseMember narrows the result of TryParseEnum, and TryParseSize
 * relies on PositiveDigits for each side. The functions share no state. Enumeration texts are
 * trimmed, but sizes are not, so a space anywhere in a size makes it unreadable.
 */
#include "game/run/ValueText.h"

#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <limits>

namespace Qor::Game::Flow {

namespace {

// One or more ASCII digits with a value from 1 to 2147483647.
std::optional<std::int32_t> PositiveDigits(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so the 64-bit value stays far from overflow however long the
        // text is. "2147483648" is refused at its last digit.
        if (value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
    }
    // Refuses "0" and "000", while leading zeros before another digit are fine: "0640" gives 640.
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> TryParseEnum(std::string_view text, std::span<const std::string_view> names,
                                         bool ignoreCase) {
    const std::string_view trimmed = Qor::String::TrimView(text);
    // Names are tried before numbers, and the first match gives its index.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (ignoreCase ? Qor::String::EqualsIgnoreCase(trimmed, names[i]) : trimmed == names[i]) {
            return static_cast<std::int32_t>(i);
        }
    }
    std::int32_t number = 0;
    if (Qor::Int32::TryParse(trimmed, number)) {
        return number;
    }
    return std::nullopt;
}

std::optional<std::int32_t> TryParseMember(std::string_view text, std::span<const std::string_view> names) {
    const auto number = TryParseEnum(text, names, false);
    // The number may come from digits instead of a name, hence the range test: with three names
    // "2" passes, "3" and "-1" do not.
    if (!number || *number < 0 || static_cast<std::size_t>(*number) >= names.size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<Qor::Engine::Platform::WindowSize> TryParseSize(std::string_view text) {
    const auto parts = Qor::String::Split(text, 'x');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    const auto width = PositiveDigits(parts[0]);
    const auto height = PositiveDigits(parts[1]);
    if (!width || !height) {
        return std::nullopt;
    }
    return Qor::Engine::Platform::WindowSize{*width, *height};
}

} // namespace Qor::Game::Flow
