/*
 * Joins each frame's render statistics with the developer session's timings in one log.
 */
#include "game/flow/PerfLogLink.h"

#include "game/devtools/DevSession.h"

namespace Qor::Game::Flow {

PerfLogLink::PerfLogLink(float warmUpSeconds, std::shared_ptr<DevTools::DevSession> session)
    : m_log(warmUpSeconds), m_session(std::move(session)) {}

void PerfLogLink::SetLoadTime(std::int64_t ticks) {
    m_log.SetLoadTime(ticks);
}

void PerfLogLink::Record(float t, const Engine::Render::FrameStats& stats) {
    // The timings are read at the moment of the call, so the session must have closed the frame
    // before this.
    m_log.Record(t, m_session->Timings, stats);
}

std::vector<std::string> PerfLogLink::Report() {
    return m_log.Report();
}

} // namespace Qor::Game::Flow
