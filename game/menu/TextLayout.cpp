/*
 * Splits a text with backslash codes into positioned runs and gives each the typing count at which
 * it starts. LayoutText parses the bytes and feeds a Layout, which closes a run whenever a code
 * moves the position. With a start height of 32, AB, a backslash, n and CD give "AB" at height 32
 * from count 0 and "CD" at height 68 from count 2, with a total of 4.
 */
#include "game/menu/TextLayout.h"

#include "runtime/text/NumberParsing.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace Qor::Game::Menu {
namespace {

constexpr std::uint8_t Backslash = '\\';
constexpr float CentreX = 300;
constexpr float LineHeight = 36;

bool IsNumberCharacter(std::uint8_t c) {
    return c == '-' || (c >= '0' && c <= '9');
}

// The count after adding, held in the 32-bit range.
std::int32_t AddCount(std::int32_t count, std::int64_t add) {
    // Added in 64 bits, because overflow of a signed 32-bit sum is undefined.
    const std::int64_t sum = static_cast<std::int64_t>(count) + add;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

class Layout {
public:
    explicit Layout(float y0) : m_y(y0) {}

    void Character(std::uint8_t c) {
        m_bytes.push_back(c);
        if (m_counting) {
            m_count = AddCount(m_count, 1);
        }
    }

    // Applies the code letter with its number (none: N is 0 and the defaults apply).
    void Code(std::uint8_t letter, std::optional<std::int32_t> number) {
        const float n = static_cast<float>(number.value_or(0));
        switch (letter) {
        case 'c':
            EndRun();
            // An explicit 0 is a position of its own; just a missing number selects the default
            // centre.
            m_x = number ? n : CentreX;
            m_centred = true;
            break;
        case 'n':
            EndRun();
            // The number comes on top of the line height here, while for 'y' it replaces it: 10
            // moves down 46 with 'n' and 10 with 'y'.
            m_y += LineHeight + n;
            m_x = 0;
            m_centred = false;
            break;
        case 'x':
            EndRun();
            m_x = n;
            m_centred = false;
            break;
        case 'y':
            EndRun();
            m_y += number ? n : LineHeight;
            m_x = 0;
            m_centred = false;
            break;
        case 'd':
            m_counting = true;
            break;
        case 'i':
            // Characters that follow are still stored in the run but add nothing to the count
            // until 'd'.
            m_counting = false;
            break;
        case 'p':
            // Adds waiting time without ending the run, so the wait falls after the run's last
            // character: 15 delays the next run by 15 counts.
            m_count = AddCount(m_count, number.value_or(0));
            break;
        default:
            break;
        }
    }

    // Closes the last run even if it is empty, so there is at least one. Moves the layout out, so
    // it can be called once.
    TextLayout Finish() {
        EndRun();
        m_layout.Total = m_count;
        return std::move(m_layout);
    }

private:
    // Has to run before a code changes the position, since the collected bytes belong to the old
    // one.
    void EndRun() {
        m_layout.Runs.push_back({std::move(m_bytes), m_x, m_y, m_centred, m_start});
        m_bytes.clear();
        m_start = m_count;
    }

    TextLayout m_layout;
    Formats::ByteVector m_bytes;
    float m_x = 0;
    float m_y;
    bool m_centred = false;
    bool m_counting = true;
    std::int32_t m_count = 0;
    std::int32_t m_start = 0;
};

} // namespace

TextLayout LayoutText(Formats::ByteSpan text, float y0) {
    Layout layout(y0);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::uint8_t c = text[i++];
        if (c != Backslash) {
            layout.Character(c);
            continue;
        }
        const std::size_t numberStart = i;
        while (i < text.size() && IsNumberCharacter(text[i])) {
            ++i;
        }
        if (i >= text.size()) {
            break; // a trailing backslash or a number without a letter does nothing
        }
        const std::string_view digits(reinterpret_cast<const char*>(text.data()) + numberStart, i - numberStart);
        std::int32_t value = 0;
        std::optional<std::int32_t> number;
        // Digits that don't parse count as no number, so the letter's default applies.
        if (!digits.empty() && Int32::TryParse(digits, value)) {
            number = value;
        }
        layout.Code(text[i++], number);
    }
    return layout.Finish();
}

} // namespace Qor::Game::Menu
