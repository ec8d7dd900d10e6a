/*
 * Exercises the decoding of a 600 x 360 screen image, the cutting of the scope frame, and the
 * texture lists that the sniper, bomber and HUD loaders return. The decoder tests assemble streams
 * of 16-bit codes with Code and SkipTo and look at the resulting pixels, including streams that
 * stop early or run past the picture. The scope tests read frame and window from an archive and
 * join them with CutScopeWindow; the last test confirms that the exported list carries the cut
 * frame.
 */
#include "game/hud/ScopeImages.h"

#include "game/hud/BomberOverlay.h"
#include "game/hud/HudView.h"
#include "game/hud/SniperOverlay.h"
#include "runtime/core/Exceptions.h"

#include "HudFixture.h"
#include "fixtures/Expect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

using Authoring::Bytes;

constexpr std::int32_t Pixels = 600 * 360;

// Codes are stored low byte first. The literal's length is not checked against the count in the
// code, which lets the tests below announce more bytes than they supply.
void Code(Bytes& out, std::uint16_t code, const Bytes& literal = {}) {
    out.push_back(static_cast<std::uint8_t>(code & 0xFF));
    out.push_back(static_cast<std::uint8_t>(code >> 8));
    out.insert(out.end(), literal.begin(), literal.end());
}

// Skips from pixel 0 to the pixel.
Bytes SkipTo(std::int32_t pixel) {
    Bytes codes;
    // One skip code carries at most 4095 in its low 12 bits, so a long distance needs several:
    // Pixels - 2 = 215998 takes 52 full skips and one of 3058.
    for (; pixel > 0; pixel -= 4095) {
        Code(codes, static_cast<std::uint16_t>(0x8000 | std::min(pixel, 4095)));
    }
    return codes;
}

TEST(ScopeImagesTests, ScreenImageCodesCopySkipAndEnd) {
    Bytes codes;
    // 0xFF03 copies three bytes, 0x8010 skips 16 pixels, 0x0001 copies one unit of four bytes and
    // 0xFF00 ends the picture. The second run therefore starts at 3 + 16 = 19.
    Code(codes, 0xFF03, {11, 12, 13});
    Code(codes, 0x8010);
    Code(codes, 0x0001, {21, 22, 23, 24});
    Code(codes, 0xFF00);
    Code(codes, 0xFF01, {99}); // after the end
    Bytes input{0xEE, 0xEE}; // decoding starts after these
    input.insert(input.end(), codes.begin(), codes.end());
    const Formats::ByteVector image = DecodeScreenImage(input, 2);
    ASSERT_EQ(image.size(), static_cast<std::size_t>(Pixels));
    Formats::ByteVector expected(Pixels, 0);
    std::copy_n(Bytes{11, 12, 13}.begin(), 3, expected.begin());
    std::copy_n(Bytes{21, 22, 23, 24}.begin(), 4, expected.begin() + 19);
    EXPECT_EQ(image, expected);
}

TEST(ScopeImagesTests, SkipsIgnoreBitsTwelveToFourteenAndLongRunsCopy255Bytes) {
    Bytes codes;
    // Were bit 12 counted, the skip would be 4101 pixels and the 7 would not land on pixel 5.
    Code(codes, 0x9005); // bits 15 and 12, low bits 5
    // 0xFF01 has bit 15 set as well, so a high byte of 0xFF has to be recognised before the skip
    // bit.
    Code(codes, 0xFF01, {7});
    Code(codes, 0x0000); // nothing
    Bytes run(255);
    for (std::size_t i = 0; i < run.size(); ++i) {
        // Values 1 to 255 avoid 0, which is what an unwritten pixel holds.
        run[i] = static_cast<std::uint8_t>(i + 1);
    }
    Code(codes, 0xFFFF, run);
    Code(codes, 0xFF00);
    const Formats::ByteVector image = DecodeScreenImage(codes, 0);
    EXPECT_EQ(image[4], 0);
    EXPECT_EQ(image[5], 7);
    EXPECT_EQ(Formats::ByteVector(image.begin() + 6, image.begin() + 261), Formats::ByteVector(run.begin(), run.end()));
    EXPECT_EQ(image[261], 0);
}

TEST(ScopeImagesTests, RunsAndInputsThatEndEarlyAreCutAndStop) {
    struct Case {
        std::string Name;
        Bytes Codes;
        std::vector<std::pair<std::int32_t, std::uint8_t>> Expected; // pixel, index
    };
    Bytes pastTheEnd = SkipTo(Pixels - 2);
    // Only two pixels are left: 1 and 2 are stored, the other three bytes are dropped, and the 6
    // that follows must not overwrite them.
    Code(pastTheEnd, 0xFF05, {1, 2, 3, 4, 5});
    Code(pastTheEnd, 0xFF01, {6});
    Bytes skipPast = SkipTo(Pixels - 2);
    // This skip lands exactly on Pixels, one past the last index, so the next run has no room.
    Code(skipPast, 0x8002);
    Code(skipPast, 0xFF01, {6});
    Bytes noEnd;
    Code(noEnd, 0xFF01, {8});
    Code(noEnd, 0x8002);
    noEnd.push_back(0xFF); // half a code
    Bytes shortRun;
    Code(shortRun, 0xFF05, {9, 9}); // announces five bytes, holds two
    Bytes shortUnits;
    // The three bytes present are still copied, although they do not fill even one unit of four.
    Code(shortUnits, 0x0002, {4, 4, 4}); // eight bytes announced
    const std::vector<Case> cases = {
        {"RunPastTheLastPixel", pastTheEnd, {{Pixels - 2, 1}, {Pixels - 1, 2}, {Pixels - 3, 0}}},
        {"SkipPastTheLastPixel", skipPast, {{Pixels - 2, 0}, {Pixels - 1, 0}}},
        {"NoEndCode", noEnd, {{0, 8}, {1, 0}, {3, 0}}},
        {"LiteralPastTheInput", shortRun, {{0, 9}, {1, 9}, {2, 0}}},
        {"UnitsPastTheInput", shortUnits, {{0, 4}, {2, 4}, {3, 0}}},
    };
    for (const Case& c : cases) {
        const Formats::ByteVector image = DecodeScreenImage(c.Codes, 0);
        ASSERT_EQ(image.size(), static_cast<std::size_t>(Pixels)) << c.Name;
        for (auto [pixel, index] : c.Expected) {
            EXPECT_EQ(image[static_cast<std::size_t>(pixel)], index) << c.Name << " pixel " << pixel;
        }
    }
    // A start beyond the input gives an empty picture.
    EXPECT_EQ(DecodeScreenImage(Bytes{1, 2}, 10), Formats::ByteVector(Pixels, 0));
}

TEST(ScopeImagesTests, TheCutFrameKeepsItsBorderOnlyWhereTheWindowIsOpaque) {
    const auto archive = Tests::ArchiveOf(Tests::ScopeSprites());
    const auto frame = ReadScopeFrame(*archive);
    const auto window = ReadScopeWindow(*archive);
    ASSERT_EQ(frame->Width, 640);
    ASSERT_EQ(frame->Height, 480);
    ASSERT_EQ(frame->Pixels, Tests::ScopeFramePixels());
    ASSERT_EQ(window->Width, 600);
    ASSERT_EQ(window->Height, 360);
    const auto cut = CutScopeWindow(*frame, *window);
    EXPECT_EQ(cut->Name, "SNIPERS1");
    const auto at = [&](int row, int column) { return cut->Pixels[static_cast<std::size_t>(row * 640 + column)]; };
    // The window sits centred in the frame, at column (640 - 600) / 2 = 20 and row (480 - 360) / 2
    // = 60. Its top row keeps the frame's pixel where the window's own pixel is non-zero and
    // becomes 0 elsewhere.
    for (int x = 0; x < 600; ++x) {
        const bool opaque = window->Pixels[static_cast<std::size_t>(x)] != 0;
        EXPECT_EQ(at(60, 20 + x), opaque ? Tests::ScopeFrameInside : 0) << x;
    }
    EXPECT_EQ(at(60 + 180, 20), Tests::ScopeFrameInside); // left border, window opaque on row 180
    EXPECT_EQ(at(60 + 180, 21), 0);                       // inside: always cut
    EXPECT_EQ(at(60 + 1, 20), 0);                         // left border, window transparent
    EXPECT_EQ(at(59, 20), frame->Pixels[59 * 640 + 20]);  // outside the window: kept
    // Row 420 = 60 + 360 is the first one below the window, while column 619 = 20 + 599 is still
    // its last column.
    EXPECT_EQ(at(420, 619), frame->Pixels[420 * 640 + 619]);
    EXPECT_EQ(frame->Pixels[61 * 640 + 300], Tests::ScopeFrameInside); // the frame itself is unchanged
}

TEST(ScopeImagesTests, MissingOrTruncatedScopeImagesThrow) {
    Tests::ExpectOutOfRange([] { ReadScopeFrame(*Tests::ArchiveOf({{"OTHER", {1}}})); }, Qor::Messages::KeyNotFound);
    Tests::ExpectOutOfRange([] { ReadScopeWindow(*Tests::ArchiveOf({{"OTHER", {1}}})); }, Qor::Messages::KeyNotFound);
    // A frame entry at the end of the archive with fewer bytes than the frame holds.
    Tests::ExpectOutOfRange([] { ReadScopeFrame(*Tests::ArchiveOf({{"SNIPERS1", Bytes(1000, 3)}})); },
                            Qor::Messages::OutOfRange);
}

// Keeps order and duplicates, so comparing the result with a list also fixes the order of the
// textures. A null texture is reported by name without stopping the walk.
std::vector<std::string> NamesOf(const NamedTextures& textures) {
    std::vector<std::string> names;
    for (const auto& [name, texture] : textures) {
        names.push_back(name);
        EXPECT_NE(texture, nullptr) << name;
    }
    return names;
}

TEST(ScopeImagesTests, TheExportListsNameEveryImageAsItIsUploaded) {
    const auto archive = Tests::ArchiveOf(Tests::HudSprites());
    EXPECT_EQ(NamesOf(SniperOverlay::LoadTextures(*archive)),
              (std::vector<std::string>{"SNIPERS1", "SNIPERS2", "CROSS_0", "SNIP_RNG", "SNIP_WEP", "SNIP_TXT",
                                        "SNIP_W1", "SNIP_L1", "SNIP_W2", "SNIP_L2", "SNIP_W3", "SNIP_L3", "SNIP_W4",
                                        "SNIP_L4", "SNIP_W5", "SNIP_L5", "SNIP_W6", "SNIP_L6", "SNIPERGA_0",
                                        "SNIPERGA_1"}));
    EXPECT_EQ(NamesOf(BomberOverlay::LoadTextures(*archive)), (std::vector<std::string>{"BOMBTARG_0", "CROSS_0"}));
    EXPECT_EQ(NamesOf(LoadHudSprites(*archive)),
              (std::vector<std::string>{"SC_STAT", "SKULL", "SNIP_TXT", "PICKUPS_0", "PICKUPS_1", "PICKUPS_2",
                                        "PICKUPS_3", "PICKUPS_4", "PICKUPS_5"}));
    EXPECT_EQ(FrameName("PICKUPS", 12), "PICKUPS_12");
    // The exported frame is the cut one.
    EXPECT_EQ(SniperOverlay::LoadTextures(*archive)[0].second->Pixels[61 * 640 + 300], 0);
}

} // namespace
} // namespace Qor::Game::Hud
