#pragma once
// The sniper's special rounds: a plain shot, a homing shot, two grenades and the lobbed grenade,
// three in the air at most. A round flies through the active arenas' collision and the script
// objects of the current arena, homes in on its target's head, bounces (the lobbed grenade),
// explodes or damages what it hits, and goes on reporting its end for a while so that the sniper
// view can follow it. Each round may carry an object of its own (not in the runtime's list) that
// shows its model.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IRoundsRuntime.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Qor::Game::Scripts {

class SniperRounds {
public:
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;

    struct Round {
        // 0 free, 1 flying, 2 killed what it hit, 3 hit a survivor, 4 spent, 5 exploded.
        std::int32_t state = 0;
        std::int32_t kind = 0;
        Vector3 position;
        float yaw = 0;
        float pitch = 0;
        float roll = 0;
        // Kind 4: the horizontal speed.
        float speed = 0;
        float verticalSpeed = 0;
        float lifetime = 0;
        float endTimer = 0;
        ObjectPtr target;
        std::int32_t headPart = -1;
        float turnRate = 0;
        std::int32_t path = 0;
        float pathTime = 0;
        ObjectPtr modelObject;
        float flare = 0;
        Vector3 tail;
        float linger = 0;
        Vector3 previousPosition;
        Vector3 previousTail;
        float previousYaw = 0;
        float previousPitch = 0;
        float previousRoll = 0;
        bool hasPrevious = false;
    };

    // A slot as the sniper view draws it. Mode 0 nothing, 1 a round in flight (its blended tracer
    // start and flight direction), 2 it hit an object that survived, 3 another end, 4 spent; an
    // ended round's time counts up from 30 minus its end ticks.
    struct RoundView {
        std::int32_t Mode = 0;
        Vector3 Point;
        Vector3 Direction;
        float Time = 0;
    };

    // An object hit by a segment: where and which part (-1 the box without a model).
    struct ObjectHit {
        ObjectPtr Object;
        std::int32_t Part = -1;
        Vector3 Point;
    };

    enum State : std::int32_t { Free = 0, Flying = 1, Killed = 2, HitSurvivor = 3, Spent = 4, Exploded = 5 };

    static constexpr std::size_t SlotCount = 3;
    static constexpr std::array<std::string_view, 5> RoundNames = {"SW_SHOT", "SW_HOME", "SW_SGREN", "SW_HGREN",
                                                                  "SW_LGREN"};

    explicit SniperRounds(IRoundsRuntime& runtime);

    // Starts a round of the kind (0 to 4) in the first free slot; false when none is free.
    bool Fire(std::int32_t kind, Vector3 point, float yaw, float pitch, const ObjectPtr& target);
    // Per tick; the runtime passes 1.
    void Update(float dt);
    // The script operation bomb_follow_path: the lobbed grenade that last bounced follows the
    // script path from then on.
    void FollowPath(std::int32_t path);

    // The slot as the sniper view draws it at the blend fraction t; std::out_of_range for a slot
    // beyond the three.
    RoundView BlendedPosition(std::int32_t slot, float t) const;
    // The round object's world matrix blended between its last two ticks.
    Matrix4x4 BlendedPose(const Objects::QorObject& object, float t) const;
    // The model objects of the rounds in flight, in slot order.
    const std::vector<ObjectPtr>& FlyingObjects();

    // The steps of a round's flight.
    ObjectPtr MakeModelObject(std::int32_t kind);
    void Fly(Round& round, float dt, float secs);
    void Lob(Round& round, float secs);
    // Along the script path of its given number of keys (at least one).
    void FlyPath(Round& round, float dt, std::int32_t keys);
    void Home(Round& round, float secs);
    void Straight(Round& round, float secs);
    void Explode(Round& round, float radius, const ObjectPtr& object);
    std::optional<ObjectHit> FindObjectHit(Vector3 from, Vector3 to);
    void HitObject(Round& round, const ObjectPtr& object, std::int32_t part, Vector3 point);
    static std::optional<ObjectHit> PartHit(const ObjectPtr& object, Vector3 from, Vector3 to);

    IRoundsRuntime& runtime;
    std::array<std::shared_ptr<Round>, SlotCount> slots;
    std::shared_ptr<Round> lastBounced;
    std::vector<ObjectPtr> flying;

private:
    void End(Round& round, std::int32_t state, float endTimer, float linger);
    void MoveModelObject(Round& round);
};

} // namespace Qor::Game::Scripts
