#include "game/hud/PieWedge.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Hud {
namespace {

constexpr std::int64_t One = 65536; // one pixel in 16.16
// Angles this close to vertical, or to the row on either side, step as exactly that.
constexpr float VerticalLow = 1.570482f;
constexpr float VerticalHigh = 1.57111f;
constexpr float AlongRowRight = 3.14159e-5f;
constexpr float AlongRowLeft = 3.141561f;
// The end of the upper half's wedge when a wedge is split at pi.
constexpr float UpperHalfEnd = 3.141582f;

std::int32_t Saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// True when the destination holds exactly the source's pixels and the source has them all.
bool SameSize(std::span<const std::uint8_t> destination, const Formats::Texture& source) {
    const std::size_t pixels = static_cast<std::size_t>(std::max(0, source.Width)) *
                               static_cast<std::size_t>(std::max(0, source.Height));
    return destination.size() == pixels && source.Pixels.size() >= pixels;
}

} // namespace

float WrapAngle(float angle) {
    if (!std::isfinite(angle) || (angle >= 0 && angle <= TwoPi)) {
        return angle;
    }
    // Whole turns come off exactly; an angle on a whole turn lands where repeated steps of one
    // turn would stop: 2 pi from above, 0 from below.
    const float rest = std::fmod(angle, TwoPi);
    if (angle > 0) {
        return rest == 0 ? TwoPi : rest;
    }
    return rest == 0 ? 0.0f : rest + TwoPi;
}

std::int32_t EdgeStep(float angle, std::int32_t width) {
    if (angle >= VerticalLow && angle <= VerticalHigh) {
        return 0;
    }
    if (angle < AlongRowRight) {
        return Saturate(static_cast<std::int64_t>(width) * One);
    }
    if (angle > AlongRowLeft) {
        return Saturate(-static_cast<std::int64_t>(width) * One);
    }
    const float step = static_cast<float>(One) / std::tan(angle);
    if (std::isnan(step)) {
        return 0;
    }
    if (step >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (step <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(step);
}

void FillHalfArc(std::span<std::uint8_t> destination, const Formats::Texture& source, float end, float start) {
    const std::int32_t w = source.Width;
    const std::int32_t h = source.Height;
    // A wedge below the centre is mirrored into the upper half and walked downwards.
    const bool lower = start > Pi || end > Pi;
    if (lower) {
        const float mirroredEnd = TwoPi - start;
        start = TwoPi - end;
        end = mirroredEnd;
    }
    // The larger angle gives the left edge.
    const std::int64_t leftStep = EdgeStep(end, w);
    const std::int64_t rightStep = EdgeStep(start, w);
    if (h < 2 || !SameSize(destination, source)) {
        return;
    }
    const std::int64_t rowEnd = static_cast<std::int64_t>(w) * One;
    std::int64_t left = static_cast<std::int64_t>(w & ~1) * (One / 2);
    std::int64_t right = left;
    std::int32_t row = h / 2;
    const std::int32_t rowMove = lower ? 1 : -1;
    for (std::int32_t i = 1; i < h; i += 2) {
        left = std::max<std::int64_t>(0, left + leftStep);
        if (left >= rowEnd) {
            break;
        }
        const std::int64_t next = right + rightStep;
        if (next < 0) {
            break;
        }
        right = std::min(next, rowEnd - 1);
        const std::size_t rowStart = static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
        for (std::int64_t x = left >> 16; x <= right >> 16; ++x) {
            const std::uint8_t pixel = source.Pixels[rowStart + static_cast<std::size_t>(x)];
            if (pixel != 0) {
                destination[rowStart + static_cast<std::size_t>(x)] = pixel;
            }
        }
        row += rowMove;
    }
}

void FillArc(std::span<std::uint8_t> destination, const Formats::Texture& source, float from, float to) {
    if (!SameSize(destination, source)) {
        return;
    }
    from = WrapAngle(from);
    to = WrapAngle(to);
    if (!std::isfinite(from) || !std::isfinite(to) || !(to > from)) {
        return;
    }
    if (from < Pi && to > Pi) {
        FillHalfArc(destination, source, UpperHalfEnd, from);
        FillHalfArc(destination, source, to, Pi);
    } else {
        FillHalfArc(destination, source, to, from);
    }
}

} // namespace Qor::Game::Hud
