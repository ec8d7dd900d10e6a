/*
 * Answers ray casts and box sweeps against an arena's triangles by testing candidates one by one,
 * as a reference to hold other answers against. The constructor works out the triangles' planes
 * and sorts them into a grid of columns over x and y; RayCast and Sweep ask Candidates for the
 * triangles near the query and keep the earliest hit. Where rounding could tip an answer, Sweep
 * marks its result as ambiguous and Agrees lets a differing ray hit pass as grazed. The const
 * queries overwrite a shared candidate list and stamps, so one object must not serve several
 * threads at once.
 */
#include "tools/authoring/level/ReferenceQueries.h"

#include "runtime/core/Exceptions.h"
#include "tools/authoring/level/TriangleFacing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace Qor::Authoring {
namespace {

// Sweep passes over triangles with this flag bit, while RayCast takes its mask from the caller.
constexpr std::uint32_t NotSolid = 0x20;
// The least upward part of a normal that counts as floor, which admits slopes of up to 60 degrees.
constexpr float FloorSlope = 0.5f;
// With less of the normal than this along an axis, the triangle is seen nearly edge on from there
// and Touches leaves that view out.
constexpr float AxisPart = 0.1f;
// Planes with a smaller upward part, steeper than about 41 degrees, can count as walls, along
// which a slide keeps its height.
constexpr float WallSlope = 0.75f;
constexpr float SlideClearance = 0.01f;
// Stands for no contact. Parameters of real contacts lie between 0 and 1, so a value of
// NoContactFrom or more means that nothing was met.
constexpr float NoContact = 5000.0f;
constexpr float NoContactFrom = 100.0f;
// Contacts on different planes closer than this along the movement are a tie.
constexpr float TieSpan = 1e-4f;
// A box this much larger or smaller that would touch otherwise makes a touch marginal.
constexpr float TouchMargin = 1e-3f;
// The side of a grid column, and the room left around a query's bounds.
constexpr float ColumnSize = 4;
// Keeps a triangle that just touches the query's bounds from being lost to rounding.
constexpr float BoundsPadding = 0.01f;
// Hit points this close count as one; a point this close to a triangle's edge or plane grazes it.
constexpr float SamePoint = 1e-3f;
constexpr double GrazeBand = 1e-3;

float Component(Vector3 v, int axis) {
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

// The overlap of a projected triangle with the rectangle |u| <= hu, |v| <= hv.
bool Overlaps(const float (&u)[3], const float (&v)[3], float hu, float hv) {
    for (int i = 0; i < 3; ++i) {
        if (!(u[i] < -hu || u[i] > hu || v[i] < -hv || v[i] > hv)) {
            return true;
        }
    }
    // All corners beyond one side settles it. What is left has its corners outside but on
    // different sides, and may still cut across the rectangle or pass by one of its corners.
    const bool allLeft = u[0] < -hu && u[1] < -hu && u[2] < -hu;
    const bool allRight = u[0] > hu && u[1] > hu && u[2] > hu;
    const bool allBelow = v[0] < -hv && v[1] < -hv && v[2] < -hv;
    const bool allAbove = v[0] > hv && v[1] > hv && v[2] > hv;
    if (allLeft || allRight || allBelow || allAbove) {
        return false;
    }
    // Collects the range of v that the triangle covers within the strip |u| <= hu, from corners in
    // the strip and edges crossing its borders. With hu = hv = 1 and corners (-3, 0), (0, 3), (-3,
    // 3), the first edge enters at v = 2 and the range is 2 to 3, which misses the rectangle
    // although no side test ruled it out.
    float lo = std::numeric_limits<float>::max();
    float hi = -lo;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(u[i]) <= hu) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        const int j = (i + 1) % 3;
        for (const float line : {-hu, hu}) {
            // Strict on both sides, so the two ends differ in u and the division below is never by
            // zero.
            if ((u[i] < line && u[j] > line) || (u[i] > line && u[j] < line)) {
                const float crossing = v[i] + (v[j] - v[i]) * (line - u[i]) / (u[j] - u[i]);
                lo = std::min(lo, crossing);
                hi = std::max(hi, crossing);
            }
        }
    }
    return lo <= hv && hi >= -hv && lo <= hi;
}

// Whether the triangle (corners relative to the box centre) and the box of half extents h
// overlap in space: no separating axis among the box's axes, the triangle's normal and the nine
// cross products of their edges.
bool OverlapsInSpace(const Vector3 (&p)[3], Vector3 h) {
    auto separates = [&](Vector3 axis) {
        // The box's reach along the axis. Neither this nor the corners' products are normalised,
        // which is fine as both scale with the axis.
        const float r = h.X * std::fabs(axis.X) + h.Y * std::fabs(axis.Y) + h.Z * std::fabs(axis.Z);
        const float a = Vector3::Dot(p[0], axis);
        const float b = Vector3::Dot(p[1], axis);
        const float c = Vector3::Dot(p[2], axis);
        // Strict, so mere touching counts as overlap. An axis of zero, from an edge parallel to a
        // box axis, gives 0 > 0 and never separates.
        return std::min({a, b, c}) > r || std::max({a, b, c}) < -r;
    };
    const Vector3 edges[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};
    const Vector3 axes[3] = {Vector3::UnitX(), Vector3::UnitY(), Vector3::UnitZ()};
    for (const Vector3& axis : axes) {
        if (separates(axis)) {
            return false;
        }
        for (const Vector3& edge : edges) {
            if (separates(Vector3::Cross(axis, edge))) {
                return false;
            }
        }
    }
    return !separates(Vector3::Cross(edges[0], edges[1]));
}

double SegmentDistance(Vector3 p, Vector3 a, Vector3 b) {
    const double abx = b.X - a.X, aby = b.Y - a.Y, abz = b.Z - a.Z;
    const double apx = p.X - a.X, apy = p.Y - a.Y, apz = p.Z - a.Z;
    const double length = abx * abx + aby * aby + abz * abz;
    // The nearest point as a fraction of the segment, held to its ends: for a = (0, 0, 0), b = (2,
    // 0, 0) and p = (5, 4, 0) the fraction 2.5 becomes 1 and the distance is 5. A segment without
    // length counts as the point a.
    const double s = length > 0 ? std::clamp((apx * abx + apy * aby + apz * abz) / length, 0.0, 1.0) : 0.0;
    const double dx = apx - s * abx, dy = apy - s * aby, dz = apz - s * abz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

ReferenceQueries::ReferenceQueries(const Formats::Arena& arena, const std::vector<std::int32_t>& flags)
    : arena_(arena), flags_(flags) {
    // The queries read these flags instead of the arena's own, one for each triangle, so the
    // counts must agree.
    if (flags.size() != arena.TriangleFlags.size()) {
        throw ArgumentException("The triangle flags do not match the arena's triangles.");
    }
    planes_.resize(static_cast<std::size_t>(arena.TriangleCount()));
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        // Triangles passed over here or for having no area keep the default plane, and Usable
        // turns them down later.
        if (arena.IsTriangleMarked(t)) {
            continue;
        }
        const Vector3 a = CornerOf(t, 0);
        const Vector3 b = CornerOf(t, 1);
        const Vector3 c = CornerOf(t, 2);
        const Point3 facing = TriangleFacing(a, b, c);
        const double n[3] = {facing.X, facing.Y, facing.Z};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length == 0) {
            continue;
        }
        Plane& plane = planes_[static_cast<std::size_t>(t)];
        plane.Normal = {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length),
                        static_cast<float>(n[2] / length)};
        // Chosen so that Dot(Normal, p) + D is the signed distance of p from the plane, positive
        // on the side the triangle faces.
        plane.D = static_cast<float>(-(n[0] * a.X + n[1] * a.Y + n[2] * a.Z) / length);
    }
    SortIntoColumns();
}

void ReferenceQueries::SortIntoColumns() {
    const auto count = static_cast<std::size_t>(arena_.TriangleCount());
    lows_.assign(count, {});
    highs_.assign(count, {});
    stamps_.assign(count, 0);
    // Leaves the grid without columns, which Candidates takes as nothing to find.
    if (count == 0) {
        return;
    }
    // Triangle 0 may itself be marked; its corner can only make the grid larger than needed.
    Vector3 low = CornerOf(0, 0);
    Vector3 high = low;
    for (std::int32_t t = 0; t < arena_.TriangleCount(); ++t) {
        if (arena_.IsTriangleMarked(t)) {
            continue;
        }
        Vector3 a = CornerOf(t, 0);
        Vector3 b = a;
        for (int k = 1; k < 3; ++k) {
            a = Vector3::Min(a, CornerOf(t, k));
            b = Vector3::Max(b, CornerOf(t, k));
        }
        lows_[static_cast<std::size_t>(t)] = a;
        highs_[static_cast<std::size_t>(t)] = b;
        low = Vector3::Min(low, a);
        high = Vector3::Max(high, b);
    }
    gridMin_ = low;
    // The extra column takes in points on the upper border: an extent of 8 gives 8 / 4 + 1 = 3
    // columns, and a point at 8 falls into the last one, with index 2.
    columnsX_ = static_cast<std::int32_t>((high.X - low.X) / ColumnSize) + 1;
    columnsY_ = static_cast<std::int32_t>((high.Y - low.Y) / ColumnSize) + 1;
    columns_.assign(static_cast<std::size_t>(columnsX_) * static_cast<std::size_t>(columnsY_), {});
    for (std::int32_t t = 0; t < arena_.TriangleCount(); ++t) {
        if (arena_.IsTriangleMarked(t)) {
            continue;
        }
        const Vector3 a = lows_[static_cast<std::size_t>(t)];
        const Vector3 b = highs_[static_cast<std::size_t>(t)];
        // A triangle goes into each column that its bounding rectangle reaches, so a query may
        // come across it several times.
        for (auto j = static_cast<std::int32_t>((a.Y - gridMin_.Y) / ColumnSize);
             j <= static_cast<std::int32_t>((b.Y - gridMin_.Y) / ColumnSize); ++j) {
            for (auto i = static_cast<std::int32_t>((a.X - gridMin_.X) / ColumnSize);
                 i <= static_cast<std::int32_t>((b.X - gridMin_.X) / ColumnSize); ++i) {
                columns_[static_cast<std::size_t>(j * columnsX_ + i)].push_back(t);
            }
        }
    }
}

const std::vector<std::int32_t>& ReferenceQueries::Candidates(Vector3 min, Vector3 max, bool flat) const {
    // The list is reused: the returned reference holds only until the next call on this object, so
    // a loop over it must not start another query.
    candidates_.clear();
    if (columns_.empty()) {
        return candidates_;
    }
    const Vector3 padding{BoundsPadding, BoundsPadding, BoundsPadding};
    min = min - padding;
    max = max + padding;
    auto column = [this](float v, float origin, std::int32_t count) {
        // Clamped while still a float, so that a point far outside the grid cannot overflow the
        // conversion. Such a query looks at the border columns, and the bounds test below sorts
        // out what it does not meet.
        const float index = std::floor((v - origin) / ColumnSize);
        return static_cast<std::int32_t>(std::clamp(index, 0.0f, static_cast<float>(count - 1)));
    };
    // A new number for each call makes the old stamps stale at once, without clearing them. A
    // stamp equal to it marks a triangle already seen in another column.
    ++epoch_;
    for (std::int32_t j = column(min.Y, gridMin_.Y, columnsY_); j <= column(max.Y, gridMin_.Y, columnsY_); ++j) {
        for (std::int32_t i = column(min.X, gridMin_.X, columnsX_); i <= column(max.X, gridMin_.X, columnsX_); ++i) {
            for (const std::int32_t t : columns_[static_cast<std::size_t>(j * columnsX_ + i)]) {
                const auto k = static_cast<std::size_t>(t);
                if (stamps_[k] == epoch_) {
                    continue;
                }
                stamps_[k] = epoch_;
                const Vector3 a = lows_[k];
                const Vector3 b = highs_[k];
                // With flat set, height is ignored and triangles far above or below are returned
                // too.
                const bool meets = a.X <= max.X && b.X >= min.X && a.Y <= max.Y && b.Y >= min.Y &&
                                   (flat || (a.Z <= max.Z && b.Z >= min.Z));
                if (meets) {
                    candidates_.push_back(t);
                }
            }
        }
    }
    // Ascending triangle order makes the result independent of the columns walked, and both
    // RayCast and Sweep let the lowest triangle win an exact tie.
    std::sort(candidates_.begin(), candidates_.end());
    return candidates_;
}

Vector3 ReferenceQueries::CornerOf(std::int32_t triangle, int k) const {
    const std::int32_t index = arena_.Indices[3 * static_cast<std::size_t>(triangle) + static_cast<std::size_t>(k)];
    return arena_.Vertices[static_cast<std::size_t>(index)];
}

bool ReferenceQueries::Usable(std::int32_t triangle) const {
    return !arena_.IsTriangleMarked(triangle) && planes_[static_cast<std::size_t>(triangle)].Normal.LengthSquared() > 0;
}

ReferenceQueries::RayHit ReferenceQueries::RayCast(Vector3 from, Vector3 to, bool floorMode, std::uint32_t mask) const {
    RayHit best;
    // A ray that hits nothing reports its own end as the point.
    best.Point = to;
    const Vector3 segment = to - from;
    for (const std::int32_t t : Candidates(Vector3::Min(from, to), Vector3::Max(from, to), false)) {
        // A triangle is passed over if it has any of the mask's flag bits.
        if (!Usable(t) || (static_cast<std::uint32_t>(flags_[static_cast<std::size_t>(t)]) & mask) != 0) {
            continue;
        }
        const Plane& plane = planes_[static_cast<std::size_t>(t)];
        if (floorMode && plane.Normal.Z < FloorSlope) {
            continue;
        }
        const float sFrom = Vector3::Dot(plane.Normal, from) + plane.D;
        const float sTo = Vector3::Dot(plane.Normal, to) + plane.D;
        // Both ends on one side, or an end exactly on the plane, is no crossing. The order of the
        // signs does not matter, so triangles are hit from behind as well.
        if (sFrom * sTo >= 0) {
            continue;
        }
        const float q = Vector3::Dot(plane.Normal, segment);
        // From height 10 to -10 through a floor at 0: sFrom = 10, q = -20, so the crossing is at
        // 0.5. Rounding can make q zero even though the ends lie on different sides, and the
        // crossing is then put at the end.
        const float along = q == 0 ? 1.0f : -sFrom / q;
        // Farther crossings are dropped before the costlier Contains. Equality is dropped too, so
        // the earlier triangle stays.
        if (along >= best.Along) {
            continue;
        }
        const Vector3 point = from + segment * along;
        if (Contains(t, point)) {
            best = {t, point, along};
        }
    }
    return best;
}

bool ReferenceQueries::Contains(std::int32_t triangle, Vector3 point) const {
    // Looks at the triangle along the axis in which its normal is largest, since that view shrinks
    // it least and cannot turn it into a line.
    const Vector3 n = planes_[static_cast<std::size_t>(triangle)].Normal;
    const float ax = std::fabs(n.X);
    const float ay = std::fabs(n.Y);
    const float az = std::fabs(n.Z);
    int ua = 0;
    int va = 1;
    if (ax >= ay && ax >= az) {
        ua = 1;
        va = 2;
    } else if (ay >= az) {
        va = 2;
    }
    float u[3];
    float v[3];
    for (int k = 0; k < 3; ++k) {
        const Vector3 corner = CornerOf(triangle, k) - point;
        u[k] = Component(corner, ua);
        v[k] = Component(corner, va);
    }
    int crossings = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // Counts the edges crossed by a line from the point towards +u; an odd count means inside.
        // For corners (-1, -1), (3, -1), (-1, 3) only the second edge counts, crossing at u = 2.
        // Comparing with >= 0 on one side only counts a corner on the line once, and makes v[j] -
        // v[i] differ from zero.
        if ((v[i] >= 0) != (v[j] >= 0) && u[i] - (u[j] - u[i]) * v[i] / (v[j] - v[i]) > 0) {
            ++crossings;
        }
    }
    return crossings % 2 == 1;
}

bool ReferenceQueries::Touches(std::int32_t triangle, Vector3 centre, Vector3 halfExtents) const {
    // Compares box and triangle in up to three flat views, and all of those used must overlap. A
    // unit normal has some part of at least 0.57, so at least one view is used. The distance from
    // the plane is not tested; the caller chooses a centre where box and plane meet.
    const Vector3 n = planes_[static_cast<std::size_t>(triangle)].Normal;
    Vector3 corners[3];
    for (int k = 0; k < 3; ++k) {
        corners[k] = CornerOf(triangle, k) - centre;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(Component(n, axis)) < AxisPart) {
            continue;
        }
        const int ua = (axis + 1) % 3;
        const int va = (axis + 2) % 3;
        float u[3];
        float v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = Component(corners[k], ua);
            v[k] = Component(corners[k], va);
        }
        if (!Overlaps(u, v, Component(halfExtents, ua), Component(halfExtents, va))) {
            return false;
        }
    }
    return true;
}

// Whether the triangle touches the box at the parameter along the pass; contact.MarginalAt keeps
// the parameter where a box grown or shrunk by TouchMargin would answer otherwise.
bool ReferenceQueries::TouchesAt(std::int32_t triangle, Vector3 start, Vector3 move, float t, Vector3 halfExtents,
                                 Contact& contact) const {
    const Vector3 centre = start + move * t;
    const Vector3 margin{TouchMargin, TouchMargin, TouchMargin};
    const bool touches = Touches(triangle, centre, halfExtents);
    Vector3 corners[3];
    for (int k = 0; k < 3; ++k) {
        corners[k] = CornerOf(triangle, k) - centre;
    }
    // A touch that the projections see but the box does not make in space is met by the tree
    // only where its walk reaches the triangle.
    const bool phantom = touches && !OverlapsInSpace(corners, halfExtents + margin);
    if (phantom || Touches(triangle, centre, halfExtents + margin) != Touches(triangle, centre, halfExtents - margin)) {
        // Keeps the earliest value, since ContactOf may come here twice for one contact.
        contact.MarginalAt = std::min(contact.MarginalAt, t);
    }
    return touches;
}

// The contact of the box with one triangle during a pass, seen from the side the triangle faces.
bool ReferenceQueries::ContactOf(std::int32_t triangle, Vector3 start, Vector3 move, Vector3 halfExtents,
                                 float margin, Contact& contact) const {
    const Plane& plane = planes_[static_cast<std::size_t>(triangle)];
    const Vector3 n = plane.Normal;
    // Signed distances of the box's centre from the plane at both ends of the pass. Turned down
    // are a start behind the plane, a movement away from it, and a pass that stays out of reach
    // throughout.
    const float s0 = Vector3::Dot(n, start) + plane.D;
    const float s1 = Vector3::Dot(n, start + move) + plane.D;
    if (s0 < -TouchMargin || s1 > s0 || (s0 > margin && s1 > margin)) {
        return false;
    }
    const float radius = std::fabs(n.X * halfExtents.X) + std::fabs(n.Y * halfExtents.Y) + std::fabs(n.Z * halfExtents.Z);
    const float g = Vector3::Dot(n, move);
    if (g == 0) {
        return false;
    }
    // The moment the box first meets the plane, or 0 if it already does. With the centre 10 above
    // a floor, a radius of 1 and a movement of -20, this is (1 - 10) / -20 = 0.45.
    const float t = (std::clamp(s0, -radius, radius) - s0) / g;
    if (t < 0 || t > 1 + TouchMargin) {
        return false;
    }
    contact = {triangle, t, start + move * t, NoContact};
    // Noted before the strict limits below turn the contact down, because Sweep reads MarginalAt
    // from rejected triangles as well.
    if (s0 < TouchMargin || t > 1 - TouchMargin) {
        contact.MarginalAt = t;
    }
    if (s0 < 0 || t > 1) {
        return false;
    }
    if (TouchesAt(triangle, start, move, t, halfExtents, contact)) {
        return true;
    }
    // The box met the plane beside the triangle, so a second test is made where its centre reaches
    // the plane, at 10 / 20 = 0.5 in the example above. Only Effective moves on; Point stays where
    // the box first met the plane.
    contact.Effective = std::min(-s0 / g, 1.0f);
    return TouchesAt(triangle, start, move, contact.Effective, halfExtents, contact);
}

ReferenceQueries::SweepResult ReferenceQueries::Sweep(Vector3 start, Vector3 end, Vector3 halfExtents, int passes,
                                                      float headOnFactor) const {
    SweepResult result;
    Vector3 passStart = start;
    Vector3 passEnd = end;
    const Vector3 total = end - start;
    const float headOnLimit = total.LengthSquared() * headOnFactor;
    // The box's radius along a unit normal is at most the sum of its half extents, so twice that
    // sum never cuts off a contact.
    const float margin = 2 * (std::fabs(halfExtents.X) + std::fabs(halfExtents.Y) + std::fabs(halfExtents.Z));
    bool slid = true;
    float best = NoContact;
    Contact kept;
    // One pass for the movement itself and up to as many more as passes allows, each of them only
    // after a slide.
    for (int pass = passes + 1; pass >= 1 && slid; --pass) {
        slid = false;
        best = NoContact;
        const Vector3 move = passEnd - passStart;
        std::vector<Contact> contacts;
        float firstMarginal = NoContact;
        const Vector3 reach = halfExtents + Vector3{margin, margin, margin};
        const Vector3 low = Vector3::Min(passStart, passEnd) - reach;
        const Vector3 high = Vector3::Max(passStart, passEnd) + reach;
        // Height is left out of this search, so triangles above and below the pass are tested too.
        for (const std::int32_t t : Candidates(low, high, true)) {
            Contact contact;
            if (Usable(t) && (static_cast<std::uint32_t>(flags_[static_cast<std::size_t>(t)]) & NotSolid) == 0 &&
                ContactOf(t, passStart, move, halfExtents, margin, contact)) {
                contacts.push_back(contact);
            }
            // Taken from triangles without a contact too: a near miss casts as much doubt on the
            // result as a near touch.
            firstMarginal = std::min(firstMarginal, contact.MarginalAt);
        }
        if (contacts.empty()) {
            result.Ambiguous = result.Ambiguous || firstMarginal < NoContact;
            continue;
        }
        kept = *std::min_element(contacts.begin(), contacts.end(),
                                 [](const Contact& a, const Contact& b) { return a.Effective < b.Effective; });
        // Marginal touches after the kept contact change nothing, as the pass has ended by then.
        if (firstMarginal <= kept.Effective + TieSpan) {
            result.Ambiguous = true;
        }
        const Plane& plane = planes_[static_cast<std::size_t>(kept.Triangle)];
        for (const Contact& other : contacts) {
            if (other.Triangle == kept.Triangle) {
                continue;
            }
            const Plane& rival = planes_[static_cast<std::size_t>(other.Triangle)];
            // Triangles in one plane, such as the halves of a panel, stop and deflect the box
            // alike, so a tie between them is harmless.
            const bool samePlane = Vector3::DistanceSquared(rival.Normal, plane.Normal) < 1e-8f &&
                                   std::fabs(rival.D - plane.D) < 1e-4f;
            if (!samePlane && std::fabs(other.Effective - kept.Effective) < TieSpan) {
                result.Ambiguous = true;
            }
        }
        best = kept.Effective;
        if (pass == 1) {
            continue;
        }
        // Slide the rest of the pass along the plane, unless the movement meets it head on.
        const Vector3 n = plane.Normal;
        // Measured against the whole movement asked for, not the current pass. The normal has unit
        // length, so a factor of 0.5 stops movements within 45 degrees of it.
        const float p = Vector3::Dot(n, total);
        if (p * p > headOnLimit) {
            continue;
        }
        slid = true;
        const float g = Vector3::Dot(n, move);
        // The part of the movement into the plane that is still to come; taking it off the end
        // leaves the part along the plane. Moving by (10, 0, -10) from height 5 onto a floor at 0
        // with radius 1, contact is at 0.4, k is 0.6 * -10 = -6, and the end rises from -5 to 1.
        const float k = (1 - kept.Effective) * g;
        const bool wall = (g <= 0 && 0 <= n.Z && n.Z < WallSlope) || (g >= 0 && -WallSlope < n.Z && n.Z <= 0);
        Vector3 slideEnd{passEnd.X - k * n.X, passEnd.Y - k * n.Y, wall ? passEnd.Z : passEnd.Z - k * n.Z};
        const float radius = std::fabs(n.X * halfExtents.X) + std::fabs(n.Y * halfExtents.Y) + std::fabs(n.Z * halfExtents.Z);
        const float clearance = radius + SlideClearance;
        const float e = Vector3::Dot(n, slideEnd) + plane.D;
        // An end this close to the plane is pushed out to the clearance, so that the next pass
        // does not begin or end in touch with it. In the example above, e = 1 and the end goes to
        // 1.01.
        if (std::fabs(e) <= clearance) {
            const float push = e >= 0 ? clearance - e : -e - clearance;
            slideEnd.X += n.X * push;
            slideEnd.Y += n.Y * push;
            if (!wall) {
                slideEnd.Z += n.Z * push;
            }
        }
        passStart = kept.Point;
        passEnd = slideEnd;
    }
    // The last pass ran free, perhaps after slides. Its end is the result and no triangle is
    // reported, even if one deflected the box earlier.
    if (best >= NoContactFrom) {
        result.End = passEnd;
        return result;
    }
    result.End = kept.Point;
    result.Triangle = kept.Triangle;
    return result;
}

double ReferenceQueries::EdgeDistance(std::int32_t triangle, Vector3 p) const {
    double nearest = std::numeric_limits<double>::max();
    for (int k = 0; k < 3; ++k) {
        nearest = std::min(nearest, SegmentDistance(p, CornerOf(triangle, k), CornerOf(triangle, (k + 1) % 3)));
    }
    return nearest;
}

bool ReferenceQueries::Agrees(Vector3 from, Vector3 to, std::int32_t triangle, Vector3 hit, const RayHit& expected,
                              bool& grazed) const {
    grazed = false;
    // Full agreement: both missed, or both hit the same triangle at the same point. From here on
    // at least one of the two has a hit, which the cases below rely on when they use a triangle as
    // an index.
    if (triangle == expected.Triangle && (triangle < 0 || Vector3::Distance(hit, expected.Point) < SamePoint)) {
        return true;
    }
    auto grazes = [&](std::int32_t t, Vector3 p) {
        // A ray grazes where it hits close to an edge, or where both of its ends lie close to the
        // plane so that it runs along it.
        return EdgeDistance(t, p) < GrazeBand || (PlaneDistance(t, from) < GrazeBand && PlaneDistance(t, to) < GrazeBand);
    };
    bool agrees = false;
    if (triangle == expected.Triangle) {
        agrees = grazes(triangle, hit); // along the plane: the crossing point is rounding's
    } else if (triangle >= 0 && expected.Triangle >= 0 && Vector3::Distance(hit, expected.Point) < SamePoint) {
        // One point on two triangles is accepted at an edge of either, or where the expected point
        // also lies in the reported triangle's plane.
        agrees = grazes(triangle, hit) || grazes(expected.Triangle, expected.Point) ||
                 PlaneDistance(triangle, expected.Point) < GrazeBand;
    } else if (expected.Triangle < 0 ||
               (triangle >= 0 && Vector3::Distance(from, hit) < Vector3::Distance(from, expected.Point))) {
        // The reference passed over a hit that was reported, or found only a farther one, so the
        // reported hit has to be the doubtful one.
        agrees = grazes(triangle, hit);
    } else {
        // The other way round: the reference's hit was missed or passed over, so that one has to
        // graze.
        agrees = grazes(expected.Triangle, expected.Point);
    }
    // Tells an agreement by tolerance from the full one above, which leaves it false.
    grazed = agrees;
    return agrees;
}

double ReferenceQueries::PlaneDistance(std::int32_t triangle, Vector3 p) const {
    const Plane& plane = planes_[static_cast<std::size_t>(triangle)];
    return std::fabs(static_cast<double>(plane.Normal.X) * p.X + static_cast<double>(plane.Normal.Y) * p.Y +
                     static_cast<double>(plane.Normal.Z) * p.Z + plane.D);
}

std::vector<ReferenceQueries::Edge> ReferenceQueries::SharedEdges(const Formats::Arena& arena) {
    using Key = std::array<std::uint32_t, 3>;
    // Compares corners by the bits of their coordinates, so vertices with different indices but
    // the same position match, while the smallest difference, even 0 against -0, keeps them apart.
    auto keyOf = [](Vector3 v) {
        Key key;
        std::memcpy(key.data(), &v, sizeof key);
        return key;
    };
    std::map<std::pair<Key, Key>, int> uses;
    std::vector<Edge> shared;
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        if (arena.IsTriangleMarked(t)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            Vector3 a = arena.Vertices[static_cast<std::size_t>(arena.Indices[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)])];
            Vector3 b = arena.Vertices[static_cast<std::size_t>(
                arena.Indices[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>((k + 1) % 3)])];
            // Neighbouring triangles may run along their common edge in opposite directions;
            // ordering the ends gives both the same key.
            if (keyOf(b) < keyOf(a)) {
                std::swap(a, b);
            }
            // Reported at the second use only, so an edge with three or more triangles appears
            // once.
            if (++uses[{keyOf(a), keyOf(b)}] == 2) {
                shared.push_back({a, b});
            }
        }
    }
    return shared;
}

} // namespace Qor::Authoring
