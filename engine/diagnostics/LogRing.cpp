/*
 * Keeps recent lines in a bounded queue and copies each new one to an optional log file. Install
 * routes the console's writers here, and Add and TryAdd both end in AddLocked, differing only in
 * how long they wait for the lock. One mutex guards the queue and the file together, so both see
 * lines in the same order.
 */
#include "engine/diagnostics/LogRing.h"

#include "engine/diagnostics/LogWriter.h"
#include "engine/diagnostics/Terminate.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <exception>

namespace Qor::Engine::Diagnostics {

LogRing::LogRing(std::int32_t capacity) : m_capacity(capacity) {}

LogRing& LogRing::Install(std::int32_t capacity) {
    // Never destroyed: the writers stay installed and may print until the process ends.
    static LogRing& ring = [capacity]() -> LogRing& {
        auto* made = new LogRing(capacity);
        // Each log writer is given the writer it replaces, along with the ring.
        Console::SetOut(new LogWriter(Console::Out(), *made));
        Console::SetError(new LogWriter(Console::Error(), *made));
        std::set_terminate(&OnTerminate);
        return *made;
    }();
    return ring;
}

void LogRing::Add(std::string_view line) {
    const std::lock_guard lock(m_mutex);
    AddLocked(line);
}

bool LogRing::TryAdd(std::string_view line, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex, timeout);
    if (!lock.owns_lock()) {
        return false;
    }
    AddLocked(line);
    return true;
}

// The caller must hold m_mutex. The file is served first, so it gets the line whatever the
// capacity.
void LogRing::AddLocked(std::string_view line) {
    if (m_file) {
        m_file->write(line.data(), static_cast<std::streamsize>(line.size()));
        m_file->put('\n');
        m_file->flush();
    }
    // At the capacity the oldest line's string takes the new text, so a full ring reuses its
    // strings instead of allocating one per line.
    if (m_capacity > 0 && static_cast<std::int64_t>(m_lines.size()) >= m_capacity) {
        std::string reused = std::move(m_lines.front());
        m_lines.pop_front();
        reused.assign(line);
        m_lines.push_back(std::move(reused));
        return;
    }
    m_lines.emplace_back(line);
    // Matters for a capacity of 0 or less: the line just added is dropped again and the ring stays
    // empty.
    if (static_cast<std::int64_t>(m_lines.size()) > m_capacity) {
        m_lines.pop_front();
    }
}

void LogRing::TailInto(std::int32_t count, std::vector<std::string>& lines) const {
    const std::lock_guard lock(m_mutex);
    // A negative count must be caught before the cast, which would make it huge. With 5 lines and
    // a count of 3, the last three are copied.
    const std::size_t taken = count <= 0 ? 0 : std::min(m_lines.size(), static_cast<std::size_t>(count));
    // Assigning into the list's own strings keeps their storage from call to call.
    lines.resize(taken);
    std::copy(m_lines.end() - static_cast<std::ptrdiff_t>(taken), m_lines.end(), lines.begin());
}

std::vector<std::string> LogRing::Tail(std::int32_t count) const {
    std::vector<std::string> lines;
    TailInto(count, lines);
    return lines;
}

void LogRing::Clear() {
    const std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void LogRing::OpenFile(const std::string& path) {
    // Opened into a local first, so a failure leaves the current file in use.
    auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file->is_open()) {
        throw IOException("Could not open " + path);
    }
    const std::lock_guard lock(m_mutex);
    m_file = std::move(file);
    // The lock is held throughout, so no new line can land among the older ones.
    for (const std::string& line : m_lines) {
        m_file->write(line.data(), static_cast<std::streamsize>(line.size()));
        m_file->put('\n');
    }
    m_file->flush();
}

void LogRing::CloseFile() {
    const std::lock_guard lock(m_mutex);
    m_file.reset();
}

} // namespace Qor::Engine::Diagnostics
