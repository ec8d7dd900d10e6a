// The developer overlay and the console panel over a recording renderer: where the overlay box
// sits and how large it is, when its text is rebuilt, the level's description lines, which log
// lines the panel shows and where, the prompt, the title, the close box, the tap test and the
// text conversion to the font's bytes. The font is the fixture font archive's small font.

#include "engine/diagnostics/LogRing.h"
#include "formats/pictures/Fti.h"
#include "game/devtools/CommandHistory.h"
#include "game/devtools/CommandRegistry.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevSession.h"
#include "game/devtools/DevTitle.h"
#include "game/devtools/DevUi.h"
#include "game/devtools/DevUiView.h"
#include "game/hud/Fonts.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/RecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Engine::Render::Colour;
using Engine::Render::Rect;
using Game::DevTools::ConsoleView;
using Game::DevTools::DevUiView;
using Game::DevTools::OverlayView;
using Lines = std::vector<std::string>;
using Kind = RecordingRenderTarget::DrawKind2D;

// The injected clock of the overlay's rebuilds.
std::int64_t g_now = 0;
// Handed to the view as its clock. Time moves only when a test changes g_now, so the rebuild
// interval can be tested without waiting.
std::int64_t Now() { return g_now; }

// The clock counts in nanoseconds, so 250 * Millisecond is a quarter of a second.
constexpr std::int64_t Millisecond = 1'000'000;
// The colours the views must draw with, compared exactly. Edge serves both the line under the
// panel and the cross in the close box.
constexpr Colour OverlayBox{0, 0, 0, 0.6f};
constexpr Colour PanelFill{0.02f, 0.03f, 0.06f, 0.85f};
constexpr Colour Edge{0.5f, 0.6f, 0.8f, 1.0f};
constexpr Colour CloseBox{0.15f, 0.18f, 0.25f, 0.9f};

// Sets up the overlay and console views over a target that records draws. Tests write the
// console's IsOpen and Slide, the session's Overlay and the target's figures directly, then call
// Frame and inspect the draws; no input is routed.
struct ViewRig {
    ViewRig() {
        // g_now is shared by the tests, so each rig sets it back to the same start. A second rig
        // made within a test therefore resets the clock of the first one too.
        g_now = 1000 * Millisecond;
        const auto archive = Formats::Fti::FromBytes(
            std::make_shared<const Formats::ByteVector>(DataFolderBuilder::FontArchiveBytes()));
        Game::Menu::Fonts fonts(target, *archive, nullptr, nullptr);
        // The Fonts object ends with the constructor. The shared pointer taken here is what the
        // view and Width go on using.
        Font = fonts.Small;
        View = std::make_unique<DevUiView>(target, Font, &Now);
        auto console = std::make_shared<Game::DevTools::DevConsole>(
            std::make_shared<Game::DevTools::CommandRegistry>(), std::make_shared<Game::DevTools::CommandHistory>(),
            ring, [](const std::string&) {});
        // Printed lines and overlay toggles are discarded, since these tests look at drawing
        // alone.
        Ui = std::make_unique<Game::DevTools::DevUi>(console, [] {});
    }

    Game::DevTools::DevConsole& Console() { return *Ui->Console; }
    void OpenFully() {
        // IsOpen and Slide are set together because no routing runs here that would slide the
        // panel into place.
        Console().IsOpen = 1;
        Console().Slide = 1;
    }
    // One frame of the views; the 2D draws it made.
    std::vector<RecordingRenderTarget::Draw2D> Frame() {
        // Throws away draws recorded before this frame, so that the result holds only what
        // View->Draw makes.
        target.Take2D();
        View->Draw(*Ui, session, [this] { return Screen; });
        return target.Take2D();
    }
    void AddLogLines(std::int32_t count) {
        for (std::int32_t k = 0; k < count; ++k) {
            ring.Add(fmt::format("line {}", k));
        }
    }
    // Texts are drawn at scale 0.5, so their width on the canvas is half of what the font
    // measures.
    float Width(const std::string& text) const { return static_cast<float>(Font->MeasureText(text)) * 0.5f; }

    RecordingRenderTarget target;
    // Must stay declared before session: members are initialised in the order of declaration, and
    // session is built from ring.
    Engine::Diagnostics::LogRing ring{500};
    Game::DevTools::DevSession session{ring};
    std::shared_ptr<const Game::Hud::FontView> Font;
    std::unique_ptr<DevUiView> View;
    std::unique_ptr<Game::DevTools::DevUi> Ui;
    Lines Screen{"loading"};
};

// Keeps the order of drawing, which the tests rely on when they pick fills and texts by index.
std::vector<RecordingRenderTarget::Draw2D> OfKind(const std::vector<RecordingRenderTarget::Draw2D>& draws, Kind kind) {
    std::vector<RecordingRenderTarget::Draw2D> result;
    std::copy_if(draws.begin(), draws.end(), std::back_inserter(result),
                 [&](const RecordingRenderTarget::Draw2D& d) { return d.Kind == kind; });
    return result;
}

Lines TextsOf(const std::vector<RecordingRenderTarget::Draw2D>& draws) {
    Lines texts;
    for (const auto& draw : OfKind(draws, Kind::Text)) {
        texts.push_back(draw.Text);
    }
    return texts;
}

// The result points into the vector passed in and is valid only as long as that vector. With a
// temporary, as in FindText(rig.Frame(), ...), it can be compared with null within the same
// expression but not kept.
const RecordingRenderTarget::Draw2D* FindText(const std::vector<RecordingRenderTarget::Draw2D>& draws,
                                              const std::string& text) {
    for (const auto& draw : draws) {
        if (draw.Kind == Kind::Text && draw.Text == text) {
            return &draw;
        }
    }
    return nullptr;
}

TEST(OverlayViewTests, TheBoxFollowsThePanelAndIsSizedByItsLines) {
    ViewRig rig;
    rig.session.Overlay = 1;
    struct Case {
        float Slide;
        float Top;
    };
    // The box starts at the panel's lower edge, 180 * Slide, so a slide of 0.5 puts it at 90. The
    // clock stands still through the three cases, so the lines stay those of the first frame and
    // only the position changes.
    for (const Case c : {Case{0, 0}, Case{0.5f, 90}, Case{1, 180}}) {
        rig.Console().IsOpen = c.Slide > 0 ? 1 : 0;
        rig.Console().Slide = c.Slide;
        const auto draws = rig.Frame();
        ASSERT_FALSE(draws.empty());
        // The box has to be drawn first, or it would cover its own text.
        const auto& box = draws.front();
        ASSERT_EQ(box.Kind, Kind::Fill);
        EXPECT_EQ(box.Colour, OverlayBox);
        float widest = 0;
        for (const std::string& line : rig.View->OverlayLines) {
            widest = std::max(widest, rig.Width(line));
        }
        const auto lines = static_cast<float>(rig.View->OverlayLines.size());
        // Three units of margin on each side and nine units a line. Four figure lines and the
        // screen's "loading" make 9 * 5 + 6 = 51 high.
        EXPECT_EQ(box.Destination, (Rect{0, c.Top, widest + 6, 9 * lines + 6})) << c.Slide;
        // Line i at x 3 and y top + 10 + 9 i.
        const Lines texts = TextsOf(draws);
        // The console panel's texts come after the overlay's when it is in view, so there may be
        // more texts than overlay lines. The first ones are the overlay's, in order.
        ASSERT_GE(texts.size(), rig.View->OverlayLines.size());
        const auto textDraws = OfKind(draws, Kind::Text);
        for (std::size_t i = 0; i < rig.View->OverlayLines.size(); ++i) {
            EXPECT_EQ(textDraws[i].Text, rig.View->OverlayLines[i]);
            EXPECT_EQ(textDraws[i].Destination.X, 3);
            EXPECT_EQ(textDraws[i].Destination.Y, c.Top + 10 + 9 * static_cast<float>(i));
            EXPECT_EQ(textDraws[i].Thickness, 0.5f); // the scale
        }
    }

    // No lines: a 6 x 6 box at the top.
    RecordingRenderTarget target;
    // Lends its font only. The view under test draws to the separate target above, which keeps
    // other draws out of the count.
    ViewRig fonts;
    auto text = std::make_shared<Game::DevTools::DevTextView>(target, fonts.Font);
    OverlayView(text).Draw({}, 40);
    const auto draws = target.Take2D();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].Destination, (Rect{0, 40, 6, 6}));

    // With the overlay off only the panel draws, and a closed panel draws nothing.
    rig.session.Overlay = 0;
    rig.Console().Slide = 0;
    EXPECT_TRUE(rig.Frame().empty());
}

TEST(OverlayViewTests, TheTextHoldsTheFiguresThenTheStatusThenTheScreensLines) {
    ViewRig rig;
    rig.session.Overlay = 1;
    Game::DevTools::LevelStatus status{3, "YARD", {1.5f, -2.25f, 10}, 89.6f};
    // The level's two description lines are made first and one more is appended, which shows that
    // the screen's lines keep their order behind the figures.
    rig.Screen = OverlayView::LevelLines(status, 12, "Run");
    rig.Screen.push_back("pause menu");
    // 2.25 is exact in binary and so a true tie at one decimal. The text must say 2.3, so ties are
    // rounded up; rounding to even, as plain fixed formatting does, would give 2.2.
    rig.target.Stats = {42, 1234, 2.25f};
    rig.Frame();
    const Lines& lines = rig.View->OverlayLines;
    // Before the first display change: four figure lines and the screen's.
    ASSERT_EQ(lines.size(), 4u + 3u);
    // A search with rfind from position 0 matches only at the start. The frame rate and the memory
    // figures vary from run to run, so just the fixed parts of those lines are compared.
    EXPECT_EQ(lines[0].rfind("FPS ", 0), 0u) << lines[0];
    // Nothing was timed in this session, so each section reads zero.
    EXPECT_EQ(lines[1], "scene 0.0  render 0.0  physics 0.0  scripts 0.0  audio 0.0 ms");
    EXPECT_EQ(lines[2], "draw calls 42, triangles 1234, GPU wait 2.3 ms");
    EXPECT_EQ(lines[3].rfind("GC heap 0.0 MB, working set ", 0), 0u) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(" MB, collections ")) << lines[3];
    // The yaw is shown as a whole number, rounded and not cut off: 89.6 becomes 90.
    EXPECT_EQ(lines[4], "Yelt 1.50 -2.25 10.00 yaw 90 Run");
    EXPECT_EQ(lines[5], "level 3 arena YARD, objects 12");
    EXPECT_EQ(lines[6], "pause menu");

    // With the status lines: 4 + 2 + 3 after the next rebuild.
    rig.View->StatusLines = {"display one", "display two"};
    // Without this step the next frame would still show the old lines, and the new status lines
    // would be missing.
    g_now += 250 * Millisecond;
    rig.Frame();
    ASSERT_EQ(rig.View->OverlayLines.size(), 4u + 2u + 3u);
    EXPECT_EQ(rig.View->OverlayLines[4], "display one");
    EXPECT_EQ(rig.View->OverlayLines[5], "display two");
    EXPECT_EQ(rig.View->OverlayLines[6], "Yelt 1.50 -2.25 10.00 yaw 90 Run");

    // A state name the level screen does not have.
    EXPECT_EQ(OverlayView::LevelLines({7, "", {0, 0, 0}, -12.4f}, 0, "")[0], "Yelt 0.00 0.00 0.00 yaw -12 ");
}

TEST(OverlayViewTests, TheTextIsRebuiltAtMostEveryQuarterSecond) {
    ViewRig rig;
    rig.session.Overlay = 1;
    rig.target.Stats.DrawCalls = 1;
    rig.Frame();
    // A copy, because the view replaces OverlayLines at the next rebuild and a reference would
    // then compare the lines with themselves.
    const Lines first = rig.View->OverlayLines;
    ASSERT_EQ(first[2].rfind("draw calls 1,", 0), 0u);

    // 0.1 s later the counters changed, the lines did not.
    rig.target.Stats.DrawCalls = 2;
    rig.Screen = {"level screen"};
    g_now += 100 * Millisecond;
    rig.Frame();
    EXPECT_EQ(rig.View->OverlayLines, first);

    // 0.25 s after the rebuild the new figures show.
    g_now += 150 * Millisecond;
    const auto draws = rig.Frame();
    EXPECT_EQ(rig.View->OverlayLines[2].rfind("draw calls 2,", 0), 0u);
    EXPECT_EQ(rig.View->OverlayLines.back(), "level screen");
    // Looks at the drawn texts too, not just at the stored lines.
    EXPECT_NE(FindText(draws, "level screen"), nullptr);
}

TEST(ConsoleViewTests, ThePanelShowsTheNewestLogLinesAboveThePrompt) {
    struct Case {
        std::int32_t Scroll;
        std::int32_t First; // the oldest line shown, -1 for none
        std::int32_t Last;
    };
    for (const Case c : {Case{0, 12, 29}, Case{5, 7, 24}, Case{12, 0, 17}, Case{20, 0, 9}, Case{30, -1, -1},
                         Case{45, -1, -1}}) {
        ViewRig rig;
        rig.AddLogLines(30);
        rig.OpenFully();
        rig.Console().Scroll = c.Scroll;
        const auto draws = rig.Frame();
        Lines logLines;
        for (const auto& draw : OfKind(draws, Kind::Text)) {
            if (draw.Text.rfind("line ", 0) == 0) {
                logLines.push_back(draw.Text);
                // Newest at 180 - 13, each older one 9 units higher.
                const std::int32_t index = std::stoi(draw.Text.substr(5));
                EXPECT_EQ(draw.Destination.Y, 167.0f - 9.0f * static_cast<float>(c.Last - index)) << draw.Text;
                EXPECT_EQ(draw.Destination.X, 4);
            }
        }
        Lines expected;
        // Lines are drawn newest first, so the expected list runs downwards. The test on First is
        // needed for the empty cases: with both bounds at -1 the loop would otherwise add "line
        // -1".
        for (std::int32_t k = c.Last; c.First >= 0 && k >= c.First; --k) {
            expected.push_back(fmt::format("line {}", k));
        }
        EXPECT_EQ(logLines, expected) << "scroll " << c.Scroll;
    }
}

TEST(ConsoleViewTests, ThePanelItsPromptAndTheTitle) {
    ViewRig rig;
    rig.target.AspectRatio = 16.0f / 9.0f;
    // The canvas is 360 units high, and 360 * 16 / 9 gives 640.
    const float width = 640;
    rig.Console().IsOpen = 1;
    rig.Console().Slide = 0.5f;
    auto draws = rig.Frame();
    const auto fills = OfKind(draws, Kind::Fill);
    ASSERT_EQ(fills.size(), 2u);
    // The panel keeps its height of 180 and slides in from above. Half open, its top is at 180 *
    // 0.5 - 180 = -90 and its lower edge at 90, where the one-unit line follows.
    EXPECT_EQ(fills[0].Destination, (Rect{0, -90, width, 180}));
    EXPECT_EQ(fills[0].Colour, PanelFill);
    EXPECT_EQ(fills[1].Destination, (Rect{0, 90, width, 1}));
    EXPECT_EQ(fills[1].Colour, Edge);

    // With an empty line the prompt is the bracket, a space and the underscore that marks the
    // cursor. It sits 4 units above the panel's lower edge, at 90 - 4 = 86.
    const auto* prompt = FindText(draws, "] _");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Destination.X, 4);
    EXPECT_EQ(prompt->Destination.Y, 86);
    const std::string& title = Game::DevTools::DevTitle();
    EXPECT_EQ(title.rfind("QOR SDL ", 0), 0u);
    const auto* drawnTitle = FindText(draws, title);
    ASSERT_NE(drawnTitle, nullptr);
    // Aligned to the right with 4 units to spare, so its x depends on the measured width of the
    // title.
    EXPECT_FLOAT_EQ(drawnTitle->Destination.X, width - 4 - rig.Width(title));
    EXPECT_EQ(drawnTitle->Destination.Y, 86);

    rig.Console().Line = "tp 1 2 3";
    EXPECT_NE(FindText(rig.Frame(), "] tp 1 2 3_"), nullptr);
    rig.Console().Line.clear();
    EXPECT_NE(FindText(rig.Frame(), "] _"), nullptr);
    // A closed console that has slid away draws nothing.
    rig.Console().Slide = 0;
    // IsOpen is still 1 here. Whether the panel is drawn goes by Slide, which also lets a closing
    // panel stay visible until it has slid away.
    EXPECT_TRUE(rig.Frame().empty());
}

// The box hangs from the canvas's top right corner and does not move with the panel, so Top is the
// same for half and full slide.
TEST(ConsoleViewTests, TheCloseBoxShowsOnlyWhenAskedAtTheTopOfTheSafeCanvas) {
    struct Case {
        float Slide;
        Rect Canvas;
        float Top; // the panel's top inside the safe canvas
    };
    const float width = 480;
    for (const Case c : {Case{1, {0, 0, width, 360}, 0}, Case{0.5f, {0, 0, width, 360}, 0},
                         Case{1, {12, 20, width - 30, 330}, 20}, Case{0.5f, {12, 20, width - 30, 330}, 20}}) {
        for (const std::int32_t show : {0, 1}) {
            ViewRig rig;
            rig.target.CanvasRect = c.Canvas;
            rig.View->Console->ShowCloseBox = show;
            rig.Console().IsOpen = 1;
            rig.Console().Slide = c.Slide;
            const auto fills = OfKind(rig.Frame(), Kind::Fill);
            if (show == 0) {
                // Just the panel and its edge line.
                EXPECT_EQ(fills.size(), 2u);
                continue;
            }
            // Panel and edge line, then the box, then a cross made of two diagonals of nine
            // squares each.
            ASSERT_EQ(fills.size(), 2u + 1u + 18u);
            // The box is 32 wide with 4 units to spare. For the inset canvas, x is 12 + 450 - 36 =
            // 426 and y is 20 + 4 = 24.
            const float x = c.Canvas.X + c.Canvas.Width - 36;
            const float y = c.Top + 4;
            EXPECT_EQ(fills[2].Destination, (Rect{x, y, 32, 32}));
            EXPECT_EQ(fills[2].Colour, CloseBox);
            // Nine squares span the 16 units left inside the box after a margin of 8 on each side.
            const float s = 16.0f / 9.0f;
            for (std::int32_t k = 0; k < 9; ++k) {
                // The diagonals are drawn in turns: falling squares at indices 3, 5 up to 19,
                // rising ones at 4, 6 up to 20. Both meet in the middle at k = 4, where 16 - 5s
                // equals 4s.
                const auto& down = fills[3 + 2 * static_cast<std::size_t>(k)];
                const auto& up = fills[4 + 2 * static_cast<std::size_t>(k)];
                const float step = static_cast<float>(k) * s;
                EXPECT_EQ(down.Destination, (Rect{x + 8 + step, y + 8 + step, s, s}));
                EXPECT_EQ(up.Destination, (Rect{x + 8 + step, y + 8 + 16 - static_cast<float>(k + 1) * s, s, s}));
                EXPECT_EQ(up.Colour, Edge);
            }
        }
    }
}

TEST(ConsoleViewTests, TheTapTestNamesWhatAPointFallsOn) {
    struct Case {
        float Slide;
        float X;
        float Y;
        std::int32_t Hit;
    };
    const float right = 480;
    // The expected hits are the same with and without the box drawn: HitTest reports the box's
    // area whatever ShowCloseBox says.
    for (const std::int32_t show : {0, 1}) {
        // On this canvas the box covers x from 444 up to but not including 476, and y from 4 up to
        // but not including 36. The cases lie on or just beside these borders.
        for (const Case c : {
                 // The input band is the lowest 22 units of the panel with both ends included: 158
                 // to 180 when fully open, 68 to 90 when half open. A point at 157.5 is on the
                 // panel and one at 180.5 is below it.
                 Case{1, 100, 180 - 22, ConsoleView::OnInputLine},
                 Case{1, 100, 180 - 22.5f, ConsoleView::OnPanel},
                 Case{1, 100, 180.5f, ConsoleView::BelowPanel},
                 Case{1, 100, 180, ConsoleView::OnInputLine},
                 Case{1, right - 36, 4, ConsoleView::OnCloseBox},
                 Case{1, right - 4.01f, 35.9f, ConsoleView::OnCloseBox},
                 Case{1, right - 4, 20, ConsoleView::OnPanel},
                 Case{1, right - 37, 20, ConsoleView::OnPanel},
                 Case{1, right - 20, 36, ConsoleView::OnPanel},
                 Case{1, right - 20, 3.9f, ConsoleView::OnPanel},
                 // Half open: the box sits at the canvas's top, inside the input band.
                 Case{0.5f, right - 20, 20, ConsoleView::OnCloseBox},
                 Case{0.5f, 100, 80, ConsoleView::OnInputLine},
                 Case{0.5f, 100, 91, ConsoleView::BelowPanel},
             }) {
            ViewRig rig;
            rig.View->Console->ShowCloseBox = show;
            rig.Console().IsOpen = 1;
            rig.Console().Slide = c.Slide;
            // No frame is drawn first, so the hit test cannot depend on positions left over from
            // drawing.
            EXPECT_EQ(rig.View->Console->HitTest(rig.Console(), c.X, c.Y), c.Hit)
                << c.Slide << " " << c.X << " " << c.Y << " box " << show;
        }
    }
}

TEST(DevTextViewTests, TextsAreDrawnAsOneFontByteACharacter) {
    struct Case {
        std::string Text;
        std::string Bytes;
    };
    for (const Case& c : {
             // Valid sequences up to U+00FF become the one byte of that value, and higher ones a
             // single question mark, even a four-byte sequence for which the console's typed text
             // gets two. Bytes that form no complete sequence pass through unchanged.
             Case{"plain", "plain"},
             Case{"caf\xC3\xA9", "caf\xE9"},                  // U+00E9
             Case{"5 \xE2\x82\xAC", "5 ?"},                   // the euro sign U+20AC
             Case{"\xF0\x9F\x98\x80!", "?!"},                 // beyond the basic plane
             Case{"end \xC3", "end \xC3"},                    // a lead byte at the end
             Case{"\xE2\x82", "\xE2\x82"},                    // a three-byte sequence cut short
             Case{"a\xF0\x9F\x98", "a\xF0\x9F\x98"},          // a four-byte one cut short
             Case{"\x80\xBF", "\x80\xBF"},                    // continuation bytes on their own
             Case{"\xC2\x80\xC3\xBF", "\x80\xFF"},            // the ends of the two-byte range
             Case{"", ""},
         }) {
        ViewRig rig;
        auto& text = *rig.View->Text;
        EXPECT_EQ(std::string(text.ToLatin1(c.Text)), c.Bytes) << c.Text;
        text.DrawText(c.Text, 1, 2);
        const auto draws = rig.target.Take2D();
        // Holds for the empty text too, which still makes one draw.
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].Text, c.Bytes);
        EXPECT_EQ(draws[0].Thickness, 0.5f);
        EXPECT_EQ(draws[0].Colour.A, 1.0f);
        // The width is that of the converted bytes: "caf" and U+00E9 measure as four characters,
        // although the text has five bytes.
        EXPECT_FLOAT_EQ(text.MeasureText(c.Text), rig.Width(c.Bytes));
    }
    // A long text after a short one, and the short one again.
    ViewRig rig;
    auto& text = *rig.View->Text;
    // Lengths go 2, 300, 1, so each result must have the length of its own text, neither cut to an
    // earlier one nor followed by remains of a longer one.
    const std::string longText(300, 'a');
    EXPECT_EQ(std::string(text.ToLatin1("ab")), "ab");
    EXPECT_EQ(std::string(text.ToLatin1(longText)), longText);
    EXPECT_EQ(std::string(text.ToLatin1("\xC3\xA9")), "\xE9");
}

} // namespace
} // namespace Qor::Tests
