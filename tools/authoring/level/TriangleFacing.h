#pragma once
// The way a stored triangle faces, as the game has it: the side that cross(c - a, b - a) of its
// corners a, b, c points at. The renderer draws that side and the level view groups triangles
// into planes by it; seen from that side the corners run clockwise. Every part of the level
// compiler (the faces it makes, the tree's ranges, its check and the reference queries) takes a
// triangle's facing from here.

#include "runtime/math/Vector3.h"
#include "tools/authoring/level/LevelFaces.h"

namespace Qor::Authoring {

// Twice the triangle's area long; computed in double precision.
inline Point3 TriangleFacing(Point3 a, Point3 b, Point3 c) {
    return Point3::Cross(c - a, b - a);
}

inline Point3 TriangleFacing(const std::array<Point3, 3>& corners) {
    return TriangleFacing(corners[0], corners[1], corners[2]);
}

inline Point3 TriangleFacing(Vector3 a, Vector3 b, Vector3 c) {
    auto point = [](Vector3 v) { return Point3{v.X, v.Y, v.Z}; };
    return TriangleFacing(point(a), point(b), point(c));
}

} // namespace Qor::Authoring
