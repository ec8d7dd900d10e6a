/*
 * A scoped object hands the console two in-memory writers when built and passes null for both when
 * destroyed, so the text must be read through Out and Error while it lives.
 */
#pragma once
// Collects what is written to the console's output and error writers during one test.

#include "runtime/core/Console.h"
#include "runtime/core/TextWriter.h"

#include <string>

namespace Qor::Tests {

class CapturingWriter final : public Qor::TextWriter {
public:
    void Write(std::string_view text) override { Text += text; }
    void Flush() override {}
    std::string Text;
};

class ScopedConsoleCapture {
public:
    ScopedConsoleCapture() {
        Qor::Console::SetOut(&m_out);
        Qor::Console::SetError(&m_error);
    }
    ~ScopedConsoleCapture() {
        Qor::Console::SetOut(nullptr);
        Qor::Console::SetError(nullptr);
    }
    // The console is given the addresses of this object's own writers, so a copy would not receive
    // the text.
    ScopedConsoleCapture(const ScopedConsoleCapture&) = delete;
    ScopedConsoleCapture& operator=(const ScopedConsoleCapture&) = delete;

    const std::string& Out() const { return m_out.Text; }
    const std::string& Error() const { return m_error.Text; }

private:
    CapturingWriter m_out;
    CapturingWriter m_error;
};

} // namespace Qor::Tests
