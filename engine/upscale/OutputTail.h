#pragma once
// The last lines a child process wrote on its two output streams, in the order they arrived.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace Qor::Engine::Upscale {

class OutputTail {
public:
    static constexpr std::size_t MaxLines = 20;

    // Keeps the line, dropping the oldest beyond MaxLines; the end of a stream (no line) is ignored.
    // Called from the process runner's reader threads.
    void Add(const std::optional<std::string>& line);

    // The kept lines from oldest to newest joined with "\n".
    std::string Text() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_lines;
};

} // namespace Qor::Engine::Upscale
