#pragma once
// The value arithmetic of the options pages' rows: wrapping a position, stepping through a fixed
// list by exact equality, and the volumes' steps of ten.

#include <cstdint>
#include <span>

namespace Qor::Game::Menu::OptionSteps {

// value mod count with the remainder taken non-negative ((0 - 1) mod 3 is 2).
constexpr std::int32_t Wrap(std::int32_t value, std::int32_t count) {
    const std::int32_t remainder = value % count;
    return remainder < 0 ? remainder + count : remainder;
}

// The entry step places from the first entry equal to value, wrapping at both ends; a value not
// on the list counts as position unlisted. An empty list leaves the value.
template <typename T>
T StepInList(std::span<const T> list, const T& value, std::int32_t step, std::int32_t unlisted) {
    if (list.empty()) {
        return value;
    }
    std::int32_t position = unlisted;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) {
            position = static_cast<std::int32_t>(i);
            break;
        }
    }
    return list[static_cast<std::size_t>(Wrap(position + step, static_cast<std::int32_t>(list.size())))];
}

// A volume in percent by ten in the step's direction, 100 + 10 wrapping to 0 and 0 - 10 to 100; a
// volume off the tens goes to the next multiple of ten in that direction (75 gives 80 up, 70 down).
constexpr std::int32_t StepVolume(std::int32_t value, std::int32_t step) {
    constexpr std::int32_t Ten = 10;
    constexpr std::int32_t Span = 110;
    const std::int32_t below = value - Wrap(value, Ten);
    if (below != value) {
        return Wrap(step > 0 ? below + Ten : below, Span);
    }
    return Wrap(value + Ten * step, Span);
}

} // namespace Qor::Game::Menu::OptionSteps
