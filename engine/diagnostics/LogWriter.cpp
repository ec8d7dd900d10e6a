/*
 * Every write reaches the wrapped writer unchanged first and is then cut into lines for the ring.
 * One mutex covers both steps and m_pending, so concurrent writers cannot mix their text inside a
 * line.
 */
#include "engine/diagnostics/LogWriter.h"

#include "engine/diagnostics/LogRing.h"

namespace Qor::Engine::Diagnostics {

template <typename AddLine>
void LogWriter::Split(std::string_view text, AddLine add) {
    // Whole runs between line feeds and carriage returns are appended at once.
    while (!text.empty()) {
        // With no line end left, end is npos and the whole rest is taken. "ab\r\ncd" hands on "ab"
        // at the line feed and leaves "cd" pending.
        const std::size_t end = text.find_first_of("\r\n");
        m_pending.append(text.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        if (text[end] == '\n') {
            add(m_pending);
            m_pending.clear();
        }
        text.remove_prefix(end + 1);
    }
}

void LogWriter::Write(std::string_view text) {
    const std::lock_guard lock(m_mutex);
    m_inner.Write(text);
    Split(text, [this](std::string_view line) { m_ring.Add(line); });
}

void LogWriter::Flush() {
    const std::lock_guard lock(m_mutex);
    m_inner.Flush();
}

bool LogWriter::TryWriteLine(std::string_view text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex, timeout);
    if (!lock.owns_lock()) {
        return false;
    }
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    m_inner.Write(line);
    // Text left pending by an earlier Write becomes the start of this line in the ring.
    Split(line, [this, timeout](std::string_view completed) { (void)m_ring.TryAdd(completed, timeout); });
    return true;
}

} // namespace Qor::Engine::Diagnostics
