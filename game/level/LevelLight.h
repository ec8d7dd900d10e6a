#pragma once
// The Enhanced look's lighting of a level: one area light per arena, built on worker threads
// when the level session starts, and every frame the current arena's record and the point
// lights of the muzzle flash, sniper rounds, explosions and fires handed to the renderer.

#include "engine/render/AreaLight.h"
#include "engine/render/LightSet.h"
#include "game/level/LevelLightSource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Formats {
struct Dti;
class Arena;
} // namespace Qor::Formats

namespace Qor::Engine::Render {
class Renderer;
}

namespace Qor::Game::Level {

class LevelData;

using Arenas = std::vector<std::shared_ptr<const Formats::Arena>>;

// Builds the area light of every arena on min(arenas, workers) threads, thread t taking the
// records t, t + n, t + 2n, ...; the calling thread only waits. The first exception a worker
// throws is rethrown here once all have joined. When threadOf is given it receives, per
// record, the thread that built it.
std::vector<Engine::Render::AreaLight> BuildAreaLights(const Formats::Dti& dti, const Arenas& arenas,
                                                       std::int32_t workers,
                                                       std::vector<std::int32_t>* threadOf = nullptr);

// Refills the set: the muzzle flash, the sniper rounds, the explosions and the fires, in that
// order (lights past the set's capacity are dropped).
void GatherPointLights(Engine::Render::LightSet& lights, ILevelLightSource& source);

class LevelLight {
public:
    // Lights the level's arenas under its sky; writes into the renderer's light set and area
    // lighting.
    LevelLight(Engine::Render::Renderer& renderer, const LevelData& level);
    LevelLight(Engine::Render::Renderer& renderer, std::shared_ptr<const Formats::Dti> dti, const Arenas& arenas);
    // Writes into the given light set and area lighting; workers 0 means one per processor.
    LevelLight(Engine::Render::LightSet& lights, std::optional<Engine::Render::AreaLight>& areaLighting,
               std::shared_ptr<const Formats::Dti> dti, const Arenas& arenas, std::int32_t workers = 0);

    // Gathers the frame's point lights and, when the current arena has a record, makes it the
    // area lighting; an arena without one leaves the previous lighting in place.
    void Apply(ILevelLightSource& source);

    const std::unordered_map<std::string, Engine::Render::AreaLight>& Table() const { return Records; }

private:
    Engine::Render::LightSet& Lights;
    std::optional<Engine::Render::AreaLight>& AreaLighting;
    std::unordered_map<std::string, Engine::Render::AreaLight> Records;
};

} // namespace Qor::Game::Level
