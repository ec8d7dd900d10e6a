#pragma once
// The process-wide text output: two replaceable writers over standard output and standard error.

#include "runtime/core/TextWriter.h"

#include <cstdio>
#include <string_view>

namespace Qor {

// Writer over a C stream that it does not own; every Write is flushed at once.
class FileWriter final : public TextWriter {
public:
    explicit FileWriter(std::FILE* stream) : m_stream(stream) {}
    void Write(std::string_view text) override;
    void Flush() override;

private:
    std::FILE* m_stream;
};

class Console {
public:
    static TextWriter& Out();
    static TextWriter& Error();
    // Installs a writer (or none, bringing back the default); the console never deletes it.
    static void SetOut(TextWriter* writer);
    static void SetError(TextWriter* writer);
    static void WriteLine(std::string_view text);
};

} // namespace Qor
