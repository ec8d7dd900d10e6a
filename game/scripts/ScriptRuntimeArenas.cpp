// Arena states and arena switching: the current arena (where the player is) and a second one,
// shown (and optionally active) beside it. Only the objects of active arenas run; the first time
// an arena is shown its placed objects are spawned; objects whose arena leaves the shown set fall
// silent (or, when temporary, are removed) and those whose arena enters it sound again.

#include "game/scripts/ScriptRuntime.h"

#include "runtime/math/ScalarMath.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace Qor::Game::Scripts {

namespace {

// Spot kinds read here.
constexpr std::int32_t kShowTrigger = 1;
constexpr std::int32_t kNumberedPlacement = 2;
constexpr std::int32_t kNeighbourTrigger = 3;
constexpr std::int32_t kPickupPlacement = 4;
constexpr std::int32_t kPortal = 6;

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A missing key reads as 0, the same as a stored 0, so callers pass 0 on as the script value
// instead of failing.
std::int32_t TableValue(const Formats::Cmi::NameTable& table, const std::string& key) {
    std::int32_t value = 0;
    return table.TryGetValue(key, value) ? value : 0;
}

// Whether the segment from a to b crosses the edge from c to d (x and y only); both parameters
// within 0..1, ends included, parallel edges never.
bool SegmentsCross(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    const float rx = b.X - a.X;
    const float ry = b.Y - a.Y;
    const float sx = d.X - c.X;
    const float sy = d.Y - c.Y;
    // Solves a + t*r = c + u*s through 2D cross products. For a=(0,0), b=(2,0), c=(1,-1), d=(1,1)
    // the denominator is 4 and t = u = 0.5, so they cross. A path of zero length also gives 0 here
    // and crosses nothing.
    const float denominator = rx * sy - ry * sx;
    if (denominator == 0) {
        return false;
    }
    const float qx = c.X - a.X;
    const float qy = c.Y - a.Y;
    const float t = (qx * sy - qy * sx) / denominator;
    const float u = (qx * ry - qy * rx) / denominator;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

} // namespace

bool ScriptRuntime::IsNoArena(const std::string& arena) {
    return arena.empty() || arena == "NONE";
}

bool ScriptRuntime::ArchiveHas(const std::string& arena) const {
    return Level->Mto && Level->Mto->Contains(arena);
}

std::shared_ptr<IScriptRuntime::ArenaState> ScriptRuntime::GetArenaState(const std::string& arena) {
    return ArenaStateOf(arena);
}

// Creates the state on first request and keeps it, so the arena's script value is looked up once
// and later callers share the same object.
std::shared_ptr<ScriptRuntime::ArenaState> ScriptRuntime::ArenaStateOf(const std::string& arena) {
    std::shared_ptr<ArenaState> state;
    if (ArenaStates.TryGetValue(arena, state)) {
        return state;
    }
    state = std::make_shared<ArenaState>(arena, TableValue(ScriptFile->ArenaScripts, arena));
    ArenaStates.GetOrAdd(arena) = state;
    return state;
}

void ScriptRuntime::ShowArena(const std::string& arena) {
    if (IsNoArena(arena)) {
        SecondArena.clear();
        SecondActive = false;
        return;
    }
    // The current arena may be passed too: SecondArena then stays as it is, and the rest of the
    // method still runs. The player's arena gets its objects spawned this way after a change or
    // teleport.
    if (arena != CurrentArena) {
        if (arena == SecondArena) {
            SecondActive = true;
            auto state = ArenaStateOf(arena);
            if (!state->Started) {
                // Set before spawning, so that a spawn script that shows this arena again does not
                // place its objects twice.
                state->Started = true;
                SpawnArenaObjects(arena);
            }
            return;
        }
        SecondArena = arena;
    }
    if (ArchiveHas(arena)) {
        LastMtoArena = arena;
    }
    SwapConnectorsToward(arena);
    SecondActive = true;
    auto state = ArenaStateOf(arena);
    if (!state->Started) {
        state->Started = true;
        SpawnArenaObjects(arena);
    }
}

// Puts the arena beside the current one without activating it or spawning its objects; a later
// ShowArena does both. The early return for the present second arena keeps it active if it already
// was.
void ScriptRuntime::SetNeighbourArena(const std::string& arena) {
    if (IsNoArena(arena) || arena == SecondArena) {
        return;
    }
    SecondArena = arena;
    if (ArchiveHas(arena)) {
        LastMtoArena = arena;
    }
    SwapConnectorsToward(arena);
    SecondActive = false;
}

// Flips live doors that stand in a third arena and connect to this one. With A current and B
// passed, portals of B leading to A are skipped, while a door in C that connects to B is flipped.
// The loop walks Objects itself, so FlipDoor must not add or remove objects.
void ScriptRuntime::SwapConnectorsToward(const std::string& arena) {
    for (const Spot& spot : GetArenaSpots(arena)) {
        if (spot.Kind != kPortal) {
            continue;
        }
        std::string other;
        if (!Portals.TryGetValue({arena, spot.Number}, other) || other == CurrentArena ||
            (SecondActive && other == SecondArena)) {
            continue;
        }
        for (const ObjectPtr& object : Objects) {
            if (!object->Dead && (object->Flags & DoorFlag) != 0 && object->Arena == other &&
                object->Connects == arena) {
                FlipDoor(*object);
            }
        }
    }
}

void ScriptRuntime::SpawnArenaObjects(const std::string& arena) {
    // The spot list is copied: spawn scripts may look up other arenas' spots meanwhile.
    const SpotList spots = GetArenaSpots(arena);
    // The controller is dereferenced for each placement, so it has to exist before an arena with
    // placed objects is first shown.
    const ObjectPtr controller = ArenaStateOf(arena)->Controller;
    for (const Spot& spot : spots) {
        if (spot.Kind == kNumberedPlacement) {
            // Numbered placements have a script each: spot Crate number 3 in arena A looks up
            // "A$Crate_3". Pickups below share one key per name, "A$Crate", and spawn with number
            // -1.
            const std::int32_t script =
                TableValue(ScriptFile->ObjectScripts, fmt::format("{}${}_{}", arena, spot.Name, spot.Number));
            SpawnObject(*controller, spot.Name, spot.Point, spot.Angle(), spot.Number, script, 0);
        } else if (spot.Kind == kPickupPlacement) {
            const std::int32_t script = TableValue(ScriptFile->ObjectScripts, fmt::format("{}${}", arena, spot.Name));
            if (ObjectPtr object = SpawnObject(*controller, spot.Name, spot.Point, spot.Angle(), -1, script, 0)) {
                object->Flags |= PlacedPickupFlags;
                object->Health = 1;
            }
        }
    }
}

// The arena left behind becomes the second one, except on the first call, when there is none. The
// argument is read after SecondArena is overwritten, so it must not be a reference to that member.
void ScriptRuntime::ChangePlayerArena(const std::string& arena) {
    if (!CurrentArena.empty()) {
        SecondArena = CurrentArena;
        Player->SlipTimer();
    }
    // Must come before ShowArena: the connector swap skips doors of the second arena only while it
    // is active, and the arena just left should keep its doors.
    SecondActive = true;
    CurrentArena = arena;
    ShowArena(arena);
}

// An empty arena name means a move within the current arena: only the placement and the white
// flash happen, and the arena fields stay untouched.
void ScriptRuntime::TeleportPlayer(const std::string& arena, Vector3 position, float yaw) {
    if (!arena.empty()) {
        if (OnArenaVisible) {
            OnArenaVisible(arena);
        }
        AddArenaToSpace(arena);
        const std::string old = CurrentArena;
        CurrentArena = arena;
        ChooseSecondAfterTeleport(arena, old);
        ShowArena(arena);
        // Trigger tests use the segment from the previous to the present position; without this
        // reset it would run from the old place to the destination and could fire triggers in
        // between.
        PreviousPlayerPosition = position;
        Teleported = true;
    }
    Player->PlaceAt(position, yaw);
    if (arena.empty() && Player->white_flash < 255) {
        Player->white_flash = 255; // a NaN compares false and stays
    }
}

// A target held by the archive stands alone. Any other target keeps the present second arena if it
// is the target itself, the arena just left, or if LastMtoArena borders the target; otherwise the
// first archive arena in list order that borders it is taken, or none.
void ScriptRuntime::ChooseSecondAfterTeleport(const std::string& target, const std::string& old) {
    if (ArchiveHas(target)) {
        SecondArena.clear();
        SecondActive = false;
        return;
    }
    if (target == SecondArena || target == old || IsPortalNeighbour(LastMtoArena, target)) {
        return;
    }
    std::string found;
    for (const auto& info : Level->Dti->ArenaInfos) {
        if (ArchiveHas(info.Name) && IsPortalNeighbour(info.Name, target)) {
            found = info.Name;
            break;
        }
    }
    SecondArena = found;
    SecondActive = false;
    if (!found.empty()) {
        LastMtoArena = found;
        SwapConnectorsToward(found);
    }
}

void ScriptRuntime::ActivateArenaCollision(const std::string& arena) {
    if (OnArenaVisible) {
        OnArenaVisible(arena);
    }
    AddArenaToSpace(arena);
}

void ScriptRuntime::AddArenaToSpace(const std::string& arena) {
    // The collision world reads the session's copy of the arena's triangle flags.
    if (auto found = Level->FindArena(arena)) {
        const auto index = Level->IndexOf(*found);
        Space->Add(found, index ? &Level->FlagsOf(*index) : nullptr);
    }
}

// An index outside the list gives an empty name, which ShowArena treats as no arena.
std::string ScriptRuntime::ArenaOfListEntry(std::int32_t index) const {
    const auto& infos = Level->Dti->ArenaInfos;
    if (index < 0 || static_cast<std::size_t>(index) >= infos.size()) {
        return {};
    }
    return infos[static_cast<std::size_t>(index)].Name;
}

// Fires when the move ends inside the box or crosses an edge, so fast passes and exits count too.
// For a box from 0 to 10, going from (-5,5) to (15,5) fires although both ends are outside.
// Standing still at x = 10 does not, since the upper bounds are exclusive. Height is ignored.
bool ScriptRuntime::TriggerFires(const Spot& spot, Vector3 from, Vector3 to) {
    const float x0 = ScalarMath::Min(spot.Point.X, spot.Point2.X);
    const float x1 = ScalarMath::Max(spot.Point.X, spot.Point2.X);
    const float y0 = ScalarMath::Min(spot.Point.Y, spot.Point2.Y);
    const float y1 = ScalarMath::Max(spot.Point.Y, spot.Point2.Y);
    if (x0 <= to.X && to.X < x1 && y0 <= to.Y && to.Y < y1) {
        return true;
    }
    const Vector3 corners[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    for (int i = 0; i < 4; ++i) {
        if (SegmentsCross(from, to, corners[i], corners[(i + 1) % 4])) {
            return true;
        }
    }
    return false;
}

bool ScriptRuntime::IsFiringTrigger(const Spot& spot) const {
    return (spot.Kind == kShowTrigger || spot.Kind == kNeighbourTrigger) &&
           TriggerFires(spot, PreviousPlayerPosition, PlayerPosition);
}

void ScriptRuntime::CheckArenaTriggers() {
    const SpotList& current = GetArenaSpots(CurrentArena);
    // Most ticks no trigger fires, and testing changes nothing; the list is copied only when one
    // fires, because what a trigger shows may look up other arenas' spots and run spawn scripts.
    if (std::none_of(current.begin(), current.end(), [this](const Spot& spot) { return IsFiringTrigger(spot); })) {
        return;
    }
    const SpotList spots = current;
    for (const Spot& spot : spots) {
        // Tested again for each spot, because an earlier trigger's spawn scripts may have moved
        // the player in the meantime.
        if (!IsFiringTrigger(spot)) {
            continue;
        }
        const std::string arena = ArenaOfListEntry(spot.Number);
        if (spot.Kind == kShowTrigger) {
            ShowArena(arena);
        } else if (!arena.empty()) {
            SetNeighbourArena(arena);
        } else {
            // SetNeighbourArena ignores an empty name, so removing the second arena has to go
            // through ShowArena.
            ShowArena({});
        }
    }
}

// Turns the arena fields, which the other methods change at once, into the shown and active lists
// and applies the effects to objects. Until it runs, the lists still describe the previous state.
void ScriptRuntime::SwitchActiveArenas() {
    ShownArenaScratch.assign(1, CurrentArena);
    ActiveArenaScratch.assign(1, CurrentArena);
    if (!SecondArena.empty()) {
        ShownArenaScratch.push_back(SecondArena);
        if (SecondActive) {
            ActiveArenaScratch.push_back(SecondArena);
        }
    }
    // The comparison includes order, but the loop tests membership: going from A, B to B, A enters
    // the block yet stops and starts no sound.
    if (ShownArenaScratch != ShownArenaList) {
        // Iterates over a copy because deleting an object may change Objects during the loop.
        const std::vector<ObjectPtr> objects = Objects;
        for (const ObjectPtr& object : objects) {
            const bool wasShown = Contains(ShownArenaList, object->Arena);
            const bool isShown = Contains(ShownArenaScratch, object->Arena);
            if (wasShown && !isShown) {
                if ((object->Flags & TemporaryFlags) != 0) {
                    ForgetItem(*object);
                    DeleteObject(*object);
                } else {
                    Mixer->Stop(object->LoopSoundHandle);
                    object->LoopSoundHandle = 0;
                }
            } else if (isShown && !wasShown && !object->LoopSoundName.empty()) {
                object->LoopSoundHandle = PlaySoundOnObject(object->LoopSoundName, *object, 0, Vector3());
            }
        }
        ShownArenaList = ShownArenaScratch;
    }
    ActiveArenaList = ActiveArenaScratch;
    for (const ObjectPtr& object : Objects) {
        // Recomputed on every call, even with unchanged lists, since riding can change on its own.
        // Objects of a second arena that is shown but inactive stay invisible.
        object->Visible = Contains(ActiveArenaList, object->Arena) && !IsRiding(*object);
    }
}

// Reads the fields directly, so it can differ from ActiveArenaList until the next
// SwitchActiveArenas.
bool ScriptRuntime::IsArenaActive(const std::string& arena) const {
    return arena == CurrentArena || (SecondActive && arena == SecondArena);
}

// During a ride only the front entry counts, which is the current arena because SwitchActiveArenas
// puts it first. The returned reference is to a member that later calls may rewrite, so don't hold
// on to it.
const std::vector<std::string>& ScriptRuntime::CollisionArenas() {
    if (!RideInProgress()) {
        return ActiveArenaList;
    }
    RideArenas.clear();
    if (!ActiveArenaList.empty()) {
        RideArenas.push_back(ActiveArenaList.front());
    }
    return RideArenas;
}

} // namespace Qor::Game::Scripts
