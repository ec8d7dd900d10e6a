#pragma once
// The level's air fans: boxes of rising air on marker spots of an arena, placed by the scripts.
// The record, its callbacks and the snapshot form are complete; the fans' own rules (creation on
// a spot, lift, particles) come with their behaviour, and until then no fan is made and Push
// answers NaN ("no fan acts here"), which every caller reads as no lift.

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

    Fans(std::vector<Formats::Dti::ArenaInfo> spots, std::shared_ptr<Random> random);

    void Add(const std::string& arena, std::int32_t id, const std::string& name, std::int32_t param,
             std::int32_t type, float strength);
    void Remove(const std::string& arena, const std::string& name);
    void Enable(const std::string& arena, const std::string& name, bool on);
    // The new vertical speed at the point, or NaN when no fan whose mask shares a bit with bits
    // acts there.
    float Push(const std::string& arena, Vector3 point, float verticalSpeed, std::int32_t bits, float dt) const;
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
