/*
 * Keeps a list of short-lived sprites: spurts tied to object parts, sparks, trails and bubbles.
 * They are created through Spawn, which may refuse and return null, so callers check before
 * setting a clock or velocity. Update moves each effect by its kind and hands finished ones to
 * Remove, which keeps the list and the map of attached effects in agreement. An effect's remaining
 * ticks are both its lifetime and the source of its picture, since FrameIndex works the frame out
 * from them.
 */
#include "game/scripts/behaviours/Effects.h"

#include "game/objects/FrameRounding.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {

namespace {

// Sprite names of the kinds.
constexpr const char* SpurtSprite = "SL_BIG";
constexpr const char* MediumSparkSprite = "SL_MED";
constexpr const char* SmallSparkSprite = "SL_SMA";
constexpr const char* BubbleSprite = "BUBB";
constexpr const char* PopSprite = "BUBB_POP";
constexpr const char* TrailSprite = "TRAIL";

// 64 units/s² at 30 ticks per second, per tick².
constexpr float SparkGravity = 0.071111f;
// Ticks a bounce takes off a spark or puff.
constexpr float BounceCost = 20.0f;
// Part of the normal speed a bounce keeps, as the reflection factor 1 + 0.4.
constexpr float BounceReflection = 1.4f;
// How far short of the surface a stopped effect rests.
constexpr float SurfaceGap = 0.01f;
constexpr float SpurtScale = 10.0f;
// Frames per tick: at 0.5 a frame lasts two ticks, which the starting clock of 2 * frames - 1
// relies on.
constexpr float SpurtRate = 0.5f;
constexpr float SparkScale = 4.0f;
constexpr float SparkRate = 0.25f;
constexpr float BurstTicks = 30.0f;
constexpr float BubbleTicks = 64.0f;
constexpr float TrailTicks = 11.0f;
// BlendPosition blends only over moves up to 50 units.
constexpr float BlendLimitSquared = 2500.0005f;

// The per-thread pool of the scratch lists that Update walks, so that a tick does not allocate
// after the first ones.
class ScratchLists {
public:
    std::vector<Effects::EffectPtr> Take() {
        if (spare_.empty()) {
            return {};
        }
        std::vector<Effects::EffectPtr> list = std::move(spare_.back());
        spare_.pop_back();
        return list;
    }
    void Give(std::vector<Effects::EffectPtr> list) {
        // Clearing releases the effects, which would otherwise live on in the spare list, but
        // keeps the capacity for the next Take.
        list.clear();
        spare_.push_back(std::move(list));
    }

private:
    std::vector<std::vector<Effects::EffectPtr>> spare_;
};

thread_local ScratchLists scratchLists;

float Draw(Random& random) { return static_cast<float>(random.Next(32768)); }

} // namespace

Effects::EffectPtr Effects::Spawn(const std::string& arena, const std::string& name, std::int32_t kind,
                                  Vector3 position, float scale, float frameRate) {
    // Without a frame count source, or for a sprite with no frames, nothing is created, so an
    // effect made here has at least one frame.
    if (effects.size() >= MaxEffects || !frameCountOf) {
        return nullptr;
    }
    const std::int32_t frames = frameCountOf(arena, name);
    if (frames <= 0) {
        return nullptr;
    }
    auto effect = std::make_shared<Effect>();
    effect->kind = kind;
    effect->arena = arena;
    effect->name = name;
    effect->frameCount = frames;
    effect->position = position;
    effect->scale = scale;
    effect->frameRate = frameRate;
    effects.push_back(effect);
    return effect;
}

void Effects::AttachTo(Objects::QorObject& object, std::int32_t part, std::int32_t directionPart) {
    const AttachKey key{&object, part};
    // Null for an object that no shared_ptr owns. Such an object gets no effect, because the
    // effect has to share its ownership.
    std::shared_ptr<Objects::QorObject> owner = object.weak_from_this().lock();
    if (attached.ContainsKey(key) || !owner) {
        return;
    }
    EffectPtr effect = Spawn(object.Arena, SpurtSprite, AttachedKind, object.PartPoint(part), SpurtScale, SpurtRate);
    if (!effect) {
        return;
    }
    // Owning the object keeps the address in the key valid for as long as the entry exists.
    effect->object = std::move(owner);
    effect->part = part;
    effect->directionPart = directionPart;
    // With 8 frames the clock starts at 15. FrameIndex takes 15 * 0.5 as 7 and shows frame 0, and
    // as the clock nears zero it reaches frame 7.
    effect->remaining = static_cast<float>(2 * effect->frameCount - 1);
    attached.GetOrAdd(key) = effect;
}

void Effects::Detach(Objects::QorObject& object, std::int32_t part) {
    EffectPtr effect;
    if (attached.TryGetValue(AttachKey{&object, part}, effect)) {
        Remove(effect);
    }
}

// The parameter is a reference, and both the map and the list give up their pointers here. Callers
// therefore pass a pointer of their own, as Detach and Update do, not an element of either
// container.
void Effects::Remove(const EffectPtr& effect) {
    if (!effect) {
        return;
    }
    if (effect->object) {
        const AttachKey key{effect->object.get(), effect->part};
        EffectPtr current;
        if (attached.TryGetValue(key, current) && current == effect) {
            attached.Remove(key);
        }
    }
    const auto found = std::find(effects.begin(), effects.end(), effect);
    if (found != effects.end()) {
        effects.erase(found);
    }
}

const char* Effects::SparkName() { return random->Next(2) == 0 ? MediumSparkSprite : SmallSparkSprite; }

void Effects::SpawnSpark(const std::string& arena, Vector3 position, Vector3 velocity, float scale) {
    if (EffectPtr effect = Spawn(arena, SparkName(), SparkKind, position, scale, SparkRate)) {
        effect->velocity = velocity;
        // At SparkRate a frame lasts four ticks, so this plays the animation once.
        effect->remaining = static_cast<float>(4 * effect->frameCount - 1);
    }
}

void Effects::SpawnTrail(const std::string& arena, Vector3 position) {
    if (EffectPtr effect = Spawn(arena, TrailSprite, TrailKind, position, 4.0f, 1.0f)) {
        effect->remaining = TrailTicks;
    }
}

void Effects::SpawnBubbles(const std::string& arena, Vector3 position) {
    // Sizes run from about 6.7 to 13.3.
    const float size = 10.0f + (Draw(*random) - 16384.0f) * 0.0002f;
    if (EffectPtr effect = Spawn(arena, BubbleSprite, BubbleKind, position, size, 0.5f)) {
        effect->remaining = BubbleTicks;
    }
}

void Effects::Update(float dt) {
    std::vector<EffectPtr> walk = scratchLists.Take();
    // The loop walks a copy because UpdateAttached adds sparks to the list and Remove erases from
    // it. Sparks born during the walk take their first step in the next Update.
    walk.assign(effects.begin(), effects.end());
    for (const EffectPtr& effect : walk) {
        effect->previousPosition = effect->position;
        effect->hasPrevious = true;
        switch (effect->kind) {
        case AttachedKind:
            UpdateAttached(*effect, dt);
            break;
        case SparkKind:
        case TrailKind:
            Move(*effect, dt);
            effect->remaining -= dt;
            break;
        case BubbleKind:
            UpdateBubble(*effect, dt);
            break;
        case AnimationKind:
            effect->remaining -= dt;
            break;
        default:
            break;
        }
        // A NaN clock compares false and removes nothing.
        if (effect->removeRequested || (effect->remaining <= 0 && effect->kind != AttachedKind)) {
            Remove(effect);
        }
    }
    scratchLists.Give(std::move(walk));
}

void Effects::UpdateAttached(Effect& effect, float dt) {
    if (!effect.object) {
        return;
    }
    Objects::QorObject& object = *effect.object;
    if (object.Dead) {
        // Only a request: Update does the removal, and for attached effects this flag is the sole
        // way it happens, since their clock restarts.
        effect.removeRequested = true;
        return;
    }
    effect.remaining -= dt;
    if (effect.remaining < 0) {
        // The animation loops, and each loop makes the next burst less likely.
        effect.remaining = static_cast<float>(2 * effect.frameCount - 1);
        // Each loop takes off 128 to 255. At 0 no draw can fall below the chance, so no further
        // burst starts.
        effect.sparkChance = std::max(0, effect.sparkChance - ((random->Next(32768) & 0x7F) + 128));
    }
    effect.position = object.PartPoint(effect.part);
    // The chance is sparkChance out of 32768, so 8192 would mean one in four. The draw is made
    // only once the last burst has less than a tick left.
    if (effect.burstTimer < 1.0f && random->Next(32768) < effect.sparkChance) {
        effect.burstTimer = BurstTicks;
        const float x = (Draw(*random) - 16384.0f) / 65536.0f;
        const float y = (Draw(*random) - 16384.0f) / 65536.0f;
        const float z = (Draw(*random) - 16384.0f) / 65536.0f;
        effect.burstDirection = {x, y, z};
    }
    if (effect.burstTimer <= 0) {
        return;
    }
    effect.burstTimer -= dt;
    const Vector3 toward = object.PartPoint(effect.directionPart) - effect.position;
    const Vector3 unit = toward == Vector3::Zero() ? Vector3::Zero() : toward / toward.Length();
    // One spark per update while the burst lasts, about 30 at dt = 1. Spawn may reallocate the
    // list, but effect refers to the object itself and stays valid.
    if (EffectPtr spark = Spawn(object.Arena, SparkName(), SparkKind, effect.position, SparkScale, SparkRate)) {
        // A unit vector plus up to 0.25 on each axis, halved, gives roughly 0.5 units per tick, or
        // 15 per second.
        spark->velocity = (unit + effect.burstDirection) * 0.5f;
        spark->remaining = static_cast<float>(4 * spark->frameCount - 1);
    }
}

bool Effects::Move(Effect& effect, float dt) {
    const Vector3 step = effect.velocity * dt;
    if (step == Vector3::Zero()) {
        // A resting effect neither moves nor falls.
        return false;
    }
    const bool falls = effect.kind == SparkKind || effect.kind == TrailKind;
    if (raycast) {
        if (std::optional<RayHit> hit = raycast(effect.arena, effect.position, effect.position + step)) {
            // Backs off along the path so that the next ray starts in front of the surface. The
            // early return above guarantees a step with a length to divide by.
            effect.position = hit->Point - step * (SurfaceGap / step.Length());
            if (falls) {
                const Vector3 n = hit->Normal;
                effect.velocity -= n * (BounceReflection * Vector3::Dot(effect.velocity, n));
                effect.remaining -= BounceCost;
            } else {
                effect.velocity = Vector3::Zero();
            }
            return true;
        }
    }
    effect.position += step;
    if (falls) {
        effect.velocity.Z -= SparkGravity * dt;
    }
    return false;
}

void Effects::UpdateBubble(Effect& effect, float dt) {
    // The step in seconds. The rates below are per second, so after 30 ticks a bubble rises 0.5
    // units per tick faster and is 4 larger.
    const float k = dt / 30.0f;
    const float r1 = Draw(*random);
    const float r2 = Draw(*random);
    effect.velocity.X += k * (r1 - 16384.0f) * 0.0001f;
    effect.velocity.Y += k * (r2 - 16384.0f) * 0.0001f;
    effect.velocity.Z += k * 0.5f;
    effect.scale += k * 4.0f;
    if (Move(effect, dt)) {
        // Puts the clock below 1, so a bubble that touches something pops in this same update.
        effect.remaining = -dt;
    } else {
        effect.remaining -= dt;
    }
    if (effect.remaining < 1.0f && frameCountOf) {
        const std::int32_t frames = frameCountOf(effect.arena, PopSprite);
        if (frames > 0) {
            // The new kind and a positive clock keep Update from removing the effect before the
            // pop has played. Without pop frames the bubble simply ends when its clock runs out.
            effect.kind = AnimationKind;
            effect.name = PopSprite;
            effect.frameCount = frames;
            effect.velocity = Vector3::Zero();
            effect.remaining = static_cast<float>(2 * frames - 1);
        }
    }
}

bool Effects::AnyInArena(const std::string& arena) const {
    return std::any_of(effects.begin(), effects.end(), [&](const EffectPtr& e) { return e->arena == arena; });
}

Vector3 Effects::BlendPosition(const Effect& effect, float t) {
    // A longer move counts as a jump and is shown at its new place instead of being swept across
    // the gap.
    if (!effect.hasPrevious || Vector3::DistanceSquared(effect.previousPosition, effect.position) > BlendLimitSquared) {
        return effect.position;
    }
    if (t >= 1.0f) {
        return effect.position;
    }
    // With t = 0.25, a move from 0 to 8 is shown at 2.
    return effect.position * t + effect.previousPosition * (1.0f - t);
}

std::int32_t Effects::FrameIndex(const Effect& effect) {
    const std::int32_t count = effect.frameCount;
    if (count <= 0) {
        return 0;
    }
    const std::int32_t i = Objects::TruncateFrameTime(effect.remaining * effect.frameRate);
    // The remainder keeps the sign of i, as the clamp below expects.
    const std::int32_t index = count - 1 - static_cast<std::int32_t>(std::int64_t{i} % count);
    return std::clamp(index, 0, count - 1);
}

} // namespace Qor::Game::Scripts
