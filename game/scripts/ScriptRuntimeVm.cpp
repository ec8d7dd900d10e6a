// The services of the script machine's opcodes of 128 to 253 and of the beta ids. Those whose
// pieces exist go to them: the items' blasts, the animated textures, the effects, the debris, the
// fans, the object motion's turn-and-jump, the mixer's voices and the HUD's message queue; the
// thrown bomb is the runtime's own. The gun aim, the spot pickers, the placement near the player,
// pushes, wind zones, the tracking camera, touch damage, connectors and the boss bar are the
// runtime's own parts (ScriptRuntimePlayerQueries.cpp, ScriptRuntimeEnemies.cpp,
// ScriptRuntimePlayerActions.cpp, ScriptRuntimeGun.cpp). The ride object is the one the rides hold.

#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game::Scripts {

ScriptRuntime::ObjectPtr ScriptRuntime::FindBomb() const {
    const ObjectPtr bomb = HeldBomb();
    return bomb && !bomb->Dead ? bomb : nullptr;
}

const ScriptRuntime::Object* ScriptRuntime::GetRideObject() const {
    return Rides ? Rides->ride.get() : nullptr;
}

void ScriptRuntime::Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t flags, std::int32_t hitType,
                          const ObjectPtr& owner, std::int32_t mode) {
    Items->Blast(point, damage, radius, flags, hitType, owner, mode);
}

void ScriptRuntime::TurnAndJump(Object& object, float rate) {
    Motion->TurnAndJump(object, rate);
}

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

void ScriptRuntime::AddMessage(const std::string& text, std::int32_t kind, float seconds) {
    if (Messages) {
        Messages->Add(text, kind, seconds);
    }
}

} // namespace Qor::Game::Scripts
