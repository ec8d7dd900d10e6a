#pragma once
// The ray walk of a Bsp laid out for speed: the tree's nodes in one flat array, each with the
// boxes that hold every point where a ray can hit a triangle of its subtree (one box for all
// surfaces, one for the floors and ceilings of the floor mode, and one for the straight-up and
// down segments of all surfaces, which never cross a plane whose normal has no z part), and each
// range's triangles in its node's projection, corners and rectangle side by side.
//
// The walk visits the nodes in the order of the plain walk and asks the same questions with the
// same arithmetic, so it finds the same first hit. It only leaves out what cannot hit: a subtree
// whose box the part of the segment that can reach it misses, and a triangle whose rectangle
// misses the point. The part that can reach a subtree is the segment cut at the planes above it,
// each plane with room for how far the subtree's box reaches over to its other side (a subtree
// laid out on the wrong side of a plane only cuts less). A crossed plane's test and its far side
// wait until its near side is done, and the crossing point is worked out only then: a walk that
// hits on a near side pays only the split and the pending item for the planes above it.
//
// A segment over every surface that is not straight up or down goes first through a box tree over
// the same triangles (NearestHitTree.h), which finds the nearest hit with fewer decisions and
// hands the segment back to the walk where the walk's order could differ from nearness.
//
// Built once from the arena and the walk's children; reads the triangle flags live.

#include "formats/geometry/Arena.h"
#include "game/collision/NearestHitTree.h"
#include "game/collision/PlaneIndex.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Qor::Game::Collision {

class RayTree {
public:
    // The box of the points where rays hit triangles.
    struct Bounds {
        Vector3 Min;
        Vector3 Max;
    };

    RayTree() = default;
    // front, back: the children the walks visit, one per node. Leaves the tree empty (IsBuilt
    // false) when the ranges list too many triangles to lay out.
    RayTree(const Formats::Arena& arena, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back);

    bool IsBuilt() const { return !m_nodes.empty(); }
    // The box tree that segments over every surface go through first (IsBuilt false when it is
    // not used).
    const NearestHitTree& BoxTree() const { return m_nearest; }

    // The first triangle the finite segment hits whose flags share no bit with the mask, or -1;
    // hit receives the point (unchanged without a hit).
    std::int32_t Cast(Vector3 from, Vector3 to, bool floorMode, std::uint32_t mask, const std::vector<std::int32_t>& flags,
                      Vector3& hit);

    // The rays a box of a subtree holds the hits of.
    enum class Hits { AllSurfaces, FloorMode, Upright };
    const Bounds& SubtreeBounds(std::int32_t node, Hits hits) const;

private:
    static constexpr int KindCount = 3;

    // A range's triangles and its grid over the projection: a cell lists, in index order, every
    // triangle whose rectangle reaches it. A range of few triangles, or one a rectangle cannot
    // hold, has a grid of one cell.
    struct RangeSlots {
        std::int32_t Begin = 0; // first triangle
        std::int32_t Count = 0;
        std::int32_t Columns = 1;
        std::int32_t Rows = 1;
        std::int32_t FirstCell = 0; // in m_cellStarts
        float MinU = 0;
        float MinV = 0;
        float CellsPerU = 0;
        float CellsPerV = 0;
    };
    // A node's plane, its children and how its ranges are read. A crossing of the plane reads the
    // first cache line, and the second when a range's rectangle holds the point (range 0, and the
    // start of range 1).
    struct alignas(64) Node {
        Vector3 Normal;
        float D = 0;
        // The rectangles of the ranges' triangles in the projection (empty for an empty range),
        // each as its minimum coordinates and its maximum ones negated: a point (u, v) lies in
        // one when (u, v, -u, -v) is at least these four.
        alignas(16) float Areas[2][4];
        // The projection's coordinates.
        std::uint8_t U = 0;
        std::uint8_t V = 1;
        // The range the floor mode reads, or -1 for a wall.
        std::int8_t FloorRange = -1;
        std::int32_t Front = -1;
        std::int32_t Back = -1;
        RangeSlots Ranges[2];
    };
    // A node as the walk of one kind of ray reads it, in one cache line: the plane, the box of
    // the subtree's hits (the fourth parts keep the box test's fourth lane open), the children
    // whose boxes hold something (-1 for none), and how far the front subtree's box reaches
    // behind the plane and the back subtree's in front of it, in units of the plane's distance,
    // with room for the rounding of that distance (infinite when unknown).
    struct alignas(64) WalkNode {
        Vector3 Normal;
        float D = 0;
        float Min[4] = {};
        float Max[4] = {};
        std::int32_t Front = -1;
        std::int32_t Back = -1;
        float FrontReach = 0;
        float BackReach = 0;
    };
    // A triangle of a grid cell: its rectangle, its corners in the projection and its index (the
    // rectangle empty for a marked triangle while the ranges are laid out).
    struct CellEntry {
        Rect2 Area;
        float U[3];
        float V[3];
        std::int32_t Triangle;
    };
    // A crossed plane whose own test and far side wait for its near side: the node, the plane's
    // distance at the segment's start, and the far child (-1 for none) with the part of the
    // segment that can reach it.
    struct Pending {
        std::int32_t Node;
        float SFrom;
        std::int32_t Far;
        float T0;
        float T1;
    };
    // Where the segment crosses a pending plane, in space and in the node's projection, and the
    // ranges to test there (bit r for range r: one the query reads whose rectangle holds the
    // point).
    struct Crossing {
        Vector3 Point;
        float U;
        float V;
        std::int32_t Ranges;
    };
    struct alignas(16) Ray {
        // The box test's shifts (the start moved by the room down and up) and factors (1 / (To -
        // From) per axis, large where it hardly moves), their fourth lanes neutral.
        float LowShift[4];
        float HighShift[4];
        float Inverse[4];
        Vector3 From;
        Vector3 To;
        Vector3 Segment; // To - From
        float Room = 0;
        // The room for rounding of a plane's distance along the segment.
        float CrossingRoom = 0;
        // The ranges the query reads (bit r for range r) by the node's FloorRange + 1.
        std::int32_t Reads[3] = {};
        std::uint32_t Mask = 0;
        const std::vector<std::int32_t>* Flags = nullptr;
        const WalkNode* Nodes = nullptr;
    };

    Bounds HitBoundsOf(const Formats::Arena& arena, std::int32_t node, Hits hits) const;
    void BoundSubtrees(const Formats::Arena& arena);
    void LayOutWalks();
    void LayOutRanges(const Formats::Arena& arena, std::vector<NearestHitTree::Face>& faces);
    void LayOutNearestHits(const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
                           const std::vector<NearestHitTree::Face>& faces);
    void LayOutCells(RangeSlots& slots, const Rect2& area, const std::vector<CellEntry>& triangles);
    static void ChooseGrid(RangeSlots& slots, const Rect2& area, const std::vector<CellEntry>& triangles);
    static CellEntry Projected(const Formats::Arena& arena, const Node& node, std::int32_t t, float& scale);
    static std::int32_t ColumnOf(const RangeSlots& slots, float u);
    static std::int32_t RowOf(const RangeSlots& slots, float v);

    static void PrefetchNode(const Ray& ray, std::int32_t node);
    static bool Reaches(const WalkNode& node, const Ray& ray, float t0, float t1);
    static void SplitAtPlane(const WalkNode& node, const Ray& ray, float sFrom, float sTo, bool nearFront, float t0, float& t1,
                             float& farT0);
    std::int32_t Walk(std::int32_t root, const Ray& ray, float t0, float t1, int depth, Vector3& hit);
    std::int32_t NearerOfBothSides(std::int32_t node, const Ray& ray, float t0, float t1, int depth, Vector3& hit);
    Crossing CrossPlane(const Ray& ray, const Pending& item) const;
    std::int32_t PlaneHit(std::int32_t node, const Crossing& crossing, const Ray& ray) const;
    std::int32_t TriangleAt(std::int32_t node, int range, const Ray& ray, float u, float v) const;
    const std::int32_t* CellOf(const RangeSlots& slots, float u, float v) const;

    std::vector<Node> m_nodes;
    std::vector<Bounds> m_bounds; // all surfaces for every node, then the floor mode's, then upright
    std::vector<WalkNode> m_walks[KindCount];
    // The largest sum of a normal's parts' sizes over the nodes.
    float m_largestNormal = 0;
    // The grids' cells: where each cell's entries start, one past the last after each grid's
    // cells, and the entries cell after cell.
    std::vector<std::int32_t> m_cellStarts;
    std::vector<CellEntry> m_cellEntries;
    // Room for a pending plane per node of the longest path; m_top is the next free item.
    std::vector<Pending> m_stack;
    Pending* m_top = nullptr;
    // The box tree for segments over every surface (not built for a tree it cannot rely on).
    NearestHitTree m_nearest;
};

} // namespace Qor::Game::Collision
