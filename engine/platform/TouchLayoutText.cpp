/*
 * Converts one touch layout entry to and from six comma-separated fields: horizontal anchor, X,
 * vertical anchor, Y, width and height, as in Right,0.1,Bottom,0.2,15,15. Write checks no ranges,
 * so an entry outside Read's limits gives text that Read refuses.
 */
#include "engine/platform/TouchControls.h"

#include "runtime/text/NumberFormatting.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <cmath>

namespace Qor::Engine::Platform::TouchLayoutText {
namespace {

bool ReadAnchor(std::string_view field, const char* zero, const char* one, std::int32_t& anchor) {
    std::string text = Qor::String::Trim(field);
    if (text == zero) {
        anchor = 0;
        return true;
    }
    if (text == one) {
        anchor = 1;
        return true;
    }
    // The names match by exact case. Other text must start with a sign or digit before it is
    // parsed, and only 0 or 1 passes, so 2 is refused.
    if (text.empty() || !(text[0] == '+' || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
        return false;
    }
    std::int32_t value = 0;
    if (!Qor::Int32::TryParse(text, value) || (value != 0 && value != 1)) {
        return false;
    }
    anchor = value;
    return true;
}

bool ReadNumber(std::string_view field, float low, float high, bool lowInclusive, float& value) {
    if (!Qor::Single::TryParse(field, value) || !std::isfinite(value)) {
        return false;
    }
    // Positions may sit exactly on the low bound of 0, but sizes may not, as a control of zero
    // size could not be touched.
    bool aboveLow = lowInclusive ? value >= low : value > low;
    return aboveLow && value <= high;
}

} // namespace

std::string Write(const TouchLayoutEntry& entry) {
    std::vector<std::string> fields{
        entry.AnchorX == 1 ? "Right" : "Left", Qor::Single::ToString(entry.X),
        entry.AnchorY == 1 ? "Bottom" : "Top", Qor::Single::ToString(entry.Y),
        Qor::Single::ToString(entry.Width), Qor::Single::ToString(entry.Height),
    };
    return Qor::String::Join(",", fields);
}

bool Read(std::string_view text, TouchLayoutEntry& entry) {
    entry = TouchLayoutEntry{};
    std::vector<std::string> fields = Qor::String::Split(text, ',');
    // Fields go into a scratch entry, so a late failure leaves the caller's entry at zero. In
    // Left,0.5,Top,2,10,10 the X is read, then Y fails as 2 exceeds 1. The field count is tested
    // first because the later tests index the list.
    TouchLayoutEntry read;
    bool valid = fields.size() == 6 && ReadAnchor(fields[0], "Left", "Right", read.AnchorX) &&
                 ReadNumber(fields[1], 0, 1, true, read.X) && ReadAnchor(fields[2], "Top", "Bottom", read.AnchorY) &&
                 ReadNumber(fields[3], 0, 1, true, read.Y) && ReadNumber(fields[4], 0, 1000, false, read.Width) &&
                 ReadNumber(fields[5], 0, 1000, false, read.Height);
    if (valid) {
        entry = read;
    }
    return valid;
}

} // namespace Qor::Engine::Platform::TouchLayoutText
