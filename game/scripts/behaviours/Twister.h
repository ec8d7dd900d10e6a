#pragma once
// The whirlwind of the thrown twister item: it spirals up and outward around its centre for four
// turns, then flies free, homing on an object of its arena, bouncing off the world and hurting
// every object it passes through, until its life runs out. It moves only while its arena is the
// current one, and drags a ribbon of its last positions.

#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/Ribbon.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class IBehaviourRuntime;

class Twister {
public:
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;
    using List = std::vector<std::shared_ptr<Twister>>;

    // Degrees the spiral turns per tick; four turns take 60 ticks.
    static constexpr float SpiralStep = 24.000002f;
    static constexpr float SpiralEnd = 1440.0f;
    // Radius and height the spiral reaches at its end.
    static constexpr float SpiralSize = 15.0f;
    static constexpr std::int32_t Life = 150;

    Twister(IBehaviourRuntime& runtime, std::string arena, Vector3 centre, float baseAngle);

    // One tick: false when the twister is finished. New twisters of a split go onto the list.
    bool Update(List& list);

    std::string arena;
    Vector3 position;
    std::shared_ptr<Ribbon> ribbon;
    IBehaviourRuntime& runtime;
    float baseAngle = 0;
    Vector3 centre;
    float spiralAngle = 0;
    Vector3 velocity;
    ObjectPtr target;
    bool free = false;
    std::int32_t life = Life;

private:
    void SpiralStepOnce(List& list);
    bool FreeStep();
    // Moves toward the goal, stopping 0.1 off the first surface on the way.
    void MoveTo(Vector3 goal);
    // Gives every further object of the arena a twister of its own.
    void Split(List& list);
    void HitObjects();
};

} // namespace Qor::Game::Scripts
