/*
 * Drives the HUD's message queue with fixed time steps and checks which message is current, how
 * long it stays and how its lines are drawn. AddText and Add put a message in the queue, Update
 * moves the front one to Current and runs its zoom and time, and Draw only shows the current one,
 * so a test must call Update before it can expect a draw. The fixture's two fonts differ in the
 * width of "W" alone, which lets a test choose the font by the text.
 */
#include "game/hud/Messages.h"

#include "formats/pictures/Font.h"

#include "HudFixture.h"
#include "tools/authoring/pictures/FontWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

using Tests::Draw2D;
using Tests::DrawKind2D;

constexpr float CanvasWidth = 480;
constexpr float Step = 0.125f; // exact in binary, so timings add up exactly

// Texts of a font archive, and fonts where "W" is 26 wide in the big font (25 of them are 650)
// and 10 in the small one; "A" is 5 wide in both.
struct MessagesFixture {
    // The zero byte in HELLO and the typed backslash and n in TWO are there for the tests of
    // cutting and splitting. Messages is built last because it needs the target, the texts and
    // both fonts; as the last member it is also destroyed first.
    MessagesFixture() {
        texts = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::FtiFile({
            {"HELLO", {'H', 'I', 0, 'X'}},
            {"TWO", {'A', '\\', 'n', 'B'}},
        })));
        const auto font = [&](std::uint8_t wide, const std::string& name) {
            const Formats::ByteVector entry = Authoring::FontEntry(
                {Authoring::PatternGlyph('W', 5, 1, wide, 1), Authoring::PatternGlyph('A', 5, 1, 5, 1)});
            return std::make_shared<const FontView>(
                target.CreateFont(Formats::Font::Read(entry, 6), Formats::ByteVector(1024, 1), nullptr, name));
        };
        big = font(26, "FONTBIG");
        small = font(10, "FONTSML");
        messages = std::make_unique<Messages>(target, texts, big, small);
    }

    // Empties the recording first, so the result is this one Draw. It does not advance time.
    std::vector<Draw2D> Texts() {
        target.Take2D();
        messages->Draw(CanvasWidth);
        return target.Take2D();
    }

    Tests::RecordingRenderTarget target;
    std::shared_ptr<const Formats::Fti> texts;
    std::shared_ptr<const FontView> big;
    std::shared_ptr<const FontView> small;
    std::unique_ptr<Messages> messages;
};

// The separator is a backslash followed by the letter n, two characters and not a newline, so the
// backslash in "back\slash" splits nothing. A third line is dropped and each line is cut to 35
// characters on its own. A separator at either end leaves an empty line, which still counts as one
// of the two.
TEST(MessagesTests, TextsSplitIntoAtMostTwoCutLines) {
    struct Case {
        std::string Text;
        std::vector<std::string> Lines;
    };
    const std::string fifty(50, 'A');
    const std::vector<Case> cases = {
        {"A\\nB\\nC", {"A", "B"}},
        {"A\\n", {"A", ""}},
        {fifty, {fifty.substr(0, 35)}},
        {fifty + "\\n" + fifty, {fifty.substr(0, 35), fifty.substr(0, 35)}},
        {"back\\slash", {"back\\slash"}},
        {"\\nB", {"", "B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Messages::SplitLines(c.Text), c.Lines) << c.Text;
    }
}

// An empty text and an unknown name both return false and leave the queue as it was. Without an
// Update the accepted messages stay in the queue, where their lines and kind can be read.
TEST(MessagesTests, NamedTextsComeFromTheArchiveAndEmptyOnesAreRefused) {
    MessagesFixture f;
    EXPECT_FALSE(f.messages->AddText("", 0, 2));
    EXPECT_FALSE(f.messages->Add("ABSENT", 0, 2));
    EXPECT_TRUE(f.messages->Queue().empty());
    EXPECT_TRUE(f.messages->Add("HELLO", 1, 2)); // cut at the zero byte
    EXPECT_TRUE(f.messages->Add("TWO", 0, 2));
    ASSERT_EQ(f.messages->Queue().size(), 2u);
    EXPECT_EQ(f.messages->Queue()[0].Lines, std::vector<std::string>{"HI"});
    EXPECT_EQ(f.messages->Queue()[0].Kind, 1);
    EXPECT_EQ(f.messages->Queue()[1].Lines, (std::vector<std::string>{"A", "B"}));
}

TEST(MessagesTests, AFullQueueLosesItsLastMessage) {
    MessagesFixture f;
    f.messages->AddText("shown", 0, 2);
    // Moves "shown" out of the queue, so it takes none of the four waiting places.
    f.messages->Update(Step);
    ASSERT_TRUE(f.messages->Current());
    for (int i = 1; i <= 5; ++i) {
        // The fifth message also returns true although it is dropped at once: the result says the
        // text was acceptable, not that it will be shown.
        EXPECT_TRUE(f.messages->AddText(std::to_string(i), 0, 2));
    }
    const auto firstLines = [&] {
        std::vector<std::string> lines;
        for (const Message& m : f.messages->Queue()) {
            lines.push_back(m.Lines[0]);
        }
        return lines;
    };
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"1", "2", "3", "4"}));
    // An urgent message goes to the front, and the queue is cut at its end again, which costs "4"
    // its place.
    f.messages->AddText("urgent", Message::Urgent, 2);
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"urgent", "1", "2", "3"}));
    EXPECT_EQ(f.messages->Current()->Lines[0], "shown"); // never interrupted
}

TEST(MessagesTests, WaitingMessagesHalveTheShownTimeButNotTheZoom) {
    MessagesFixture f;
    f.messages->AddText("first", Message::Zooms, 2.0f);
    f.messages->AddText("next", 0, 2.0f);
    f.messages->Update(Step); // takes "first"
    ASSERT_EQ(f.messages->Current()->Lines[0], "first");
    int updates = 0;
    // The current message can be read without a check because "next" follows "first" with no empty
    // update between them. The limit of 100 ends the loop if the message never changes.
    while (f.messages->Current()->Lines[0] == "first") {
        const float remaining = f.messages->Remaining();
        f.messages->Update(Step);
        ++updates;
        if (updates <= 4) {
            EXPECT_EQ(f.messages->Remaining(), remaining) << updates; // zooming in: the time stands
        }
        ASSERT_LT(updates, 100);
    }
    // 0.5 s in, 1.0 s shown (2.0 s at double speed), 0.5 s out; the out zoom starts with the update
    // that ends the shown time, and the next message comes with the update after it.
    EXPECT_EQ(updates, 4 + 8 + 3 + 1);
    // The update that takes a message uses none of its time.
    EXPECT_EQ(f.messages->Remaining(), 2.0f);
}

// Draws after each update, since a message with no time left could otherwise flash up for the one
// frame in which it is current.
TEST(MessagesTests, AMessageOfNoDurationIsNeverDrawn) {
    for (std::int32_t kind : {0, Message::Zooms}) {
        MessagesFixture f;
        f.messages->AddText("gone", kind, 0);
        for (int i = 0; i < 3; ++i) {
            f.messages->Update(Step);
            EXPECT_TRUE(f.Texts().empty()) << kind << " update " << i;
        }
        EXPECT_FALSE(f.messages->Current());
    }
}

TEST(MessagesTests, LinesAreCentredAndSpreadWithTheScale) {
    MessagesFixture f;
    // The trailing separator makes an empty second line, which is drawn too, so the lines sit 15
    // above and 15 below y 120. A message that does not zoom has scale 1 from its first update.
    f.messages->AddText("A\\n", 0, 2);
    f.messages->Update(Step);
    const std::vector<Draw2D> texts = f.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, "A");
    EXPECT_EQ(texts[0].Destination.Y, 105); // 120 - 15
    EXPECT_EQ(texts[0].Destination.X, 238); // round(240 - 5 / 2), ties to even
    EXPECT_EQ(texts[1].Text, "");
    EXPECT_EQ(texts[1].Destination.Y, 135);
    EXPECT_EQ(texts[0].Thickness, 1); // the scale
}

TEST(MessagesTests, LinesTooWideForTheBigFontUseTheSmallOneAtFullSizeOnly) {
    MessagesFixture f;
    const std::string wide(25, 'W');
    // Secures the premise: 650 is wider than the 480 canvas, while the small font needs only 250.
    ASSERT_EQ(f.big->MeasureText(wide), 650);
    f.messages->AddText(wide, Message::Zooms, 2);
    f.messages->Update(Step); // taken, zoom 0
    // The zoom takes 0.5 s, so 0.125 s gives a quarter. At that scale the big font is 162.5 wide
    // and starts at 158.75, rounded to 159.
    f.messages->Update(Step); // zoom 0.125: scale 0.25
    std::vector<Draw2D> texts = f.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Texture, f.big->AtlasTexture);
    EXPECT_EQ(texts[0].Thickness, 0.25f);
    EXPECT_EQ(texts[0].Destination.X, std::nearbyint(240 - 650 * 0.25f / 2));
    EXPECT_EQ(texts[0].Destination.Y, 120);
    // Three more steps complete the 0.5 s. Only now, at scale 1, does the width force the small
    // font.
    for (int i = 0; i < 3; ++i) {
        f.messages->Update(Step); // fully zoomed in
    }
    texts = f.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Texture, f.small->AtlasTexture);
    EXPECT_EQ(texts[0].Thickness, 1);
    EXPECT_EQ(texts[0].Destination.X, 240 - 125); // 250 wide in the small font
}

} // namespace
} // namespace Qor::Game::Hud
