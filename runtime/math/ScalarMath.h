#pragma once
// Float helpers shared by the vector types: the per-component Min and Max with their fixed
// NaN and signed-zero rule.

#include <cmath>

namespace Qor::ScalarMath {

// A NaN in either argument wins (a's first); unequal values give the smaller one; equal values
// (+0 and -0 included) give a when a is negative-signed, else b, so Min(+0, -0) is -0.
inline float Min(float a, float b) {
    if (std::isnan(a)) {
        return a;
    }
    if (std::isnan(b)) {
        return b;
    }
    if (a != b) {
        return a < b ? a : b;
    }
    return std::signbit(a) ? a : b;
}

// As Min, but unequal values give the larger one and equal values give a when a is
// positive-signed, else b, so Max(+0, -0) is +0.
inline float Max(float a, float b) {
    if (std::isnan(a)) {
        return a;
    }
    if (std::isnan(b)) {
        return b;
    }
    if (a != b) {
        return a > b ? a : b;
    }
    return std::signbit(a) ? b : a;
}

} // namespace Qor::ScalarMath
