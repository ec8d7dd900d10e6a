#pragma once
// Brute-force, facing-aware collision queries over every triangle of an arena, for tests and
// benchmarks: the answers the collision tree's ray casts and sweeps must give, found without
// the tree. Each triangle is taken in its own plane, its normal being the way it faces (as
// TriangleFacing.h has it).
//
// Ray casts: the first triangle the segment crosses strictly (the ends on either side of its
// plane) whose flags share no bit with the mask. A crossing point lies in a triangle when, in
// the coordinate plane across the normal's largest part (ties to x, then y), an odd number of its
// edges cross the line v = 0 on the side u > 0. The floor mode sees only triangles facing up
// with a normal z of 0.5 or more: the tree keeps a floor in the range its probes read, whichever
// way its node's normal points. All surfaces: every triangle, whichever way it faces.
//
// Sweeps: an axis-aligned box moving from start to end touches a solid triangle (flag 0x20
// clear) only from the side the triangle faces, while approaching its plane: at the parameter
// where the box's support radius reaches the plane (0 when it starts within it), if the triangle
// overlaps the box there in every coordinate-plane projection across a normal part of 0.1 or more;
// or else at the parameter where the box centre reaches the plane (at most the pass's end), if it
// overlaps there, the contact point staying where the radius reached the plane. The contact of
// the smallest parameter ends a pass, which slides the rest of the movement along the plane as
// the tree's sweep does, for the given number of passes.
//
// The triangles are sorted into columns of a grid over x and y first, so that each query tests
// only the triangles whose bounds meet the bounds of its segment (or of its box's pass); that
// leaves the answers as they would be over every triangle, in index order. Queries reuse scratch
// lists in the object: one query at a time.

#include "formats/geometry/Arena.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Qor::Authoring {

class ReferenceQueries {
public:
    struct RayHit {
        std::int32_t Triangle = -1;
        Vector3 Point; // the segment's end without a hit
        // The hit's parameter along the segment, 0 to 1; 2 without a hit.
        double Along = 2;
    };

    struct SweepResult {
        std::int32_t Triangle = -1;
        // The box centre where the movement ended.
        Vector3 End;
        // True when a pass's nearest contact was as near as a contact on another plane (the
        // tree's answer then depends on the order in which it meets them), or when no later a
        // box a thousandth of a unit larger or smaller would have met a triangle otherwise
        // (rounding then decides) or the box met one only in the projections, not in space
        // (the tree meets such a triangle only where its walk reaches it).
        bool Ambiguous = false;
    };

    // flags: the flag word per triangle (the arena's own, or a session's copy).
    ReferenceQueries(const Formats::Arena& arena, const std::vector<std::int32_t>& flags);
    explicit ReferenceQueries(const Formats::Arena& arena) : ReferenceQueries(arena, arena.TriangleFlags) {}

    RayHit RayCast(Vector3 from, Vector3 to, bool floorMode, std::uint32_t mask = 0x20) const;
    SweepResult Sweep(Vector3 start, Vector3 end, Vector3 halfExtents, int passes, float headOnFactor) const;

    // The distance from p to the nearest edge of the triangle.
    double EdgeDistance(std::int32_t triangle, Vector3 p) const;
    // The distance from p to the triangle's plane (0 for a triangle of no area).
    double PlaneDistance(std::int32_t triangle, Vector3 p) const;

    // Whether another ray cast's answer for the segment (triangle, or -1, and hit point) is this
    // reference's up to what rounding decides: the same triangle at the same point; or, where
    // the segment grazes a triangle (meets it within a thousandth of an edge, or lies in its
    // plane), an answer that differs only there: the nearer of the two hits (or the only one) a
    // graze, both at one point with one of them grazing or both triangles in one plane (the two
    // facings of a wall), or the same grazed triangle at another point. grazed: set when the
    // answers differ that way.
    bool Agrees(Vector3 from, Vector3 to, std::int32_t triangle, Vector3 hit, const RayHit& expected, bool& grazed) const;

    // An edge as its two corners.
    struct Edge {
        Vector3 A;
        Vector3 B;
    };
    // The edges that two or more usable triangles of the arena share (corners at the same
    // positions, either way round), each once, in the order they first occur.
    static std::vector<Edge> SharedEdges(const Formats::Arena& arena);

private:
    struct Plane {
        Vector3 Normal; // unit, the way the triangle faces; zero for a triangle of no area
        float D = 0;
    };
    struct Contact {
        std::int32_t Triangle = -1;
        float Effective = 0; // the parameter the pass keeps
        Vector3 Point;       // the box centre where the support radius reaches the plane
        // Where a slightly larger or smaller box, or one a little further along, would answer
        // otherwise; 5000 when nowhere.
        float MarginalAt = 5000;
    };

    // The triangles whose bounds meet the box of min and max (in x and y only when flat), in
    // index order.
    const std::vector<std::int32_t>& Candidates(Vector3 min, Vector3 max, bool flat) const;
    void SortIntoColumns();

    Vector3 CornerOf(std::int32_t triangle, int k) const;
    bool Usable(std::int32_t triangle) const;
    bool Contains(std::int32_t triangle, Vector3 point) const;
    bool Touches(std::int32_t triangle, Vector3 centre, Vector3 halfExtents) const;
    bool TouchesAt(std::int32_t triangle, Vector3 start, Vector3 move, float t, Vector3 halfExtents,
                   Contact& contact) const;
    bool ContactOf(std::int32_t triangle, Vector3 start, Vector3 move, Vector3 halfExtents, float margin,
                   Contact& contact) const;

    const Formats::Arena& arena_;
    const std::vector<std::int32_t>& flags_;
    std::vector<Plane> planes_;
    std::vector<Vector3> lows_;
    std::vector<Vector3> highs_;
    Vector3 gridMin_;
    std::int32_t columnsX_ = 0;
    std::int32_t columnsY_ = 0;
    std::vector<std::vector<std::int32_t>> columns_;
    mutable std::vector<std::int32_t> candidates_;
    mutable std::vector<std::uint32_t> stamps_;
    mutable std::uint32_t epoch_ = 0;
};

} // namespace Qor::Authoring
