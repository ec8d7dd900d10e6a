/*
 * Checks how long a timed line of text stays visible and where a wide one is broken. Show sets the
 * text and its seconds, Update takes time off, and IsShown, Opacity and SecondsLeft tell what
 * remains, so each case shows its text before it steps. Wrapping needs none of that state and
 * works from a font, a text and a width alone.
 */
#include "game/menu/TimedLine.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

// Every byte without a glyph advances by 10, so a text is ten units per byte wide.
Hud::FontView TenWide() {
    auto font = std::make_shared<Formats::Font>();
    font->DefaultAdvance = 10;
    return Hud::FontView::Layout(font);
}

TEST(TimedLineTests, ShowsForItsSecondsAndFadesAtTheEnd) {
    struct Case {
        const char* Name;
        std::string Text;
        float Seconds;
        std::vector<float> Steps;
        bool Shown;
        float Opacity;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With 5 - 4 = 1 second left the opacity is still 1; with 5 - 4.75 = 0.25 left it is 0.5. An
    // empty text, or a time that is zero, negative or not a number, is not shown at all.
    const std::vector<Case> cases{
        {"fresh", "Could not start level 3", 5.0f, {}, true, 1.0f},
        {"before the fade", "x", 5.0f, {1.0f, 3.0f}, true, 1.0f},
        {"half faded", "x", 5.0f, {4.75f}, true, 0.5f},
        {"run out", "x", 5.0f, {2.5f, 2.5f}, false, 0.0f},
        {"long past", "x", 1.0f, {100.0f}, false, 0.0f},
        {"a negative step counts nothing", "x", 2.0f, {-10.0f}, true, 1.0f},
        {"empty text", "", 5.0f, {}, false, 0.0f},
        {"no time", "x", 0.0f, {}, false, 0.0f},
        {"negative time", "x", -3.0f, {}, false, 0.0f},
        {"not a number", "x", nan, {}, false, 0.0f},
    };
    for (const Case& c : cases) {
        TimedLine line;
        line.Show(c.Text, c.Seconds);
        for (const float dt : c.Steps) {
            line.Update(dt);
        }
        EXPECT_EQ(line.IsShown(), c.Shown) << c.Name;
        EXPECT_FLOAT_EQ(line.Opacity(), c.Opacity) << c.Name;
    }
}

TEST(TimedLineTests, ANewLineReplacesTheShownOneAndHideEndsIt) {
    TimedLine line;
    EXPECT_FALSE(line.IsShown());
    line.Show("first", 1.0f);
    line.Update(0.9f);
    // The first line had 0.1 seconds left. None of that carries over, and a call without a time
    // gives DefaultSeconds.
    line.Show("second");
    EXPECT_EQ(line.Text(), "second");
    EXPECT_FLOAT_EQ(line.SecondsLeft(), TimedLine::DefaultSeconds);
    line.Update(4.0f);
    EXPECT_TRUE(line.IsShown());
    line.Hide();
    EXPECT_FALSE(line.IsShown());
    EXPECT_EQ(line.Text(), "");
}

TEST(TimedLineTests, AWideTextBreaksAtSpaces) {
    const Hud::FontView font = TenWide();
    struct Case {
        std::string Text;
        float Width;
        std::vector<std::string> Lines;
    };
    // A text exactly as wide as the line still fits: nine bytes make 90 units, so a width of 90
    // keeps one line and 89 breaks it. The space at a break is dropped, while a double space
    // inside a line stays.
    const std::vector<Case> cases{
        {"", 100, {""}},
        {"short", 100, {"short"}},
        {"aaaa bbbb", 90, {"aaaa bbbb"}},
        {"aaaa bbbb", 89, {"aaaa", "bbbb"}},
        {"aa bb cc dd", 50, {"aa bb", "cc dd"}},
        // A word wider than the line stays whole.
        {"LEVEL3/LEVEL3.DTI: out", 50, {"LEVEL3/LEVEL3.DTI:", "out"}},
        {"aa  bb", 60, {"aa  bb"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimedLine::Wrap(font, c.Text, c.Width), c.Lines) << c.Text << " in " << c.Width;
    }
}

} // namespace
} // namespace Qor::Game::Menu
