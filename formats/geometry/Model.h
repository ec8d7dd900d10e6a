#pragma once
// A 3D model of the game: material names, one or more parts of triangles, a bounding box and
// marker points. Decoded once from a model record and then shared read-only.

#include "formats/geometry/Box.h"
#include "formats/geometry/TexCoord.h"
#include "runtime/io/BinaryReader.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Formats {

class Model {
public:
    class Part {
    public:
        std::string Name;
        Vector3 Origin;
        std::vector<Vector3> Vertices;
        std::vector<std::int32_t> Indices;           // three per triangle, into Vertices
        std::vector<std::int32_t> TriangleMaterials; // one per triangle
        std::vector<TexCoord> TexCoords;             // one per corner, in the order of Indices
        Box Bounds;
        // One byte per triangle, 1 when a corner lies outside Vertices. Such triangles are kept
        // as read; every user skips them.
        std::vector<std::uint8_t> MarkedTriangles;

        std::int32_t TriangleCount() const { return static_cast<std::int32_t>(TriangleMaterials.size()); }
        bool IsTriangleMarked(std::int32_t t) const { return MarkedTriangles[static_cast<std::size_t>(t)] != 0; }

        // Reads one part record at the reader's position; named selects the multi-part layout
        // (name, origin and box present).
        static std::shared_ptr<const Part> Read(BinaryReader& reader, bool named);
    };

    std::string Name;
    std::vector<std::string> Materials;
    std::vector<std::shared_ptr<const Part>> Parts;
    std::vector<Vector3> Points;
    Box Bounds;

    // Decodes the model record at offset. multiPart states the layout; when absent the record
    // begins with its own int32 flag word (non-zero for multi-part).
    static std::shared_ptr<const Model> Read(const std::string& name, ByteSpan bytes, std::int32_t offset,
                                             std::optional<bool> multiPart = std::nullopt);

    // Independent copies of each part's vertices, in part order.
    std::vector<std::vector<Vector3>> GetPartVertices() const;
};

} // namespace Qor::Formats
