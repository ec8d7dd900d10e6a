#pragma once
// Collision queries against one arena through its plane tree: every node of the tree lists the
// arena triangles that lie in its plane. A sweep moves an axis-aligned box along a segment, stops
// where it first touches a solid triangle and can slide the rest of the movement along the
// touched plane for a number of passes; a ray cast finds the first triangle a segment crosses.
//
// The arena is shared and never changed. The triangle flags are read live from the session's
// copy that the caller hands in (bit 0x20: not solid), so flag changes count at once.
//
// The tree is taken as the arena reader validated it: a marked child counts as none, a marked
// range is walked only over its clipped part, and a triangle with a corner outside the vertex
// list is skipped by every query. On top of that a child that points back to a node on its own
// path from the root is dropped here, so every walk ends, and a tree that shares subtrees so often
// that a walk would visit nodes many times over keeps only the first way into each node. The
// walks keep their pending nodes in stacks sized at construction, so no query allocates and no
// tree depth can exhaust the stack.
//
// Each node's ranges are indexed once, at construction, by the triangles' rectangles in the
// node's plane, so that queries test only the triangles near their point or box; the results are
// those of testing every triangle of the range in index order. Ray casts go through a flat copy
// of the tree made at construction (RayTree.h) that skips the subtrees a segment cannot hit.
//
// Queries keep their working state in the object: two queries on one Bsp must not overlap, and
// a contact callback must not start another query on the Bsp that calls it.

#include "formats/geometry/Arena.h"
#include "game/collision/PlaneIndex.h"
#include "game/collision/RayTree.h"
#include "game/collision/SweepTree.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Qor::Game::Collision {

class Bsp {
public:
    // One contact of a sweep, handed to the contact callback.
    struct Contact {
        std::int32_t Node = -1;
        std::int32_t Triangle = -1;
        // The box centre at contact.
        Vector3 Point;
        // False when the movement slid on from this contact, true when it stopped there.
        bool Stopped = false;
    };
    using ContactCallback = std::function<void(Contact)>;

    // Where a flat segment crosses an edge of a triangle beside the asked one.
    struct Surface {
        Vector3 Point;
        // The crossed edge, end minus start.
        Vector3 Edge;
    };

    // Ray modes: floors and ceilings only (planes whose normal z is 0.5 or more in size), or
    // every surface.
    static constexpr int AllSurfaces = 0;
    static constexpr int FloorMode = 1;
    // The last argument of RayCast that adds the arena's own skip flags to the mask.
    static constexpr int UseArenaMask = 1;
    // Flag bit of a triangle that is not solid.
    static constexpr std::uint32_t NotSolid = 0x20;

    // How queries find the triangles of a range to test: through the index, or every one in
    // turn (the same results, for comparison).
    enum class Search { Indexed, EveryTriangle };

    // flags: the session's flag word per triangle, read live and kept by the caller for the
    // Bsp's lifetime; null reads the arena's own flags. ArgumentException when its size is not
    // the arena's triangle count.
    explicit Bsp(std::shared_ptr<const Formats::Arena> arena, const std::vector<std::int32_t>* flags = nullptr,
                 Search search = Search::Indexed);

    // Sweeps the box of the given half extents from start to end. Returns the triangle of the
    // final contact, or -1; endPoint receives the box centre where the movement ended and node
    // the node of the final contact (-1 without one).
    std::int32_t Sweep(Vector3 start, Vector3 end, Vector3 halfExtents, int passes, float headOnFactor,
                       Vector3& endPoint, std::int32_t& node, const ContactCallback& callback = {});
    // Casts the segment; returns the triangle hit, or -1 (hit then receives the segment's end).
    std::int32_t RayCast(Vector3 from, Vector3 to, int mode, Vector3& hit, int useArenaMask);
    // The first node whose ranges hold the triangle; 0 when none does or there are no nodes.
    std::int32_t NodeOfTriangle(std::int32_t triangle) const;
    // The crossing farthest along a to b (x and y only) of an edge of the triangles listed with
    // the given one at its node.
    std::optional<Surface> TriangleSurface(std::int32_t triangle, Vector3 a, Vector3 b) const;

    const std::shared_ptr<const Formats::Arena>& GetArena() const { return arena_; }
    // The flag words the queries read (the arena's own when none were handed in).
    const std::vector<std::int32_t>* Flags() const { return flags_; }
    const Formats::Arena::Node& NodeAt(std::int32_t node) const { return arena_->Nodes[static_cast<std::size_t>(node)]; }
    std::int32_t NodeCount() const { return static_cast<std::int32_t>(arena_->Nodes.size()); }
    // The mask of the last ray cast.
    std::uint32_t Mask() const { return mask_; }
    // The children that walks visit: the reader's, without those that lead back up the path.
    std::int32_t FrontOf(std::int32_t node) const { return front_[static_cast<std::size_t>(node)]; }
    std::int32_t BackOf(std::int32_t node) const { return back_[static_cast<std::size_t>(node)]; }

private:
    void DropLoopingChildren();
    void LimitSharedSubtrees();
    std::vector<std::int32_t> DepthFirstOrder() const;
    std::uint32_t FlagsOf(std::int32_t triangle) const;
    bool IsUsable(std::int32_t triangle) const;
    float Distance(const Formats::Arena::Node& node, Vector3 p) const;

    void ListFirstNodes();

    void WalkSweep();
    void TestNode(std::int32_t node, float s0, float radius);
    // The first solid triangle of the node's range (0 or 1) that touches the box at centre.
    std::int32_t FirstTouching(std::int32_t node, int range, Vector3 centre) const;
    bool Touches(std::int32_t triangle, const Formats::Arena::Node& node, Vector3 centre) const;
    void Slide(const Formats::Arena::Node& node, float t, float g, float radius);

    std::int32_t WalkRay(Vector3 from, Vector3 to, int mode, Vector3& hit);
    // The walk over every node the segment reaches, for segments the ray tree does not take.
    std::int32_t WalkRayFrom(std::int32_t root, Vector3 from, Vector3 to, int mode, Vector3& hit, int depth);
    // The first hit behind either side of a plane that holds the segment, the nearer of two.
    std::int32_t NearerOfBothSides(std::int32_t node, Vector3 from, Vector3 to, int mode, Vector3& hit, int depth);
    std::int32_t PlaneHit(std::int32_t node, Vector3 from, Vector3 to, float sFrom, int mode, Vector3& hit) const;
    // The first triangle of the node's range (0 or 1) that the point lies in and the mask lets
    // through.
    std::int32_t TriangleAt(std::int32_t node, int range, Vector3 point) const;
    bool Contains(std::int32_t triangle, PlaneIndex::Axes axes, Vector3 point) const;

    std::shared_ptr<const Formats::Arena> arena_;
    const std::vector<std::int32_t>* flags_;
    std::vector<std::int32_t> front_;
    std::vector<std::int32_t> back_;
    std::vector<std::int32_t> stack_;
    // The sweep walk's pending items, sized for the deepest path at construction.
    std::vector<std::uint32_t> sweepStack_;
    PlaneIndex index_;
    // The first node listing each triangle; empty when the ranges list too many to count.
    std::vector<std::int32_t> firstNode_;
    // The ray walk laid out for speed; not built without the index.
    RayTree rays_;
    // The sweep walk laid out for speed, with where sweeps can find contacts; it leaves nothing out
    // without the index.
    SweepTree sweeps_;
    std::uint32_t mask_ = NotSolid;

    // Working state of the running sweep.
    Vector3 passStart_;
    Vector3 passEnd_;
    Vector3 passMove_;
    Vector3 totalMove_;
    Vector3 extents_;
    Vector3 contact_;
    Vector3 slideEnd_;
    // The running pass's swept box.
    SweepTree::Pass pass_;
    float margin_ = 0;
    float headOnLimit_ = 0;
    float best_ = 0;
    bool slideEnabled_ = false;
    bool slid_ = false;
    std::int32_t hitTriangle_ = -1;
    std::int32_t hitNode_ = -1;
};

} // namespace Qor::Game::Collision
