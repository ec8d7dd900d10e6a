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
// laid out on the wrong side of a plane only cuts less).
//
// Built once from the arena and the walk's children; reads the triangle flags live.

#include "formats/geometry/Arena.h"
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
    RayTree(const Formats::Arena& arena, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
            const PlaneIndex& index);

    bool IsBuilt() const { return !m_nodes.empty(); }

    // The first triangle the finite segment hits whose flags share no bit with the mask, or -1;
    // hit receives the point (unchanged without a hit).
    std::int32_t Cast(Vector3 from, Vector3 to, bool floorMode, std::uint32_t mask, const std::vector<std::int32_t>& flags,
                      Vector3& hit);

    // The rays a box of a subtree holds the hits of.
    enum class Hits { AllSurfaces, FloorMode, Upright };
    const Bounds& SubtreeBounds(std::int32_t node, Hits hits) const;

private:
    struct Node {
        Vector3 Normal;
        float D = 0;
        std::int32_t Front = -1;
        std::int32_t Back = -1;
        // How far the front subtree's box reaches behind the plane, and the back subtree's in
        // front of it, in units of the plane's distance; infinite when unknown.
        float FrontReach = 0;
        float BackReach = 0;
        // The projection's coordinates.
        std::uint8_t U = 0;
        std::uint8_t V = 1;
        // The range the floor mode reads, or -1 for a wall.
        std::int8_t FloorRange = -1;
    };
    // A triangle of a range in its node's projection; an empty rectangle for a marked one.
    struct Planar {
        float U[3];
        float V[3];
        Rect2 Area;
    };
    struct RangeSlots {
        std::int32_t Begin = 0; // first triangle
        std::int32_t Count = 0;
        std::int32_t Slot = 0; // first Planar
        const RectGrid* Grid = nullptr;
        // With a grid: its first item (the items of its cells lie in one list, cell after cell),
        // and the first of the rectangles of those items in m_cellAreas, in the same order.
        const std::int32_t* GridItems = nullptr;
        std::int32_t CellAreas = 0;
        Rect2 Area; // of all its triangles
    };
    // A crossed plane whose own test and far side wait for its near side.
    struct Pending {
        std::int32_t Node;
        float SFrom;
        float T0;
        float T1;
    };
    struct Ray {
        Vector3 From;
        Vector3 To;
        Vector3 Inverse; // 1 / (To - From) per axis, large where it hardly moves
        float Room = 0;
        bool FloorMode = false;
        Hits Kind = Hits::AllSurfaces;
        std::uint32_t Mask = 0;
        const std::vector<std::int32_t>* Flags = nullptr;
    };

    Bounds HitBoundsOf(const Formats::Arena& arena, std::int32_t node, Hits hits) const;
    void BoundSubtrees(const Formats::Arena& arena);
    void MeasureReaches();
    void LayOutRanges(const Formats::Arena& arena, const PlaneIndex& index);
    void LayOutCells(RangeSlots& slots);

    bool Reaches(const Bounds& bounds, const Ray& ray, float t0, float t1) const;
    std::int32_t Walk(std::int32_t root, const Ray& ray, float t0, float t1, int depth, Vector3& hit);
    std::int32_t NearerOfBothSides(std::int32_t node, const Ray& ray, float t0, float t1, int depth, Vector3& hit);
    std::int32_t PlaneHit(std::int32_t node, const Ray& ray, float sFrom, Vector3& hit) const;
    std::int32_t TriangleAt(std::int32_t node, int range, const Ray& ray, Vector3 point) const;

    std::vector<Node> m_nodes;
    std::vector<Bounds> m_bounds; // all surfaces for every node, then the floor mode's, then upright
    std::vector<RangeSlots> m_ranges; // two per node
    std::vector<Planar> m_planars;
    // The rectangles of the grids' items, cell by cell, so that a cell's are read in one sweep.
    std::vector<Rect2> m_cellAreas;
    std::vector<Pending> m_stack;
};

} // namespace Qor::Game::Collision
