#pragma once
// The level's sprite effects: effects attached to object parts with their sparks, splash sparks,
// bubbles, plain animations and debris trails. The record, its callbacks and the queries the
// views read are complete; spawning and the per-tick update come with the effects' behaviour, so
// for now no effect is made and the queries answer for an empty list.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector3.h"
#include "runtime/text/Dictionary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Scripts {

class Effects {
public:
    struct Effect {
        // 0 attached, 1 spark, 2 bubble, 3 plain animation, 4 trail.
        std::int32_t kind = 0;
        std::string arena;
        std::string name;
        std::int32_t frameCount = 1;
        Vector3 position;
        // Displacement per tick.
        Vector3 velocity;
        float scale = 1.0f;
        // Frames per tick.
        float frameRate = 0.5f;
        // Ticks left; also the animation clock.
        float remaining = 0;
        std::shared_ptr<Objects::QorObject> object;
        std::int32_t part = 0;
        std::int32_t directionPart = 0;
        std::int32_t sparkChance = 32767;
        float burstTimer = 0;
        Vector3 burstDirection;
        bool removeRequested = false;
        Vector3 previousPosition;
        bool hasPrevious = false;
    };
    using EffectPtr = std::shared_ptr<Effect>;
    // (object, part index): the effect attached there.
    using AttachKey = std::pair<const Objects::QorObject*, std::int32_t>;
    struct AttachKeyHash {
        std::size_t operator()(const AttachKey& key) const {
            return std::hash<const void*>()(key.first) * 31u ^ std::hash<std::int32_t>()(key.second);
        }
    };
    using FrameCountSource = std::function<std::int32_t(const std::string& arena, const std::string& sprite)>;
    using ArenaRaycast = std::function<std::optional<RayHit>(const std::string& arena, Vector3 from, Vector3 to)>;

    static constexpr std::size_t MaxEffects = 96;

    explicit Effects(std::shared_ptr<Random> random) : random(std::move(random)) {}

    // The common constructor of all kinds; empty when nothing was made (always, for now).
    EffectPtr Spawn(const std::string& arena, const std::string& name, std::int32_t kind, Vector3 position,
                    float scale, float frameRate);
    void AttachTo(Objects::QorObject& object, std::int32_t part, std::int32_t directionPart);
    void Detach(Objects::QorObject& object, std::int32_t part);
    void Remove(const EffectPtr& effect);
    void SpawnSpark(const std::string& arena, Vector3 position, Vector3 velocity, float scale);
    void SpawnTrail(const std::string& arena, Vector3 position);
    void SpawnBubbles(const std::string& arena, Vector3 position);
    void Update(float dt);

    // True when a live effect belongs to the arena.
    bool AnyInArena(const std::string& arena) const;
    bool HasEffectIn(const std::string& arena) const { return AnyInArena(arena); }
    // The effect's position blended from its last update's start by the fraction t.
    static Vector3 BlendPosition(const Effect& effect, float t);
    // The sprite frame the effect shows.
    static std::int32_t FrameIndex(const Effect& effect);

    FrameCountSource frameCountOf;
    ArenaRaycast raycast;
    std::shared_ptr<Random> random;
    std::vector<EffectPtr> effects;
    Dictionary<AttachKey, EffectPtr, AttachKeyHash> attached;
};

} // namespace Qor::Game::Scripts
