#include "game/devtools/DevSession.h"

#include "runtime/core/Stopwatch.h"

namespace Qor::Game::DevTools {

void DevSession::AddTime(std::size_t section, double milliseconds) {
    if (section < SectionCount)
        Sections[section] += milliseconds;
}

namespace {

constexpr float SmoothingStep = 0.1f;

} // namespace

DevSession::DevSession() : PreviousEnd(Qor::Stopwatch::GetTimestamp()) {}

void DevSession::EndFrame() {
    const std::int64_t now = Qor::Stopwatch::GetTimestamp();
    const std::int64_t frame = now - PreviousEnd;
    PreviousEnd = now;
    const float k = HasPrevious ? SmoothingStep : 1.0f;
    HasPrevious = true;
    for (std::size_t section = 0; section < SectionCount; ++section) {
        LastFrame[section] = Sections[section];
        const auto last = static_cast<float>(LastFrame[section]);
        Smoothed[section] += (last - Smoothed[section]) * k;
    }
    Sections.fill(0);
    FrameTime = static_cast<float>(static_cast<double>(frame) * 1000 / 1e9);
    SmoothedFrame += (FrameTime - SmoothedFrame) * k;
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
