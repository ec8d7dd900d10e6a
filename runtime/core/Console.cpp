/*
 * Sends the program's text to an installed writer or, where the slot is null, to a default one
 * over stdout or stderr. The slots are atomic pointers read afresh on each access, so a change
 * applies from the next call.
 */
#include "runtime/core/Console.h"

#include <atomic>

namespace Qor {
namespace {

std::atomic<TextWriter*> g_out{nullptr};
std::atomic<TextWriter*> g_error{nullptr};

TextWriter& DefaultOut() {
    // Never destroyed, so the standard streams stay open until the process ends.
    static FileWriter* writer = new FileWriter(stdout);
    return *writer;
}

TextWriter& DefaultError() {
    static FileWriter* writer = new FileWriter(stderr);
    return *writer;
}

} // namespace

void FileWriter::Write(std::string_view text) {
    (void)std::fwrite(text.data(), 1, text.size(), m_stream);
    (void)std::fflush(m_stream);
}

void FileWriter::Flush() {
    (void)std::fflush(m_stream);
}

TextWriter& Console::Out() {
    if (TextWriter* writer = g_out.load()) {
        return *writer;
    }
    return DefaultOut();
}

TextWriter& Console::Error() {
    if (TextWriter* writer = g_error.load()) {
        return *writer;
    }
    return DefaultError();
}

// Does not wait for threads still using the old writer, so its owner must keep it alive until they
// are done.
void Console::SetOut(TextWriter* writer) {
    g_out.exchange(writer);
}

void Console::SetError(TextWriter* writer) {
    g_error.exchange(writer);
}

void Console::WriteLine(std::string_view text) {
    Out().WriteLine(text);
}

} // namespace Qor
