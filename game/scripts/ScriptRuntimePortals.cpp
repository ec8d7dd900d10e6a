// Portals and arena tracking: the level description pairs portal boxes of neighbouring arenas by
// id; a movement that crosses one of its arena's portals in the portal's direction enters the
// arena on the other side. The player, objects that track their arena and the drawing camera are
// followed this way.

#include "game/scripts/ScriptRuntime.h"

#include "runtime/math/ScalarMath.h"

namespace Qor::Game::Scripts {

namespace {

constexpr std::int32_t kPortal = 6;
// Tolerance below a portal box within which a movement still counts as passing through it.
constexpr float kBelowTolerance = 5.0f;

bool Overlaps(float a, float b, float low, float high) {
    return ScalarMath::Max(a, b) >= low && high >= ScalarMath::Min(a, b);
}

} // namespace

const ScriptRuntime::SpotList& ScriptRuntime::GetArenaSpots(const std::string& arena) {
    if (SpotCache.ContainsKey(arena)) {
        return SpotCache.At(arena);
    }
    SpotList spots;
    if (const auto* info = Level->FindArenaInfo(arena); info != nullptr && info->Spots) {
        spots = *info->Spots;
    }
    SpotList& cached = SpotCache.GetOrAdd(arena);
    cached = std::move(spots);
    return cached;
}

void ScriptRuntime::BuildPortalTable() {
    Dictionary<std::int32_t, std::vector<std::string>> namesById;
    for (const auto& info : Level->Dti->ArenaInfos) {
        for (const Spot& spot : *info.Spots) {
            if (spot.Kind == kPortal) {
                namesById.GetOrAdd(spot.Number).push_back(info.Name);
            }
        }
    }
    for (const auto& [id, names] : namesById) {
        for (const std::string& q : names) {
            for (const std::string& r : names) {
                if (r != q) {
                    Portals.GetOrAdd({q, id}) = r;
                }
            }
        }
    }
}

bool ScriptRuntime::PortalCrossed(const Spot& spot, Vector3 from, Vector3 to) {
    const Vector3 lo = spot.Point;
    const Vector3 hi = spot.Point2;
    const bool x = Overlaps(from.X, to.X, lo.X, hi.X);
    const bool y = Overlaps(from.Y, to.Y, lo.Y, hi.Y);
    const bool z = Overlaps(from.Z, to.Z, lo.Z - kBelowTolerance, hi.Z);
    const float floor = lo.Z - 0.5f;
    switch (spot.Direction()) {
    case 0: return y && z && from.X >= lo.X && to.X < lo.X;
    case 1: return y && z && from.X <= lo.X && to.X > lo.X;
    case 2: return x && z && from.Y >= lo.Y && to.Y < lo.Y;
    case 3: return x && z && from.Y <= lo.Y && to.Y > lo.Y;
    case 6: return x && y && from.Z >= floor && to.Z < floor;
    case 7: return x && y && from.Z <= floor && to.Z > floor;
    default: break;
    }
    // The side of the box's diagonal from (x0, y0) to (x1, y1) on which the end point lies.
    const float side = (hi.Y - lo.Y) * (to.X - lo.X) - (to.Y - lo.Y) * (hi.X - lo.X);
    const bool inside = x && y && z;
    return spot.Direction() == 5 ? inside && side > 0 : inside && side < 0;
}

std::string ScriptRuntime::TrackArena(const std::string& arena, Vector3 from, Vector3 to) {
    for (const Spot& spot : GetArenaSpots(arena)) {
        std::string other;
        if (spot.Kind == kPortal && PortalCrossed(spot, from, to) && Portals.TryGetValue({arena, spot.Number}, other)) {
            return other;
        }
    }
    return {};
}

bool ScriptRuntime::IsPortalNeighbour(const std::string& arena, const std::string& candidate) {
    for (const Spot& spot : GetArenaSpots(arena)) {
        if (spot.Kind != kPortal) {
            continue;
        }
        std::string other; // a portal without an entry leads to the empty name
        Portals.TryGetValue({arena, spot.Number}, other);
        if (other == candidate) {
            return true;
        }
    }
    return false;
}

std::string ScriptRuntime::UpdateCurrentArena() {
    const std::string candidate = Space->ArenaNameAt(PlayerPosition).value_or(std::string());
    if (CurrentArena.empty()) {
        return candidate;
    }
    return IsPortalNeighbour(CurrentArena, candidate) ? candidate : CurrentArena;
}

void ScriptRuntime::TrackPlayerArena() {
    std::string arena;
    if (UsesOldScripts()) {
        arena = UpdateCurrentArena();
    } else if (!CurrentArena.empty()) {
        arena = TrackArena(CurrentArena, PreviousPlayerPosition, PlayerPosition);
    } else {
        arena = Space->ArenaNameAt(PlayerPosition).value_or(std::string());
    }
    if (!arena.empty() && arena != CurrentArena) {
        ChangePlayerArena(arena);
    }
}

void ScriptRuntime::UpdateObjectArena(Object& object) {
    std::string arena = TrackArena(object.Arena, object.PreviousPosition, object.Position);
    if (!arena.empty()) {
        object.Arena = std::move(arena);
    }
}

std::string ScriptRuntime::CameraArena(Vector3 camera) {
    if (ActiveArenaList.size() < 2) {
        return CurrentArena;
    }
    const std::string arena = TrackArena(CurrentArena, PlayerPosition + Vector3(0, 0, 3), camera);
    return arena == SecondArena ? SecondArena : CurrentArena;
}

} // namespace Qor::Game::Scripts
