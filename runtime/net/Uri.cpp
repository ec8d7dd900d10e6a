/*
 * Breaks an address into the fields of a Uri and turns them back into an address or a file path.
 * The constructor and TryCreate both go through Parse, which takes the scheme first, then hands
 * the authority to ParseAuthority and what is left to ParseTail; both depend on the lower-cased
 * scheme already being stored. A bare drive path skips these steps and becomes a "file" address.
 * Path, query and fragment are stored escaped, the last two with their leading "?" or "#", so
 * ToString can simply join the pieces, while LocalPath decodes the path alone.
 */
#include "runtime/net/Uri.h"

#include "runtime/core/Exceptions.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

namespace Qor {
namespace {

constexpr int32_t MaxPort = 65535;
constexpr std::string_view AuthorityEnds = "/?#\\";
constexpr std::string_view UnsafeCharacters = " \"<>`{}|^";
constexpr std::string_view FileScheme = "file";

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSchemeCharacter(char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'; }

// Compares exactly, so the scheme must already be in lower case.
bool IsWebScheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The separator after the colon is required: "C:\a" and "C:/a" match, "C:" and "C:a" do not.
bool StartsWithDrive(std::string_view text) {
    return text.size() >= 3 && IsAsciiLetter(text[0]) && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

enum class EscapeMode { Plain, Slash };

// Percent-escapes control bytes, bytes from 0x7F up and the characters that may not stand in an
// address; in slash mode "\" becomes "/" first. Existing escapes are kept as they are.
std::string Escape(std::string_view text, EscapeMode mode) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (mode == EscapeMode::Slash && c == '\\') {
            c = '/';
        }
        // Where char is signed, a byte such as 0xC3 would be negative: the range test would miss
        // it and the shift would give a bad index. As unsigned it becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || UnsafeCharacters.find(c) != std::string_view::npos) {
            result += '%';
            result += HexDigits[byte >> 4];
            result += HexDigits[byte & 0x0F];
        } else {
            result += c;
        }
    }
    return result;
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A "%" without two hex digits after
// it stays as it is.
std::string PercentDecode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && String::HexDigitValue(text[i + 1]) >= 0 && String::HexDigitValue(text[i + 2]) >= 0) {
            result += static_cast<char>(String::HexDigitValue(text[i + 1]) * 16 + String::HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A port: it must begin with a digit, read as a whole number and fit 0 to 65535.
std::optional<int32_t> ParsePort(std::string_view text) {
    int32_t value = 0;
    if (text.empty() || !IsDigit(text.front()) || !Int32::TryParse(text, value) || value > MaxPort) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Uri::Uri(std::string_view text) {
    if (!Parse(text)) {
        throw FormatException(fmt::format("Invalid URI: {}", text));
    }
}

std::optional<Uri> Uri::TryCreate(std::string_view text) {
    Uri uri;
    if (!uri.Parse(text)) {
        return std::nullopt;
    }
    return uri;
}

// Case matters here: "HTTP" gives -1.
int32_t Uri::DefaultPort(std::string_view scheme) {
    if (scheme == "ftp") {
        return 21;
    }
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    return -1;
}

// Starts from an empty value. On failure some fields may already be filled, so both callers drop
// the object.
bool Uri::Parse(std::string_view text) {
    *this = Uri();
    const std::string_view trimmed = String::TrimView(text);
    // Must come before the scheme test, which would refuse the drive letter. "C:\Temp\a b" is
    // stored as the path "/C:/Temp/a%20b".
    if (StartsWithDrive(trimmed)) {
        m_scheme = FileScheme;
        m_hasAuthority = true;
        m_path.assign(1, '/');
        m_path += Escape(trimmed, EscapeMode::Slash);
        return true;
    }

    const size_t colon = trimmed.find(':');
    // A scheme needs at least two characters, so "C:a" is not read as an address with the scheme
    // "c".
    if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(trimmed.front())) {
        return false;
    }
    for (char c : trimmed.substr(0, colon)) {
        if (!IsSchemeCharacter(c)) {
            return false;
        }
    }
    m_scheme = String::ToLowerInvariant(trimmed.substr(0, colon));
    std::string_view rest = trimmed.substr(colon + 1);

    const bool web = IsWebScheme(m_scheme);
    const bool slashes = rest.size() >= 2 && rest.substr(0, 2) == "//";
    const bool backslashes = web && rest.size() >= 2 && rest.substr(0, 2) == "\\\\";
    if (slashes || backslashes) {
        rest.remove_prefix(2);
        // With no end character the find gives npos, and the minimum makes the whole rest the
        // authority.
        const size_t end = std::min(rest.find_first_of(AuthorityEnds), rest.size());
        if (!ParseAuthority(rest.substr(0, end))) {
            return false;
        }
        rest.remove_prefix(end);
    } else if (web) {
        return false;
    }

    ParseTail(rest);
    return true;
}

bool Uri::ParseAuthority(std::string_view authority) {
    m_hasAuthority = true;
    std::string_view hostAndPort = authority;
    // The last "@" divides, so "a@b@host" has the user info "a@b" and the host "host".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        m_userInfo = authority.substr(0, at);
        hostAndPort = authority.substr(at + 1);
    }

    size_t separator = std::string_view::npos;
    if (!hostAndPort.empty() && hostAndPort.front() == '[') {
        const size_t bracket = hostAndPort.find(']');
        if (bracket != std::string_view::npos) {
            // Colons inside the brackets belong to the host: "[::1]:8080" gives the host "[::1]"
            // and port 8080.
            separator = hostAndPort.find(':', bracket);
        }
    } else {
        separator = hostAndPort.find(':');
    }

    m_host = String::ToLowerInvariant(hostAndPort.substr(0, separator));
    m_port = DefaultPort(m_scheme);
    if (separator != std::string_view::npos) {
        const std::optional<int32_t> port = ParsePort(hostAndPort.substr(separator + 1));
        if (!port) {
            return false;
        }
        m_port = *port;
        m_portGiven = true;
    }
    return !(IsWebScheme(m_scheme) && m_host.empty());
}

void Uri::ParseTail(std::string_view rest) {
    // The fragment is cut off before the query is looked for, because a "?" after the "#" belongs
    // to the fragment: "/a?b#c?d" gives "?b" and "#c?d".
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        m_fragment = Escape(rest.substr(hash), EscapeMode::Plain);
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        m_query = Escape(rest.substr(question), EscapeMode::Plain);
        rest = rest.substr(0, question);
    }
    const bool slashMode = IsWebScheme(m_scheme) || m_scheme == FileScheme;
    m_path = Escape(rest, slashMode ? EscapeMode::Slash : EscapeMode::Plain);
    if (m_path.empty() && m_hasAuthority) {
        m_path.assign(1, '/');
    }
}

std::string Uri::LocalPath() const {
    std::string path = PercentDecode(m_path);
    if (m_scheme != FileScheme) {
        return path;
    }
    // Undoes the "/" that Parse puts before a drive: "/C:/Temp" becomes "C:/Temp".
    if (path.size() >= 4 && path[0] == '/' && StartsWithDrive(std::string_view(path).substr(1))) {
        path.erase(0, 1);
    }
    if (!m_host.empty()) {
        std::string network = "//";
        network += m_host;
        network += path;
        path = std::move(network);
    }
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::string Uri::ToString() const {
    std::string text = m_scheme;
    text += ':';
    if (m_hasAuthority) {
        text += "//";
        if (!m_userInfo.empty()) {
            text += m_userInfo;
            text += '@';
        }
        text += m_host;
        if (m_portGiven && m_port != DefaultPort(m_scheme)) {
            text += fmt::format(":{}", m_port);
        }
    }
    text += m_path;
    text += m_query;
    text += m_fragment;
    return text;
}

} // namespace Qor
