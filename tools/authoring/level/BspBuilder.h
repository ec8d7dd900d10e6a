#pragma once
// The collision tree of a compiled level, built the standard recursive way. At each node the
// splitting plane is chosen among the planes of the node's triangles: the one with the lowest
// |front - back| + 8 x cuts over (a spread sample of) the triangles, the first on ties. Triangles
// in that plane stay at the node, those facing along its normal in range 0 and those facing
// against it in range 1 (their facing as TriangleFacing.h has it); triangles that cross it are
// cut in two; the rest go to the front and back subtrees. Nodes and triangles are stored in
// pre-order, the front subtree first.

#include "tools/authoring/level/LevelFaces.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qor::Authoring {

// A point counts as in a plane within this distance.
inline constexpr double PlaneTolerance = 5e-5;

struct BuiltNode {
    Point3 Normal; // float-exact
    double D = 0;  // float-exact
    std::int32_t Front = -1;
    std::int32_t Back = -1;
    std::int32_t FirstStart = 0;
    std::int32_t FirstCount = 0;
    std::int32_t SecondStart = 0;
    std::int32_t SecondCount = 0;
};

struct BuiltTree {
    std::vector<BuiltNode> Nodes;
    // The triangles in storage order: cut parts of the faces' triangles.
    std::vector<FaceTriangle> Triangles;
};

BuiltTree BuildBsp(const LevelFaces& faces);

} // namespace Qor::Authoring
