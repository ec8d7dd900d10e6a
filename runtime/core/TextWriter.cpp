/*
 * Adds line output on top of whatever Write a subclass supplies.
 */
#include "runtime/core/TextWriter.h"

#include <string>

namespace Qor {

void TextWriter::WriteLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    Write(line);
}

} // namespace Qor
