#include "runtime/math/Matrix3x2.h"

#include <cmath>

namespace Qor {

namespace {

constexpr float TwoPi = 6.2831855f;
// 0.001 degree: the snapping distance around the quarter turns.
constexpr float SnapEpsilon = 1.7453294e-5f;
constexpr float QuarterTurnLow = 1.570779f;
constexpr float QuarterTurnHigh = 1.5708138f;
constexpr float HalfTurnLow = 3.1415753f;

struct SineCosine {
    float Sine;
    float Cosine;
};

// Sine and cosine of an angle in [-pi, pi], exact near 0, ±pi/2 and ±pi.
SineCosine SnappedSineCosine(float angle) {
    if (std::fabs(angle) < SnapEpsilon) {
        return {0, 1};
    }
    if (angle > QuarterTurnLow && angle < QuarterTurnHigh) {
        return {1, 0};
    }
    if (std::fabs(angle) > HalfTurnLow) {
        return {0, -1};
    }
    if (angle > -QuarterTurnHigh && angle < -QuarterTurnLow) {
        return {-1, 0};
    }
    return {std::sin(angle), std::cos(angle)};
}

} // namespace

Matrix3x2 Matrix3x2::CreateRotation(float radians) {
    const SineCosine sc = SnappedSineCosine(std::remainder(radians, TwoPi));
    return {sc.Cosine, sc.Sine, -sc.Sine, sc.Cosine, 0, 0};
}

} // namespace Qor
