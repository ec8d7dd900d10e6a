#pragma once
// Byte-wise text helpers. Text is UTF-8 held as bytes: only the ASCII letters change case,
// every other byte is compared and copied as it is, and white space is the bytes 9 to 13 and 32.
// Nothing here depends on the locale.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qor {

// Flags of the split operations. Only the exact values 1, 2 and 3 have an effect; any other
// value splits as None.
enum class StringSplitOptions : int {
    None = 0,
    RemoveEmptyEntries = 1,
    TrimEntries = 2,
};

constexpr StringSplitOptions operator|(StringSplitOptions a, StringSplitOptions b) {
    return static_cast<StringSplitOptions>(static_cast<int>(a) | static_cast<int>(b));
}

namespace String {

constexpr bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char ToUpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

constexpr char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The part of text without leading and trailing white space, as a view into text.
std::string_view TrimView(std::string_view text);

std::string ToUpperInvariant(std::string_view text);
std::string ToLowerInvariant(std::string_view text);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Order of case-insensitive sorted lists: the difference of the first differing upper-cased
// bytes (as unsigned values), else the difference of the lengths. Negative means a sorts first.
int CompareIgnoreCase(std::string_view a, std::string_view b);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view value);
bool ContainsIgnoreCase(std::string_view text, std::string_view value);

// First index at or after start holding the byte; -1 when there is none or start is not below
// the length. A negative start is out of range.
std::int32_t IndexOf(std::string_view text, char value, std::int32_t start = 0);
std::int32_t LastIndexOf(std::string_view text, char value);

std::string Trim(std::string_view text);
// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c);
std::string TrimEnd(std::string_view text);

// Every non-overlapping occurrence of oldValue, scanning left to right, replaced by newValue.
// An empty oldValue leaves the text unchanged.
std::string Replace(std::string_view text, std::string_view oldValue, std::string_view newValue);

// Every separator ends a piece, so k separators give k + 1 pieces before the options apply.
std::vector<std::string> Split(std::string_view text, char separator,
                               StringSplitOptions options = StringSplitOptions::None);
// At most count pieces: the last one is the rest of the text, separators included.
std::vector<std::string> Split(std::string_view text, char separator, std::int32_t count,
                               StringSplitOptions options = StringSplitOptions::None);
// Any byte of separators ends a piece.
std::vector<std::string> Split(std::string_view text, std::string_view separators,
                               StringSplitOptions options = StringSplitOptions::None);

std::string Join(std::string_view separator, std::span<const std::string> items);

} // namespace String

namespace Convert {

// Two lower-case hexadecimal digits per byte, high half first.
std::string ToHexString(std::span<const std::uint8_t> bytes);

} // namespace Convert
} // namespace Qor
