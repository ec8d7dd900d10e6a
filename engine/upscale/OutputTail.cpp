/*
 * Holds a bounded queue of lines behind a mutex, for threads that add and read at once.
 */
#include "engine/upscale/OutputTail.h"

#include "runtime/text/String.h"

#include <vector>

namespace Qor::Engine::Upscale {

void OutputTail::Add(const std::optional<std::string>& line) {
    if (!line) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_lines.push_back(*line);
    if (m_lines.size() > MaxLines) {
        m_lines.pop_front();
    }
}

std::string OutputTail::Text() const {
    std::vector<std::string> lines;
    {
        // The lock covers only the copy, so joining the text does not hold up Add.
        std::lock_guard lock(m_mutex);
        lines.assign(m_lines.begin(), m_lines.end());
    }
    return String::Join("\n", lines);
}

} // namespace Qor::Engine::Upscale
