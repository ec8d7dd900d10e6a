#pragma once
// Where a sweep of a Bsp can find contacts: for every node, a box around its own triangles and
// one around the triangles of its whole subtree, each grown at query time by how far a box centre
// touching one of those triangles can lie from it. A sweep leaves out a node's triangles, or a
// whole subtree, when the running pass's swept box misses the grown box; nothing else changes, so
// the contacts are those of the walk over every node.
//
// Why the growth holds every touching centre. A node's triangle test projects the triangle across
// every axis whose normal part is 0.1 or more in size; take the largest part, axis a, with the
// other two axes b. Across a the triangle overlaps the box's rectangle, so some point p of the
// triangle has |p_b - c_b| <= e_b for both b (c the centre, e the half extents). The test runs only
// at centres where the box reaches the plane: the plane distance of c is at most the support
// radius r = sum |n_i e_i| in size (the touch itself, where the centre meets the plane, or the end
// of a pass that stops short of it). The node's triangles lie within h of its plane (h: their
// largest corner distance, 0 but for rounding in a sound tree). Then
//   |n_a| |c_a - p_a| <= |s(c) - s(p)| + sum_b |n_b| |c_b - p_b| <= r + h + sum_b |n_b| e_b,
// so c lies within e_b of the triangles' box along each b and within
//   e_a + (h + 2 sum_b |n_b| e_b) / |n_a|
// along a. A subtree takes, per axis, the largest of its nodes' terms. All of it holds for the
// centres on the pass (the parameter between 0 and 1); the boxes keep room for rounding.
//
// A node that breaks the argument (a normal or plane offset that is not a finite number, no
// normal part of 0.1 or more, a triangle corner that is not finite) makes its boxes, and those of
// every subtree above it, unbounded. Nodes without usable triangles add nothing.

#include "formats/geometry/Arena.h"
#include "runtime/math/RectGrid.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define QOR_SWEEP_TREE_SSE 1
#else
#define QOR_SWEEP_TREE_SSE 0
#endif

namespace Qor::Game::Collision {

class SweepTree {
public:
    // Where contacts can lie, as a box of triangles and its growth for the swept box's size.
    struct Reach {
        Vector3 Min;
        Vector3 Max;
        // Growth per axis: |e_axis| + Fixed + Scale . |e| (row per axis).
        Vector3 Fixed;
        Vector3 Scale[3];
        // The largest coordinate size that went in, for the room kept for rounding.
        float Size = 0;
        bool Empty = true;
        bool Unbounded = false;
    };

    // A reach laid out for the test: its box grown by the fixed growth and the room at its own
    // size (the room at the larger of two sizes is at most the sum of the rooms at each), and the
    // growth per unit of the extents as three columns: the box grows along the axes by
    // Grow[0] |e_x| + Grow[1] |e_y| + Grow[2] |e_z|. An empty reach has a box that nothing meets,
    // an unbounded one a box from minus to plus infinity; neither grows. The fourth lane of each
    // row is padding that no test reads.
    struct alignas(16) Box {
        float Low[4];
        float High[4];
        float Grow[3][4];
    };

    // A node for the walk: its plane, the children the walk visits, and its boxes, the subtree's
    // first: the walk looks at it before it stacks the node and reads the plane beside it next.
    struct alignas(16) Node {
        Vector3 Normal;
        float D = 0;
        std::int32_t Front = -1;
        std::int32_t Back = -1;
        Box Subtree;
        Box Own;
    };

    // The box a pass sweeps, grown by the box's half extents and the room for rounding at its
    // size, and the absolute half extents, each spread over four lanes; built once per pass. A
    // coordinate that is not a finite number fails every comparison, so nothing is left out.
    struct alignas(16) Pass {
        float Low[4];
        float High[4];
        float Extents[3][4];
    };

    SweepTree() = default;
    // front, back: the children the walks visit (no loops), one per node. Without leaving out,
    // every box holds everything (the plain walk).
    SweepTree(const Formats::Arena& arena, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
              bool leaveOut);

    const Node& NodeAt(std::int32_t node) const { return m_nodes[static_cast<std::size_t>(node)]; }
    // True when every node's normal is finite: a pass that does not move then meets no plane.
    bool NormalsFinite() const { return m_normalsFinite; }

    // The rectangles of the range's triangles (0 or 1) in the node's projection, one per place
    // (triangle minus Begin), grown by the room for rounding at their size; null when the node's
    // triangle test does not look across the projection's axis (or the ranges list too many
    // triangles to keep). A triangle whose rectangle misses the box's rectangle (grown by the room
    // at its size) cannot touch the box: the test's projection across that axis must overlap.
    const Rect2* RectsOf(std::int32_t node, int range) const {
        const std::int32_t first = m_rectsOf[2 * static_cast<std::size_t>(node) + static_cast<std::size_t>(range)];
        return first < 0 ? nullptr : &m_rects[static_cast<std::size_t>(first)];
    }

    static Pass PassOf(Vector3 start, Vector3 end, Vector3 halfExtents);
    // False only when no centre on the pass can touch a triangle the box stands for.
    static bool MayTouch(const Box& box, const Pass& pass) {
#if QOR_SWEEP_TREE_SSE
        const __m128 grow = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(box.Grow[0]), _mm_load_ps(pass.Extents[0])),
                                                  _mm_mul_ps(_mm_load_ps(box.Grow[1]), _mm_load_ps(pass.Extents[1]))),
                                       _mm_mul_ps(_mm_load_ps(box.Grow[2]), _mm_load_ps(pass.Extents[2])));
        const __m128 below = _mm_cmplt_ps(_mm_add_ps(_mm_load_ps(box.High), grow), _mm_load_ps(pass.Low));
        const __m128 above = _mm_cmpgt_ps(_mm_sub_ps(_mm_load_ps(box.Low), grow), _mm_load_ps(pass.High));
        return (_mm_movemask_ps(_mm_or_ps(below, above)) & 0x7) == 0;
#else
        for (int axis = 0; axis < 3; ++axis) {
            const float grow = box.Grow[0][axis] * pass.Extents[0][axis] + box.Grow[1][axis] * pass.Extents[1][axis] +
                               box.Grow[2][axis] * pass.Extents[2][axis];
            if (box.High[axis] + grow < pass.Low[axis] || box.Low[axis] - grow > pass.High[axis]) {
                return false;
            }
        }
        return true;
#endif
    }

private:
    static Reach OwnReach(const Formats::Arena& arena, const Formats::Arena::Node& node);
    static void Join(Reach& into, const Reach& other);
    static std::vector<Reach> JoinSubtrees(const std::vector<Reach>& own, const std::vector<std::int32_t>& front,
                                           const std::vector<std::int32_t>& back);
    static Box BoxOf(const Reach& reach);
    void LayOutRects(const Formats::Arena& arena);

    std::vector<Node> m_nodes;
    std::vector<Rect2> m_rects;
    std::vector<std::int32_t> m_rectsOf; // two per node
    bool m_normalsFinite = true;
};

} // namespace Qor::Game::Collision
