#pragma once
// Path text: pure text operations on UTF-8 paths, and the conversion to and from the platform's
// native path form. Both "/" and "\" separate components everywhere.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Qor {

using NativePath = std::filesystem::path;

class Path {
public:
    // Joins two parts: an empty part yields the other, a rooted second part replaces the first,
    // otherwise one "/" goes between them unless the first already ends in a separator.
    static std::string Combine(std::string_view a, std::string_view b);
    static std::string Combine(std::string_view a, std::string_view b, std::string_view c);

    // The text after the last separator (empty when the path ends in one).
    static std::string GetFileName(std::string_view path);
    // The file name cut before its last "."; ".cfg" gives the empty text.
    static std::string GetFileNameWithoutExtension(std::string_view path);
    // The text before the last separator; "/" when that separator opens the path.
    static std::string GetDirectoryName(std::string_view path);

    // The absolute, lexically normalised path with "/" separators; empty when the current folder
    // cannot be read.
    static std::string GetFullPath(std::string_view path);
    // The system's temporary folder with "/" separators and a trailing "/".
    static std::string GetTempPath();

    // A path is rooted when it starts with a separator or its second character is ":".
    static bool IsRooted(std::string_view path);
    static bool IsSeparator(char c) { return c == '/' || c == '\\'; }

    // UTF-8 text to a native path ("\" becomes "/"); throws std::runtime_error for text that is not
    // valid UTF-8 and ArgumentException for text holding a NUL character (which the system would
    // take as the path's end), before anything touches the file system.
    static NativePath ToNative(std::string_view path);
    static NativePath ToNative(const char* path, std::size_t length);
    // A native path to UTF-8 text with "/" separators; throws std::runtime_error when the native
    // name has no UTF-8 form.
    static std::string FromNative(const NativePath& path);
    // The same without throwing: nothing when the native name has no UTF-8 form.
    static std::optional<std::string> TryFromNative(const NativePath& path);
};

} // namespace Qor
