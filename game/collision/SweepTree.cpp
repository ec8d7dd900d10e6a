/*
 * Builds a box around each node's own usable triangles and one around its subtree's, plus the
 * rectangles that let single triangles be left out. The constructor measures each node alone,
 * joins those reaches from the children up to the root, and only then turns them into the boxes
 * that MayTouch compares with a pass. Growth that depends on the swept box's size stays as
 * factors, because the half extents are known only when PassOf runs. What cannot be bounded
 * becomes infinite, so it is tested rather than left out.
 */
#include "game/collision/SweepTree.h"

#include "game/collision/PlaneIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Collision {
namespace {


// The normal part below which the triangle test leaves an axis out.
constexpr float AxisPart = 0.1f;

float Component(Vector3 v, int axis) {
    return PlaneIndex::Component(v, axis);
}

float& ComponentOf(Vector3& v, int axis) {
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

bool IsFinite(Vector3 v) {
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

float LargestSize(Vector3 v) {
    return std::max({std::fabs(v.X), std::fabs(v.Y), std::fabs(v.Z)});
}

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.X), std::fabs(v.Y), std::fabs(v.Z)};
}

// The listed triangles the rectangles may count, per triangle of the arena.
constexpr std::int64_t ListedPerTriangle = 16;

// The triangle's rectangle in the projection, grown by the room at its size; everything for a
// marked triangle or a corner that is not finite.
Rect2 RectOf(const Formats::Arena& arena, std::int32_t t, PlaneIndex::Axes axes) {
    constexpr float Everywhere = std::numeric_limits<float>::infinity();
    const Rect2 everything{-Everywhere, -Everywhere, Everywhere, Everywhere};
    // A marked triangle still needs a rectangle: RectsOf is read by triangle minus Begin, and a
    // skipped place would shift all those after it.
    if (arena.IsTriangleMarked(t)) {
        return everything;
    }
    // Starts inside out, so that the first corner sets all four sides.
    Rect2 rect{Everywhere, Everywhere, -Everywhere, -Everywhere};
    for (int k = 0; k < 3; ++k) {
        const Vector3 p = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
        if (!IsFinite(p)) {
            return everything;
        }
        const float u = Component(p, axes.U);
        const float v = Component(p, axes.V);
        rect = {std::min(rect.MinX, u), std::min(rect.MinY, v), std::max(rect.MaxX, u), std::max(rect.MaxY, v)};
    }
    const float size = std::max({std::fabs(rect.MinX), std::fabs(rect.MinY), std::fabs(rect.MaxX), std::fabs(rect.MaxY)});
    return rect.Grown(PlaneIndex::RoomAt(size));
}

SweepTree::Reach Unbounded() {
    SweepTree::Reach reach;
    // Join ignores a reach that is still Empty, so without this the unbounded state would not pass
    // up to the parents.
    reach.Empty = false;
    reach.Unbounded = true;
    return reach;
}

} // namespace

SweepTree::SweepTree(const Formats::Arena& arena, const std::vector<std::int32_t>& front, const std::vector<std::int32_t>& back,
                     bool leaveOut) {
    std::vector<Reach> own;
    own.reserve(arena.Nodes.size());
    for (const Formats::Arena::Node& node : arena.Nodes) {
        own.push_back(leaveOut ? OwnReach(arena, node) : Unbounded());
        m_normalsFinite = m_normalsFinite && IsFinite(node.Normal);
    }
    const std::vector<Reach> subtrees = JoinSubtrees(own, front, back);
    m_nodes.reserve(arena.Nodes.size());
    for (std::size_t i = 0; i < arena.Nodes.size(); ++i) {
        const Formats::Arena::Node& node = arena.Nodes[i];
        m_nodes.push_back({node.Normal, node.D, front[i], back[i], BoxOf(subtrees[i]), BoxOf(own[i])});
    }
    // A start of -1 makes RectsOf return null. It stays for both ranges of every node that
    // LayOutRects does not fill in.
    m_rectsOf.assign(2 * arena.Nodes.size(), -1);
    if (leaveOut) {
        LayOutRects(arena);
    }
}

void SweepTree::LayOutRects(const Formats::Arena& arena) {
    std::int64_t listed = 0;
    for (const Formats::Arena::Node& node : arena.Nodes) {
        listed += (node.First.End - node.First.Begin) + (node.Second.End - node.Second.Begin);
    }
    // The count is by listing, so a triangle in several ranges counts each time. With 100
    // triangles the limit is 16 * 164 = 2624 listings; past it no rectangles are kept at all.
    if (listed > ListedPerTriangle * (static_cast<std::int64_t>(arena.TriangleCount()) + 64)) {
        return;
    }
    m_rects.reserve(static_cast<std::size_t>(listed));
    for (std::size_t i = 0; i < arena.Nodes.size(); ++i) {
        const Formats::Arena::Node& node = arena.Nodes[i];
        const PlaneIndex::Axes axes = PlaneIndex::AxesOf(node.Normal);
        // The axis numbers 0, 1 and 2 add up to 3, so this is the one the projection drops. When
        // the normal's part there is below AxisPart, the triangle test does not look across that
        // axis, and a missed rectangle would prove nothing.
        const int across = 3 - axes.U - axes.V;
        if (!IsFinite(node.Normal) || !(std::fabs(Component(node.Normal, across)) >= AxisPart)) {
            continue;
        }
        for (int range = 0; range < 2; ++range) {
            const Formats::Arena::TriangleRange& triangles = range == 0 ? node.First : node.Second;
            // The two starts of a node lie side by side: range 1 of node 3 is at place 7. The
            // start must be taken before the range's rectangles are appended.
            m_rectsOf[2 * i + static_cast<std::size_t>(range)] = static_cast<std::int32_t>(m_rects.size());
            for (std::int32_t t = triangles.Begin; t < triangles.End; ++t) {
                m_rects.push_back(RectOf(arena, t, axes));
            }
        }
    }
}

// The box of the node's usable triangles of both ranges, and the growth along the normal's
// largest axis that the argument in the header gives.
//
// Every centre the sweep tests lies on the pass: a node's second try, where the centre meets the
// plane, is not made when rounding puts that point behind the start.
SweepTree::Reach SweepTree::OwnReach(const Formats::Arena& arena, const Formats::Arena::Node& node) {
    Reach reach;
    const Vector3 n = node.Normal;
    float misfit = 0;
    for (const Formats::Arena::TriangleRange* range : {&node.First, &node.Second}) {
        for (std::int32_t t = range->Begin; t < range->End; ++t) {
            if (arena.IsTriangleMarked(t)) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const Vector3 p = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
                if (!IsFinite(p)) {
                    return Unbounded();
                }
                reach.Min = reach.Empty ? p : Vector3::Min(reach.Min, p);
                reach.Max = reach.Empty ? p : Vector3::Max(reach.Max, p);
                reach.Empty = false;
                misfit = std::max(misfit, std::fabs(Vector3::Dot(n, p) + node.D));
            }
        }
    }
    // Comes before the plane checks, so a node without usable triangles stays empty even when its
    // normal is bad, and does not make its parents unbounded.
    if (reach.Empty) {
        return reach;
    }
    const Vector3 parts = Abs(n);
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (Component(parts, k) > Component(parts, axis)) {
            axis = k;
        }
    }
    const float major = Component(parts, axis);
    // Must come before the divisions by major, which a zero normal would turn into infinities or
    // NaN.
    if (!IsFinite(n) || !std::isfinite(node.D) || !(major >= AxisPart)) {
        return Unbounded();
    }
    // The last term is how far from the origin the plane crosses this axis. It can exceed every
    // corner coordinate, and the room has to match the largest size that entered the distances.
    reach.Size = std::max({LargestSize(reach.Min), LargestSize(reach.Max), std::fabs(node.D) / major});
    // The corner distances carry rounding of their own; the room at the plane's size holds it.
    misfit += PlaneIndex::RoomAt(reach.Size) * major;
    ComponentOf(reach.Fixed, axis) = misfit / major;
    for (int other = 0; other < 3; ++other) {
        if (other != axis) {
            // For a normal (0.6, 0, 0.8) the axis is z and Scale[2].X is 2 * 0.6 / 0.8 = 1.5, so a
            // half extent of 0.5 in x widens the reach by 0.75 along z. The rows of the other two
            // axes stay zero, as the half extent that PassOf adds is enough there.
            ComponentOf(reach.Scale[axis], other) = 2 * Component(parts, other) / major;
        }
    }
    // Finite input can still overflow in the steps above, so the results are checked again.
    if (!IsFinite(reach.Fixed) || !IsFinite(reach.Scale[axis]) || !std::isfinite(reach.Size)) {
        return Unbounded();
    }
    return reach;
}

// An unbounded reach absorbs the other and an empty one adds nothing. Between two bounded ones
// each part takes its wider value separately, which may cover more than both need but never less;
// joining the same reach twice changes nothing.
void SweepTree::Join(Reach& into, const Reach& other) {
    if (other.Empty || into.Unbounded) {
        return;
    }
    if (other.Unbounded || into.Empty) {
        into = other;
        return;
    }
    into.Min = Vector3::Min(into.Min, other.Min);
    into.Max = Vector3::Max(into.Max, other.Max);
    into.Fixed = Vector3::Max(into.Fixed, other.Fixed);
    for (int axis = 0; axis < 3; ++axis) {
        into.Scale[axis] = Vector3::Max(into.Scale[axis], other.Scale[axis]);
    }
    into.Size = std::max(into.Size, other.Size);
}

// Children before parents, depth-first without recursion; a node reached from two parents is
// joined once and counted in both.
std::vector<SweepTree::Reach> SweepTree::JoinSubtrees(const std::vector<Reach>& own, const std::vector<std::int32_t>& front,
                                                      const std::vector<std::int32_t>& back) {
    std::vector<Reach> subtree = own;
    if (own.empty()) {
        return subtree;
    }
    auto Index = [](std::int32_t node) { return static_cast<std::size_t>(node); };
    std::vector<std::uint8_t> done(own.size(), 0);
    // Each item is a node and how many of its child links have been followed. The walk starts at
    // node 0, so a node it cannot reach keeps only its own reach. A child still on the path is not
    // yet done, so a loop in the children would never end.
    std::vector<std::pair<std::int32_t, int>> path{{0, 0}};
    while (!path.empty()) {
        auto& [node, step] = path.back();
        if (step == 2) {
            // Copied because pop_back destroys the item that node refers to.
            const std::int32_t finished = node;
            done[Index(finished)] = 1;
            path.pop_back();
            if (!path.empty()) {
                Join(subtree[Index(path.back().first)], subtree[Index(finished)]);
            }
            continue;
        }
        const std::int32_t child = step == 0 ? front[Index(node)] : back[Index(node)];
        // Must advance before the push below: emplace_back can move the path's items, which leaves
        // node and step dangling.
        ++step;
        if (child < 0) {
            continue;
        }
        if (done[Index(child)] != 0) {
            Join(subtree[Index(node)], subtree[Index(child)]);
        } else {
            path.emplace_back(child, 0);
        }
    }
    return subtree;
}

SweepTree::Box SweepTree::BoxOf(const Reach& reach) {
    Box box{};
    const float room = PlaneIndex::RoomAt(reach.Size);
    for (int axis = 0; axis < 3; ++axis) {
        const float grow = Component(reach.Fixed, axis) + room;
        if (reach.Unbounded) {
            box.Low[axis] = -std::numeric_limits<float>::infinity();
            box.High[axis] = std::numeric_limits<float>::infinity();
        } else if (reach.Empty) {
            // Low lies above High, so an ordinary pass fails both comparisons in MayTouch. Grow
            // stays zero from the initialisation here and in the unbounded case, so the half
            // extents do not move these limits.
            box.Low[axis] = std::numeric_limits<float>::max();
            box.High[axis] = std::numeric_limits<float>::lowest();
        } else {
            box.Low[axis] = Component(reach.Min, axis) - grow;
            box.High[axis] = Component(reach.Max, axis) + grow;
            for (int extent = 0; extent < 3; ++extent) {
                // Turns rows per box axis into columns per half extent: Scale[2].X lands in
                // Grow[0][2]. MayTouch can then multiply one extent into all axes at once.
                box.Grow[extent][axis] = Component(reach.Scale[axis], extent);
            }
        }
    }
    return box;
}

// Adds the swept box's own half extent along each axis, a part of the growth that BoxOf leaves
// out. Start x 0 and end x 4 with half extent 1 give -1 to 5, each side then widened by the room.
SweepTree::Pass SweepTree::PassOf(Vector3 start, Vector3 end, Vector3 halfExtents) {
    Pass pass{};
    // A negative half extent would otherwise shrink the pass and turn the growth in MayTouch
    // inwards.
    const Vector3 extents = Abs(halfExtents);
    const float room = PlaneIndex::RoomAt(std::max({LargestSize(start), LargestSize(end), LargestSize(extents)}));
    for (int axis = 0; axis < 3; ++axis) {
        const float grow = Component(extents, axis) + room;
        pass.Low[axis] = std::min(Component(start, axis), Component(end, axis)) - grow;
        pass.High[axis] = std::max(Component(start, axis), Component(end, axis)) + grow;
        for (int lane = 0; lane < 4; ++lane) {
            pass.Extents[axis][lane] = Component(extents, axis);
        }
    }
    return pass;
}

} // namespace Qor::Game::Collision
