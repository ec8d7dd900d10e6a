// Every valid fixture cut at every length and with its header bytes flipped must either decode
// or fail with the readers' out-of-range exception: never a crash or a sanitizer report.

#include "formats/pictures/Bni.h"
#include "formats/pictures/Font.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/PalettedPicture.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "tools/authoring/pictures/FontWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "tools/authoring/pictures/SpriteWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace Qor::Formats {
namespace {

using Decoder = std::function<void(const Authoring::Bytes&)>;

// Runs one decoding step; the out-of-range exception is an accepted outcome.
template <typename F>
void Step(F&& step) {
    // Any other exception type passes through and makes the test fail.
    try {
        step();
    } catch (const std::out_of_range&) {
    }
}

// Reads the font, packs the atlas and measures a text in one step, because each part needs the
// font from the first. An assertion that fails inside the lambda leaves only the lambda.
void DecodeFont(ByteSpan bytes) {
    Step([&] {
        auto font = Font::Read(bytes, 4);
        std::vector<std::int32_t> columns(256);
        auto atlas = Font::BuildAtlas(*font, "ATLAS", columns);
        ASSERT_EQ(atlas->Pixels.size(), static_cast<std::size_t>(atlas->Width) * atlas->Height);
        Font::TextWidth(*font, "Hello");
    });
}

void DecodeSprite(const std::shared_ptr<const SpriteAnimation>& animation) {
    // A damaged count can be as large as 32 bits allow, so at most 8 frames are decoded to keep
    // the run short.
    auto frames = std::min<std::uint32_t>(animation->FrameCount(), 8);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Each frame is a step of its own, so a bad frame does not hide the ones after it.
        Step([&] {
            const SpriteFrame& frame = animation->GetFrame(static_cast<std::int32_t>(i));
            ASSERT_EQ(frame.Texture->Pixels.size(),
                      static_cast<std::size_t>(frame.Texture->Width) * frame.Texture->Height);
        });
    }
}

// Reads an archive and decodes every entry in every way the readers offer.
void DecodeArchive(const Authoring::Bytes& bytes, std::int32_t nameWidth) {
    std::shared_ptr<ArchiveIndex> index;
    Step([&] { index = ArchiveIndex::Read(std::make_shared<const ByteVector>(bytes), nameWidth); });
    // The pointer is still null when Read threw, and then there is nothing to decode.
    if (!index) {
        return;
    }
    Bni bni(index);
    // The names are copied first, so no iterator into the index is held while the decoders run.
    std::vector<std::string> names;
    for (const auto& [name, entry] : index->Entries()) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        ByteVector entry;
        // If this throws, entry stays empty and the last three decoders run on empty input.
        Step([&] { entry = bni.GetBytes(name); });
        Step([&] { bni.GetText(name); });
        Step([&] { bni.GetString(name, ""); });
        Step([&] { bni.GetTexture(name); });
        Step([&] { DecodeSprite(bni.GetSpriteAnimation(name)); });
        Step([&] { PalettedPicture::Read(name, entry); });
        // This call stands outside any step: it has to accept entries of every length without
        // throwing, even an empty one.
        Palette::FromRgb(entry);
        DecodeFont(entry);
    }
}

void DecodeAnimatedTexture(const Authoring::Bytes& bytes) {
    // The same bytes are read in three ways, each in its own step, so a failure in one still lets
    // the others run.
    Step([&] { Texture::ReadAnimated("A", bytes, 0, 0x30000); });
    Step([&] { Texture::ReadAnimated("A", bytes, 0, 0x10000); });
    Step([&] { Texture::Read("A", bytes, 0); });
}

void DecodeSpriteRecord(const Authoring::Bytes& bytes) {
    auto shared = std::make_shared<const ByteVector>(bytes);
    Step([&] { DecodeSprite(SpriteAnimation::Create("S", shared, 0)); });
}

// Decodes every prefix of the fixture, then the fixture with each byte in [0, headerEnd)
// replaced by a few damaged values.
void Torture(const Authoring::Bytes& valid, const Decoder& decode, std::size_t headerEnd) {
    // The upper limit is included, so the last round decodes the whole undamaged file.
    for (std::size_t length = 0; length <= valid.size(); ++length) {
        // Each prefix is a buffer of its own, not a view of the full file, so a read past the cut
        // leaves the buffer and a sanitizer can report it.
        decode(Authoring::Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    headerEnd = std::min(headerEnd, valid.size());
    for (std::size_t at = 0; at < headerEnd; ++at) {
        // Flipping the lowest bit moves a number by one, for example a count of 4 to 5, which
        // finds limits that are off by one.
        auto flipped = static_cast<std::uint8_t>(valid[at] ^ 0x01);
        for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0xFF}, flipped}) {
            // A value the byte already has would only decode the valid file again. For a zero byte
            // the values left are 0x7F, 0x80, 0xFF and 0x01.
            if (value != valid[at]) {
                Authoring::Bytes damaged = valid;
                damaged[at] = value;
                decode(damaged);
            }
        }
    }
}

Authoring::Bytes Pixels(std::size_t n) {
    Authoring::Bytes pixels(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Multiples of 13 become 3 and the other indexes keep their own value, so the row starts
        // 3, 1, 2, 3, 4 and index 13 is 3 again.
        pixels[i] = static_cast<std::uint8_t>(i * 7 % 13 == 0 ? 3 : i);
    }
    return pixels;
}

std::vector<Authoring::SpriteFrameRecord> SpriteFrames() {
    // Both frames have 18 pixels, one with changing values and one in a single colour.
    return {Authoring::CodedFrame(6, 3, Pixels(18), -2, 4), Authoring::CodedFrame(9, 2, Authoring::Bytes(18, 5), 1, 1)};
}

Authoring::Bytes FontFixture() {
    return Authoring::FontEntry({Authoring::PatternGlyph('A', 3, 1, 3, 1), Authoring::PatternGlyph('b', 2, 0, 2, 9)});
}

TEST(DamagedFileTests, BniArchives) {
    Authoring::Bytes bni = Authoring::BniFile({
        {"PIC", Authoring::PictureRecord(5, 4, Pixels(20))},
        {"ANIM", Authoring::SpriteEntry(SpriteFrames())},
        {"LOAD", Authoring::LbbFile(Authoring::GradientRgb(4), 2, 2, Pixels(4))},
        {"TEXT", {'O', 'K', '\\', 'n', 0}},
    });
    // The damaged range covers the 8-byte header, four records of 12 + 4 bytes and 24 bytes of
    // entry data, as many as the picture record of 4 + 5 * 4.
    Torture(bni, [](const Authoring::Bytes& bytes) { DecodeArchive(bytes, 12); }, 8 + 4 * 16 + 24);
}

TEST(DamagedFileTests, FtiArchivesWithPaletteAndFonts) {
    Authoring::Bytes fti = Authoring::FtiFile({
        {"SYS_PAL", Authoring::GradientRgb(256)},
        {"FONTBIG", FontFixture()},
        {"FONTSML", Authoring::FontEntry({Authoring::PatternGlyph('x', 1, 1, 1, 4)})},
    });
    // Only the header and the three records of 8 + 4 bytes are damaged here. The palette and fonts
    // are still tested by the cuts and by records that point to wrong places.
    Torture(fti, [](const Authoring::Bytes& bytes) { DecodeArchive(bytes, 8); }, 8 + 3 * 12);
}

TEST(DamagedFileTests, TextureRecords) {
    std::vector<Authoring::DeltaFrame> deltas{{1, {{1, 0}}, {1, 2, 3, 4}}, {0, {{1, 1}, {2, 0}}, Pixels(12)}};
    Authoring::Bytes delta = Authoring::DeltaAnimatedRecord(4, 3, Pixels(12), deltas);
    // These records are small enough to damage every byte, pixels included.
    Torture(delta, DecodeAnimatedTexture, delta.size());
    Authoring::Bytes plain = Authoring::AnimatedRecord(2, 3, 2, Pixels(12));
    Torture(plain, DecodeAnimatedTexture, plain.size());
    Authoring::Bytes lbb = Authoring::LbbFile(Authoring::GradientRgb(256), 3, 3, Pixels(9));
    Torture(lbb, [](const Authoring::Bytes& bytes) { Step([&] { PalettedPicture::Read("L", bytes); }); }, lbb.size());
}

TEST(DamagedFileTests, SpriteRecordsAndFonts) {
    Authoring::Bytes sprite = Authoring::SpriteRecord(SpriteFrames());
    Torture(sprite, DecodeSpriteRecord, sprite.size());
    Authoring::Bytes font = FontFixture();
    // This reaches each byte of the glyph offset table, so glyphs are also read from wrong
    // positions.
    Torture(font, [](const Authoring::Bytes& bytes) { DecodeFont(bytes); }, font.size());
}

} // namespace
} // namespace Qor::Formats
