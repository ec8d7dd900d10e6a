/*
 * Binds a session to a log ring that it refers to but does not own, so the ring must outlive the
 * session.
 */
#include "game/devtools/DevSession.h"

#include "engine/diagnostics/LogRing.h"

namespace Qor::Game::DevTools {

DevSession::DevSession(Engine::Diagnostics::LogRing& log) : Log(log), History(std::make_shared<CommandHistory>()) {}

std::shared_ptr<DevSession> DevSession::Create() {
    return std::make_shared<DevSession>(Engine::Diagnostics::LogRing::Install(LogCapacity));
}

} // namespace Qor::Game::DevTools
