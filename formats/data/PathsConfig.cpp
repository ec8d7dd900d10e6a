/*
 * Looks up one setting in an INI-style text. GetValue loads the paths file afresh on each call and
 * hands its text to FindValue, which walks the lines, remembers the current section and stops at
 * the first match. The value found there goes through Unquote, and no state is kept between calls.
 */
#include "formats/data/PathsConfig.h"

#include "formats/data/GameFiles.h"
#include "runtime/core/AppContext.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

namespace Qor::Formats {
namespace {

bool IsComment(std::string_view line) {
    return line.front() == '#' || line.front() == ';';
}

bool IsSection(std::string_view line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

} // namespace

std::string PathsConfig::GetValue(std::string_view key) {
    std::string file = Path::Combine(AppContext::GetBaseDirectory(), GameFiles::PathsFile);
    if (!File::Exists(file)) {
        return {};
    }
    return FindValue(File::ReadAllText(file), key);
}

std::string PathsConfig::FindValue(std::string_view text, std::string_view key) {
    std::string section;
    for (const std::string& raw : String::Split(text, '\n')) {
        std::string line = String::Trim(raw);
        // The empty test must come first: IsComment reads the first character, which an empty line
        // lacks.
        if (line.empty() || IsComment(line)) {
            continue;
        }
        if (IsSection(line)) {
            section = String::Trim(std::string_view(line).substr(1, line.size() - 2));
            continue;
        }
        std::size_t equals = line.find('=');
        // Keys above the first section header are skipped too, and the section name must match in
        // case.
        if (equals == std::string::npos || section != GameFiles::PathsSection) {
            continue;
        }
        // Only the first equals sign splits the line, so "a = b=c" gives the key "a" the value
        // "b=c".
        if (String::Trim(std::string_view(line).substr(0, equals)) == key) {
            return Unquote(String::Trim(std::string_view(line).substr(equals + 1)));
        }
    }
    return {};
}

std::string PathsConfig::Unquote(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    std::string inner(value.substr(1, value.size() - 2));
    inner = String::Replace(inner, "\\\"", "\"");
    return String::Replace(inner, "\\\\", "\\");
}

} // namespace Qor::Formats
