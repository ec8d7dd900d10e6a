#pragma once
// The first hit of a segment over every surface through a sixteen-wide box tree over the
// triangles, for a tree of planes whose triangles lie on the sides of the planes above them
// (within the rounding room).
//
// A hit is what the walk's plane test accepts: a triangle of a node whose plane the segment
// crosses, at the crossing point the walk works out, by the same crossing rule and the live
// flags. The box tree finds the hit nearest the start. On such a tree the walk's order is that
// order, except between hits close to a common plane above them and for a hit behind a plane the
// segment does not cross (where the walk never looks). Each triangle lists the planes above it
// that it comes close to; the cast checks the nearest hit against them, and returns Undecided
// where another hit lies close enough behind it for the walk to find that one first, or where the
// walk would not reach it. The caller then walks.
//
// Built once from the walk's planes, children and triangles; reads the flags live.

#include "runtime/math/RectGrid.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Qor::Game::Collision {

class NearestHitTree {
public:
    // A node's plane and the coordinates of its projection.
    struct Plane {
        Vector3 Normal;
        float D = 0;
        std::int32_t U = 0;
        std::int32_t V = 1;
    };
    // A triangle of a node's range as the walk tests it: its rectangle, grown by its range's
    // room, and its corners in the projection.
    struct Face {
        std::int32_t Node = 0;
        std::int32_t Triangle = 0;
        Rect2 Area;
        float U[3] = {};
        float V[3] = {};
    };

    static constexpr std::int32_t Undecided = -2;
    // How the cast tests a box's children: four lanes at a time, or sixteen where the processor
    // has the instructions. Both meet the same children.
    enum class BoxTest { Fours, Sixteens };
    static bool IsAvailable(BoxTest test);
    static BoxTest Fastest();
    // A face's corners in space, on its node's plane over its corners in the projection.
    using Corners = std::array<std::array<double, 3>, 3>;

    NearestHitTree() = default;
    // planes, front, back: one per node. Leaves the tree empty (IsBuilt false) when the nodes do
    // not form one tree from node 0, a plane or corner is not a usable number, a face's rectangle
    // does not clear its corners by the cast's rounding, or a face lies behind a plane above it by
    // more than the coarse rounding room. A tree whose faces keep within the fine room of the
    // planes above them takes that one.
    NearestHitTree(std::span<const Plane> planes, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
                   const std::vector<Face>& faces);

    bool IsBuilt() const { return !m_boxes.empty(); }

    // The walk's first triangle over every surface whose flags share no bit with the mask, -1
    // for none, or Undecided; hit receives the point of a triangle found.
    std::int32_t Cast(Vector3 from, Vector3 to, std::uint32_t mask, const std::vector<std::int32_t>& flags, Vector3& hit) const;
    // The same through the named box test (Fours where Sixteens is not available).
    std::int32_t Cast(Vector3 from, Vector3 to, std::uint32_t mask, const std::vector<std::int32_t>& flags, Vector3& hit,
                      BoxTest test) const;

private:
    static constexpr int Children = 16;
    static constexpr int Lanes = 4;

    // A box's children's boxes side by side (Sides[0] their low corners, Sides[1] their high
    // ones), and the children: an inner box (its index), a leaf of one block (-1 - the block), or
    // none (a box inside out).
    struct alignas(64) Box {
        float Sides[2][3][Children];
        std::int32_t Child[Children];
    };
    // Four faces side by side; a lane without a face has a plane no segment crosses. Packed holds
    // per face in one word the coordinates of its projection (U + 4 V), the number of its planes
    // above and the first of them in m_above.
    struct alignas(64) Block {
        float Normal[3][Lanes];
        float D[Lanes];
        std::uint32_t Packed[Lanes];
        float CornerU[3][Lanes];
        float CornerV[3][Lanes];
        std::int32_t Triangle[Lanes];
    };
    // A plane above a face that the face comes close to, and the face's side of it.
    struct Above {
        std::int32_t Node;
        std::int32_t Front;
    };
    // The same as the cast reads it: the plane itself, so that a hit's planes above are read in
    // one run.
    struct Listed {
        Vector3 Normal;
        float D;
        std::int32_t Front;
    };
    struct Extent;
    struct Layout;
    struct Halves;
    struct Segment;
    struct Hits;
    struct Slabs;

    bool Build(std::span<const Plane> planes, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
               const std::vector<Face>& faces, double roundingPerUnit);
    bool ListPlanesAbove(const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back, const std::vector<Corners>& lifted,
                         Layout& layout);
    void LayOut(const std::vector<Corners>& lifted, Layout& layout);
    std::int32_t LayOutBox(Layout& layout, std::size_t begin, std::size_t end, int depth);
    std::int32_t LayOutLeaf(const Layout& layout, std::size_t begin, std::size_t end);
    static Halves Split(Layout& layout, std::size_t begin, std::size_t end, const Extent& centres, int depth);
    static void Fill(Box& box, const Extent* boxes, int count);
    void Prefetch(std::int32_t code) const;
    template <class Meet>
    void Traverse(const Segment& segment, Hits& hits, const Meet& meet) const;
    void TraverseByFours(const Segment& segment, const Slabs& slabs, Hits& hits) const;
    void TraverseBySixteens(const Segment& segment, const Slabs& slabs, Hits& hits) const;
    void TestBlock(const Block& block, const Segment& segment, Hits& hits) const;
    bool Decides(const Segment& segment, const Hits& hits) const;

    std::vector<Plane> m_planes;
    std::vector<Box> m_boxes;
    std::vector<Block> m_blocks;
    std::vector<Listed> m_above;
    // The rounding room of a point within the largest ray part the cast takes.
    float m_room = 0;
    float m_largestRayPart = 0;
    int m_depth = 0;
    BoxTest m_boxTest = Fastest();
};

} // namespace Qor::Game::Collision
