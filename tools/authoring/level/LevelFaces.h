#pragma once
// The triangles of a level description's faces, before the collision tree cuts them: every
// solid's faces turned and placed in the world, with openings cut out and split into panels.
//
// Positions are computed in double precision and rounded to the floats the arena stores, so the
// corners that panels of one face share come out identical.

#include "tools/authoring/level/LevelDescription.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qor::Authoring {

struct Point3 {
    double X = 0;
    double Y = 0;
    double Z = 0;

    friend Point3 operator+(Point3 a, Point3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
    friend Point3 operator-(Point3 a, Point3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
    friend Point3 operator*(Point3 a, double s) { return {a.X * s, a.Y * s, a.Z * s}; }
    friend bool operator==(const Point3&, const Point3&) = default;

    static double Dot(Point3 a, Point3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
    static Point3 Cross(Point3 a, Point3 b) {
        return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    }
    double Length() const;
    // The point with each coordinate rounded to float, as the arena stores it.
    Point3 Rounded() const;
    double operator[](int axis) const { return axis == 0 ? X : (axis == 1 ? Y : Z); }
};

// One face of the description: the plane it lies in, facing the side the player is on.
struct LevelFace {
    Point3 Normal; // unit
    Point3 Origin; // a point of the face
    std::int32_t Material = 0;
    std::int32_t Flags = 0; // LevelFlags bits and the group id in the top byte
};

struct FaceTriangle {
    std::array<Point3, 3> Corners; // facing the face's side (TriangleFacing.h): clockwise seen from it
    std::int32_t Face = 0;         // index into the faces
};

struct LevelFaces {
    std::vector<LevelFace> Faces;
    std::vector<FaceTriangle> Triangles;
    // Group names by id - 1.
    std::vector<std::string> Groups;
};

// ArgumentException naming the solid when a material index is outside the description's
// materials, a solid's corners are not ordered, or more than 255 groups are named.
LevelFaces MakeLevelFaces(const LevelDescription& description);

} // namespace Qor::Authoring
