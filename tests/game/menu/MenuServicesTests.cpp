// The menu services that need no device: the virtual canvas's fit arithmetic, sound decoding
// from archive entries, and the arrow cursor's picture.

#include "game/menu/ArrowCursor.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"

#include "formats/pictures/Fti.h"
#include "runtime/core/Exceptions.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/DataFolderBuilder.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"
#include "tools/authoring/media/WaveWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Render::Rect;

// Packs the entries into archive bytes in memory and reads them back through the real reader, so
// the tests below cover lookup by entry name without a file on disk. The services take the archive
// by reference, so callers keep this pointer alive for the call and dereference it.
std::shared_ptr<const Formats::Fti> Archive(const std::vector<Authoring::ArchiveEntry>& entries) {
    return Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::FtiFile(entries)));
}

// The scale is the smaller of the two axis ratios, or the height ratio when cropping applies, and
// the picture is then centred. Uncropped, 600 x 360 in 480 x 360 gives min(0.8, 1.0) = 0.8; the
// height becomes 288 and the offset (360 - 288) / 2 = 36. Cropped, the scale stays 1.0 and the
// offset is (480 - 600) / 2 = -60, so both sides are cut equally.
TEST(ScreenViewFitTests, CanvasPlacedInTheSymmetricSafeArea) {
    struct Case {
        const char* Name;
        Rect Safe;
        // The right inset follows from this width: canvas width less the safe area's right edge.
        // With 640 and {20, 0, 620, 360} it is 0, so the left inset of 20 is the larger and counts
        // on both sides.
        float CanvasWidth;
        bool Crop;
        Vector2 Size;
        float Scale;
        float OffsetX;
        float OffsetY;
    };
    const Case cases[] = {
        {"4:3 cropped fills the height", {0, 0, 480, 360}, 480, true, {600, 360}, 1.0f, -60, 0},
        {"4:3 uncropped shows the whole canvas", {0, 0, 480, 360}, 480, false, {600, 360}, 0.8f, 0, 36},
        {"wide canvas, centred", {0, 0, 640, 360}, 640, true, {600, 360}, 1.0f, 20, 0},
        // Inset 20 on the left only counts on both sides: 600 x 360 of safe area.
        {"left inset mirrored", {20, 0, 620, 360}, 640, false, {600, 360}, 1.0f, 20, 0},
        {"left inset mirrored on a 4:3 canvas", {20, 0, 460, 360}, 480, false, {600, 360}, 440.0f / 600, 20,
         (360 - 360 * 440.0f / 600) / 2},
        // A cropped fit only on a 4:3 safe area: the mirrored inset makes 440 x 360.
        {"crop needs a 4:3 safe area", {20, 0, 460, 360}, 480, true, {600, 360}, 440.0f / 600, 20,
         (360 - 360 * 440.0f / 600) / 2},
        {"a movie's size", {0, 0, 640, 360}, 640, false, {640, 480}, 0.75f, 80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScreenView::Mapping mapping = ScreenView::FitInto(c.Safe, c.CanvasWidth, c.Crop, c.Size);
        EXPECT_FLOAT_EQ(mapping.Scale, c.Scale);
        EXPECT_FLOAT_EQ(mapping.OffsetX, c.OffsetX);
        EXPECT_FLOAT_EQ(mapping.OffsetY, c.OffsetY);
    }
}

// Two contracts meet here: loading a sound turns a bad or absent entry into null, so a caller must
// check the pointer, while asking for the raw bytes of an absent entry throws.
TEST(UiSoundTests, EntriesDecodeToSoundsOrToNothing) {
    // Two channels of 16 bits take 4 bytes a frame, so these 8 data bytes are the 2 frames
    // expected below.
    const Authoring::Bytes wave = Authoring::WaveWriter().Format(2, 22050, 16).Chunk("data", Authoring::Bytes(8, 0)).Take();
    const Authoring::Bytes noFormat = Authoring::WaveWriter().Chunk("data", Authoring::Bytes(32, 0x80)).Take();
    // The chunk is present but holds 8 bytes, fewer than the 16 a PCM format needs, which is a
    // different failure from having no format chunk.
    const Authoring::Bytes shortFormat =
        Authoring::WaveWriter().Chunk("fmt ", Authoring::Bytes(8, 1)).Chunk("data", Authoring::Bytes(32, 0x80)).Take();
    const auto archive = Archive({{"PUSH", wave}, {"NOFMT", noFormat}, {"SHORT", shortFormat}, {"TEXT", {'h', 'i'}}});

    const Ui::SoundPtr looped = Ui::LoadSound(*archive, "PUSH", 1);
    ASSERT_NE(looped, nullptr);
    EXPECT_EQ(looped->Channels, 2);
    EXPECT_EQ(looped->Rate, 22050);
    EXPECT_EQ(looped->Loop, 1);
    EXPECT_EQ(looped->FrameCount(), 2);
    // The same entry with another argument shows that the loop value comes from the caller and not
    // from the wave data.
    EXPECT_EQ(Ui::LoadSound(*archive, "PUSH", 0)->Loop, 0);
    EXPECT_EQ(Ui::SoundBytes(*archive, "PUSH"), wave);

    struct Case {
        const char* Name;
        const char* Entry;
    };
    const Case silent[] = {
        {"no format chunk", "NOFMT"}, {"damaged format chunk", "SHORT"}, {"not RIFF/WAVE", "TEXT"},
        {"absent entry", "NONE"}};
    for (const Case& c : silent) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Ui::LoadSound(*archive, c.Entry, 0), nullptr);
    }
    // Decoding bytes directly gives the same null, so the result does not depend on the archive
    // lookup.
    EXPECT_EQ(Ui::DecodeSound(noFormat, 0), nullptr);
    try {
        Ui::SoundBytes(*archive, "NONE");
        // Reached only if nothing was thrown; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "an absent entry has no bytes";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "The given key was not present in the dictionary.");
    }
}

TEST(ArrowCursorTests, ScaleFollowsTheWindowWithinThePictureLimit) {
    struct Case {
        Engine::Platform::WindowSize Window;
        std::int32_t Width;
        std::int32_t Height;
        std::int32_t Scale;
    };
    // The scale is the smaller of width / 600 and height / 360, truncated, then lowered until the
    // enlarged picture fits 2^26 = 67,108,864 pixels. A 1000 x 1000 picture fits at 8 with
    // 64,000,000 and not at 9 with 81,000,000. A 9000 x 9000 picture is over the limit even
    // unscaled, yet the result stays at 1.
    const Case cases[] = {
        {{1800, 1000}, 2, 2, 2},       // min(3.0, 2.77) truncated
        {{500, 300}, 2, 2, 1},         // smaller than the canvas: at least 1
        {{1200, 720}, 2, 2, 2},        // exactly twice
        {{60000, 36000}, 1000, 1000, 8}, // 100 would make 10^10 pixels; 8000 x 8000 fits 2^26
        {{60000, 36000}, 9000, 9000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Window.Width);
        EXPECT_EQ(CursorScale(c.Window, c.Width, c.Height), c.Scale);
    }
}

// A 2 x 2 arrow: index 0 top left, then 7, 9 and 255.
Authoring::Bytes Arrow(std::int16_t originX, std::int16_t originY) {
    // The origin is given in source pixels and becomes the cursor's hot spot once multiplied by
    // the scale.
    return Authoring::SpriteEntry({Authoring::CodedFrame(2, 2, {0, 7, 9, 255}, originX, originY)});
}

TEST(ArrowCursorTests, ArrowIsEnlargedByPixelRepetitionInThePalettesColours) {
    const Authoring::Bytes palette = Authoring::GradientRgb(256);
    const auto archive = Archive({{"SYS_PAL", palette}, {"ARROW", Arrow(1, 1)}});
    const std::optional<CursorImage> image = ArrowCursorImage(*archive, {1800, 1000});
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->Width, 4);
    ASSERT_EQ(image->Height, 4);
    ASSERT_EQ(image->Rgba.size(), 64u);
    // Origin 1 times scale 2, so the hot spot stays on the same part of the enlarged arrow.
    EXPECT_EQ(image->HotX, 2);
    EXPECT_EQ(image->HotY, 2);
    const std::uint8_t source[2][2] = {{0, 7}, {9, 255}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Halving the coordinates with integer division maps each 2 x 2 block of the result to
            // one source pixel: x 2 and 3 both read column 1.
            const std::uint8_t index = source[y / 2][x / 2];
            const std::size_t p = static_cast<std::size_t>(y * 4 + x) * 4;
            const std::vector<std::uint8_t> rgba(image->Rgba.begin() + static_cast<std::ptrdiff_t>(p),
                                                 image->Rgba.begin() + static_cast<std::ptrdiff_t>(p + 4));
            // Index 0 is transparent and gives four zero bytes whatever the palette holds there;
            // the other indices, 255 included, are opaque.
            if (index == 0) {
                EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
            } else {
                const std::size_t c = std::size_t{index} * 3;
                EXPECT_EQ(rgba, (std::vector<std::uint8_t>{palette[c], palette[c + 1], palette[c + 2], 255}));
            }
        }
    }

    // Origin 5 at scale 2 would be 10, outside the 4-pixel picture, so the hot spot is held at the
    // last pixel, 3. At scale 1 the picture is 2 wide and the limit is 1.
    const auto far = Archive({{"SYS_PAL", palette}, {"ARROW", Arrow(5, 5)}});
    const std::optional<CursorImage> clamped = ArrowCursorImage(*far, {1800, 1000});
    ASSERT_TRUE(clamped.has_value());
    EXPECT_EQ(clamped->HotX, 3);
    EXPECT_EQ(clamped->HotY, 3);
    const std::optional<CursorImage> small = ArrowCursorImage(*far, {500, 300});
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->Width, 2);
    EXPECT_EQ(small->HotX, 1);
}

TEST(ArrowCursorTests, MissingEmptyOrUnreadableArrowGivesNoCursor) {
    const Authoring::Bytes palette = Authoring::GradientRgb(256);
    Authoring::Bytes cut = Arrow(0, 0);
    cut.resize(cut.size() - 4); // the last rows are gone
    struct Case {
        const char* Name;
        std::vector<Authoring::ArchiveEntry> Entries;
    };
    // Each row includes the palette, so the arrow entry alone decides the outcome; a missing
    // palette throws instead of giving no cursor.
    const Case cases[] = {
        {"no entry", {{"SYS_PAL", palette}}},
        {"no frame", {{"SYS_PAL", palette}, {"ARROW", Authoring::SpriteEntry({})}}},
        {"truncated frame", {{"SYS_PAL", palette}, {"ARROW", cut}}},
        {"too short for a count", {{"SYS_PAL", palette}, {"ARROW", {1, 2}}}},
        {"empty picture", {{"SYS_PAL", palette}, {"ARROW", Authoring::SpriteEntry({Authoring::CodedFrame(0, 0, {})})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(ArrowCursorImage(*Archive(c.Entries), {1280, 960}).has_value());
    }
    // An arrow without the system palette is a damaged menu archive.
    EXPECT_THROW(ArrowCursorImage(*Archive({{"ARROW", Arrow(0, 0)}}), {1280, 960}), std::out_of_range);
}

} // namespace
} // namespace Qor::Game::Menu
