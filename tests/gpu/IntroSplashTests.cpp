// The intro splash over the real renderer: its phases and their lengths, a press that ends it,
// the palettes it blends, the entries it cannot show, and a cross-fade frame compared with its
// golden picture.

#include "MovieRig.h"

#include "GoldenPicture.h"

#include "formats/pictures/Bni.h"
#include "game/menu/IntroSplash.h"

#include "tools/authoring/pictures/ArchiveWriter.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::Menu::IntroSplash;

constexpr float Frame60 = 1.0f / 60;

// Even bytes in both palettes, so that their mean has no remainder.
IntroSplash::Palette FirstPalette() {
    IntroSplash::Palette rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Values run from 0 to 254. Index 1 takes bytes 3 to 5, which are 30, 40 and 50, so a
        // pixel of index 1 can be told from black.
        rgb[i] = static_cast<std::uint8_t>(2 * ((i * 5) % 128));
    }
    return rgb;
}

IntroSplash::Palette SecondPalette() {
    IntroSplash::Palette rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Values run from 56 to 254, so no colour here is black. Index 1 is 236, 230 and 224.
        rgb[i] = static_cast<std::uint8_t>(254 - 2 * ((i * 3) % 100));
    }
    return rgb;
}

// Vertical bands of 40 pixels of the indices 1 to 15, packed as repeats of 40, row by row.
std::vector<std::uint8_t> BandsPacked() {
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < IntroSplash::Height; ++y) {
        for (int band = 0; band < IntroSplash::Width / 40; ++band) {
            // Each run is a pair of bytes, the length and then the index. The index moves on by
            // one per band and per 40 rows: band 0 starts with 1 in row 0 and with 2 in row 40,
            // and after 15 it returns to 1. Index 0 is left out because it would be transparent.
            packed.insert(packed.end(), {40, static_cast<std::uint8_t>(1 + (band + y / 40) % 15)});
        }
    }
    return packed;
}

// An entry is the first palette, the second palette and then the packed pixels, with no header or
// length between them.
std::vector<std::uint8_t> Entry(const std::vector<std::uint8_t>& packed) {
    const IntroSplash::Palette first = FirstPalette();
    const IntroSplash::Palette second = SecondPalette();
    std::vector<std::uint8_t> bytes(first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    return bytes;
}

std::shared_ptr<Formats::Bni> Archive(const std::vector<Authoring::ArchiveEntry>& entries) {
    return Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(Authoring::BniFile(entries)));
}

class IntroSplashTests : public MovieRig {
protected:
    std::unique_ptr<IntroSplash> Splash(const std::vector<std::uint8_t>& entry) {
        // The archive is a temporary that this statement drops, so the splash has to take what it
        // needs from it while it is being constructed.
        return std::make_unique<IntroSplash>(*ui, *Archive({{"INTRO1A", entry}}));
    }
};

TEST_F(IntroSplashTests, WithoutAPressItLastsItsTenSecondsPlusAtMostAFramePerPhase) {
    const auto splash = Splash(Entry(BandsPacked()));
    ASSERT_FALSE(splash->Finished());
    ASSERT_NE(splash->Image(), nullptr);
    float time = 0;
    std::vector<float> phaseEnds;
    // The limit of 20 seconds ends the loop if the splash never finishes; the checks below then
    // fail instead of the test hanging.
    while (!splash->Finished() && time < 20) {
        const std::int32_t phase = splash->CurrentPhase();
        splash->Update(input, Frame60);
        time += Frame60;
        // The phase number has to move on at the finish too, since five ends are expected for the
        // five phases.
        if (splash->CurrentPhase() != phase) {
            phaseEnds.push_back(time);
        }
        EndFrame(Frame60);
    }
    EXPECT_TRUE(splash->Finished());
    EXPECT_GE(time, 10.0f - 1e-3f);
    // A phase ends with the first frame that reaches its length, and the next one starts at 0, so
    // the excess is lost and each phase can add up to one frame. The 0.001 allows for rounding in
    // the summed time.
    EXPECT_LE(time, 10.0f + 5 * Frame60 + 1e-3f);
    // Running totals of the phase lengths 1, 3, 2, 3 and 1 seconds. The third phase, for example,
    // must end between 6 and 6 + 3/60 = 6.05 seconds, give or take the rounding.
    const std::vector<float> sums = {1, 4, 6, 9, 10};
    ASSERT_EQ(phaseEnds.size(), sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i) {
        EXPECT_GE(phaseEnds[i], sums[i] - 1e-3f) << i;
        EXPECT_LE(phaseEnds[i], sums[i] + static_cast<float>(i + 1) * Frame60 + 1e-3f) << i;
    }
}

TEST_F(IntroSplashTests, PhasesBlendTheirPalettes) {
    const auto splash = Splash(Entry(BandsPacked()));
    const IntroSplash::Palette black{};
    EXPECT_EQ(splash->CurrentPalette(), black) << "the first frame is black";
    // A frame longer than a phase ends only that phase; the next starts at time 0.
    splash->Update(input, 2.0f);
    EXPECT_EQ(splash->CurrentPhase(), 1);
    EXPECT_EQ(splash->Time(), 0.0f);
    EXPECT_EQ(splash->CurrentPalette(), FirstPalette());
    splash->Update(input, 3.0f);
    ASSERT_EQ(splash->CurrentPhase(), 2);
    // One second is half of the two-second cross-fade, so each byte must be the mean of the two
    // palettes: 30 and 236 give 133.
    splash->Update(input, 1.0f);
    ASSERT_EQ(splash->Time(), 1.0f);
    const IntroSplash::Palette half = splash->CurrentPalette();
    const IntroSplash::Palette first = FirstPalette();
    const IntroSplash::Palette second = SecondPalette();
    for (std::size_t i = 0; i < half.size(); ++i) {
        ASSERT_EQ(half[i], (first[i] + second[i]) / 2) << i;
    }
    // The first call ends the cross-fade, and the second ends the three seconds of the phase after
    // it.
    splash->Update(input, 1.0f);
    splash->Update(input, 3.0f);
    ASSERT_EQ(splash->CurrentPhase(), 4);
    splash->Update(input, 0.25f);
    EXPECT_EQ(splash->CurrentPalette(), IntroSplash::BlendPalette(second, black, 0.25f)) << "fading out to black";
    splash->Update(input, 5.0f);
    EXPECT_TRUE(splash->Finished());
}

TEST_F(IntroSplashTests, APressEndsItInThatFrameAndNothingIsDrawn) {
    const auto splash = Splash(Entry(BandsPacked()));
    splash->Update(input, Frame60);
    input.OnKey(SDL_SCANCODE_SPACE, true, false);
    splash->Update(input, Frame60);
    EXPECT_TRUE(splash->Finished());
    // The phase is still 0, so it was the press that finished the splash and not its time running
    // out.
    EXPECT_EQ(splash->CurrentPhase(), 0);
    ui->View->Fit();
    splash->Draw();
    const PilImage image = Capture();
    ASSERT_TRUE(image.Ok);
    // The captured frame is black throughout if the number of zero bytes equals the number of all
    // its bytes.
    EXPECT_EQ(std::count(image.Rgb.begin(), image.Rgb.end(), 0), static_cast<long>(image.Rgb.size()));
}

TEST_F(IntroSplashTests, EntriesItCannotShowFinishItAtOnce) {
    struct Case {
        const char* Name;
        std::vector<Authoring::ArchiveEntry> Entries;
        bool Line;
    };
    // The packed part is a lone run length of 5 with no index byte after it.
    std::vector<std::uint8_t> overrun = Entry({5});
    const Case cases[] = {
        {"no entry", {{"OTHER", Entry({})}}, false},
        {"shorter than both palettes", {{"INTRO1A", std::vector<std::uint8_t>(1535, 7)}}, false},
        {"a run past the entry's end", {{"INTRO1A", overrun}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The capture has to exist before the splash, because the entry is unpacked, and the error
        // written, during construction. A new one for each case keeps the lines of one case out of
        // the next.
        ScopedErrorCapture errors;
        IntroSplash splash(*ui, *Archive(c.Entries));
        EXPECT_TRUE(splash.Finished());
        EXPECT_EQ(splash.Image(), nullptr);
        if (c.Line) {
            EXPECT_NE(errors.Text().find("IntroSplash.Unpack"), std::string::npos) << errors.Text();
            // The failure is reported on exactly one line; the other two cases must stay silent.
            EXPECT_EQ(std::count(errors.Text().begin(), errors.Text().end(), '\n'), 1);
        } else {
            EXPECT_TRUE(errors.Text().empty()) << errors.Text();
        }
    }
}

TEST_F(IntroSplashTests, WhatThePackedDataDoesNotReachIsIndexZero) {
    // Index 0 is transparent in the renderer's paletted draws, so it leaves the black frame.
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Packed;
        bool FirstPixelShown;
    };
    const Case cases[] = {
        {"an entry of only its palettes", {}, false},
        {"one pixel of index 1", {1, 1}, true},
    };
    const IntroSplash::Palette first = FirstPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto splash = Splash(Entry(c.Packed));
        ASSERT_FALSE(splash->Finished());
        // This ends the opening phase, which starts from black, and the next call stops halfway
        // through the three seconds in which the first palette is shown. Drawn earlier, a shown
        // pixel could be as black as a missing one.
        splash->Update(input, 1.0f);
        splash->Update(input, 1.5f);
        ASSERT_EQ(splash->CurrentPhase(), 1);
        ui->View->Fit();
        splash->Draw();
        const PilImage image = Capture();
        ASSERT_TRUE(image.Ok);
        const auto [x, y] = PixelOf(0.5f, 0.5f);
        EXPECT_EQ(image.At(x, y), (c.FirstPixelShown ? std::vector<std::uint8_t>{first[3], first[4], first[5]}
                                                      : std::vector<std::uint8_t>{0, 0, 0}));
        // These points, from just beside the first pixel to the far corner, lie beyond the packed
        // data in both cases and must stay black.
        for (const auto& [px, py] : {PixelOf(3, 1), PixelOf(300, 180), PixelOf(599, 359), PixelOf(10, 350)}) {
            EXPECT_EQ(image.At(px, py), (std::vector<std::uint8_t>{0, 0, 0})) << px << ", " << py;
        }
    }
}

TEST_F(IntroSplashTests, ACrossFadeFrameMatchesItsGoldenPicture) {
    const auto splash = Splash(Entry(BandsPacked()));
    splash->Update(input, 1.0f);
    splash->Update(input, 3.0f);
    // Half a second is a quarter of the two-second cross-fade, so the picture is still closer to
    // the first palette: a byte going from 30 to 236 stands near 81.
    splash->Update(input, 0.5f);
    ASSERT_EQ(splash->CurrentPhase(), 2);
    ui->View->Fit();
    splash->Draw();
    const PilImage image = Capture();
    ASSERT_TRUE(image.Ok);
    ExpectGoldenPicture(image, "intro_splash_cross_fade", 2);
}

} // namespace
} // namespace Qor::Tests
