// The operations the script machine's opcode effects call that are not the runtime's own parts:
// the obedience rule, triangle groups and their hit scripts, world boxes and ray hits, the object
// motion's paths and route planning, the sniper rounds. Killing, animations, triangle-group states,
// object sounds, the enemy queries and commands (ScriptRuntimeEnemies.cpp) and the objects acting on
// the player (ScriptRuntimePlayerActions.cpp) are the runtime's own operations.

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/ScriptRuntimeMotionLink.h"

namespace Qor::Game::Scripts {

bool ScriptRuntime::Obeys(const Object& commander, const Object& other) const {
    if (other.ObeyLevel < commander.Priority) {
        return false;
    }
    // A live leader of at least the commander's rank keeps its follower.
    const ObjectPtr& leader = other.Leader;
    return !(leader && !leader->Dead && leader.get() != &commander && leader->Priority >= commander.Priority);
}

Formats::Box ScriptRuntime::WorldBox(Object& object) {
    return WorldBox(static_cast<const Object&>(object), std::nullopt);
}

bool ScriptRuntime::RayHits(Vector3 from, Vector3 to) {
    return AnyTreeHit(from, to);
}

void ScriptRuntime::MoveNearTarget(Object& object) {
    Motion->PlanRoute(object);
}

std::int32_t ScriptRuntime::PathCount(std::int32_t path) {
    return static_cast<std::int32_t>(Motion->PathCount(path));
}

std::int32_t ScriptRuntime::KeyframeFrame(std::int32_t path, std::int32_t i) {
    return Motion->PathDuration(path, i);
}

Vector3 ScriptRuntime::PathKeyframe(std::int32_t path, float time) {
    return Motion->PathKeyframe(path, time);
}

void ScriptRuntime::StartPath(Object& object, std::int32_t path, float time, Vector3 origin) {
    Motion->StartPath(object, path, time, origin);
}

void ScriptRuntime::StartRoundPath(std::int32_t path) {
    SniperRounds->FollowPath(path);
}

void ScriptRuntime::SetGroupHitScript(const std::string& arena, std::int32_t slot, std::int32_t mask,
                                      std::int32_t script) {
    const auto state = ArenaStateOf(arena);
    state->GroupHitMasks.at(static_cast<std::size_t>(slot)) = mask;
    state->GroupHitScripts.at(static_cast<std::size_t>(slot)) = script;
}

} // namespace Qor::Game::Scripts
