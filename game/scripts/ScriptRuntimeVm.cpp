// The services of the script machine's opcodes of 128 to 253 and of the beta ids. Those whose
// pieces exist go to them: the items' blasts, the animated textures, the effects, the debris, the
// fans, the object motion's turn-and-jump, the mixer's voices and the HUD's message queue; the
// thrown bomb and the boss bar are the runtime's own. The rest belong to parts of the runtime not
// built yet and stand in with "none" answers until their part arrives:
//   - the ride object (none), connectors (none spawned), touch damage (nothing damaged);
//   - the player's gun aim (not aiming), pushes, wind zones and the tracking camera (nothing);
//   - the spot pickers FindAdvanceSpot and PickWaypoint (no spot found) and PlaceXNearPlayer.

#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game::Scripts {

ScriptRuntime::ObjectPtr ScriptRuntime::FindBomb() const {
    const ObjectPtr bomb = HeldBomb();
    return bomb && !bomb->Dead ? bomb : nullptr;
}

const ScriptRuntime::Object* ScriptRuntime::GetRideObject() const {
    return nullptr;
}

ScriptRuntime::ObjectPtr ScriptRuntime::SpawnConnector(const Object&, const std::string&, Vector3, float, std::int32_t,
                                                       const std::string&, std::int32_t) {
    return nullptr;
}

bool ScriptRuntime::ApplyTouchDamage(Object&, std::int32_t, std::int32_t, std::int32_t) {
    return false;
}

void ScriptRuntime::Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t flags, std::int32_t hitType,
                          const ObjectPtr& owner, std::int32_t mode) {
    Items->Blast(point, damage, radius, flags, hitType, owner, mode);
}

bool ScriptRuntime::GunAim(Object&, float, float) {
    return false;
}

void ScriptRuntime::PushPlayer(Object&, const Formats::Scripts::OperandList&) {}

void ScriptRuntime::ApplyWindZone(const std::string&, bool, float, float) {}

void ScriptRuntime::TurnAndJump(Object& object, float rate) {
    Motion->TurnAndJump(object, rate);
}

void ScriptRuntime::FindAdvanceSpot(Object&) {}

void ScriptRuntime::PickWaypoint(Object&, std::int32_t) {}

void ScriptRuntime::PlaceXNearPlayer(Object&, float, float, float) {}

void ScriptRuntime::SetTextureFrame(const std::string& arena, const std::string& texture, std::int32_t mode,
                                    float value, float factor) {
    AnimatedTextures->SetFrame(arena, texture, mode, value, factor);
}

void ScriptRuntime::AttachEffect(Object& object, std::int32_t part, std::int32_t directionPart) {
    Effects->AttachTo(object, part, directionPart);
}

void ScriptRuntime::DetachEffect(Object& object, std::int32_t part) {
    Effects->Detach(object, part);
}

void ScriptRuntime::SpawnBubbles(const std::string& arena, Vector3 point) {
    Effects->SpawnBubbles(arena, point);
}

void ScriptRuntime::SpawnSpark(const std::string& arena, Vector3 point, Vector3 velocity, float scale) {
    Effects->SpawnSpark(arena, point, velocity, scale);
}

void ScriptRuntime::ShatterGroup(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size,
                                 float speed, Vector3 point, Vector3 direction) {
    Debris->ShatterGroup(arena, group, lifetimeSeconds, size, speed, point, direction);
}

void ScriptRuntime::AddFan(const std::string& arena, std::int32_t spot, const std::string& name, std::int32_t value,
                           std::int32_t kind, float strength) {
    Fans->Add(arena, spot, name, value, kind, strength);
}

void ScriptRuntime::RemoveFan(const std::string& arena, const std::string& name) {
    Fans->Remove(arena, name);
}

void ScriptRuntime::EnableFan(const std::string& arena, const std::string& name, bool on) {
    Fans->Enable(arena, name, on);
}

bool ScriptRuntime::IsHandlePlaying(std::int32_t handle) const {
    return handle != 0 && Mixer->FindVoice(handle) != nullptr;
}

void ScriptRuntime::TrackCamera(Object&, std::int32_t, float) {}

void ScriptRuntime::ShowHealthBar(std::int32_t value, std::int32_t maximum) {
    HealthBarObject = nullptr;
    HealthBarHealth = value;
    HealthBarMaxHealth = maximum;
    HealthBarTime = value > 0 ? 1.0f : 0.0f;
}

void ScriptRuntime::AddMessage(const std::string& text, std::int32_t kind, float seconds) {
    if (Messages) {
        Messages->Add(text, kind, seconds);
    }
}

} // namespace Qor::Game::Scripts
