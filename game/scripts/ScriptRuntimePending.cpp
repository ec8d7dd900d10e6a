// Operations the tick, the constructor's callbacks and the object motion call that belong to
// parts of the runtime not built yet. Each one does nothing (or answers "none") until its part
// arrives; they are gathered here so that the list of what is missing stays in one place:
//   - camera sequences, special events and the time-out: SequenceTick, OutOfTime;
//   - group hits, geometry queries and ray casts: ProcessGroupHits, the motion's Raycast;
//   - pickups, the player's gun and the scope target: CollectPickups, FirePlayerGun,
//     UpdateScopeTarget;
//   - special rounds: FireSpecialRound;
//   - solids in a box: SolidsInBox;
//   - doors: UpdateDoor, CloseDoorNow (FlipDoor already changes the door's side);
//   - object death, object sounds and objects acting on the player: the motion's DestroyObject,
//     KillObject, PlayObjectSound, PlaySoundAt, PlayerBox, HurtPlayer, WorldBox;
//   - the behaviours the runtime owns (rides, thrown items, effects, debris, fans, sniper rounds,
//     the air strike and the end-of-level break-up): UpdateBehaviours, UpdateRides, SyncRides,
//     IsRiding, RideInProgress, CrashRide, ForgetItem, ThrowItem, HeldBomb, HeldDecoy, FanPush,
//     and the motion's UpdateItem and UpdateSpinner.

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/ScriptRuntimeMotionLink.h"

#include <limits>

namespace Qor::Game::Scripts {

void ScriptRuntime::SequenceTick() {}
void ScriptRuntime::OutOfTime() {}
void ScriptRuntime::ProcessGroupHits() {
    GroupHitsThisTick.clear();
}
void ScriptRuntime::CollectPickups() {}
void ScriptRuntime::FirePlayerGun() {}
void ScriptRuntime::UpdateScopeTarget() {}
void ScriptRuntime::UpdateBehaviours() {}
void ScriptRuntime::UpdateRides() {}
void ScriptRuntime::SyncRides() {}
bool ScriptRuntime::IsRiding(const Object&) const {
    return false;
}
bool ScriptRuntime::RideInProgress() const {
    return false;
}
void ScriptRuntime::CrashRide(const Object&) {}
void ScriptRuntime::ForgetItem(const Object&) {}
void ScriptRuntime::ThrowItem() {}
ScriptRuntime::ObjectPtr ScriptRuntime::HeldBomb() const {
    return nullptr;
}
ScriptRuntime::ObjectPtr ScriptRuntime::HeldDecoy() const {
    return nullptr;
}
void ScriptRuntime::UpdateDoor(Object&) {}
void ScriptRuntime::CloseDoorNow(Object&) {}

void ScriptRuntime::FlipDoor(Object& object) {
    std::swap(object.Arena, object.Connects);
    object.Yaw += 180;
    if (object.Yaw >= 360) {
        object.Yaw -= 360;
    }
}

bool ScriptRuntime::FireSpecialRound(std::int32_t) {
    return false;
}
Yelt::Yelt::SolidList ScriptRuntime::SolidsInBox(const Formats::Box&) {
    return {};
}
float ScriptRuntime::FanPush(const std::string&, Vector3, float, std::int32_t, float) {
    return std::numeric_limits<float>::quiet_NaN();
}

// The object motion's link: the arena floors and trees are the runtime's own; the rest waits for
// the parts named above.

float ScriptRuntime::MotionLink::ArenaFloor(const std::string& arena) {
    float floor = -1000.0f;
    m_runtime.ArenaFloors.TryGetValue(arena, floor);
    return floor;
}

std::shared_ptr<Collision::Bsp> ScriptRuntime::MotionLink::GetArenaBsp(const std::string& arena) {
    std::shared_ptr<Collision::Bsp> bsp;
    m_runtime.Bsps.TryGetValue(arena, bsp);
    return bsp;
}

std::optional<RayHit> ScriptRuntime::MotionLink::Raycast(Vector3, Vector3) {
    return std::nullopt;
}
void ScriptRuntime::MotionLink::DestroyObject(Objects::QorObject& object) {
    m_runtime.DeleteObject(object);
}
void ScriptRuntime::MotionLink::KillObject(Objects::QorObject&, float) {}
Formats::Box ScriptRuntime::MotionLink::WorldBox(Objects::QorObject& object) {
    return {object.Position, object.Position};
}
void ScriptRuntime::MotionLink::PlayObjectSound(Objects::QorObject&, const std::string&, std::int32_t) {}
void ScriptRuntime::MotionLink::PlaySoundAt(const std::string&, Vector3) {}
Formats::Box ScriptRuntime::MotionLink::PlayerBox() const {
    const Vector3 p = m_runtime.Player->position;
    return {p, p};
}
void ScriptRuntime::MotionLink::HurtPlayer(std::int32_t) {}
void ScriptRuntime::MotionLink::UpdateItem(Objects::QorObject&) {}
void ScriptRuntime::MotionLink::UpdateSpinner(Objects::QorObject&) {}

} // namespace Qor::Game::Scripts
