#pragma once
// An abstract text sink; the console's writers and the log's writer implement it.

#include <string_view>

namespace Qor {

class TextWriter {
public:
    virtual ~TextWriter() = default;
    virtual void Write(std::string_view text) = 0;
    virtual void Flush() = 0;

    // Writes the text and one line feed in a single Write call.
    void WriteLine(std::string_view text);
};

} // namespace Qor
