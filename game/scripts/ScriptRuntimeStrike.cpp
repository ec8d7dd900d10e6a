// The strike cutscene's start, the special rounds the player fires from the scope, and the
// runtime services the sniper rounds and the air strike reach through the runtime's link.
// Group hits, box sweeps, bullet impacts and the one-hit damage rule are the runtime's own.

#include "game/scripts/ScriptRuntime.h"
#include "game/scripts/ScriptRuntimeMotionLink.h"

#include <algorithm>

namespace Qor::Game::Scripts {

// What the strike scene asks of the runtime when it starts.
class ScriptRuntime::StrikeSceneLink final : public IStrikeSceneSource {
public:
    // The link is only a view of the runtime: it holds a reference and no state of its own, so
    // each answer reflects the runtime at the moment it is asked, and the link must not outlive
    // it.
    explicit StrikeSceneLink(const ScriptRuntime& runtime) : m_runtime(runtime) {}

    const std::string& SceneArena() const override { return m_runtime.CurrentArena; }
    ModelPtr SceneModel(const std::string& arena, const std::string& type) const override {
        return m_runtime.FindModel(arena, type);
    }
    // Searches the arena's own animations, unlike ItemAnimation, which asks the items. An arena
    // the level doesn't know gives a null pointer rather than an error, so the scene has to cope
    // with null.
    AnimationPtr ArenaAnimation(const std::string& arena, const std::string& name) const override {
        AnimationPtr animation;
        if (const std::shared_ptr<const Formats::Arena> found = m_runtime.Level->FindArena(arena)) {
            found->Animations.TryGetValue(name, animation);
        }
        return animation;
    }
    AnimationPtr ItemAnimation(const std::string& name) const override { return m_runtime.Items->FindModel(name); }

private:
    const ScriptRuntime& m_runtime;
};

// Replaces the current scene and starts the new one. Listeners on OnStrike get 0 before the scene
// starts and 1 when it ends. The end hook is set before Start, so an end reached during Start
// would still be reported, and after the 0.
void ScriptRuntime::PlayStrikeScene(StrikeScene::Kind kind, StrikeScene::Plane plane) {
    auto scene = std::make_shared<Scripts::StrikeScene>();
    StrikeScene = scene;
    // The hook holds the runtime, never the scene, so a replaced scene's end goes unheard only
    // because nothing runs it any more.
    scene->OnEnd = [this] {
        // OnStrike is looked up when the scene ends, not when it starts, so a listener set or
        // cleared during the scene is respected.
        if (OnStrike) {
            OnStrike(1);
        }
    };
    if (OnStrike) {
        OnStrike(0);
    }
    // The link is a temporary that is destroyed once Start returns, so the scene may question it
    // during Start but must not keep a reference to it.
    scene->Start(StrikeSceneLink(*this), kind, plane);
}

// Kind 5 calls the air strike; every other kind is passed to the sniper rounds, which decide
// themselves whether to take it. The result tells the caller whether the shot was accepted.
bool ScriptRuntime::FireSpecialRound(std::int32_t kind) {
    constexpr std::int32_t StrikeRound = 5;
    bool accepted = false;
    if (kind == StrikeRound) {
        accepted = AirStrike->Call(Player->EyePosition(), Player->AimDirection());
    } else {
        const float yaw = Wrap360(Player->yaw);
        // With no scope the round leaves with a pitch of 0. The strike branch needs neither angle,
        // since it takes the aim direction as a vector.
        const float pitch = Player->scope ? Player->scope->pitch : 0.0f;
        accepted = SniperRounds->Fire(kind, Player->EyePosition(), yaw, pitch, ScopeTarget);
    }
    if (accepted) {
        // A refused shot leaves the statistics alone. An accepted air strike counts as a sniper
        // shot too, because both branches share this line.
        Stats->SniperShots += 1;
    }
    return accepted;
}

// The rounds' and the strike's services.

ScriptRuntime::MotionLink::ModelPtr ScriptRuntime::MotionLink::FindModel(const std::string& arena,
                                                                         const std::string& type) {
    return m_runtime.FindModel(arena, type);
}

ScriptRuntime::ObjectPtr ScriptRuntime::MotionLink::SpawnOwnedObject(const std::string& type, Vector3 position,
                                                                      float yaw) {
    // The new object goes into the player's current arena with that arena's controller as its
    // spawner. If the arena has no state or no controller there is nothing to own the object, so
    // callers must be ready for null.
    const std::shared_ptr<ArenaState> state = m_runtime.ArenaStateOf(m_runtime.CurrentArena);
    if (!state || !state->Controller) {
        return nullptr;
    }
    return m_runtime.SpawnObject(*state->Controller, type, position, yaw, -1, 0, 0);
}

ScriptRuntime::ObjectPtr ScriptRuntime::MotionLink::SpawnExplosion(const std::string& arena, Vector3 point,
                                                                    float scale, float yaw, float heightAdd) {
    return m_runtime.SpawnExplosion(arena, point, scale, yaw, heightAdd);
}

std::int32_t ScriptRuntime::MotionLink::GroupHitAt(const RayHit& hit, std::int32_t amount, std::int32_t mask,
                                                   std::int32_t value) {
    return m_runtime.GroupHitAt(hit, amount, mask, value);
}

void ScriptRuntime::MotionLink::Ricochet(Vector3 point, std::int32_t count, std::int32_t style,
                                         const std::string& sound) {
    // The runtime takes the sound before the style, the reverse of this method's order.
    m_runtime.Ricochet(point, count, sound, style);
}

std::optional<RayHit> ScriptRuntime::MotionLink::SweepArenas(Vector3 from, Vector3 to, Vector3 halfExtents) {
    return m_runtime.SweepArenas(from, to, halfExtents);
}

std::int32_t ScriptRuntime::MotionLink::OneHitDamageFor(Objects::QorObject& object, std::int32_t amount) {
    return m_runtime.OneHitDamageFor(object, amount);
}

void ScriptRuntime::MotionLink::Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t partMask,
                                      std::int32_t hitType, const ObjectPtr& directHit, std::int32_t flag) {
    m_runtime.Items->Blast(point, damage, radius, partMask, hitType, directHit, flag);
}

GameStats& ScriptRuntime::MotionLink::Statistics() {
    return *m_runtime.Stats;
}

void ScriptRuntime::MotionLink::CountKill(const std::string& typeName) {
    m_runtime.Stats->CountEnemy(typeName, 1);
}

void ScriptRuntime::MotionLink::PlayStrikeScene(std::int32_t kind, std::int32_t plane) {
    m_runtime.PlayStrikeScene(kind, plane);
}

std::int32_t ScriptRuntime::MotionLink::PlaySound(const std::string& name, Audio::PlayPolicy policy) {
    // Without a mixer the handle is 0, which IsHandlePlaying treats as no voice, so callers can
    // keep and query it like any other handle.
    return m_runtime.Mixer ? m_runtime.Mixer->Play(name, policy) : 0;
}

std::int32_t ScriptRuntime::MotionLink::PlayTrackingSound(const std::string& name, std::function<Vector3()> position,
                                                          Audio::PlayPolicy policy) {
    // The mixer is given the function rather than a point. Whatever the function captures must
    // therefore stay valid for as long as the mixer may call it.
    return m_runtime.Mixer ? m_runtime.Mixer->PlayTracking(name, std::move(position), policy) : 0;
}

std::int32_t ScriptRuntime::MotionLink::LevelPosition() const {
    // The qualified name is needed: a plain LevelPosition would find this class's own method,
    // which takes no argument.
    return ScriptRuntime::LevelPosition(m_runtime.Level->Level);
}

// Finds the highest vertex by scanning the whole arena on each call; heights of -4, 12 and 7 give
// 12. An unknown arena or one without vertices gives no value instead of 0, which could be a real
// height. The empty test also keeps the end iterator from being dereferenced below.
std::optional<float> ScriptRuntime::MotionLink::ArenaTop(const std::string& arena) const {
    const std::shared_ptr<const Formats::Arena> found = m_runtime.Level->FindArena(arena);
    if (!found || found->Vertices.empty()) {
        return std::nullopt;
    }
    return std::max_element(found->Vertices.begin(), found->Vertices.end(),
                            [](Vector3 a, Vector3 b) { return a.Z < b.Z; })
        ->Z;
}

} // namespace Qor::Game::Scripts
