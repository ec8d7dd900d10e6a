// The beta demo's plain-text files: token lines, numbers, the set file, the arena list, the
// arenas' spot files and the teleport list.

#include "formats/beta/BetaDemo.h"

#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor::Formats {
namespace {

// Text of the out-of-range failure of a line with too few tokens.
constexpr const char* ShortLineMessage = "vector";

constexpr char LineSeparator = '\n';
constexpr char CommentStart = ';';
// The carriage return is listed because lines are split at '\n' alone; in a file with CRLF line
// ends it would otherwise stick to the last token of each line.
constexpr std::string_view TokenSeparators = " \t\r";

// Set file.
constexpr std::size_t SetLineCount = 6;
constexpr std::size_t StartLineTokens = 4;
constexpr std::size_t SkyLineTokens = 3;
// Indices count the lines Tokenize keeps, not those of the file: 0 is the start, 1 the sky and 2
// to 5 the colours, which is why SetLineCount is 6.
constexpr std::size_t FirstColourLine = 2;
constexpr std::size_t ColourLineCount = 4;
constexpr std::size_t ColourChannels = 4;
constexpr float DefaultStartYaw = 90.0f;

// Teleport list.
constexpr std::size_t TeleportTokens = 4;

// Spot kinds of the level description.
constexpr std::int32_t ArenaShowKind = 1;
constexpr std::int32_t AlienKind = 2;
constexpr std::int32_t PickupKind = 4;
constexpr std::int32_t HidePointKind = 5;
constexpr std::int32_t ConnectKind = 6;
constexpr std::int32_t MonsterSwapKind = 103;
constexpr std::int32_t NoNumber = -1;

// Spot files: one keyword per line, for most keywords a name, then numbers.
struct SpotKeyword {
    std::string_view Keyword;
    // Must cover the highest index MakeSpot reads for the kind, since SpotNumbers does not check:
    // CONNECT reads up to n[6], so it needs 7. Numbers beyond the count are ignored.
    std::size_t Numbers; // how many numbers the line must have
    bool HasName;
    std::int32_t Kind;
};
constexpr std::array<SpotKeyword, 6> SpotKeywords = {{
    {"ASHOW", 4, true, ArenaShowKind},
    {"ALIEN", 5, true, AlienKind},
    {"PICKUP", 3, true, PickupKind},
    {"HIDEPT", 4, false, HidePointKind},
    {"CONNECT", 7, false, ConnectKind},
    {"MSWAP", 0, false, MonsterSwapKind},
}};

[[noreturn]] void ThrowShortLine() {
    throw std::out_of_range(ShortLineMessage);
}

void RequireTokens(const BetaDemo::TokenLine& line, std::size_t count) {
    if (line.size() < count) {
        ThrowShortLine();
    }
}

// Does not check the index; callers compare the line's size first.
float NumberAt(const BetaDemo::TokenLine& line, std::size_t index) {
    return BetaDemo::ParseNumber(line[index]);
}

// The numbers of a spot line after its keyword (and name).
class SpotNumbers {
public:
    // Keeps a reference to the line, so the line must outlive this object.
    SpotNumbers(const BetaDemo::TokenLine& line, std::size_t first) : m_line(line), m_first(first) {}

    // The sizes are unsigned: for a lone "ASHOW" the size is 1 and m_first is 2, and a plain
    // subtraction would wrap to a huge count and pass the check in ParseHot.
    std::size_t Count() const { return m_line.size() > m_first ? m_line.size() - m_first : 0; }
    float operator[](std::size_t i) const { return NumberAt(m_line, m_first + i); }
    std::int32_t Int(std::size_t i) const { return BetaDemo::ToInt32((*this)[i]); }
    Vector3 Point(std::size_t x, std::size_t y, std::size_t z) const { return {(*this)[x], (*this)[y], (*this)[z]}; }

private:
    const BetaDemo::TokenLine& m_line;
    std::size_t m_first;
};

std::int32_t IndexOfName(const std::vector<std::string>& names, const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? NoNumber : static_cast<std::int32_t>(found - names.begin());
}

// Relies on ParseHot having checked the count of numbers for the kind. Fields a kind does not set
// keep the defaults of Dti::Spot, except Number, which starts at -1.
Dti::Spot MakeSpot(std::int32_t kind, const std::string& name, const SpotNumbers& n,
                   const std::vector<std::string>& arenaNames) {
    Dti::Spot spot;
    spot.Kind = kind;
    spot.Number = NoNumber;
    switch (kind) {
    case ArenaShowKind:
        // A name that is not in the arena list gives -1 and the spot is still kept. The comparison
        // is exact, so arenaNames must be in upper case, as ParseCon returns them.
        spot.Number = IndexOfName(arenaNames, name);
        spot.Point = {n[0], n[1], 0.0f};
        spot.Point2 = {n[2], n[3], 0.0f};
        spot.Name = name;
        break;
    case AlienKind:
        spot.Number = n.Int(0);
        // The second number, n[1], has to be present but is not stored.
        spot.Point = n.Point(2, 3, 4);
        spot.Name = name;
        break;
    case PickupKind:
        spot.Point = n.Point(0, 1, 2);
        spot.Name = name;
        break;
    case HidePointKind:
        spot.Number = n.Int(0);
        spot.Point = n.Point(1, 2, 3);
        break;
    case ConnectKind:
        // The two corners are listed axis by axis: x1 x2 y1 y2 z1 z2.
        spot.Number = n.Int(0);
        // For example "CONNECT 3 0 10 20 30 40 50" gives Number 3, Point (0, 20, 40) and Point2
        // (10, 30, 50).
        spot.Point = n.Point(1, 3, 5);
        spot.Point2 = n.Point(2, 4, 6);
        break;
    default: // MonsterSwapKind: the kind alone
        break;
    }
    return spot;
}

// The match is exact, so the caller upper-cases the keyword first. The result points into the
// constant table and stays valid.
const SpotKeyword* FindKeyword(std::string_view keyword) {
    for (const SpotKeyword& known : SpotKeywords) {
        if (known.Keyword == keyword) {
            return &known;
        }
    }
    return nullptr;
}

} // namespace

// Lines left empty once the comment is cut are dropped, so every returned line has at least one
// token and callers may read line[0] unchecked. "a b ; note" followed by a blank line gives the
// single line {a, b}.
std::vector<BetaDemo::TokenLine> BetaDemo::Tokenize(std::string_view text) {
    std::vector<TokenLine> lines;
    for (const std::string& line : String::Split(text, LineSeparator)) {
        std::string_view content(line);
        // Without a comment find returns npos, and substr then keeps the whole line.
        content = content.substr(0, content.find(CommentStart));
        TokenLine tokens = String::Split(content, TokenSeparators, StringSplitOptions::RemoveEmptyEntries);
        if (!tokens.empty()) {
            lines.push_back(std::move(tokens));
        }
    }
    return lines;
}

// A token that does not parse reads as 0 instead of failing; only missing tokens raise an error.
float BetaDemo::ParseNumber(std::string_view token) {
    float value = 0.0f;
    return Single::TryParse(token, value) ? value : 0.0f;
}

// Truncates toward zero (-2.9 gives -2) and clamps to the range, because casting a NaN or an
// out-of-range float to an integer is undefined behaviour.
std::int32_t BetaDemo::ToInt32(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double v = value;
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The limit is 2147483648, compared as double: a float cannot hold 2147483647 and would round
    // it up to that value.
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

std::uint32_t BetaDemo::ToUInt32(float value) {
    const double v = value;
    if (std::isnan(v) || v <= 0.0) {
        return 0;
    }
    if (v >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()) + 1.0) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(v);
}

// Throws std::out_of_range when lines are missing or the start or sky line is short. Colour lines
// may be short.
std::shared_ptr<Dti> BetaDemo::CreateDti(std::string_view setText) {
    std::vector<TokenLine> lines = Tokenize(setText);
    if (lines.size() < SetLineCount) {
        ThrowShortLine();
    }
    const TokenLine& start = lines[0];
    const TokenLine& sky = lines[1];
    RequireTokens(start, StartLineTokens);
    RequireTokens(sky, SkyLineTokens);

    auto dti = std::make_shared<Dti>();
    dti->StartArena = ToInt32(NumberAt(start, 0));
    dti->StartPosition = {NumberAt(start, 1), NumberAt(start, 2), NumberAt(start, 3)};
    // The yaw is the optional fifth token, at index 4.
    dti->StartYaw = start.size() > StartLineTokens ? NumberAt(start, StartLineTokens) : DefaultStartYaw;
    dti->TopColour = ToInt32(NumberAt(sky, 0));
    dti->BottomColour = ToInt32(NumberAt(sky, 1));
    dti->HorizonRow = ToInt32(NumberAt(sky, 2));
    for (std::size_t c = 0; c < ColourLineCount; ++c) {
        const TokenLine& line = lines[FirstColourLine + c];
        // Channels the line does not give stay 0.
        std::array<std::int32_t, 4> colour{};
        for (std::size_t i = 0; i < std::min(line.size(), ColourChannels); ++i) {
            // Going through unsigned keeps the 32-bit pattern of values above 2147483647, which
            // ToInt32 would clamp: 3000000000 is stored as -1294967296.
            colour[i] = static_cast<std::int32_t>(ToUInt32(NumberAt(line, i)));
        }
        dti->SpecialColours.push_back(colour);
    }
    return dti;
}

// The first line holds the number of blocks; each block is a header, with a name and a count,
// followed by that many lines to skip. With "2", "ROOM1 2", two other lines and "ROOM2 0", header
// goes from 1 to 4 and both names are returned.
std::vector<std::string> BetaDemo::ParseCon(std::string_view conText) {
    std::vector<TokenLine> lines = Tokenize(conText);
    if (lines.empty()) {
        ThrowShortLine();
    }
    const std::int32_t count = ToInt32(NumberAt(lines[0], 0));
    std::vector<std::string> names;
    // 64-bit, so that a huge skip count cannot wrap the line index.
    std::int64_t header = 1;
    // A count of zero or less gives an empty list, and a count larger than the file holds ends
    // quietly at the last line.
    for (std::int32_t block = 0; block < count && header < static_cast<std::int64_t>(lines.size()); ++block) {
        const TokenLine& line = lines[static_cast<std::size_t>(header)];
        RequireTokens(line, 2);
        names.push_back(String::ToUpperInvariant(line[0]));
        // A negative count would step back onto lines already read; it skips nothing.
        const std::int32_t skipped = std::max(ToInt32(NumberAt(line, 1)), 0);
        header += std::int64_t{skipped} + 1;
    }
    return names;
}

// Lines with an unknown keyword are ignored, but a known keyword with too few numbers fails the
// whole file.
std::vector<Dti::Spot> BetaDemo::ParseHot(std::string_view hotText, const std::vector<std::string>& arenaNames) {
    std::vector<Dti::Spot> spots;
    for (const TokenLine& line : Tokenize(hotText)) {
        const SpotKeyword* keyword = FindKeyword(String::ToUpperInvariant(line[0]));
        if (keyword == nullptr) {
            continue;
        }
        std::string name;
        // If the name is missing it stays empty, and the count check below then throws, as every
        // keyword with a name also needs numbers.
        if (keyword->HasName && line.size() > 1) {
            name = String::ToUpperInvariant(line[1]);
        }
        SpotNumbers numbers(line, keyword->HasName ? 2 : 1);
        if (numbers.Count() < keyword->Numbers) {
            ThrowShortLine();
        }
        spots.push_back(MakeSpot(keyword->Kind, name, numbers, arenaNames));
    }
    return spots;
}

// Short lines are skipped here, where ParseHot would throw.
std::vector<BetaDemo::Teleport> BetaDemo::ParseTeleports(std::string_view text) {
    std::vector<Teleport> teleports;
    for (const TokenLine& line : Tokenize(text)) {
        if (line.size() < TeleportTokens) {
            continue;
        }
        teleports.push_back({String::ToUpperInvariant(line[0]), {NumberAt(line, 1), NumberAt(line, 2), NumberAt(line, 3)}});
    }
    return teleports;
}

// Finds the nearest target entry once per source entry, by squared distance over three channels,
// then maps each pixel through that table. For source (10, 20, 30), target (12, 22, 30) at
// distance 8 beats (10, 20, 33) at 9.
ByteVector BetaDemo::RemapPalette(ByteSpan pixels, const Palette& source, const Palette& target) {
    std::array<std::uint8_t, Palette::EntryCount> nearest{};
    for (std::size_t i = 0; i < Palette::EntryCount; ++i) {
        std::int32_t best = std::numeric_limits<std::int32_t>::max();
        for (std::size_t j = 0; j < Palette::EntryCount; ++j) {
            std::int32_t distance = 0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                // Entries are four values apart, and the fourth takes no part in the distance.
                const std::int32_t d = std::int32_t{source.Colours[i * 4 + channel]} - target.Colours[j * 4 + channel];
                distance += d * d;
            }
            // Only a strictly nearer colour replaces the best, so a tie keeps the lower index.
            if (distance < best) {
                best = distance;
                nearest[i] = static_cast<std::uint8_t>(j);
            }
        }
    }
    ByteVector remapped(pixels.size());
    std::transform(pixels.begin(), pixels.end(), remapped.begin(), [&](std::uint8_t p) { return nearest[p]; });
    return remapped;
}

} // namespace Qor::Formats
