/*
 * Sweeps a moving box in x and y by growing each solid by the half extents and tracing the start
 * point as a segment against the grown box. The first hit slides the rest of the movement along
 * the face. Each later solid that can block is tested from the same start to the point reached so
 * far, so the order of the solids can change the result.
 */
#include "game/collision/Solids.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qor::Game::Collision::Solids {
namespace {

// How far a box that met a face stays in front of it.
constexpr float FaceClearance = 0.01f;

enum class Axis { None, X, Y };

struct Entry {
    float T = 0;
    Axis Along = Axis::None;
};

// The sign of a movement, with the standard refusal of NaN.
float SignOf(float d) {
    if (std::isnan(d)) {
        throw std::domain_error("Function does not accept floating point Not-a-Number values.");
    }
    return d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
}

float& On(Vector3& v, Axis axis) {
    return axis == Axis::X ? v.X : v.Y;
}

// Where the flat segment from f to end enters the box in x and y, parameter in 0 to 1.
std::optional<Entry> Enters(Vector3 f, Vector3 end, const Formats::Box& box) {
    Entry entry;
    float exit = 1;
    // X must run before Y: it takes an entry at 0 or later without comparing, while Y replaces it
    // only when strictly later, so a tie at a corner stays with X. Moving from 0 to 10 against
    // faces at 4 and 6 gives entry 0.4 and exit 0.6.
    auto slab = [&](float from, float to, float low, float high, Axis axis) {
        float d = to - from;
        if (d == 0) {
            return low < from && from < high;
        }
        float t1 = (low - from) / d;
        float t2 = (high - from) / d;
        float nearT = std::min(t1, t2);
        float farT = std::max(t1, t2);
        if (axis == Axis::X ? nearT >= 0 : (nearT > entry.T || (nearT == entry.T && entry.Along == Axis::None))) {
            entry.T = nearT;
            entry.Along = axis;
        }
        // The exit starts at 1, so a face reached exactly at the segment's end does not count; a
        // box wholly behind the start gives an exit below 0 and misses.
        exit = std::min(exit, farT);
        return entry.T < exit;
    };
    if (!slab(f.X, end.X, box.Min.X, box.Max.X, Axis::X) || !slab(f.Y, end.Y, box.Min.Y, box.Max.Y, Axis::Y) ||
        entry.Along == Axis::None) {
        return std::nullopt;
    }
    return entry;
}

} // namespace

SweepResult SweepBox(Vector3 from, Vector3 to, Vector3 halfExtents, std::span<const Solid> solids) {
    SweepResult result{to, false};
    for (const Solid& solid : solids) {
        Formats::Box grown{solid.Box.Min - halfExtents, solid.Box.Max + halfExtents};
        if (solid.Kind == ShotOnlyKind || from.Z < grown.Min.Z || from.Z > grown.Max.Z) {
            continue;
        }
        if (grown.Min.X < from.X && from.X < grown.Max.X && grown.Min.Y < from.Y && from.Y < grown.Max.Y) {
            continue;
        }
        Vector3 end = result.Hit ? result.Point : to;
        std::optional<Entry> entry = Enters(from, end, grown);
        if (!entry) {
            continue;
        }
        Vector3 contact = from + (end - from) * entry->T;
        // Going from (0, 0) to (10, 4) against a face at x = 5, the contact (5, 2) is pulled back
        // to (4.99, 2). The remaining (5.01, 2) then loses its x part, and the first hit ends at
        // (4.99, 4).
        On(contact, entry->Along) -= FaceClearance * SignOf(On(end, entry->Along) - On(from, entry->Along));
        if (result.Hit) {
            // A later hit stops at its contact, with no second slide.
            result.Point = contact;
        } else {
            Vector3 rest = to - contact;
            On(rest, entry->Along) = 0;
            result.Point = contact + rest;
            result.Hit = true;
        }
    }
    return result;
}

} // namespace Qor::Game::Collision::Solids
