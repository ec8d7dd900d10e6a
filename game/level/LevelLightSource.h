#pragma once
// What the level lighting reads of a running level every frame: the current arena, the script
// tick, the player's muzzle flash, the sniper rounds in flight and the script objects. The level
// screen implements it over the script runtime and the player.

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Qor::Formats {
class Model;
}

namespace Qor::Game::Level {

// The fields of a script object that can give light.
struct LightingObject {
    bool Dead = false;
    bool Visible = true;
    Vector3 Position;
    float Scale = 1.0f;
    std::shared_ptr<const Formats::Model> Model; // empty for an object without one
    std::int32_t ExplosionFrames = 0;            // above 0 for an explosion
    float ExplosionFrame = 0;
};

class ILevelLightSource {
public:
    virtual ~ILevelLightSource() = default;
    // The name of the arena the player is in.
    virtual const std::string& CurrentArena() const = 0;
    // Script ticks so far (one per 1/30 s).
    virtual std::int32_t TickCounter() const = 0;
    virtual Vector3 PlayerPosition() const = 0;
    // Set while the firing animation shows a muzzle flash.
    virtual bool MuzzleFlashShown() const = 0;
    // Positions of the sniper rounds in flight, in slot order.
    virtual std::span<const Vector3> SniperRounds() = 0;
    // The runtime's object list, and the list of objects spawned as boxes.
    virtual std::span<const LightingObject> Objects() = 0;
    virtual std::span<const LightingObject> BoxObjects() = 0;
};

} // namespace Qor::Game::Level
