/*
 * Works on path text and converts it to and from the native form. ToNative is the gate to the file
 * system: it rejects text the system could not take faithfully and turns "\" into "/", so code
 * behind it needs to look for "/" only. The joining and splitting methods never touch the file
 * system and accept both separators. GetFullPath and GetTempPath also depend on process state,
 * namely the current folder and an environment variable.
 */
#include "runtime/io/Path.h"

#include "runtime/core/Exceptions.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace Qor {
namespace {

constexpr const char* InvalidPathText = "The path is not valid UTF-8 text.";
constexpr const char* InvalidNativeName = "A native path has no UTF-8 form.";
constexpr const char* NulInPath = "The path holds a NUL character.";
constexpr const char* DefaultTempFolder = "/tmp";
constexpr const char* TempFolderVariable = "TMPDIR";

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a valid one
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    // Plain char may be signed, in which case a byte such as 0xC3 would be negative and pass the
    // ASCII test below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Allowed range of the second byte, narrowed below for four lead bytes. After 0xE0 and 0xF0,
    // lower values would be overlong forms; after 0xED, higher ones would be surrogates; after
    // 0xF4, higher ones would exceed U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII characters, so they fall through to
    // the invalid case.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Catches a sequence cut off by the end of the text, before the loop would read past it.
    if (text.size() - i < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (b < min || b > max) {
            return 0;
        }
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        // Length 0 has to end the loop, since i would not advance any more.
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::size_t LastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

// Returns empty text when the folder cannot be read. The buffer starts at 4096 bytes and doubles
// while getcwd reports ERANGE; the last size tried is 2 MiB.
std::string CurrentFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            return buffer.data();
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Rebuilds an absolute "/"-separated path without ".", "name/.." or repeated separators.
std::string NormaliseAbsolute(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        // ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a". Links are
        // not resolved: "/link/../a" becomes "/a" wherever the link points.
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    // Restores the root when no part is left ("/a/.." gives "/") and keeps a trailing separator
    // ("/a/./b/" gives "/a/b/"). Reading the last character is fine because the callers pass text
    // that starts with "/".
    if (result.empty() || path.back() == '/') {
        result += '/';
    }
    return result;
}

} // namespace

bool Path::IsRooted(std::string_view path) {
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

std::string Path::Combine(std::string_view a, std::string_view b) {
    if (a.empty()) {
        return std::string(b);
    }
    if (b.empty()) {
        return std::string(a);
    }
    if (IsRooted(b)) {
        return std::string(b);
    }
    std::string result(a);
    if (!IsSeparator(a.back())) {
        result += '/';
    }
    result += b;
    return result;
}

// Works from left to right, so a rooted last part discards both earlier ones: "a", "b", "/c" gives
// "/c".
std::string Path::Combine(std::string_view a, std::string_view b, std::string_view c) {
    return Combine(Combine(a, b), c);
}

std::string Path::GetFileName(std::string_view path) {
    const std::size_t separator = LastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string Path::GetFileNameWithoutExtension(std::string_view path) {
    // The folder part is cut off first, so a dot in a folder name does not count: "v1.2/readme"
    // gives "readme", and "a.tar.gz" gives "a.tar".
    std::string name = GetFileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

std::string Path::GetDirectoryName(std::string_view path) {
    const std::size_t separator = LastSeparator(path);
    if (separator == std::string_view::npos) {
        return {};
    }
    if (separator == 0) {
        // "/a" lies in the root, while "/" alone has no parent and gives empty text.
        return path.size() > 1 ? "/" : "";
    }
    return std::string(path.substr(0, separator));
}

std::string Path::GetFullPath(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    const std::string native = ToNative(path).native();
    if (native.front() == '/') {
        return NormaliseAbsolute(native);
    }
    const std::string current = CurrentFolder();
    if (current.empty() || !IsValidUtf8(current)) {
        return {};
    }
    return NormaliseAbsolute(current + "/" + native);
}

std::string Path::GetTempPath() {
    std::string folder = DefaultTempFolder;
    const char* value = std::getenv(TempFolderVariable);
    // A relative or invalid value is ignored in favour of the default folder.
    if (value != nullptr && value[0] == '/' && IsValidUtf8(value)) {
        folder = value;
    }
    // Brings any number of trailing separators down to one, "/var/tmp//" to "/var/tmp/". The root
    // keeps its single "/", so the step below must not add a second.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

NativePath Path::ToNative(std::string_view path) {
    if (!IsValidUtf8(path)) {
        throw std::runtime_error(InvalidPathText);
    }
    // NUL is valid UTF-8, so the check above lets it through.
    if (path.find('\0') != std::string_view::npos) {
        throw ArgumentException(NulInPath);
    }
    std::string native(path);
    // Replacing byte by byte cannot damage a character, since all bytes of a multi-byte UTF-8
    // sequence are 0x80 or above.
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
    return NativePath(std::move(native));
}

NativePath Path::ToNative(const char* path, std::size_t length) {
    return ToNative(std::string_view(path, length));
}

std::string Path::FromNative(const NativePath& path) {
    std::optional<std::string> text = TryFromNative(path);
    if (!text) {
        throw std::runtime_error(InvalidNativeName);
    }
    return std::move(*text);
}

std::optional<std::string> Path::TryFromNative(const NativePath& path) {
    std::string text = path.native();
    if (!IsValidUtf8(text)) {
        return std::nullopt;
    }
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

} // namespace Qor
