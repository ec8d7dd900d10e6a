#pragma once
// How the rides reach the script runtime: a link the runtime owns, forwarding the rides' queries
// to the runtime's members and their services to the object motion's link, so that the rides
// see the same ray casts, kills and damage as the object motion.

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/behaviours/IRideRuntime.h"

namespace Qor::Game::Scripts {

class ScriptRuntime::RideLink final : public IRideRuntime {
public:
    RideLink(ScriptRuntime& runtime, MotionRuntime& motion) : m_runtime(runtime), m_motion(motion) {}

    Yelt::Yelt& Player() override { return *m_runtime.Player; }
    Audio::SoundMixer& Mixer() override { return *m_runtime.Mixer; }
    const std::vector<ObjectPtr>& Objects() const override { return m_runtime.Objects; }
    Vector3 PlayerPosition() const override { return m_runtime.PlayerPosition; }
    float PlayerYaw() const override { return m_runtime.PlayerYaw; }
    const std::string& CurrentArena() const override { return m_runtime.CurrentArena; }
    void SetAlarmTicks(std::int32_t ticks) override { m_runtime.AlarmTicks = ticks; }
    Formats::ByteSpan ScriptData() const override { return m_motion.ScriptData(); }

    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override { return m_motion.Raycast(from, to); }
    void KillObject(Objects::QorObject& object, float direction) override { m_motion.KillObject(object, direction); }
    void HurtPlayer(std::int32_t amount) override { m_motion.HurtPlayer(amount); }
    Formats::Box WorldBox(Objects::QorObject& object) override { return m_motion.WorldBox(object); }
    ObjectPtr SpawnObject(const std::string& type, Vector3 position, float yaw) override;

private:
    ScriptRuntime& m_runtime;
    MotionRuntime& m_motion;
};

} // namespace Qor::Game::Scripts
