/*
 * Adapts the runtime to IBehaviourRuntime without keeping any state of its own: the one field is a
 * reference, so a query reads whatever the runtime holds at that moment. Simple reads and
 * pass-throughs are written inline here, and the rest are defined in the .cpp files. Calls do not
 * all stop at the runtime, since item and spinner steps go on to its Items and a fan push to its
 * Fans. Several getters hand out the runtime's own list, string, random source or raw pointers, so
 * ownership stays there and changes made through them are seen by everyone.
 */
#pragma once
// How the object motion, the sniper rounds, the air strike and the other behaviours (items,
// twisters, doors, the end-of-level break-up) reach the script runtime: a link the runtime owns,
// forwarding each of their queries and services to the runtime's members and operations (the
// rounds' and the strike's part is in ScriptRuntimeStrike.cpp, the other behaviours' in
// ScriptRuntimePending.cpp).

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/behaviours/IBehaviourRuntime.h"

namespace Qor::Game::Scripts {

class ScriptRuntime::MotionLink final : public IBehaviourRuntime {
public:
    // The reference is kept, not a copy, so the runtime must outlive the link.
    explicit MotionLink(ScriptRuntime& runtime) : m_runtime(runtime) {}

    // This is the live list. Code that may add or remove objects while looping should walk a copy,
    // as ApplyTouchDamage does before it kills.
    const std::vector<ObjectPtr>& Objects() const override { return m_runtime.Objects; }
    Vector3 PlayerPosition() const override { return m_runtime.PlayerPosition; }
    Vector3 TargetPosition() const override { return m_runtime.TargetPosition; }
    // Follows the level pointer without a check, so a level must be present; LevelData hands out
    // the pointer itself and lets the caller test it.
    std::int32_t LevelNumber() const override { return m_runtime.Level->Level; }
    std::int32_t TickCounter() const override { return m_runtime.TickCount; }
    const std::string& CurrentArena() const override { return m_runtime.CurrentArena; }
    // Replaces whatever count is left, unlike RaiseShake, which keeps the larger value.
    void SetAlarmTicks(std::int32_t ticks) override { m_runtime.AlarmTicks = ticks; }
    // Follows both ScriptFile and its Bytes unchecked, so a script must be loaded before a
    // behaviour asks.
    Formats::ByteSpan ScriptData() const override { return *m_runtime.ScriptFile->Bytes; }

    float ArenaFloor(const std::string& arena) override;
    std::shared_ptr<Collision::Bsp> GetArenaBsp(const std::string& arena) override;
    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override;

    // Goes to the runtime's KillFallenObject, not to KillObject, so the two calls are not
    // interchangeable.
    void DestroyObject(Objects::QorObject& object) override;
    void KillObject(Objects::QorObject& object, float direction) override;
    void DeleteObject(Objects::QorObject& object) override { m_runtime.DeleteObject(object); }
    void UpdateObjectArena(Objects::QorObject& object) override { m_runtime.UpdateObjectArena(object); }
    // Passes no part box to the runtime's WorldBox; PartWorldBox is the variant for a box the
    // caller supplies.
    Formats::Box WorldBox(Objects::QorObject& object) override;
    void PlayObjectSound(Objects::QorObject& object, const std::string& name, std::int32_t flags) override;
    void PlaySoundAt(const std::string& name, Vector3 point) override;

    // Built from Player->position, while PlayerPosition above returns the runtime's own field.
    Formats::Box PlayerBox() const override;
    // The player may not be the one who pays: during a ride that is past boarding, the runtime
    // takes the damage from the ride.
    void HurtPlayer(std::int32_t amount) override;

    float FanPush(const std::string& arena, Vector3 point, float verticalSpeed, std::int32_t bits,
                  float dt) override {
        return m_runtime.FanPush(arena, point, verticalSpeed, bits, dt);
    }
    void UpdateItem(Objects::QorObject& object) override;
    void UpdateSpinner(Objects::QorObject& object) override;

    ModelPtr FindModel(const std::string& arena, const std::string& type) override;
    ObjectPtr SpawnOwnedObject(const std::string& type, Vector3 position, float yaw) override;
    ObjectPtr SpawnExplosion(const std::string& arena, Vector3 point, float scale, float yaw,
                             float heightAdd) override;
    std::int32_t GroupHitAt(const RayHit& hit, std::int32_t amount, std::int32_t mask, std::int32_t value) override;
    void Ricochet(Vector3 point, std::int32_t count, std::int32_t style, const std::string& sound) override;
    std::optional<RayHit> SweepArenas(Vector3 from, Vector3 to, Vector3 halfExtents) override;
    std::int32_t OneHitDamageFor(Objects::QorObject& object, std::int32_t amount) override;
    void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t partMask, std::int32_t hitType,
               const ObjectPtr& directHit, std::int32_t flag) override;
    GameStats& Statistics() override;
    void CountKill(const std::string& typeName) override;
    void PlayStrikeScene(std::int32_t kind, std::int32_t plane) override;
    std::int32_t PlaySound(const std::string& name, Audio::PlayPolicy policy) override;
    std::int32_t PlayTrackingSound(const std::string& name, std::function<Vector3()> position,
                                   Audio::PlayPolicy policy) override;
    std::int32_t LevelPosition() const override;
    std::optional<float> ArenaTop(const std::string& arena) const override;

    Yelt::Yelt* Player() override { return m_runtime.Player.get(); }
    float PlayerYaw() const override { return m_runtime.PlayerYaw; }
    Qor::Random& Random() override { return m_runtime.Random; }
    Level::LevelData* LevelData() override { return m_runtime.Level.get(); }
    // The current arena counts without condition, the second one just while SecondActive is set,
    // so a name left in SecondArena is not enough.
    bool IsArenaShown(const std::string& arena) const override;
    void ShowArena(const std::string& arena) override { m_runtime.ShowArena(arena); }
    Formats::Box PartWorldBox(const Objects::QorObject& object, const Formats::Box& box) override {
        return m_runtime.WorldBox(object, box);
    }
    std::int32_t WeakPartNumber(const Objects::QorObject& object, std::int32_t part) override {
        return m_runtime.WeakPartNumber(object, part);
    }
    std::int32_t OneHitDamage(const Objects::QorObject& object, std::int32_t amount, std::int32_t health) override {
        return m_runtime.OneHitDamage(object, amount, health);
    }
    // Groups count from 1: with three flags, group 3 reads index 2, while groups 0 and 4 give
    // false. Either a flag or a script makes a group watched. The range is checked against
    // GroupHitFlags, so GroupHitScripts must be at least as long.
    bool WatchesGroupHits(const std::string& arena, std::int32_t group) override;
    std::vector<Vector3> GroupTriangleCentres(const std::string& arena, std::int32_t group) override {
        return m_runtime.GroupTriangleCentres(arena, group);
    }
    void GroupHit(const std::string& arena, std::int32_t group, std::int32_t amount, std::int32_t kindMask,
                  std::int32_t value) override {
        m_runtime.GroupHit(arena, group, amount, kindMask, value);
    }
    void RaiseShake(float amount) override { m_runtime.RaiseShake(amount); }
    void SpawnDebrisAt(const std::string& arena, Vector3 point) override { m_runtime.SpawnDebrisAt(arena, point); }
    AnimationPtr FindArenaAnimation(const std::string& arena, const std::string& name) override {
        return m_runtime.FindArenaAnimation(arena, name);
    }
    AnimationPtr GetAnimation(Objects::QorObject& object, std::int32_t position) override {
        return m_runtime.GetAnimation(object, position);
    }
    // Uses the same defaults as FireProjectile: instance -1 and code 0. That caller checks the
    // spawned pointer for null, and users of this one should too.
    ObjectPtr SpawnFrom(const Objects::QorObject& source, const std::string& type, Vector3 position,
                        float yaw) override {
        return m_runtime.SpawnObject(source, type, position, yaw, -1, 0, 0);
    }
    std::int32_t SetLoopSound(Objects::QorObject& object, const std::string& name) override {
        return m_runtime.SetLoopSound(object, name);
    }

private:
    ScriptRuntime& m_runtime;
};

} // namespace Qor::Game::Scripts
