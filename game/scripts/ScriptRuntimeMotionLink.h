#pragma once
// How the object motion reaches the script runtime: a link the runtime owns, forwarding each of
// the motion's queries and services to the runtime's members and operations.

#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game::Scripts {

class ScriptRuntime::MotionLink final : public IMotionRuntime<Objects::QorObject> {
public:
    explicit MotionLink(ScriptRuntime& runtime) : m_runtime(runtime) {}

    const std::vector<ObjectPtr>& Objects() const override { return m_runtime.Objects; }
    Vector3 PlayerPosition() const override { return m_runtime.PlayerPosition; }
    Vector3 TargetPosition() const override { return m_runtime.TargetPosition; }
    std::int32_t LevelNumber() const override { return m_runtime.Level->Level; }
    std::int32_t TickCounter() const override { return m_runtime.TickCount; }
    const std::string& CurrentArena() const override { return m_runtime.CurrentArena; }
    void SetAlarmTicks(std::int32_t ticks) override { m_runtime.AlarmTicks = ticks; }
    Formats::ByteSpan ScriptData() const override { return *m_runtime.ScriptFile->Bytes; }

    float ArenaFloor(const std::string& arena) override;
    std::shared_ptr<Collision::Bsp> GetArenaBsp(const std::string& arena) override;
    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override;

    void DestroyObject(Objects::QorObject& object) override;
    void KillObject(Objects::QorObject& object, float direction) override;
    void DeleteObject(Objects::QorObject& object) override { m_runtime.DeleteObject(object); }
    void UpdateObjectArena(Objects::QorObject& object) override { m_runtime.UpdateObjectArena(object); }
    Formats::Box WorldBox(Objects::QorObject& object) override;
    void PlayObjectSound(Objects::QorObject& object, const std::string& name, std::int32_t flags) override;
    void PlaySoundAt(const std::string& name, Vector3 point) override;

    Formats::Box PlayerBox() const override;
    void HurtPlayer(std::int32_t amount) override;

    float FanPush(const std::string& arena, Vector3 point, float verticalSpeed, std::int32_t bits,
                  float dt) override {
        return m_runtime.FanPush(arena, point, verticalSpeed, bits, dt);
    }
    void UpdateItem(Objects::QorObject& object) override;
    void UpdateSpinner(Objects::QorObject& object) override;

private:
    ScriptRuntime& m_runtime;
};

} // namespace Qor::Game::Scripts
