#include "game/devtools/DevSession.h"

#include "runtime/core/Stopwatch.h"

namespace Qor::Game::DevTools {

void DevSession::AddTime(std::size_t section, double milliseconds) {
    if (section < SectionCount)
        Sections[section] += milliseconds;
}

void DevSession::EndFrame() {
    LastFrame = Sections;
    Sections.fill(0);
}

void DevSession::AddLogLine(std::string_view line) {
    if (Log.size() == LogCapacity)
        Log.pop_front();
    Log.emplace_back(line);
}

ProfileScope::ProfileScope(DevSession* session, std::size_t section)
    : m_session(session), m_section(section), m_start(session ? Qor::Stopwatch::GetSeconds() : 0) {}

ProfileScope::~ProfileScope() {
    if (m_session)
        m_session->AddTime(m_section, (Qor::Stopwatch::GetSeconds() - m_start) * 1000.0);
}

} // namespace Qor::Game::DevTools
