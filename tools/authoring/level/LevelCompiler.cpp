/*
 * Turns a level description into a finished arena. MakeLevelFaces produces the faces and BuildBsp
 * arranges their triangles in a tree; the first loop then fills the parallel index, texture,
 * material and flag arrays, and the second copies the nodes. Triangles must keep the tree's order,
 * because the node ranges are starts and counts in that order. A triangle's Face index leads back
 * to the face that supplies its material, flags and normal.
 */
#include "tools/authoring/level/LevelCompiler.h"

#include "tools/authoring/level/BspBuilder.h"
#include "tools/authoring/level/LevelFaces.h"

#include <bit>
#include <cmath>
#include <unordered_map>

namespace Qor::Authoring {
namespace {

Vector3 ToVector(Point3 p) {
    return {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
}

// Stores each distinct corner once, in the order of first use.
class VertexTable {
public:
    explicit VertexTable(std::vector<Vector3>& vertices) : vertices_(vertices) {}

    // Corners match by their exact bits, so a difference in the last bit of one coordinate gives a
    // separate vertex, and 0 and -0 would count as different too. Point3::Rounded turns -0 into 0,
    // which keeps such corners together.
    std::int32_t IndexOf(Vector3 v) {
        const Key key{std::bit_cast<std::uint32_t>(v.X), std::bit_cast<std::uint32_t>(v.Y),
                      std::bit_cast<std::uint32_t>(v.Z)};
        // The size is read before the push below, so a new key gets the position its vertex is
        // about to take.
        auto [found, added] = indices_.try_emplace(key, static_cast<std::int32_t>(vertices_.size()));
        if (added) {
            vertices_.push_back(v);
        }
        return found->second;
    }

private:
    struct Key {
        std::uint32_t X;
        std::uint32_t Y;
        std::uint32_t Z;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = k.X;
            h = h * 0x9E3779B97F4A7C15ull ^ k.Y;
            h = h * 0x9E3779B97F4A7C15ull ^ k.Z;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };

    std::vector<Vector3>& vertices_;
    std::unordered_map<Key, std::int32_t, Hash> indices_;
};

// Floors and ceilings map x and y; walls their horizontal coordinate and minus z.
Formats::TexCoord MapTexture(Vector3 corner, Point3 normal, float texelsPerUnit) {
    const double ax = std::fabs(normal.X);
    const double ay = std::fabs(normal.Y);
    const double az = std::fabs(normal.Z);
    // Ties go to the floor mapping, so a slope of exactly 45 degrees is mapped by x and y.
    if (az >= ax && az >= ay) {
        return {corner.X * texelsPerUnit, corner.Y * texelsPerUnit};
    }
    // A wall with normal (0, -1, 0) takes x: the corner (4, 0, 3) at 16 texels per unit gives (64,
    // -48).
    const float across = ax >= ay ? corner.Y : corner.X;
    return {across * texelsPerUnit, -corner.Z * texelsPerUnit};
}

Formats::Arena::TriangleRange Range(std::int32_t start, std::int32_t count, std::int32_t triangles) {
    Formats::Arena::TriangleRange range;
    range.Start = start;
    range.Count = count;
    range.Clip(triangles);
    return range;
}

} // namespace

CompiledLevel LevelCompiler::Compile(const LevelDescription& description) {
    const LevelFaces faces = MakeLevelFaces(description);
    const BuiltTree tree = BuildBsp(faces);

    auto arena = std::make_shared<Formats::Arena>();
    arena->Name = description.Name;
    arena->TextureTable = std::make_shared<const Formats::TextureArchive>();
    for (const LevelMaterial& material : description.Materials) {
        arena->Materials.push_back(material.Name);
    }
    const std::size_t count = tree.Triangles.size();
    arena->Indices.reserve(3 * count);
    arena->TexCoords.reserve(3 * count);
    arena->TriangleMaterials.reserve(count);
    arena->TriangleFlags.reserve(count);
    VertexTable vertices(arena->Vertices);
    for (const FaceTriangle& triangle : tree.Triangles) {
        const LevelFace& face = faces.Faces[static_cast<std::size_t>(triangle.Face)];
        // MakeLevelFaces has already thrown for a material index outside this list, so the lookup
        // relies on the faces coming from the same description.
        const float texels = description.Materials[static_cast<std::size_t>(face.Material)].TexelsPerUnit;
        for (const Point3& corner : triangle.Corners) {
            const Vector3 v = ToVector(corner);
            arena->Indices.push_back(vertices.IndexOf(v));
            // Stored per corner rather than per vertex, so a floor and a wall can share a vertex
            // and still map it differently.
            arena->TexCoords.push_back(MapTexture(v, face.Normal, texels));
        }
        arena->TriangleMaterials.push_back(face.Material);
        arena->TriangleFlags.push_back(face.Flags);
    }
    arena->MarkedTriangles.assign(count, 0);

    const auto triangles = static_cast<std::int32_t>(count);
    arena->Nodes.reserve(tree.Nodes.size());
    for (const BuiltNode& built : tree.Nodes) {
        Formats::Arena::Node node;
        node.Normal = ToVector(built.Normal);
        node.D = static_cast<float>(built.D);
        node.Front = built.Front;
        node.Back = built.Back;
        node.First = Range(built.FirstStart, built.FirstCount, triangles);
        node.Second = Range(built.SecondStart, built.SecondCount, triangles);
        arena->Nodes.push_back(node);
    }
    return {std::move(arena), faces.Groups};
}

} // namespace Qor::Authoring
