/*
 * Searches, compares, trims, splits and joins text byte by byte, and writes bytes as hexadecimal.
 * The functions keep no state between calls. Trimming works on views into the caller's text, and a
 * string is built once the result is settled. The case-insensitive tests check lengths first and
 * then share one byte loop, while the split overloads pass each candidate piece through a single
 * filter that applies the options. Number parsing relies on the trimming, case-insensitive
 * equality and hexadecimal digit helpers here.
 */
#include "runtime/text/String.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>

namespace Qor::String {
namespace {

bool ByteEqualsIgnoreCase(char a, char b) {
    return ToUpperAscii(a) == ToUpperAscii(b);
}

// Reads length bytes from both pointers without any bounds check, so callers compare the sizes
// first. A length of 0 gives true, which makes an empty prefix or suffix match any text.
bool EqualsIgnoreCaseSameLength(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (!ByteEqualsIgnoreCase(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view TrimEndView(std::string_view text) {
    std::size_t end = text.size();
    // Testing end before indexing keeps text[end - 1] valid when the text is empty or all white
    // space; both end as an empty view.
    while (end > 0 && IsWhiteSpace(text[end - 1])) {
        --end;
    }
    return text.substr(0, end);
}

bool RemovesEmpty(StringSplitOptions options) {
    // Whole values are compared instead of testing bits, so a value such as 5, which has bit 1
    // set, removes nothing.
    return options == StringSplitOptions::RemoveEmptyEntries ||
           options == (StringSplitOptions::RemoveEmptyEntries | StringSplitOptions::TrimEntries);
}

bool TrimsEntries(StringSplitOptions options) {
    return options == StringSplitOptions::TrimEntries ||
           options == (StringSplitOptions::RemoveEmptyEntries | StringSplitOptions::TrimEntries);
}

// The one rule every piece of a split passes through before it is kept.
void AddPiece(std::vector<std::string>& pieces, std::string_view piece, StringSplitOptions options) {
    // Trimming has to come before the emptiness test: with both options a piece of " " becomes ""
    // and is dropped, while the reverse order would keep it as an empty string.
    if (TrimsEntries(options)) {
        piece = TrimView(piece);
    }
    if (piece.empty() && RemovesEmpty(options)) {
        return;
    }
    pieces.emplace_back(piece);
}

template <typename IsSeparator>
std::vector<std::string> SplitWhere(std::string_view text, StringSplitOptions options, IsSeparator isSeparator) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            AddPiece(pieces, text.substr(pieceStart, i - pieceStart), options);
            pieceStart = i + 1;
        }
    }
    // The tail has no separator after it, so the loop never adds it. "a," gives "a" and "", and an
    // empty text gives one empty piece unless empties are removed. pieceStart is at most
    // text.size(), which substr accepts.
    AddPiece(pieces, text.substr(pieceStart), options);
    return pieces;
}

} // namespace

std::string_view TrimView(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start])) {
        ++start;
    }
    return TrimEndView(text.substr(start));
}

std::string ToUpperInvariant(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ToUpperAscii);
    return result;
}

std::string ToLowerInvariant(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), ToLowerAscii);
    return result;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && EqualsIgnoreCaseSameLength(a.data(), b.data(), a.size());
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
    const std::size_t length = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        // Going through unsigned char places bytes of 128 and up after ASCII even where char is
        // signed. For "abc" and "ABD" the third bytes give 67 - 68 = -1.
        const int left = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const int right = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (left != right) {
            return left - right;
        }
    }
    const auto difference = static_cast<std::int64_t>(a.size()) - static_cast<std::int64_t>(b.size());
    // A 64-bit length difference may not fit an int; clamping keeps its sign, where a bare cast
    // could flip it.
    return static_cast<int>(std::clamp<std::int64_t>(difference, INT32_MIN, INT32_MAX));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return prefix.size() <= text.size() && EqualsIgnoreCaseSameLength(text.data(), prefix.data(), prefix.size());
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
    // The size test must come first, since the unsigned subtraction below would wrap for a suffix
    // longer than the text.
    return suffix.size() <= text.size() &&
           EqualsIgnoreCaseSameLength(text.data() + (text.size() - suffix.size()), suffix.data(), suffix.size());
}

bool Contains(std::string_view text, std::string_view value) {
    return text.find(value) != std::string_view::npos;
}

bool ContainsIgnoreCase(std::string_view text, std::string_view value) {
    // Both upper-cased copies live until the full expression ends, so the views passed to Contains
    // stay valid.
    return Contains(ToUpperInvariant(text), ToUpperInvariant(value));
}

std::int32_t IndexOf(std::string_view text, char value, std::int32_t start) {
    // Checked before the cast, which would turn a negative start into a huge position and report
    // -1 instead of an error.
    if (start < 0) {
        ThrowOutOfRange();
    }
    const std::size_t found = text.find(value, static_cast<std::size_t>(start));
    return found == std::string_view::npos ? -1 : static_cast<std::int32_t>(found);
}

std::int32_t LastIndexOf(std::string_view text, char value) {
    const std::size_t found = text.rfind(value);
    return found == std::string_view::npos ? -1 : static_cast<std::int32_t>(found);
}

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

std::string TrimEnd(std::string_view text) {
    return std::string(TrimEndView(text));
}

std::string Replace(std::string_view text, std::string_view oldValue, std::string_view newValue) {
    // An empty oldValue is found at every position without moving scan forward, so the loop below
    // would never end.
    if (oldValue.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t scan = 0;
    for (std::size_t found = text.find(oldValue); found != std::string_view::npos;
         found = text.find(oldValue, scan)) {
        result.append(text.substr(scan, found - scan));
        result.append(newValue);
        // Continues after the match in the original text, so inserted text is not searched again.
        // Replacing "aa" by "b" in "aaa" gives "ba".
        scan = found + oldValue.size();
    }
    result.append(text.substr(scan));
    return result;
}

std::vector<std::string> Split(std::string_view text, char separator, StringSplitOptions options) {
    return SplitWhere(text, options, [separator](char c) { return c == separator; });
}

std::vector<std::string> Split(std::string_view text, std::string_view separators, StringSplitOptions options) {
    // An empty separators view matches no byte and leaves the text as one piece.
    return SplitWhere(text, options, [separators](char c) { return separators.find(c) != std::string_view::npos; });
}

std::vector<std::string> Split(std::string_view text, char separator, std::int32_t count, StringSplitOptions options) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    if (count > 1) {
        const auto limit = static_cast<std::size_t>(count - 1);
        // The limit counts kept pieces, so dropped empties do not use it up: ",a,b,c" with count 2
        // and empties removed gives "a" and "b,c".
        for (std::size_t found = text.find(separator); pieces.size() < limit && found != std::string_view::npos;
             found = text.find(separator, pieceStart)) {
            AddPiece(pieces, text.substr(pieceStart, found - pieceStart), options);
            pieceStart = found + 1;
        }
    }
    AddPiece(pieces, text.substr(pieceStart), options);
    return pieces;
}

std::string Join(std::string_view separator, std::span<const std::string> items) {
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Placed before each item but the first, so empty items still show: "a", "", "b" joined by
        // "," give "a,,b".
        if (i > 0) {
            result.append(separator);
        }
        result.append(items[i]);
    }
    return result;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace Qor::String

namespace Qor::Convert {

std::string ToHexString(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string result(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Byte 0x3F gives Digits[3] and Digits[15], written as "3f".
        result[2 * i] = Digits[bytes[i] >> 4];
        result[2 * i + 1] = Digits[bytes[i] & 0x0F];
    }
    return result;
}

} // namespace Qor::Convert
