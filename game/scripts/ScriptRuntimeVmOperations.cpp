// The operations the script machine's opcode effects call. Those whose pieces exist go to them:
// the obedience rule, triangle groups and their hit scripts, the object the player stands on, the
// object motion's paths and route planning, the sniper rounds; those that ask what the object
// motion asks too (boxes, ray casts, hurting the player) share the motion link's answers; killing,
// animations, triangle-group states and object sounds are the runtime's own operations. The rest
// belong to parts of the runtime not built yet and stand in with "none" answers until their part
// arrives:
//   - projectiles and commands to other objects: FireProjectile, CommandObjects;
//   - the enemy scripts' queries of the player and the level: CanSeePlayer, IsPlayerLookingAt,
//     PointNearTarget (the target itself), FindCoverSpot (none found).

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/ScriptRuntimeMotionLink.h"

namespace Qor::Game::Scripts {

ScriptRuntime::ObjectPtr ScriptRuntime::FireProjectile(Object&, const Formats::Scripts::OperandList&,
                                                       const std::string&, std::int32_t) {
    return nullptr;
}

void ScriptRuntime::CommandObjects(Object&, std::int32_t, std::int32_t, Vector3, std::int32_t, const std::string&,
                                   float, std::int32_t) {}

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

Formats::Box ScriptRuntime::PlayerBox() const {
    return m_motionLink->PlayerBox();
}

bool ScriptRuntime::CanSeePlayer(Object&, std::int32_t, std::int32_t) {
    return false;
}

bool ScriptRuntime::IsPlayerLookingAt(Object&, std::int32_t, std::int32_t, std::int32_t) {
    return false;
}

const ScriptRuntime::Object* ScriptRuntime::PlayerGroundObject() const {
    return Player ? dynamic_cast<const Object*>(Player->standing_on) : nullptr;
}

bool ScriptRuntime::RayHits(Vector3 from, Vector3 to) {
    return m_motionLink->Raycast(from, to).has_value();
}

void ScriptRuntime::HurtPlayer(std::int32_t damage) {
    m_motionLink->HurtPlayer(damage);
}

Vector3 ScriptRuntime::PointNearTarget(Object&, float, float) {
    return TargetPosition;
}

void ScriptRuntime::FindCoverSpot(Object& object) {
    object.MoveCommand = 0;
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
