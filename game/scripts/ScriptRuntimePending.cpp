// The runtime's hand-over to its behaviours, and the object motion's link to the runtime. The
// behaviours themselves (rides, items, effects, debris, fans, sniper rounds, the air strike,
// the end of the level, the door behaviours) are called as they are; their own steps are theirs.

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/ScriptRuntimeMotionLink.h"

namespace Qor::Game::Scripts {

// The behaviours.

void ScriptRuntime::UpdateBehaviours() {
    Items->UpdateRibbons();
    Effects->Update(1);
    Fans->Update();
    Debris->Update(1);
    SniperRounds->Update(1);
    AirStrike->Update(1);
    if (EndLevel) {
        EndLevel->Update(1);
    }
}
void ScriptRuntime::UpdateRides() {
    Rides->Update();
}
void ScriptRuntime::SyncRides() {
    Rides->Sync();
}
bool ScriptRuntime::IsRiding(const Object& object) const {
    return Rides->IsRiding(object);
}
bool ScriptRuntime::RideInProgress() const {
    return Rides->ride != nullptr;
}
void ScriptRuntime::CrashRide(Object& object) {
    Rides->Crash(object);
}
void ScriptRuntime::ForgetItem(const Object& object) {
    Items->Forget(object);
}
void ScriptRuntime::ThrowItem() {
    Items->Throw();
}
ScriptRuntime::ObjectPtr ScriptRuntime::HeldBomb() const {
    return Items->bomb;
}
ScriptRuntime::ObjectPtr ScriptRuntime::HeldDecoy() const {
    return Items->decoy;
}
void ScriptRuntime::UpdateDoor(Object& object) {
    Behaviors->UpdateDoor(object);
}
void ScriptRuntime::CloseDoorNow(Object& object) {
    Behaviors->CloseDoorNow(object);
}
float ScriptRuntime::FanPush(const std::string& arena, Vector3 point, float speed, std::int32_t mask, float dt) {
    return Fans->Push(arena, point, speed, mask, dt);
}

void ScriptRuntime::FlipDoor(Object& object) {
    Behaviors->FlipDoor(object);
}


// The object motion's link: the arena queries, object deaths, world boxes, sounds and the
// player's box and hurt are the runtime's own; the thrown items' steps are the items'.

float ScriptRuntime::MotionLink::ArenaFloor(const std::string& arena) {
    return m_runtime.ArenaFloor(arena);
}

std::shared_ptr<Collision::Bsp> ScriptRuntime::MotionLink::GetArenaBsp(const std::string& arena) {
    return m_runtime.GetArenaBsp(arena);
}

std::optional<RayHit> ScriptRuntime::MotionLink::Raycast(Vector3 from, Vector3 to) {
    return m_runtime.Raycast(from, to);
}
void ScriptRuntime::MotionLink::DestroyObject(Objects::QorObject& object) {
    m_runtime.KillFallenObject(object);
}
void ScriptRuntime::MotionLink::KillObject(Objects::QorObject& object, float direction) {
    m_runtime.KillObject(object, direction);
}
Formats::Box ScriptRuntime::MotionLink::WorldBox(Objects::QorObject& object) {
    return m_runtime.WorldBox(static_cast<const Objects::QorObject&>(object), std::nullopt);
}
void ScriptRuntime::MotionLink::PlayObjectSound(Objects::QorObject& object, const std::string& name,
                                                std::int32_t flags) {
    m_runtime.PlayObjectSound(object, name, flags);
}
void ScriptRuntime::MotionLink::PlaySoundAt(const std::string& name, Vector3 point) {
    m_runtime.PlaySoundAt(name, point);
}
Formats::Box ScriptRuntime::MotionLink::PlayerBox() const {
    return m_runtime.PlayerBox();
}
void ScriptRuntime::MotionLink::HurtPlayer(std::int32_t amount) {
    m_runtime.HurtPlayer(amount);
}
void ScriptRuntime::MotionLink::UpdateItem(Objects::QorObject& object) {
    m_runtime.Items->UpdateItem(object);
}
void ScriptRuntime::MotionLink::UpdateSpinner(Objects::QorObject& object) {
    m_runtime.Items->UpdateSpinner(object);
}

// The other behaviours' link: the shown arenas and the triangle groups that watch for hits.

bool ScriptRuntime::MotionLink::IsArenaShown(const std::string& arena) const {
    return arena == m_runtime.CurrentArena || (m_runtime.SecondActive && arena == m_runtime.SecondArena);
}

bool ScriptRuntime::MotionLink::WatchesGroupHits(const std::string& arena, std::int32_t group) {
    const std::shared_ptr<ArenaState> state = m_runtime.ArenaStateOf(arena);
    if (group < 1 || static_cast<std::size_t>(group) > state->GroupHitFlags.size()) {
        return false;
    }
    const auto g = static_cast<std::size_t>(group - 1);
    return state->GroupHitFlags[g] != 0 || state->GroupHitScripts[g] != 0;
}

} // namespace Qor::Game::Scripts
