#pragma once
// A console writer that forwards everything to the writer it wraps and hands each completed line
// to the log ring. Carriage returns are left out of the lines; text after the last line feed waits
// for the next write on the same writer.

#include "runtime/core/TextWriter.h"

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

namespace Qor::Engine::Diagnostics {

class LogRing;

class LogWriter final : public TextWriter {
public:
    // Neither the wrapped writer nor the ring is owned; both must outlive the writer.
    LogWriter(TextWriter& inner, LogRing& ring) : m_inner(inner), m_ring(ring) {}

    void Write(std::string_view text) override;
    // Flushes the wrapped writer; a pending line stays pending.
    void Flush() override;

    // The terminate handler's write of one line: as WriteLine, but it waits at most the timeout
    // for each of the writer's and the ring's locks. False, with nothing written, when the
    // writer's lock stayed taken; when only the ring's did, the line was forwarded but not kept.
    bool TryWriteLine(std::string_view text, std::chrono::milliseconds timeout);

private:
    // Splits the text into the pending line, handing each completed one to add.
    template <typename AddLine>
    void Split(std::string_view text, AddLine add);

    TextWriter& m_inner;
    LogRing& m_ring;
    std::string m_pending;
    // Taken before the ring's lock, never after it.
    std::timed_mutex m_mutex;
};

} // namespace Qor::Engine::Diagnostics
