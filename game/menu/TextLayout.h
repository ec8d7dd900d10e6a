#pragma once
// The briefing and debriefing texts as the statistics screen shows them: plain bytes with
// layout codes that start with a backslash, turned into positioned pieces that a typewriter
// reveals character by character. A backslash is followed by an optional number (the longest
// run of "-" and digits) and one code letter: c centres the next piece (on x 300 or the number),
// n starts a new line 36 + N further down, x moves the next piece to x N, y moves down N (36
// without a number), i and d stop and restart counting characters, p adds N to the count.

#include "runtime/io/Bytes.h"

#include <cstdint>
#include <vector>

namespace Qor::Game::Menu {

// One positioned piece of a text.
struct TextRun {
    Formats::ByteVector Bytes;
    // Left x, or the centre x when centred.
    float X = 0;
    float Y = 0;
    bool Centred = false;
    // The character count at which the piece begins to show.
    std::int32_t Start = 0;

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct TextLayout {
    std::vector<TextRun> Runs;
    // The character count at which the whole text has shown.
    std::int32_t Total = 0;
};

// The pieces of the text from y0 down, starting at x 0; never fails. The count is held in the
// 32-bit range, so huge pause numbers saturate instead of wrapping.
TextLayout LayoutText(Formats::ByteSpan text, float y0);

} // namespace Qor::Game::Menu
