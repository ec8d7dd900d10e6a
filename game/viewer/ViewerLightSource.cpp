/*
 * Gives the level's lighting a view of the running game without tying it to the runtime or the
 * player. Single values are read from those two on each call, so they are current. Rounds, objects
 * and boxes are gathered into member lists that are refilled on each call, so a returned span
 * holds only until the same method is called again.
 */
#include "game/viewer/ViewerLightSource.h"

#include "game/player/Yelt.h"
#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game {

const std::string& ViewerLightSource::CurrentArena() const { return m_runtime.CurrentArena; }
std::int32_t ViewerLightSource::TickCounter() const { return m_runtime.TickCount; }
Vector3 ViewerLightSource::PlayerPosition() const { return m_player.position; }
bool ViewerLightSource::MuzzleFlashShown() const { return m_player.flash_visible; }

// Empty slots and rounds in other states are left out; with no rounds object the span is empty.
std::span<const Vector3> ViewerLightSource::SniperRounds() {
    m_rounds.clear();
    if (m_runtime.SniperRounds) {
        for (const auto& round : m_runtime.SniperRounds->slots) {
            if (round && round->state == Scripts::SniperRounds::Flying)
                m_rounds.push_back(round->position);
        }
    }
    return m_rounds;
}

Level::LightingObject ViewerLightSource::Describe(const Objects::QorObject& object) {
    Level::LightingObject light;
    light.Dead = object.Dead;
    light.Visible = object.Visible;
    light.Position = object.Position;
    light.Scale = object.Scale;
    light.Model = object.Model;
    return light;
}

// Dead and hidden objects stay in the list with their flags, leaving the choice to the reader.
std::span<const Level::LightingObject> ViewerLightSource::Objects() {
    m_objects.clear();
    for (const auto& object : m_runtime.Objects)
        m_objects.push_back(Describe(*object));
    return m_objects;
}

std::span<const Level::LightingObject> ViewerLightSource::BoxObjects() {
    m_boxes.clear();
    for (const auto& object : m_runtime.BoxObjects)
        m_boxes.push_back(Describe(*object));
    return m_boxes;
}

} // namespace Qor::Game
