#pragma once
// The level's sprite effects: spurts attached to object parts with the sparks they throw, splash
// sparks, rising bubbles that pop, plain animations and the puffs of smoking debris. Each effect
// is a point with an animated sprite of its arena's sprite set; the effects view draws every live
// effect as a camera-facing quad. Times, speeds and frame rates are per script tick, and every
// random draw comes from the runtime's generator in a fixed order, so a seeded level replays the
// same effects.
//
// Without frameCountOf nothing is made; without raycast effects move freely through the world.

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
    // Kinds of effect.
    static constexpr std::int32_t AttachedKind = 0;
    static constexpr std::int32_t SparkKind = 1;
    static constexpr std::int32_t BubbleKind = 2;
    static constexpr std::int32_t AnimationKind = 3;
    static constexpr std::int32_t TrailKind = 4;

    explicit Effects(std::shared_ptr<Random> random) : random(std::move(random)) {}

    // The common constructor of all kinds; empty at MaxEffects live effects, without frameCountOf
    // or for a sprite the arena lacks. The caller sets remaining on what it gets.
    EffectPtr Spawn(const std::string& arena, const std::string& name, std::int32_t kind, Vector3 position,
                    float scale, float frameRate);
    // A spurt at the object's model point part that throws sparks toward directionPart; at most
    // one per (object, part). The object must be owned by a shared pointer.
    void AttachTo(Objects::QorObject& object, std::int32_t part, std::int32_t directionPart);
    void Detach(Objects::QorObject& object, std::int32_t part);
    // Removes the effect and the attachment that names it.
    void Remove(const EffectPtr& effect);
    // The scripts' blob of a spark: a falling, bouncing "SL_MED" or "SL_SMA" (one draw).
    void SpawnSpark(const std::string& arena, Vector3 position, Vector3 velocity, float scale);
    void SpawnBlob(const std::string& arena, Vector3 position, Vector3 velocity, float scale) {
        SpawnSpark(arena, position, velocity, scale);
    }
    // A puff that stays 11 ticks.
    void SpawnTrail(const std::string& arena, Vector3 position);
    // A rising bubble of a drawn size that pops on contact or after 64 ticks.
    void SpawnBubbles(const std::string& arena, Vector3 position);
    // One tick over a copy of the list: effects spawned meanwhile are first updated next tick.
    void Update(float dt);

    // True when a live effect belongs to the arena.
    bool AnyInArena(const std::string& arena) const;
    bool HasEffectIn(const std::string& arena) const { return AnyInArena(arena); }
    // The effect's position blended from its last update's start by the fraction t; a jump of
    // more than 50 units in one update is not blended.
    static Vector3 BlendPosition(const Effect& effect, float t);
    // The sprite frame the effect shows.
    static std::int32_t FrameIndex(const Effect& effect);

    FrameCountSource frameCountOf;
    ArenaRaycast raycast;
    std::shared_ptr<Random> random;
    std::vector<EffectPtr> effects;
    Dictionary<AttachKey, EffectPtr, AttachKeyHash> attached;

private:
    void UpdateAttached(Effect& effect, float dt);
    void UpdateBubble(Effect& effect, float dt);
    // Moves the effect by velocity x dt; true when the ray test stopped it at a surface.
    bool Move(Effect& effect, float dt);
    // "SL_MED" or "SL_SMA" by one draw.
    const char* SparkName();
};

} // namespace Qor::Game::Scripts
