#pragma once
// One arena of a level: geometry with its collision tree, its own colours and texture table,
// and the models, model animations and sounds of its object block. Decoded once, then shared
// read-only.
//
// Indices read from the file are checked once when the arena is built, never by refusing it:
// a tree child or triangle range that points outside its list keeps its stored value and is
// marked (a marked child counts as none, a marked range is clipped to the triangle list), and a
// triangle with a corner outside the vertex list is kept and marked; users skip marked triangles.

#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "formats/geometry/TexCoord.h"
#include "formats/geometry/TextureArchive.h"
#include "runtime/io/Bytes.h"
#include "runtime/text/Dictionary.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Formats {

class Arena {
public:
    // A run of triangles tested at a collision tree node.
    struct TriangleRange {
        std::int32_t Start = 0;
        std::int32_t Count = 0;
        // Set when a non-empty range reaches outside the triangle list.
        bool Marked = false;
        // The triangles to test: [Begin, End), always inside the triangle list.
        std::int32_t Begin = 0;
        std::int32_t End = 0;

        void Clip(std::int32_t triangleCount);
    };

    struct Node {
        Vector3 Normal;
        // A point p lies on the front side when Normal . p + D >= 0.
        float D = 0;
        std::int32_t Front = -1;  // as stored; negative for none
        std::int32_t Back = -1;
        TriangleRange First;
        TriangleRange Second;
        // Set when the stored child is not a node of the tree.
        bool FrontMarked = false;
        bool BackMarked = false;

        // The child to visit, or -1 for none (also for a marked child).
        std::int32_t FrontChild() const { return FrontMarked ? -1 : (Front < 0 ? -1 : Front); }
        std::int32_t BackChild() const { return BackMarked ? -1 : (Back < 0 ? -1 : Back); }
    };

    // Widths of the two geometry layouts.
    static constexpr std::int32_t ReleaseNameWidth = 10;
    static constexpr std::int32_t ReleaseNodeStride = 44;
    static constexpr std::int32_t BetaNameWidth = 16;
    static constexpr std::int32_t BetaNodeStride = 36;

    std::string Name;
    ByteVector PaletteRgb;
    std::shared_ptr<const TextureArchive> TextureTable;
    Dictionary<std::string, std::shared_ptr<const Model>> Models;
    Dictionary<std::string, std::shared_ptr<const ModelAnimation>> Animations;
    Dictionary<std::string, ByteVector> Sounds;
    std::vector<std::string> Materials;
    std::vector<Vector3> Vertices;
    std::vector<std::int32_t> Indices;           // three per triangle
    std::vector<std::int32_t> TriangleMaterials; // one per triangle
    std::vector<TexCoord> TexCoords;             // three per triangle
    std::vector<std::int32_t> TriangleFlags;     // one per triangle
    std::vector<Node> Nodes;                     // node 0 is the root
    std::uint32_t SkipFlags = 0;
    // One byte per triangle, 1 when a corner lies outside Vertices.
    std::vector<std::uint8_t> MarkedTriangles;

    std::int32_t TriangleCount() const { return static_cast<std::int32_t>(TriangleFlags.size()); }
    bool IsTriangleMarked(std::int32_t t) const { return MarkedTriangles[static_cast<std::size_t>(t)] != 0; }

    // Decodes the arena record of an MTO entry whose stored offset is entryOffset.
    static std::shared_ptr<Arena> Read(const std::string& name, std::shared_ptr<const ByteVector> bytes,
                                       std::int32_t entryOffset);
    // A geometry-only arena whose release-layout geometry block starts at position.
    static std::shared_ptr<Arena> Create(const std::string& name, ByteSpan data, std::int32_t position);
    // A geometry-only arena of the beta demo's layout at position 0, material names in capitals.
    static std::shared_ptr<Arena> CreateBeta(const std::string& name, ByteSpan data);

    // The geometry block at position, with the layout's material-name width and node stride.
    void ReadGeometry(ByteSpan data, std::int32_t position, std::int32_t nameWidth, std::int32_t nodeStride);
    // The object block at position: animations, models and sounds.
    void ReadObjects(const std::shared_ptr<const ByteVector>& bytes, std::int32_t position);

private:
    void MarkIndices();
};

} // namespace Qor::Formats
