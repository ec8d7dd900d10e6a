#pragma once
// Arenas for the collision tests: flat faces chained into a tree (each node one face, its front
// child the next face, both ranges holding the face's triangles), written as a geometry block and
// read back by the arena reader.

#include "formats/geometry/Arena.h"
#include "runtime/math/Vector3.h"

#include "tools/authoring/geometry/MtoWriter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests::Collision {

using Triangle = std::array<Vector3, 3>;

struct Face {
    Vector3 Normal;
    float D = 0;
    std::vector<Triangle> Triangles;
    std::int32_t Flags = 0;
};

// The face of the plane through the point with that (unit) normal.
Face PlaneFace(Vector3 normal, Vector3 point, std::vector<Triangle> triangles, std::int32_t flags = 0);
// The quad a, b, c, d as the triangles (a, b, c) and (a, c, d).
std::vector<Triangle> Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d);
// The six inward faces of the box: floor, ceiling, then the walls at min x, max x, min y, max y.
std::vector<Face> BoxRoom(Vector3 min, Vector3 max);
// A horizontal floor quad at height z over [x0, x1] x [y0, y1], facing up.
Face Floor(float x0, float y0, float x1, float y1, float z, std::int32_t flags = 0);
// A wall at x = x0 facing -x (toward smaller x), spanning [y0, y1] x [z0, z1].
Face WallFacingMinusX(float x0, float y0, float y1, float z0, float z1);
// A wall at y = y0 facing -y, spanning [x0, x1] x [z0, z1].
Face WallFacingMinusY(float y0, float x0, float x1, float z0, float z1);

// Each triangle gets three vertices of its own; extra vertices follow (they widen the bounds).
Authoring::GeometryFixture ChainGeometry(const std::vector<Face>& faces, const std::vector<Vector3>& extra = {});
std::shared_ptr<Formats::Arena> ReadArena(const std::string& name, const Authoring::GeometryFixture& geometry);
std::shared_ptr<Formats::Arena> ChainArena(const std::string& name, const std::vector<Face>& faces,
                                           const std::vector<Vector3>& extra = {});

} // namespace Qor::Tests::Collision
