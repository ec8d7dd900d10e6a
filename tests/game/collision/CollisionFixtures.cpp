/*
 * Builds small collision worlds out of flat faces. The face helpers pair a plane with the
 * triangles lying in it, and ChainGeometry flattens a list of faces into node, triangle and vertex
 * arrays that refer to one another by index. ChainArena then serialises that geometry to bytes and
 * creates the arena from them, so a test's arena passes through the writer and the reader.
 */
#include "CollisionFixtures.h"

#include "tools/authoring/io/ByteWriter.h"

namespace Qor::Tests::Collision {

Face PlaneFace(Vector3 normal, Vector3 point, std::vector<Triangle> triangles, std::int32_t flags) {
    // The normal is taken as given, not worked out from the triangles' winding. D makes
    // Dot(normal, p) + D zero on the plane: a floor at z = 3 gets D = -3, and a point at z = 5
    // gives +2, in front.
    return Face{normal, -Vector3::Dot(normal, point), std::move(triangles), flags};
}

std::vector<Triangle> Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    return {Triangle{a, b, c}, Triangle{a, c, d}};
}

Face Floor(float x0, float y0, float x1, float y1, float z, std::int32_t flags) {
    return PlaneFace({0, 0, 1}, {0, 0, z}, Quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}), flags);
}

Face WallFacingMinusX(float x0, float y0, float y1, float z0, float z1) {
    return PlaneFace({-1, 0, 0}, {x0, 0, 0}, Quad({x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}));
}

Face WallFacingMinusY(float y0, float x0, float x1, float z0, float z1) {
    return PlaneFace({0, -1, 0}, {0, y0, 0}, Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}));
}

std::vector<Face> BoxRoom(Vector3 min, Vector3 max) {
    Vector3 a = min;
    Vector3 b = max;
    // Each corner lies on three of the six planes, so a or b can serve as the plane point. Nothing
    // reorders the corners: min must be below max on each axis for the faces to look inward.
    return {
        Floor(a.X, a.Y, b.X, b.Y, a.Z),
        PlaneFace({0, 0, -1}, b, Quad({a.X, a.Y, b.Z}, {a.X, b.Y, b.Z}, {b.X, b.Y, b.Z}, {b.X, a.Y, b.Z})),
        PlaneFace({1, 0, 0}, a, Quad({a.X, a.Y, a.Z}, {a.X, a.Y, b.Z}, {a.X, b.Y, b.Z}, {a.X, b.Y, a.Z})),
        WallFacingMinusX(b.X, a.Y, b.Y, a.Z, b.Z),
        PlaneFace({0, 1, 0}, a, Quad({a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {b.X, a.Y, b.Z}, {a.X, a.Y, b.Z})),
        WallFacingMinusY(b.Y, a.X, b.X, a.Z, b.Z),
    };
}

Authoring::GeometryFixture ChainGeometry(const std::vector<Face>& faces, const std::vector<Vector3>& extra) {
    Authoring::GeometryFixture geometry;
    geometry.Materials = {"WALL"};
    for (std::size_t k = 0; k < faces.size(); ++k) {
        const Face& face = faces[k];
        Authoring::NodeFixture node;
        node.Normal = face.Normal;
        node.D = face.D;
        // List order is chain order: three faces give fronts 1, 2 and -1, where -1 ends the chain.
        node.Front = static_cast<std::int16_t>(k + 1 < faces.size() ? k + 1 : -1);
        // Read before this face's triangles are appended, so it indexes the first of them: two
        // quads start at 0 and 2.
        node.FirstStart = node.SecondStart = static_cast<std::int16_t>(geometry.Triangles.size());
        node.FirstCount = node.SecondCount = static_cast<std::uint16_t>(face.Triangles.size());
        geometry.Nodes.push_back(node);
        for (const Triangle& triangle : face.Triangles) {
            // Indices are 16-bit signed, so the chain can hold at most 10,922 triangles (32,766
            // vertices) before they overflow.
            auto first = static_cast<std::int16_t>(geometry.Vertices.size());
            geometry.Vertices.insert(geometry.Vertices.end(), triangle.begin(), triangle.end());
            geometry.Triangles.push_back(Authoring::TriangleFixture{first, static_cast<std::int16_t>(first + 1),
                                                         static_cast<std::int16_t>(first + 2), 0, {}, face.Flags});
        }
    }
    // Appended last, so the vertex indices already stored in the triangles stay valid.
    geometry.Vertices.insert(geometry.Vertices.end(), extra.begin(), extra.end());
    return geometry;
}

std::shared_ptr<Formats::Arena> ReadArena(const std::string& name, const Authoring::GeometryFixture& geometry) {
    Authoring::ByteWriter writer;
    Authoring::WriteGeometry(writer, geometry, false);
    Authoring::ByteWriter::Bytes bytes = writer.Take();
    return Formats::Arena::Create(name, bytes, 0);
}

std::shared_ptr<Formats::Arena> ChainArena(const std::string& name, const std::vector<Face>& faces,
                                           const std::vector<Vector3>& extra) {
    return ReadArena(name, ChainGeometry(faces, extra));
}

} // namespace Qor::Tests::Collision
