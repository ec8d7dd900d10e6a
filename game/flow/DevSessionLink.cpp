/*
 * Hands the frame loop's session calls to the shared developer session.
 */
#include "game/flow/DevSessionLink.h"

#include "game/devtools/DevSession.h"
#include "game/devtools/ProfileScope.h"

#include <utility>

namespace Qor::Game::Flow {

bool DevSessionLink::TakeOpenConsole() {
    return std::exchange(m_session->OpenConsole, false);
}

void DevSessionLink::Timed(std::int32_t section, const std::function<void()>& work) {
    // The scope object lives until the work returns or throws, so it spans the whole call.
    const DevTools::ProfileScope scope(m_session->Timings, section);
    work();
}

void DevSessionLink::EndFrame() {
    m_session->Timings.EndFrame();
}

} // namespace Qor::Game::Flow
