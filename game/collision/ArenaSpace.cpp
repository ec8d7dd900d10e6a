/*
 * Answers how boxes, rays and points meet the level's arenas, each kept as a Bsp with its bounds
 * and volume. The entries are sorted from smallest to largest volume, so where bounds overlap the
 * smallest arena is asked first. Most queries use the active arenas set by SetActive and fall back
 * on the bounds around a point when none are active. Arenas must be added before SetActive, which
 * drops names it cannot find. The movement and ray queries share scratch lists, so they must not
 * run at the same time on one object.
 */
#include "game/collision/ArenaSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Qor::Game::Collision {
namespace {

// Passed to the sweep of the first arena in MoveAndSlide; the other sweeps here pass 0.
constexpr int SlidingPasses = 4;
// A contact plane whose normal z is below this is no floor.
constexpr float FloorSlope = 0.5f;

// The player's collision box relative to the feet. Both sizes share BoxHalfHeight and differ in
// half width and centre height. Centre changes only Z, so feet and centre have the same X and Y.
struct BoxSize {
    float HalfWidth;
    float CentreHeight;

    Vector3 HalfExtents() const { return {HalfWidth, HalfWidth, ArenaSpace::BoxHalfHeight}; }
    Vector3 Centre(Vector3 feet) const { return {feet.X, feet.Y, feet.Z + CentreHeight}; }
};

BoxSize PlayerBox(bool smallBox) {
    return smallBox ? BoxSize{ArenaSpace::SmallHalfWidth, ArenaSpace::SmallCentreHeight}
                    : BoxSize{ArenaSpace::NormalHalfWidth, ArenaSpace::NormalCentreHeight};
}

bool Contains(const std::vector<Bsp*>& list, const Bsp* bsp) {
    return std::find(list.begin(), list.end(), bsp) != list.end();
}

} // namespace

// An arena without vertices has no bounds and is ignored, as is one already added; the same object
// counts as a repeat, not the same name.
void ArenaSpace::Add(std::shared_ptr<const Formats::Arena> arena, const std::vector<std::int32_t>* flags) {
    if (arena->Vertices.empty()) {
        return;
    }
    for (const Entry& entry : entries_) {
        if (entry.Bsp->GetArena() == arena) {
            return;
        }
    }
    Entry entry;
    entry.Min = entry.Max = arena->Vertices.front();
    for (const Vector3& v : arena->Vertices) {
        entry.Min = Vector3::Min(entry.Min, v);
        entry.Max = Vector3::Max(entry.Max, v);
    }
    entry.Volume = (entry.Max.Z - entry.Min.Z) * ((entry.Max.Y - entry.Min.Y) * (entry.Max.X - entry.Min.X));
    entry.Bsp = std::make_shared<Collision::Bsp>(std::move(arena), flags);
    // After the last entry whose volume is not larger: equal volumes keep the order of adding.
    auto at = entries_.end();
    // With volumes 10, 20, 20 in the list, a new 20 goes to the end and a new 15 goes between 10
    // and the first 20.
    while (at != entries_.begin() && entry.Volume < std::prev(at)->Volume) {
        --at;
    }
    entries_.insert(at, std::move(entry));
}

// The list keeps the order of the names, and its front is the arena ProbeArena gives. If no name
// is known it ends up empty, which turns the lookup by bounds back on. The raw pointers stay good
// when Add moves entries, since each Bsp is a separate object owned by its entry.
void ArenaSpace::SetActive(const std::vector<std::string>& names) {
    active_.clear();
    for (const std::string& name : names) {
        if (const Entry* entry = FindByName(name)) {
            active_.push_back(entry->Bsp.get());
        }
    }
}

const ArenaSpace::Entry* ArenaSpace::FindByName(const std::string& name) const {
    for (const Entry& entry : entries_) {
        if (entry.Bsp->GetArena()->Name == name) {
            return &entry;
        }
    }
    return nullptr;
}

bool ArenaSpace::Holds(const Entry& entry, Vector3 p) const {
    Formats::Box grown{entry.Min - Vector3(BoundsMargin, BoundsMargin, BoundsMargin),
                       entry.Max + Vector3(BoundsMargin, BoundsMargin, BoundsMargin)};
    return grown.Contains(p);
}

std::vector<Bsp*> ArenaSpace::ArenasAt(Vector3 point) const {
    std::vector<Collision::Bsp*> list;
    ArenasAt(point, list);
    return list;
}

// Appends without clearing and skips arenas already listed, so a caller can collect the arenas of
// two points in one list.
void ArenaSpace::ArenasAt(Vector3 point, std::vector<Collision::Bsp*>& list) const {
    for (const Entry& entry : entries_) {
        if (Holds(entry, point) && !Contains(list, entry.Bsp.get())) {
            list.push_back(entry.Bsp.get());
        }
    }
}

Bsp* ArenaSpace::FirstArenaAt(Vector3 point) const {
    for (const Entry& entry : entries_) {
        if (Holds(entry, point)) {
            return entry.Bsp.get();
        }
    }
    return nullptr;
}

std::optional<std::string> ArenaSpace::ArenaNameAt(Vector3 point) const {
    if (const Collision::Bsp* bsp = FirstArenaAt(point)) {
        return bsp->GetArena()->Name;
    }
    return std::nullopt;
}

// The reference is to a member list: a later call may refill the scratch list, and SetActive
// rewrites the active one.
const std::vector<Bsp*>& ArenaSpace::QueryArenas(Vector3 point) {
    if (!active_.empty()) {
        return active_;
    }
    queryScratch_.clear();
    ArenasAt(point, queryScratch_);
    return queryScratch_;
}

// With active arenas the point is not looked at: the first active arena answers wherever the point
// lies.
Bsp* ArenaSpace::ProbeArena(Vector3 point) const {
    return active_.empty() ? FirstArenaAt(point) : active_.front();
}

// Sweeps the player's box from the feet position along delta. The first arena is swept with the
// sliding passes; the others are tried only while nothing has been hit, each against the end the
// sweep before it reached. The result names the arena, triangle and node of the hit, or null and
// -1.
ArenaSpace::MoveResult ArenaSpace::MoveAndSlide(Vector3 position, Vector3 delta, bool smallBox, float headOnFactor) {
    BoxSize box = PlayerBox(smallBox);
    const std::vector<Collision::Bsp*>* arenas = &active_;
    if (active_.empty()) {
        moveScratch_.clear();
        ArenasAt(position, moveScratch_);
        ArenasAt(position + delta, moveScratch_);
        // Outside every arena there is nothing to hit, so the whole move is made.
        if (moveScratch_.empty()) {
            return MoveResult{position + delta, -1, nullptr, -1};
        }
        arenas = &moveScratch_;
    }
    Vector3 start = box.Centre(position);
    Vector3 reached;
    std::int32_t node = -1;
    Collision::Bsp* bsp = arenas->front();
    std::int32_t triangle = bsp->Sweep(start, start + delta, box.HalfExtents(), SlidingPasses, headOnFactor, reached, node);
    for (std::size_t i = 1; triangle == -1 && i < arenas->size(); ++i) {
        bsp = (*arenas)[i];
        // Copied because the sweep writes its own end point into reached.
        Vector3 end = reached;
        triangle = bsp->Sweep(start, end, box.HalfExtents(), 0, headOnFactor, reached, node);
    }
    // The sweep works on the box centre; adding its displacement to the feet position leaves the
    // centre height out of the result.
    return MoveResult{position + (reached - start), triangle, triangle != -1 ? bsp : nullptr, node};
}

// Moves against the arenas first, then sweeps the straight line from the start to that result
// against the solids. If a solid is in the way, the move is made again from the start, level, up
// to the blocked point, so the arenas also limit the shortened path.
ArenaSpace::MoveResult ArenaSpace::Move(Vector3 position, Vector3 delta, bool smallBox, float headOnFactor,
                                        std::span<const Solids::Solid> solids) {
    MoveResult moved = MoveAndSlide(position, delta, smallBox, headOnFactor);
    if (solids.empty()) {
        return moved;
    }
    BoxSize box = PlayerBox(smallBox);
    Solids::SweepResult blocked =
        Solids::SweepBox(box.Centre(position), box.Centre(moved.Position), box.HalfExtents(), solids);
    if (!blocked.Hit) {
        return moved;
    }
    MoveResult toFace = MoveAndSlide(
        position, {blocked.Point.X - position.X, blocked.Point.Y - position.Y, 0}, smallBox, headOnFactor);
    // The second move had no vertical part, so the height comes from the first; the triangle,
    // arena and node are those of the second.
    toFace.Position.Z = moved.Position.Z;
    return toFace;
}

// Tells how far the box has sunk into the plane of the hit node, measured straight up; 0 without a
// valid node or floor. The box's reach along the normal, less its centre's distance from the
// plane, is divided by the normal's z. For a level floor at height 10 (normal z 1, D -10) this is
// BoxHalfHeight - (p.Z + SmallCentreHeight - 10). The small box's measures are used whichever box
// was moved.
float ArenaSpace::FloorDepth(const MoveResult& result) const {
    if (result.Bsp == nullptr || result.Node < 0 || result.Node >= result.Bsp->NodeCount()) {
        return 0;
    }
    const Formats::Arena::Node& node = result.Bsp->NodeAt(result.Node);
    Vector3 n = node.Normal;
    float d = node.D;
    // A plane stored facing down is turned over, normal and D together, so that both sides of a
    // floor give the same depth.
    if (n.Z < 0) {
        n = -n;
        d = -d;
    }
    if (n.Z < FloorSlope) {
        return 0;
    }
    const Vector3& p = result.Position;
    float depth = (BoxHalfHeight * n.Z + std::fabs(SmallHalfWidth * n.Y) + std::fabs(SmallHalfWidth * n.X) -
                   (d + (p.Z + SmallCentreHeight) * n.Z + p.Y * n.Y + p.X * n.X)) /
                  n.Z;
    // NaN is passed on as it is; the comparison alone would turn it into 0.
    return depth > 0 || std::isnan(depth) ? depth : 0;
}

// Tests the arenas whose bounds hold either end, whatever is active, and keeps the hit nearest to
// from. Without a hit, hit stays at to.
bool ArenaSpace::RayCast(Vector3 from, Vector3 to, Vector3& hit) {
    hit = to;
    moveScratch_.clear();
    ArenasAt(from, moveScratch_);
    ArenasAt(to, moveScratch_);
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (Collision::Bsp* bsp : moveScratch_) {
        Vector3 point;
        if (bsp->RayCast(from, to, Bsp::FloorMode, point, 0) < 0) {
            continue;
        }
        float distance = Vector3::DistanceSquared(point, from);
        if (distance < best) {
            best = distance;
            hit = point;
            found = true;
        }
    }
    return found;
}

// Gives the hit of the first arena in query order that has one, which need not be the nearest.
std::optional<ArenaSpace::SegmentHit> ArenaSpace::RayCastFirst(Vector3 from, Vector3 to) {
    for (Collision::Bsp* bsp : QueryArenas(from)) {
        Vector3 point;
        std::int32_t triangle = bsp->RayCast(from, to, Bsp::FloorMode, point, 0);
        if (triangle >= 0) {
            return SegmentHit{bsp, triangle, point};
        }
    }
    return std::nullopt;
}

// Compares the hits of all active arenas; with none active it tests only the smallest arena around
// from.
std::optional<ArenaSpace::SegmentHit> ArenaSpace::RayCastNearest(Vector3 from, Vector3 to) {
    std::optional<SegmentHit> nearest;
    const auto test = [&](Collision::Bsp* bsp) {
        Vector3 point;
        const std::int32_t triangle = bsp->RayCast(from, to, Bsp::AllSurfaces, point, 0);
        if (triangle >= 0 &&
            (!nearest || Vector3::DistanceSquared(from, point) < Vector3::DistanceSquared(from, nearest->Point))) {
            nearest = SegmentHit{bsp, triangle, point};
        }
    };
    if (!active_.empty()) {
        for (Collision::Bsp* bsp : active_) {
            test(bsp);
        }
    } else if (Collision::Bsp* first = FirstArenaAt(from)) {
        test(first);
    }
    return nearest;
}

// Outside every arena nothing blocks, so the answer is false.
bool ArenaSpace::IsBlocked(Vector3 from, Vector3 to) {
    Collision::Bsp* bsp = ProbeArena(from);
    Vector3 point;
    return bsp != nullptr && bsp->RayCast(from, to, Bsp::AllSurfaces, point, 0) >= 0;
}

// True means the box gets through, the opposite sense to IsBlocked; without an arena the way is
// free.
bool ArenaSpace::SweepAt(Vector3 from, Vector3 to, Vector3 halfExtents) {
    Collision::Bsp* bsp = ProbeArena(from);
    if (bsp == nullptr) {
        return true;
    }
    Vector3 reached;
    std::int32_t node = -1;
    return bsp->Sweep(from, to, halfExtents, 0, 0, reached, node) == -1;
}

std::optional<ArenaSpace::SweepHit> ArenaSpace::SweepCamera(Vector3 from, Vector3 to, Vector3 halfExtents) {
    for (Collision::Bsp* bsp : QueryArenas(from)) {
        Vector3 reached;
        std::int32_t node = -1;
        // The node is tested as well because NodeAt needs a valid index.
        if (bsp->Sweep(from, to, halfExtents, 0, 0, reached, node) >= 0 && node >= 0) {
            return SweepHit{reached, bsp->NodeAt(node)};
        }
    }
    return std::nullopt;
}

// Uses the bottom of the arenas' bounds, not their floor surfaces: bottoms at -5 and 2 give -5.
// The probed arena counts even when the point is outside its bounds, as an active one may be.
std::optional<float> ArenaSpace::LowestFloorAt(Vector3 point) const {
    const Collision::Bsp* probe = ProbeArena(point);
    std::optional<float> lowest;
    for (const Entry& entry : entries_) {
        if (entry.Bsp.get() == probe || Holds(entry, point)) {
            lowest = lowest ? std::min(*lowest, entry.Min.Z) : entry.Min.Z;
        }
    }
    return lowest;
}

} // namespace Qor::Game::Collision
