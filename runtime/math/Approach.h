#pragma once
// Moving a value a fixed step towards a target, as the game's simulations do every step. The sign
// of the difference decides the direction, and a NaN difference has no sign: it fails with the
// domain error the simulations let pass to their caller, or, in the forms for values from outside,
// takes no step.

#include <cmath>
#include <stdexcept>

namespace Qor::ScalarMath {

inline constexpr const char* NaNSignMessage = "Function does not accept floating point Not-a-Number values.";

// -1, 0 or 1; a NaN throws std::domain_error.
inline int Sign(float value) {
    if (std::isnan(value)) {
        throw std::domain_error(NaNSignMessage);
    }
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// value moved by step towards target, landing exactly on it when it is within the step.
inline float MoveTowards(float value, float target, float step) {
    float difference = target - value;
    int sign = Sign(difference);
    if (std::fabs(difference) <= step) {
        return target;
    }
    return value + static_cast<float>(sign) * step;
}

// -1, 0 or 1, and 0 for a NaN: for the steps of values that a restored state or a level script
// may leave NaN, where the simulation has to go on.
inline int SignOrZero(float value) {
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// MoveTowards by SignOrZero: the same result for numbers, while a NaN difference leaves the
// value where it is (NaN stays NaN).
inline float MoveTowardsOrStay(float value, float target, float step) {
    float difference = target - value;
    if (std::fabs(difference) <= step) {
        return target;
    }
    return value + static_cast<float>(SignOrZero(difference)) * step;
}

} // namespace Qor::ScalarMath
