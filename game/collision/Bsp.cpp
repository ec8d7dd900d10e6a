#include "game/collision/Bsp.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

namespace Qor::Game::Collision {
namespace {

using Node = Formats::Arena::Node;
using Range = Formats::Arena::TriangleRange;

// No contact yet in a pass; a best parameter of NoContactFrom or more means none was found.
constexpr float NoContact = 5000.0f;
constexpr float NoContactFrom = 100.0f;
// Normal parts below this size leave an axis out of the box test.
constexpr float AxisPart = 0.1f;
// A plane whose normal, turned toward the box, has a z part below this is a wall or steep slope.
constexpr float WallSlope = 0.75f;
// Room kept between a slid box and the plane it slid on.
constexpr float SlideClearance = 0.01f;
// Floors and ceilings for the floor mode of ray casts.
constexpr float FloorSlope = 0.5f;
// Planes holding a ray that a ray walk looks behind on both sides, one inside the other.
constexpr int InPlaneDepth = 16;

// Items of the walk stacks: a node index and what to do at it, packed into one integer.
enum SweepStep : std::uint32_t { Walk = 0, TestTriangles = 1 };
enum RayStep : std::int32_t { Enter = 0, AfterNear = 1 };

std::int32_t Item(std::int32_t node, std::int32_t step) {
    return node * 2 + step;
}

std::uint32_t SweepItem(std::int32_t node, std::uint32_t step) {
    return static_cast<std::uint32_t>(node) * 2 + step;
}

float Component(Vector3 v, int axis) {
    return PlaneIndex::Component(v, axis);
}

// The listed triangles a first-node table may count, per triangle of the arena.
constexpr std::int64_t ListedPerTriangle = 16;

const Range& RangeOf(const Node& node, int range) {
    return range == 0 ? node.First : node.Second;
}

// The rectangle of a box (a point for zero half sizes) in the projection's coordinates, with
// room for rounding; nothing when a coordinate is not a finite number.
std::optional<Rect2> AreaOf(Vector3 centre, Vector3 halfExtents, PlaneIndex::Axes axes) {
    const float u = Component(centre, axes.U);
    const float v = Component(centre, axes.V);
    const float hu = std::fabs(Component(halfExtents, axes.U));
    const float hv = std::fabs(Component(halfExtents, axes.V));
    if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(hu) || !std::isfinite(hv)) {
        return std::nullopt;
    }
    const float room = PlaneIndex::RoomAt(std::max({std::fabs(u), std::fabs(v), hu, hv}));
    return Rect2{u - hu, v - hv, u + hu, v + hv}.Grown(room);
}

// The first triangle of the range, in index order, that passes the test: among those the grid
// lists near the area when there are both, else among all.
template <typename Test>
std::int32_t FirstPassing(const Range& range, const RectGrid* grid, const std::optional<Rect2>& area, Test&& test) {
    if (grid == nullptr || !area) {
        for (std::int32_t t = range.Begin; t < range.End; ++t) {
            if (test(t)) {
                return t;
            }
        }
        return -1;
    }
    std::int32_t best = range.End - range.Begin;
    grid->ForEachCell(*area, [&](std::span<const std::int32_t> places) {
        for (const std::int32_t place : places) {
            if (place >= best) {
                return;
            }
            if (test(range.Begin + place)) {
                best = place;
                return;
            }
        }
    });
    return best == range.End - range.Begin ? -1 : range.Begin + best;
}

// The 2D overlap of a projected triangle with the rectangle |u| <= hu, |v| <= hv.
bool Overlaps(const float (&u)[3], const float (&v)[3], float hu, float hv) {
    for (int i = 0; i < 3; ++i) {
        if (!(u[i] < -hu || u[i] > hu || v[i] < -hv || v[i] > hv)) {
            return true;
        }
    }
    auto allBeyond = [&](auto beyond) { return beyond(0) && beyond(1) && beyond(2); };
    if (allBeyond([&](int i) { return u[i] < -hu; }) || allBeyond([&](int i) { return u[i] > hu; }) ||
        allBeyond([&](int i) { return v[i] < -hv; }) || allBeyond([&](int i) { return v[i] > hv; })) {
        return false;
    }
    float lo = std::numeric_limits<float>::max();
    float hi = -lo;
    auto collect = [&](float value) {
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    };
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(u[i]) <= hu) {
            collect(v[i]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        for (float line : {-hu, hu}) {
            if ((u[i] < line && u[j] > line) || (u[i] > line && u[j] < line)) {
                collect(v[i] + (v[j] - v[i]) * (line - u[i]) / (u[j] - u[i]));
            }
        }
    }
    return lo <= hv && hi >= -hv && lo <= hi;
}

// A coordinate of a vector along an axis fixed at compile time.
template <int Axis>
float Along(Vector3 v) {
    if constexpr (Axis == 0) {
        return v.X;
    } else if constexpr (Axis == 1) {
        return v.Y;
    } else {
        return v.Z;
    }
}

// The overlap of the corners' projection across the axis, onto the two axes after it (axis x
// uses (y, z), axis y (z, x), axis z (x, y)), with the box's rectangle there.
template <int Axis>
bool ProjectionOverlaps(const Vector3 (&corners)[3], Vector3 extents) {
    constexpr int U = (Axis + 1) % 3;
    constexpr int V = (Axis + 2) % 3;
    const float u[3] = {Along<U>(corners[0]), Along<U>(corners[1]), Along<U>(corners[2])};
    const float v[3] = {Along<V>(corners[0]), Along<V>(corners[1]), Along<V>(corners[2])};
    return Overlaps(u, v, Along<U>(extents), Along<V>(extents));
}

} // namespace

Bsp::Bsp(std::shared_ptr<const Formats::Arena> arena, const std::vector<std::int32_t>* flags, Search search)
    : arena_(std::move(arena)), flags_(flags != nullptr ? flags : &arena_->TriangleFlags) {
    if (flags_->size() != arena_->TriangleFlags.size()) {
        throw ArgumentException("The triangle flags do not match the arena's triangles.");
    }
    front_.reserve(arena_->Nodes.size());
    back_.reserve(arena_->Nodes.size());
    for (const Node& node : arena_->Nodes) {
        front_.push_back(node.FrontChild());
        back_.push_back(node.BackChild());
    }
    DropLoopingChildren();
    LimitSharedSubtrees();
    if (search == Search::Indexed) {
        index_ = PlaneIndex(*arena_);
        ListFirstNodes();
        rays_ = RayTree(*arena_, front_, back_);
    }
    sweeps_ = SweepTree(*arena_, front_, back_, search == Search::Indexed);
    // A sweep leaves at most three items per level of the path pending, a ray cast one.
    stack_.reserve(3 * arena_->Nodes.size() + 8);
    sweepStack_.resize(3 * arena_->Nodes.size() + 8);
}

// Depth-first from the root: a child that is on the current path closes a loop and is dropped.
// A node reached again from another branch is finished already and stays a child.
void Bsp::DropLoopingChildren() {
    if (arena_->Nodes.empty()) {
        return;
    }
    enum : std::uint8_t { Unseen, OnPath, Done };
    std::vector<std::uint8_t> state(arena_->Nodes.size(), Unseen);
    std::vector<std::pair<std::int32_t, int>> path{{0, 0}};
    state[0] = OnPath;
    while (!path.empty()) {
        auto [node, step] = path.back();
        if (step == 2) {
            state[static_cast<std::size_t>(node)] = Done;
            path.pop_back();
            continue;
        }
        ++path.back().second;
        std::int32_t& child = step == 0 ? front_[static_cast<std::size_t>(node)] : back_[static_cast<std::size_t>(node)];
        if (child < 0) {
            continue;
        }
        if (state[static_cast<std::size_t>(child)] == OnPath) {
            child = -1;
        } else if (state[static_cast<std::size_t>(child)] == Unseen) {
            state[static_cast<std::size_t>(child)] = OnPath;
            path.emplace_back(child, 0);
        }
    }
}

// A walk enters a node once for every way down to it, so a tree that shares subtrees over and
// over (each node's two children one node, forty deep) would have a query visit nodes more times
// than it can finish. The ways are counted from the root in the order of the depth-first walk;
// when there are more than 65,536 of them and more than 64 per node, every child that leads into
// a node reached already is dropped, the first way into each node kept, and every walk visits a
// node at most once. Trees that share less (a list of a dozen planes that links each to the next
// on both sides, for one) stay as they are.
void Bsp::LimitSharedSubtrees() {
    const std::size_t count = arena_->Nodes.size();
    if (count == 0) {
        return;
    }
    const std::vector<std::int32_t> order = DepthFirstOrder();
    const std::uint64_t limit = std::max<std::uint64_t>(std::uint64_t{1} << 16, 64 * static_cast<std::uint64_t>(count));
    std::vector<std::uint64_t> ways(count, 0);
    ways[0] = 1;
    std::uint64_t total = 0;
    for (std::int32_t node : order) {
        const std::uint64_t here = ways[static_cast<std::size_t>(node)];
        total = std::min(limit + 1, total + here);
        for (std::int32_t child : {FrontOf(node), BackOf(node)}) {
            if (child >= 0) {
                std::uint64_t& into = ways[static_cast<std::size_t>(child)];
                into = std::min(limit + 1, into + here);
            }
        }
    }
    if (total <= limit) {
        return;
    }
    std::vector<bool> reached(count, false);
    reached[0] = true;
    for (std::int32_t node : order) {
        for (std::int32_t* child : {&front_[static_cast<std::size_t>(node)], &back_[static_cast<std::size_t>(node)]}) {
            if (*child < 0) {
                continue;
            }
            if (reached[static_cast<std::size_t>(*child)]) {
                *child = -1;
            } else {
                reached[static_cast<std::size_t>(*child)] = true;
            }
        }
    }
}

// The nodes below the root, parents before children: the reverse of the order in which a
// depth-first walk finishes them. The children must hold no loop.
std::vector<std::int32_t> Bsp::DepthFirstOrder() const {
    const std::size_t count = arena_->Nodes.size();
    std::vector<std::int32_t> finished;
    finished.reserve(count);
    std::vector<bool> seen(count, false);
    std::vector<std::pair<std::int32_t, int>> path{{0, 0}};
    seen[0] = true;
    while (!path.empty()) {
        auto [node, step] = path.back();
        if (step == 2) {
            finished.push_back(node);
            path.pop_back();
            continue;
        }
        ++path.back().second;
        const std::int32_t child = step == 0 ? FrontOf(node) : BackOf(node);
        if (child >= 0 && !seen[static_cast<std::size_t>(child)]) {
            seen[static_cast<std::size_t>(child)] = true;
            path.emplace_back(child, 0);
        }
    }
    std::reverse(finished.begin(), finished.end());
    return finished;
}

void Bsp::ListFirstNodes() {
    std::int64_t listed = 0;
    for (const Node& node : arena_->Nodes) {
        listed += (node.First.End - node.First.Begin) + (node.Second.End - node.Second.Begin);
    }
    const std::int64_t triangles = arena_->TriangleCount();
    if (listed > ListedPerTriangle * (triangles + 64)) {
        return;
    }
    firstNode_.assign(static_cast<std::size_t>(triangles), -1);
    for (std::int32_t i = NodeCount() - 1; i >= 0; --i) {
        for (const Range* range : {&NodeAt(i).First, &NodeAt(i).Second}) {
            for (std::int32_t t = range->Begin; t < range->End; ++t) {
                firstNode_[static_cast<std::size_t>(t)] = i;
            }
        }
    }
}

std::uint32_t Bsp::FlagsOf(std::int32_t triangle) const {
    return static_cast<std::uint32_t>((*flags_)[static_cast<std::size_t>(triangle)]);
}

bool Bsp::IsUsable(std::int32_t triangle) const {
    return !arena_->IsTriangleMarked(triangle);
}

float Bsp::Distance(const Node& node, Vector3 p) const {
    return Vector3::Dot(node.Normal, p) + node.D;
}

std::int32_t Bsp::Sweep(Vector3 start, Vector3 end, Vector3 halfExtents, int passes, float headOnFactor,
                        Vector3& endPoint, std::int32_t& node, const ContactCallback& callback) {
    node = -1;
    endPoint = start;
    if (arena_->Nodes.empty() || arena_->Vertices.empty()) {
        return -1;
    }
    passStart_ = start;
    passEnd_ = end;
    totalMove_ = end - start;
    extents_ = halfExtents;
    headOnLimit_ = totalMove_.LengthSquared() * headOnFactor;
    margin_ = 2 * (std::fabs(halfExtents.X) + std::fabs(halfExtents.Y) + std::fabs(halfExtents.Z));
    slid_ = true;
    best_ = NoContact;
    hitTriangle_ = -1;
    for (int pass = passes + 1; pass >= 1 && slid_; --pass) {
        slideEnabled_ = pass != 1;
        slid_ = false;
        hitTriangle_ = -1;
        best_ = NoContact;
        passMove_ = passEnd_ - passStart_;
        WalkSweep();
        if (slid_) {
            if (callback) {
                callback(Contact{hitNode_, hitTriangle_, contact_, false});
            }
            passStart_ = contact_;
            passEnd_ = slideEnd_;
        } else if (hitTriangle_ != -1 && callback) {
            callback(Contact{hitNode_, hitTriangle_, contact_, true});
        }
    }
    if (best_ >= NoContactFrom) {
        endPoint = passEnd_;
        return -1;
    }
    endPoint = contact_;
    node = hitNode_;
    return hitTriangle_;
}

// The walk recurses into the sides the pass start reaches and continues into a side only its
// end reaches; the stack holds, in reverse order, the front walk, the back walk, the node's own
// triangles and the continuation.
void Bsp::WalkSweep() {
    pass_ = SweepTree::PassOf(passStart_, passEnd_, extents_);
    // With finite normals a pass that does not move meets every plane at a movement part of 0,
    // where no triangle is tested.
    if (sweeps_.NormalsFinite() && passMove_.X == 0 && passMove_.Y == 0 && passMove_.Z == 0) {
        return;
    }
    // Leaving out a subtree or a node changes nothing: a node's test changes the pass's state
    // only when one of its triangles touches, and the boxes hold every centre on the pass where
    // one can (SweepTree.h). A subtree is looked at before it is stacked. The walk reads the
    // pass from locals: the node tests do not change it.
    const Vector3 start = passStart_;
    const Vector3 end = passEnd_;
    const float margin = margin_;
    std::uint32_t* const bottom = sweepStack_.data();
    std::uint32_t* top = bottom;
    auto walk = [this, &top](std::int32_t child) {
        if (child >= 0 && SweepTree::MayTouch(sweeps_.NodeAt(child).Subtree, pass_)) {
            *top++ = SweepItem(child, Walk);
        }
    };
    walk(0);
    while (top != bottom) {
        const std::uint32_t item = *--top;
        const auto i = static_cast<std::int32_t>(item >> 1);
        const SweepTree::Node& n = sweeps_.NodeAt(i);
        float s0 = Vector3::Dot(n.Normal, start) + n.D;
        if ((item & 1) == TestTriangles) {
            // The support radius of the box along the normal.
            float radius = std::fabs(n.Normal.X * extents_.X) + std::fabs(n.Normal.Y * extents_.Y) +
                           std::fabs(n.Normal.Z * extents_.Z);
            TestNode(i, s0, radius);
            continue;
        }
        float s1 = Vector3::Dot(n.Normal, end) + n.D;
        bool startFront = s0 >= -margin;
        bool startBack = s0 <= margin;
        bool endFront = s1 >= -margin;
        bool endBack = s1 <= margin;

        std::int32_t next = -1;
        if (endFront && !startFront) {
            next = n.Front;
        } else if (endBack && !startBack) {
            next = n.Back;
        }
        walk(next);
        bool approaching = (s0 < 0 && s1 >= s0) || (s0 >= 0 && s1 <= s0);
        if (approaching && (startFront || endFront) && (startBack || endBack) && SweepTree::MayTouch(n.Own, pass_)) {
            *top++ = SweepItem(i, TestTriangles);
        }
        if (startBack) {
            walk(n.Back);
        }
        if (startFront) {
            walk(n.Front);
        }
    }
}

void Bsp::TestNode(std::int32_t i, float s0, float radius) {
    const Node& n = NodeAt(i);
    float clamped = std::clamp(s0, -radius, radius);
    float g = Vector3::Dot(n.Normal, passMove_);
    if (g == 0) {
        return;
    }
    float t = (clamped - s0) / g;
    if (t < 0 || t > 1 || t > best_) {
        return;
    }
    Vector3 q = passStart_ + passMove_ * t;
    const int range = s0 < 0 ? 1 : 0;
    std::int32_t triangle = FirstTouching(i, range, q);
    if (triangle < 0) {
        float t2 = std::min(-s0 / g, 1.0f);
        // Rounding can give the movement along the normal the other sign than the ends' distances
        // when it is tiny; the centre would then meet the plane behind the start, off the pass.
        if (t2 < 0) {
            return;
        }
        triangle = FirstTouching(i, range, passStart_ + passMove_ * t2);
        // Where the centre reaches the plane lies beyond the first touch: such a contact must not
        // replace a nearer one met at another node (a floor split over two nodes would otherwise
        // let the box sink through it and stop at a wall further on).
        if (triangle < 0 || t2 > best_) {
            return;
        }
        t = t2;
    }
    // Kept only once a triangle touches: a plane that holds none leaves an earlier contact whole.
    contact_ = q;
    hitTriangle_ = triangle;
    hitNode_ = i;
    if (slideEnabled_) {
        Slide(n, t, g, radius);
    }
    best_ = t;
}

// A triangle whose rectangle misses the box's is passed over before the whole test; the
// rectangles lie together, so they are looked at before the flag words.
std::int32_t Bsp::FirstTouching(std::int32_t node, int range, Vector3 centre) const {
    const Node& n = NodeAt(node);
    const Range& triangles = RangeOf(n, range);
    const std::optional<Rect2> area = AreaOf(centre, extents_, PlaneIndex::AxesOf(n.Normal));
    const Rect2* rects = area ? sweeps_.RectsOf(node, range) : nullptr;
    return FirstPassing(triangles, index_.GridOf(node, range), area, [&](std::int32_t t) {
        return (rects == nullptr || rects[t - triangles.Begin].Overlaps(*area)) && (FlagsOf(t) & NotSolid) == 0 &&
               IsUsable(t) && Touches(t, n, centre);
    });
}

// Projects the triangle onto the coordinate planes across every axis the normal has a fair part
// of; it touches the box when each of those projections overlaps the box's rectangle.
bool Bsp::Touches(std::int32_t triangle, const Node& node, Vector3 centre) const {
    Vector3 corners[3];
    for (int k = 0; k < 3; ++k) {
        auto index = static_cast<std::size_t>(arena_->Indices[static_cast<std::size_t>(3 * triangle + k)]);
        corners[k] = arena_->Vertices[index] - centre;
    }
    return (std::fabs(node.Normal.X) < AxisPart || ProjectionOverlaps<0>(corners, extents_)) &&
           (std::fabs(node.Normal.Y) < AxisPart || ProjectionOverlaps<1>(corners, extents_)) &&
           (std::fabs(node.Normal.Z) < AxisPart || ProjectionOverlaps<2>(corners, extents_));
}

void Bsp::Slide(const Node& node, float t, float g, float radius) {
    Vector3 n = node.Normal;
    float p = Vector3::Dot(n, totalMove_);
    if (p * p > headOnLimit_) {
        slid_ = false;
        slideEnd_ = contact_;
        return;
    }
    slid_ = true;
    float k = (1 - t) * g;
    bool wall = (g <= 0 && 0 <= n.Z && n.Z < WallSlope) || (g >= 0 && -WallSlope < n.Z && n.Z <= 0);
    slideEnd_ = {passEnd_.X - k * n.X, passEnd_.Y - k * n.Y, wall ? passEnd_.Z : passEnd_.Z - k * n.Z};
    float clearance = radius + SlideClearance;
    float e = Distance(node, slideEnd_);
    if (std::fabs(e) <= clearance) {
        float push = e >= 0 ? clearance - e : -e - clearance;
        slideEnd_.X += n.X * push;
        slideEnd_.Y += n.Y * push;
        if (!wall) {
            slideEnd_.Z += n.Z * push;
        }
    }
}

std::int32_t Bsp::RayCast(Vector3 from, Vector3 to, int mode, Vector3& hit, int useArenaMask) {
    hit = to;
    mask_ = NotSolid | (useArenaMask == UseArenaMask ? arena_->SkipFlags : 0u);
    if (arena_->Nodes.empty()) {
        return -1;
    }
    return WalkRay(from, to, mode, hit);
}

std::int32_t Bsp::WalkRay(Vector3 from, Vector3 to, int mode, Vector3& hit) {
    stack_.clear();
    if (rays_.IsBuilt() && std::isfinite(PlaneIndex::LargestPart(from, to))) {
        return rays_.Cast(from, to, mode == FloorMode, mask_, *flags_, hit);
    }
    return WalkRayFrom(0, from, to, mode, hit, 0);
}

// Near side first, then the node's plane when the segment crosses it, then the far side; the
// stack holds, above its height at the start, the nodes whose near side is being walked. A
// segment that starts on a plane lies on the side it goes to. A segment lying in a plane meets
// the triangles on both sides of it only where they reach the plane, on their edges there, and
// the crossing rule gives such a point to the triangle on one side or the other: both sides are
// walked and the nearer hit taken (nested that way a bounded number of times).
std::int32_t Bsp::WalkRayFrom(std::int32_t root, Vector3 from, Vector3 to, int mode, Vector3& hit, int depth) {
    const std::size_t base = stack_.size();
    stack_.push_back(Item(root, Enter));
    while (stack_.size() > base) {
        std::int32_t item = stack_.back();
        stack_.pop_back();
        std::int32_t i = item / 2;
        const Node& n = NodeAt(i);
        float sFrom = Distance(n, from);
        float sTo = Distance(n, to);
        if (item % 2 == Enter) {
            if (sFrom == 0 && sTo == 0 && depth < InPlaneDepth) {
                std::int32_t triangle = NearerOfBothSides(i, from, to, mode, hit, depth + 1);
                if (triangle >= 0) {
                    stack_.resize(base);
                    return triangle;
                }
                continue;
            }
            stack_.push_back(Item(i, AfterNear));
            std::int32_t nearChild = sFrom > 0 || (sFrom == 0 && sTo >= 0) ? FrontOf(i) : BackOf(i);
            if (nearChild >= 0) {
                stack_.push_back(Item(nearChild, Enter));
            }
            continue;
        }
        if (sFrom * sTo >= 0) {
            continue;
        }
        Vector3 point;
        std::int32_t triangle = PlaneHit(i, from, to, sFrom, mode, point);
        if (triangle >= 0) {
            hit = point;
            stack_.resize(base);
            return triangle;
        }
        std::int32_t farChild = sFrom < 0 ? FrontOf(i) : BackOf(i);
        if (farChild >= 0) {
            stack_.push_back(Item(farChild, Enter));
        }
    }
    return -1;
}

std::int32_t Bsp::NearerOfBothSides(std::int32_t node, Vector3 from, Vector3 to, int mode, Vector3& hit, int depth) {
    Vector3 frontHit;
    Vector3 backHit;
    std::int32_t front = FrontOf(node) >= 0 ? WalkRayFrom(FrontOf(node), from, to, mode, frontHit, depth) : -1;
    std::int32_t back = BackOf(node) >= 0 ? WalkRayFrom(BackOf(node), from, to, mode, backHit, depth) : -1;
    if (back >= 0 && (front < 0 || Vector3::DistanceSquared(from, backHit) < Vector3::DistanceSquared(from, frontHit))) {
        hit = backHit;
        return back;
    }
    if (front >= 0) {
        hit = frontHit;
    }
    return front;
}

std::int32_t Bsp::PlaneHit(std::int32_t i, Vector3 from, Vector3 to, float sFrom, int mode, Vector3& hit) const {
    const Node& node = NodeAt(i);
    if (mode == FloorMode && std::fabs(node.Normal.Z) < FloorSlope) {
        return -1;
    }
    Vector3 segment = to - from;
    float q = Vector3::Dot(node.Normal, segment);
    float t = q == 0 ? 1.0f : -sFrom / q;
    hit = from + segment * t;
    if (mode == FloorMode) {
        return TriangleAt(i, node.Normal.Z < FloorSlope ? 1 : 0, hit);
    }
    std::int32_t triangle = TriangleAt(i, 0, hit);
    return triangle >= 0 ? triangle : TriangleAt(i, 1, hit);
}

std::int32_t Bsp::TriangleAt(std::int32_t node, int range, Vector3 point) const {
    const PlaneIndex::Axes axes = PlaneIndex::AxesOf(NodeAt(node).Normal);
    return FirstPassing(RangeOf(NodeAt(node), range), index_.GridOf(node, range), AreaOf(point, {}, axes), [&](std::int32_t t) {
        return (FlagsOf(t) & mask_) == 0 && IsUsable(t) && Contains(t, axes, point);
    });
}

// Point in triangle by counting the edges that cross the line v = 0 on the side u > 0.
bool Bsp::Contains(std::int32_t triangle, PlaneIndex::Axes axes, Vector3 point) const {
    float u[3];
    float v[3];
    for (int k = 0; k < 3; ++k) {
        auto index = static_cast<std::size_t>(arena_->Indices[static_cast<std::size_t>(3 * triangle + k)]);
        Vector3 corner = arena_->Vertices[index] - point;
        u[k] = Component(corner, axes.U);
        v[k] = Component(corner, axes.V);
    }
    int crossings = 0;
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        if ((v[i] >= 0) != (v[j] >= 0) && u[i] - (u[j] - u[i]) * v[i] / (v[j] - v[i]) > 0) {
            ++crossings;
        }
    }
    return crossings % 2 == 1;
}

std::int32_t Bsp::NodeOfTriangle(std::int32_t triangle) const {
    if (!firstNode_.empty()) {
        if (triangle < 0 || static_cast<std::size_t>(triangle) >= firstNode_.size()) {
            return 0;
        }
        return std::max(firstNode_[static_cast<std::size_t>(triangle)], 0);
    }
    auto holds = [triangle](const Range& range) { return range.Begin <= triangle && triangle < range.End; };
    for (std::int32_t i = 0; i < NodeCount(); ++i) {
        if (holds(NodeAt(i).First) || holds(NodeAt(i).Second)) {
            return i;
        }
    }
    return 0;
}

std::optional<Bsp::Surface> Bsp::TriangleSurface(std::int32_t triangle, Vector3 a, Vector3 b) const {
    if (arena_->Nodes.empty()) {
        return std::nullopt;
    }
    const Node& n = NodeAt(NodeOfTriangle(triangle));
    const Range& range = n.First.Begin <= triangle && triangle < n.First.End ? n.First : n.Second;
    float bestS = -1;
    std::optional<Surface> result;
    float dx = b.X - a.X;
    float dy = b.Y - a.Y;
    for (std::int32_t t = range.Begin; t < range.End; ++t) {
        if (!IsUsable(t)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            auto first = static_cast<std::size_t>(arena_->Indices[static_cast<std::size_t>(3 * t + k)]);
            auto second = static_cast<std::size_t>(arena_->Indices[static_cast<std::size_t>(3 * t + (k + 1) % 3)]);
            Vector3 e0 = arena_->Vertices[first];
            Vector3 edge = arena_->Vertices[second] - e0;
            float denominator = dx * edge.Y - dy * edge.X;
            if (denominator == 0) {
                continue;
            }
            float wx = e0.X - a.X;
            float wy = e0.Y - a.Y;
            float s = (wx * edge.Y - wy * edge.X) / denominator;
            float u = (wx * dy - wy * dx) / denominator;
            if (s < 0 || s > 1 || u < 0 || u > 1 || !(s > bestS)) {
                continue;
            }
            bestS = s;
            result = Surface{e0 + edge * u, edge};
        }
    }
    return result;
}

} // namespace Qor::Game::Collision
