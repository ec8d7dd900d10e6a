#pragma once
// The sniper's special rounds: plain and homing shots, grenades and the lobbed grenade, three
// slots at most. The record and the queries the sniper view and the lighting read are complete;
// firing and the flight come with the rounds' behaviour, so for now every slot stays free and
// Fire answers false.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Qor::Game::Hud {

// One round slot as the sniper view draws it: kind 0 an empty slot, 1 a round in flight (its
// blended position and flight direction), 2 to 4 an ended round (counter 30 minus its end ticks).
struct RoundView {
    std::int32_t Kind = 0;
    Vector3 Position;
    Vector3 Direction;
    std::int32_t Counter = 0;
};

} // namespace Qor::Game::Hud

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

    static constexpr std::size_t Slots = 3;

    explicit SniperRounds(MotionRuntime& runtime) : runtime(runtime) {}

    // Starts a round in a free slot; false when none is free. Not built yet: always false.
    bool Fire(std::int32_t kind, Vector3 point, float yaw, float pitch, const ObjectPtr& target);
    void Update(float dt);
    // The script operation bomb_follow_path (not built yet).
    void FollowPath(std::int32_t path);

    // The slot as the sniper view draws it; std::out_of_range for a slot beyond the three.
    Hud::RoundView BlendedPosition(std::int32_t slot, float t) const;
    // The round object's world matrix blended between its last two ticks.
    static Matrix4x4 BlendedPose(const Objects::QorObject& round, float t);
    // The objects of the rounds in flight.
    const std::vector<ObjectPtr>& FlyingObjects() const { return flying; }
    // The rounds in flight as (object, position), for the point lights.
    std::vector<std::pair<ObjectPtr, Vector3>> Lights() const;

    std::array<Round, Slots> rounds{};
    MotionRuntime& runtime;
    std::vector<ObjectPtr> flying;
};

} // namespace Qor::Game::Scripts
