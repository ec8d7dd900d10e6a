/*
 * Declares a light source that answers queries about the arena, the ticks, the player and the lit
 * objects while owning neither the runtime nor the player. It holds plain references, so both must
 * outlive it.
 */
#pragma once
// The level light's view of a running level, over the script runtime and the player.

#include "game/level/LevelLightSource.h"

#include <memory>
#include <vector>

namespace Qor::Game::Scripts {
class ScriptRuntime;
}
namespace Qor::Game::Yelt {
class Yelt;
}
namespace Qor::Game::Objects {
class QorObject;
}

namespace Qor::Game {

class ViewerLightSource final : public Level::ILevelLightSource {
public:
    ViewerLightSource(Scripts::ScriptRuntime& runtime, Yelt::Yelt& player) : m_runtime(runtime), m_player(player) {}

    const std::string& CurrentArena() const override;
    std::int32_t TickCounter() const override;
    Vector3 PlayerPosition() const override;
    bool MuzzleFlashShown() const override;
    // A span owns no elements, so the result is good only while its storage stands unchanged. This
    // query is not const, unlike the ones above.
    std::span<const Vector3> SniperRounds() override;
    std::span<const Level::LightingObject> Objects() override;
    std::span<const Level::LightingObject> BoxObjects() override;

    static Level::LightingObject Describe(const Objects::QorObject& object);

private:
    Scripts::ScriptRuntime& m_runtime;
    Yelt::Yelt& m_player;
    std::vector<Vector3> m_rounds;
    std::vector<Level::LightingObject> m_objects;
    std::vector<Level::LightingObject> m_boxes;
};

} // namespace Qor::Game
