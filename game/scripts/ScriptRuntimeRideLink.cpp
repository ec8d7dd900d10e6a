/*
 * Lets a ride spawn objects through the runtime, from a temporary source object that supplies just
 * the current arena.
 */
#include "game/scripts/ScriptRuntimeRideLink.h"

namespace Qor::Game::Scripts {

IRideRuntime::ObjectPtr ScriptRuntime::RideLink::SpawnObject(const std::string& type, Vector3 position, float yaw) {
    Objects::QorObject source;
    source.Arena = m_runtime.CurrentArena;
    return m_runtime.SpawnObject(source, type, position, yaw, -1, 0, 0);
}

} // namespace Qor::Game::Scripts
