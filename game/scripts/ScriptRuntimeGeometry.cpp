// The geometric questions of scripts, behaviours and the runtime's own gun and pickup code: what a
// segment hits first, whether there is floor along a segment, what a swept box runs into, how
// low an arena goes, all over the runtime's own tree per arena and only over the arenas that
// matter. Hits on triangle groups (a shot, an explosion, the player's touch) can hide the group,
// count up the group's counter and run the arena's hit script for it at once.

#include "game/scripts/ScriptRuntime.h"

#include <limits>

namespace Qor::Game::Scripts {

namespace {

constexpr std::int32_t kGroupCount = 16;
// Group hit flag bits besides the kinds they answer (bits 0..7 against the hit's kind mask).
constexpr std::int32_t kReportsEffect = 0x20;
constexpr std::int32_t kForcesScript = 0x40;
constexpr std::int32_t kDisappears = 0x80;
// The change code that hides a group and takes its solidity.
constexpr std::int32_t kHideAndPass = 0;
// The kind mask and hit value of the player's touch.
constexpr std::int32_t kTouchKind = 8;
constexpr std::int32_t kTouchValue = -11;

// The group number of a triangle's flag word.
std::int32_t GroupOf(const Formats::Arena& arena, std::int32_t triangle) {
    if (triangle < 0 || triangle >= arena.TriangleCount()) {
        return 0;
    }
    const auto flags = static_cast<std::uint32_t>(arena.TriangleFlags[static_cast<std::size_t>(triangle)]);
    return static_cast<std::int32_t>(flags >> Level::TriangleGroups::GroupShift);
}

// The three corners of a triangle the trees accept (its corners lie in the vertex list).
std::array<Vector3, 3> CornersOf(const Formats::Arena& arena, std::int32_t triangle) {
    const auto t = static_cast<std::size_t>(triangle);
    std::array<Vector3, 3> corners;
    for (std::size_t k = 0; k < 3; ++k) {
        corners[k] = arena.Vertices[static_cast<std::size_t>(arena.Indices[3 * t + k])];
    }
    return corners;
}

bool IsUsableTriangle(const Formats::Arena& arena, std::int32_t triangle) {
    return triangle >= 0 && triangle < arena.TriangleCount() && !arena.IsTriangleMarked(triangle);
}

// The unit normal of the triangle's winding; straight up for a triangle without area.
Vector3 TriangleNormal(const std::array<Vector3, 3>& c) {
    const Vector3 n = Vector3::Cross(c[1] - c[0], c[2] - c[0]);
    if (n.X == 0 && n.Y == 0 && n.Z == 0) {
        return Vector3::UnitZ();
    }
    return n / n.Length();
}

// The triangle a segment meets on one tree with the ray query's own mask, when it is usable.
std::optional<std::int32_t> TreeTriangle(Collision::Bsp& bsp, Vector3 from, Vector3 to, Vector3& point) {
    const std::int32_t triangle = bsp.RayCast(from, to, Collision::Bsp::AllSurfaces, point, 0);
    if (!IsUsableTriangle(*bsp.GetArena(), triangle)) {
        return std::nullopt;
    }
    return triangle;
}

// The hit of a segment on one tree with the ray query's own mask.
std::optional<RayHit> TreeHit(Collision::Bsp& bsp, const std::string& arena, Vector3 from, Vector3 to) {
    Vector3 point;
    const std::optional<std::int32_t> triangle = TreeTriangle(bsp, from, to, point);
    if (!triangle) {
        return std::nullopt;
    }
    const Formats::Arena& geometry = *bsp.GetArena();
    return RayHit{point, TriangleNormal(CornersOf(geometry, *triangle)), arena, GroupOf(geometry, *triangle)};
}

} // namespace

std::span<const std::string> ScriptRuntime::ActiveArenas() {
    if (!CurrentArena.empty()) {
        ArenaPair[0] = CurrentArena;
        ArenaPair[1] = SecondArena;
        return ArenaPair;
    }
    if (AllArenaNames.size() != static_cast<std::size_t>(Bsps.Count())) {
        AllArenaNames.clear();
        for (const auto& [name, bsp] : Bsps) {
            AllArenaNames.push_back(name);
        }
    }
    return AllArenaNames;
}

// The same arenas as ActiveArenas, with their trees found; the current and the second arena are
// named by the members themselves, which no query changes.
std::span<const ScriptRuntime::ActiveTree> ScriptRuntime::ActiveTrees() {
    if (!CurrentArena.empty()) {
        m_pairTrees = {ActiveTree{&CurrentArena, m_arenaLookup.TreeOf(CurrentArena)},
                       ActiveTree{&SecondArena, m_arenaLookup.TreeOf(SecondArena)}};
        return m_pairTrees;
    }
    m_activeTrees.clear();
    for (const std::string& arena : ActiveArenas()) {
        const std::shared_ptr<Collision::Bsp>* tree = Bsps.Find(arena);
        m_activeTrees.push_back({&arena, tree ? tree->get() : nullptr});
    }
    return m_activeTrees;
}

std::optional<RayHit> ScriptRuntime::Raycast(Vector3 from, Vector3 to) {
    std::optional<RayHit> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (const ActiveTree& active : ActiveTrees()) {
        if (!active.Tree) {
            continue;
        }
        std::optional<RayHit> hit = TreeHit(*active.Tree, *active.Arena, from, to);
        if (!hit) {
            continue;
        }
        const float distance = Vector3::DistanceSquared(from, hit->Point);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::move(hit);
        }
    }
    return best;
}

// Raycast's answer is present exactly when one arena's hit lies nearer than the largest float,
// so the first such hit settles it.
bool ScriptRuntime::AnyTreeHit(Vector3 from, Vector3 to) {
    for (const ActiveTree& active : ActiveTrees()) {
        Vector3 point;
        if (active.Tree && TreeTriangle(*active.Tree, from, to, point) &&
            Vector3::DistanceSquared(from, point) < std::numeric_limits<float>::max()) {
            return true;
        }
    }
    return false;
}

std::optional<RayHit> ScriptRuntime::RaycastArena(const std::string& arena, Vector3 from, Vector3 to) {
    Collision::Bsp* bsp = m_arenaLookup.TreeOf(arena);
    if (!bsp) {
        return std::nullopt;
    }
    return TreeHit(*bsp, arena, from, to);
}

bool ScriptRuntime::HasFloorAt(const std::string& arena, Vector3 from, Vector3 to) {
    Collision::Bsp* bsp = m_arenaLookup.TreeOf(arena);
    if (!bsp) {
        return false;
    }
    Vector3 point;
    return bsp->RayCast(from, to, Collision::Bsp::AllSurfaces, point, Collision::Bsp::UseArenaMask) >= 0;
}

std::optional<RayHit> ScriptRuntime::SweepArenas(Vector3 from, Vector3 to, Vector3 halfSize) {
    for (const ActiveTree& active : ActiveTrees()) {
        Collision::Bsp* bsp = active.Tree;
        if (!bsp) {
            continue;
        }
        Vector3 reached;
        std::int32_t node = -1;
        const std::int32_t triangle = bsp->Sweep(from, to, halfSize, 0, 0, reached, node);
        if (triangle < 0) {
            continue;
        }
        const Vector3 normal = node >= 0 ? bsp->NodeAt(node).Normal : Vector3::UnitZ();
        return RayHit{reached, normal, *active.Arena, GroupOf(*bsp->GetArena(), triangle)};
    }
    return std::nullopt;
}

std::shared_ptr<Collision::Bsp> ScriptRuntime::GetArenaBsp(const std::string& arena) const {
    const ArenaTreeLookup::Entry found = m_arenaLookup.Find(arena);
    return found.Tree ? *found.Tree : nullptr;
}

float ScriptRuntime::ArenaFloor(const std::string& arena) const {
    const ArenaTreeLookup::Entry found = m_arenaLookup.Find(arena);
    return found.Floor ? *found.Floor : -1000.0f;
}

std::int32_t ScriptRuntime::GroupUnderPlayer() {
    const std::optional<RayHit> hit = Raycast(PlayerPosition + Vector3{0, 0, 1}, PlayerPosition + Vector3{0, 0, -10});
    return hit ? hit->Group : 0;
}

std::int32_t ScriptRuntime::GroupHit(const std::string& arena, std::int32_t group, std::int32_t amount,
                                     std::int32_t kindMask, std::int32_t value) {
    if (group < 1 || group > kGroupCount) {
        return 0;
    }
    const std::shared_ptr<ArenaState> state = ArenaStateOf(arena);
    const auto g = static_cast<std::size_t>(group - 1);
    const std::int32_t flags = state->GroupHitFlags[g];
    std::int32_t result = 0;
    bool force = false;
    if ((flags & kindMask) != 0) {
        if ((flags & kDisappears) != 0) {
            SetGroupState(arena, group, kHideAndPass);
        }
        force = (flags & kForcesScript) != 0;
        if (force) {
            amount = amount >= 2 ? amount : 1;
        }
        if ((flags & kReportsEffect) != 0) {
            result = 2;
        }
    }
    const std::int32_t script = state->GroupHitScripts[g];
    if (script != 0 && ((state->GroupHitMasks[g] & kindMask) != 0 || force)) {
        state->GroupCounters[g] += amount;
        Object& runner = *state->HitScripts;
        runner.HitType = value;
        runner.HitEvent = 0;
        runner.WaitTime = 0;
        runner.GosubReturns.clear();
        runner.GosubRestarts.clear();
        runner.Restart = script;
        // The state keeps its hit-script object alive through the step.
        Vm->Step(runner);
        result += 1;
    }
    return result;
}

std::int32_t ScriptRuntime::GroupHitAt(const RayHit& hit, std::int32_t amount, std::int32_t kindMask,
                                       std::int32_t value) {
    return GroupHit(hit.Arena, hit.Group, amount, kindMask, value);
}

void ScriptRuntime::ProcessGroupHits() {
    GroupHitsThisTick.clear();
    const std::vector<Yelt::TouchedTriangle> touched = Player->TakeTouchedTriangles();
    if (CurrentArena.empty()) {
        return;
    }
    const std::shared_ptr<Collision::Bsp> bsp = GetArenaBsp(CurrentArena);
    if (!bsp) {
        return;
    }
    // The current arena is copied: a hit script may move the player on.
    const std::string arena = CurrentArena;
    for (const Yelt::TouchedTriangle& touch : touched) {
        if (touch.Arena != arena) {
            continue;
        }
        const std::int32_t group = GroupOf(*bsp->GetArena(), touch.Triangle);
        if (group != 0 && GroupHitsThisTick.insert(group).second) {
            GroupHit(arena, group, 0, kTouchKind, kTouchValue);
        }
    }
}

std::vector<Vector3> ScriptRuntime::GroupTriangleCentres(const std::string& arena, std::int32_t group) const {
    const std::shared_ptr<const Formats::Arena> found = Level->FindArena(arena);
    const auto triangles = found && Groups ? Groups->Find(arena, group) : nullptr;
    std::vector<Vector3> centres;
    if (!triangles || (triangles->State & Level::TriangleGroups::PassFlag) != 0) {
        return centres;
    }
    centres.reserve(triangles->Triangles.size());
    for (std::int32_t triangle : triangles->Triangles) {
        // A triangle with a corner outside the vertex list has no centre.
        if (!IsUsableTriangle(*found, triangle)) {
            continue;
        }
        const std::array<Vector3, 3> c = CornersOf(*found, triangle);
        centres.push_back((c[0] + c[1] + c[2]) / 3.0f);
    }
    return centres;
}

void ScriptRuntime::SetGroupState(const std::string& arena, std::int32_t group, std::int32_t state) {
    if (Groups) {
        Groups->SetState(arena, group, state);
    }
}

void ScriptRuntime::SetGroupTexture(const std::string& arena, std::int32_t group, std::int32_t texture) {
    if (Groups) {
        Groups->SetTexture(arena, group, texture);
    }
}

} // namespace Qor::Game::Scripts
