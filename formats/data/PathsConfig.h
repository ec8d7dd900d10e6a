#pragma once
// The paths file "qor_paths.cfg" next to the program: lines of "key = value" in sections; only
// the section "paths" is read. It names the game's data folder and the beta demo's folder.

#include <string>
#include <string_view>

namespace Qor::Formats {

class PathsConfig {
public:
    // The value of the key in the "paths" section of the paths file next to the program,
    // unquoted; the empty text when the file or the key is missing. The first definition wins.
    static std::string GetValue(std::string_view key);

    // The same look-up over the text of a paths file.
    static std::string FindValue(std::string_view text, std::string_view key);

    // A value in double quotes loses them, with backslash-quote and double backslashes inside
    // turned into a quote and one backslash; any other value is returned unchanged.
    static std::string Unquote(std::string_view value);
};

} // namespace Qor::Formats
