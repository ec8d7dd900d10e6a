#pragma once
// The level's air fans: boxes of rising air that the scripts place on the fan spots (kind 7) of an
// arena. Whatever falls or flies through a box (grown 5 units upward) is lifted toward an upward
// speed given by the fan's type, strength and the height in the box; the player, script objects
// and debris ask Push for it every step, each with its own mask bit. Live fans puff a particle one
// tick in eight. The fan list is part of the level snapshot.

#include "formats/levels/Dti.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector3.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class Fans {
public:
    struct Fan {
        std::string name;
        std::string arena;
        std::int32_t param = 0;
        std::int32_t type = 0;
        float strength = 0;
        // Bit 0 acts on the player, bit 1 on script objects, bit 3 on debris.
        std::int32_t mask = -1;
        // Min x, y, z, then max x, y, z.
        std::array<float, 6> box{};
    };
    using ParticleCallback = std::function<void(const std::string& arena, Vector3 point)>;
    using LiveTest = std::function<bool(const std::string& arena)>;

    // Spot kind of a fan hotspot.
    static constexpr std::int32_t FanSpotKind = 7;
    // Mask bits of the callers of Push.
    static constexpr std::int32_t PlayerBit = 1;
    static constexpr std::int32_t ObjectBit = 2;
    static constexpr std::int32_t DebrisBit = 8;
    // The wanted speed above a fan's top: no lift.
    static constexpr float NoLift = -64.0f;

    // spots: per arena name its marker spots, as the level lists them.
    Fans(std::vector<Formats::Dti::ArenaInfo> spots, std::shared_ptr<Random> random);

    // A fan on the arena's kind-7 spot of that id; a missing spot writes an error line and makes
    // none. Type 6 reads strength as a rise time over the spot's height. A strength that comes out
    // not finite is 0.
    void Add(const std::string& arena, std::int32_t id, const std::string& name, std::int32_t param,
             std::int32_t type, float strength);
    void Create(const std::string& arena, std::int32_t id, const std::string& name, std::int32_t param,
                std::int32_t type, float strength) {
        Add(arena, id, name, param, type, strength);
    }
    // Erases the first fan of that arena and name.
    void Remove(const std::string& arena, const std::string& name);
    // Sets or clears the player bit of every fan of that arena and name.
    void Enable(const std::string& arena, const std::string& name, bool on);
    void SetEnabled(const std::string& arena, const std::string& name, bool on) { Enable(arena, name, on); }
    // The new vertical speed at the point after every fan of the arena whose mask shares a bit
    // with bits and whose box holds the point has acted, or NaN when none did. Not const: type-6
    // fans move their shared wobble.
    float Push(const std::string& arena, Vector3 point, float verticalSpeed, std::int32_t bits, float dt);
    // One fan's lift of the vertical speed vz at height z.
    float Lift(const Fan& fan, float z, float vz, float dt);
    // Particles of the live fans; IsLive must be set.
    void Update();

    // One object per fan in order: "name", "arena", "param", "type", "strength", "mask" and
    // "box" (six numbers).
    nlohmann::json Save() const;
    // Replaces the fans with the array's objects (other elements are skipped). Every key is
    // required; a box of fewer than six numbers throws std::out_of_range.
    void Load(const nlohmann::json& value);

    ParticleCallback particle;
    LiveTest IsLive = [](const std::string&) { return true; };
    std::vector<Formats::Dti::ArenaInfo> spots;
    std::shared_ptr<Random> random;
    std::vector<std::shared_ptr<Fan>> fans;
    float wobble = 0;
    bool wobbleRising = false;
};

} // namespace Qor::Game::Scripts
