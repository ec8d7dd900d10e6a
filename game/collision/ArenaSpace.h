#pragma once
// The collision world of a level session: one entry per collidable arena with its Bsp and its
// bounds, kept in order of volume (smallest first), and the list of active arenas that the level
// screen sets every frame. On top of the per-arena queries it answers which arenas hold a point,
// moves the player's box with sliding over several arenas and against the solid boxes of script
// objects, measures how deep the small box sits in a floor, probes segments and boxes, and finds
// the lowest floor under a point.
//
// A point belongs to an arena when it lies in the arena's bounds grown by 2 on every side. Lists
// of arenas hold non-owning pointers to the entries' Bsp objects, which live as long as the
// space (entries are never removed). Queries refill member scratch lists and use the Bsps'
// working state: queries on one space must not overlap.

#include "formats/geometry/Arena.h"
#include "game/collision/Bsp.h"
#include "game/collision/Solids.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Qor::Game::Collision {

class ArenaSpace {
public:
    struct Entry {
        std::shared_ptr<Collision::Bsp> Bsp;
        // Bounds of the arena's vertices.
        Vector3 Min;
        Vector3 Max;
        float Volume = 0;
    };

    struct MoveResult {
        Vector3 Position;
        // -1 when the move ended without contact.
        std::int32_t Triangle = -1;
        // The arena of the contact; null without one.
        Collision::Bsp* Bsp = nullptr;
        // The node of the last contact plane, -1 without one.
        std::int32_t Node = -1;
    };

    struct SegmentHit {
        Collision::Bsp* Bsp = nullptr;
        std::int32_t Triangle = -1;
        Vector3 Point;
    };

    struct SweepHit {
        // The box centre at the contact.
        Vector3 Point;
        // A copy of the touched node's record.
        Formats::Arena::Node Node;
    };

    // The player's box: half extents (w, w, 2.5) with the centre h above the feet.
    static constexpr float NormalHalfWidth = 0.6f;
    static constexpr float NormalCentreHeight = 3.0f;
    static constexpr float SmallHalfWidth = 0.4f;
    static constexpr float SmallCentreHeight = 2.51f;
    static constexpr float BoxHalfHeight = 2.5f;
    // How far an arena's bounds are grown for the point tests.
    static constexpr float BoundsMargin = 2.0f;

    // Adds an arena with the session's flags of its triangles (read live, kept by the caller;
    // null for the arena's own). An arena without vertices, or one already added, is left out.
    void Add(std::shared_ptr<const Formats::Arena> arena, const std::vector<std::int32_t>* flags = nullptr);
    // The arenas of those names, in the given order; names without an entry are skipped.
    void SetActive(const std::vector<std::string>& names);

    const std::vector<Entry>& Entries() const { return entries_; }
    const std::vector<Collision::Bsp*>& Active() const { return active_; }
    // The entry of the first arena with that name, or null.
    const Entry* FindByName(const std::string& name) const;

    // Every arena that holds the point, smallest volume first.
    std::vector<Collision::Bsp*> ArenasAt(Vector3 point) const;
    // Appends every arena that holds the point and is not in the list yet.
    void ArenasAt(Vector3 point, std::vector<Collision::Bsp*>& list) const;
    Collision::Bsp* FirstArenaAt(Vector3 point) const;
    std::optional<std::string> ArenaNameAt(Vector3 point) const;
    // The active arenas, or those that hold the point when none is active.
    const std::vector<Collision::Bsp*>& QueryArenas(Vector3 point);

    // Moves the player's box by delta: the first arena slides it along up to four planes, every
    // further arena can only stop it.
    MoveResult MoveAndSlide(Vector3 position, Vector3 delta, bool smallBox, float headOnFactor);
    // MoveAndSlide, then against the solids: a solid in the way gives a flat move toward its face
    // that keeps the height of the first move.
    MoveResult Move(Vector3 position, Vector3 delta, bool smallBox, float headOnFactor,
                    std::span<const Solids::Solid> solids);
    // The lift that takes the small box out of the floor plane it touched; 0 for no floor.
    float FloorDepth(const MoveResult& result) const;

    // The nearest floor or ceiling that the segment crosses in the arenas at its ends, whatever
    // is active; hit receives it, or the segment's end.
    bool RayCast(Vector3 from, Vector3 to, Vector3& hit);
    // The floor or ceiling hit of the first arena (in query order) that reports one.
    std::optional<SegmentHit> RayCastFirst(Vector3 from, Vector3 to);
    // The hit nearest the segment's start on any surface of the active arenas (of the first arena
    // at the start when none is active), or nothing.
    std::optional<SegmentHit> RayCastNearest(Vector3 from, Vector3 to);
    // True when the segment crosses any surface of the first active arena (or of the first arena
    // at its start).
    bool IsBlocked(Vector3 from, Vector3 to);
    // True when the box can go the whole way in that same arena.
    bool SweepAt(Vector3 from, Vector3 to, Vector3 halfExtents);
    // The first contact of the box in the query arenas, or nothing.
    std::optional<SweepHit> SweepCamera(Vector3 from, Vector3 to, Vector3 halfExtents);
    // The lowest bottom of the arenas that hold the point and of the first active one.
    std::optional<float> LowestFloorAt(Vector3 point) const;

private:
    bool Holds(const Entry& entry, Vector3 point) const;
    // The first active arena, or the first arena at the point when none is active.
    Collision::Bsp* ProbeArena(Vector3 point) const;

    std::vector<Entry> entries_;
    std::vector<Collision::Bsp*> active_;
    std::vector<Collision::Bsp*> moveScratch_;
    std::vector<Collision::Bsp*> queryScratch_;
};

} // namespace Qor::Game::Collision
