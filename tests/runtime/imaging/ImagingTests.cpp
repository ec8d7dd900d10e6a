#include "runtime/imaging/Imaging.h"

#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace Qor::Imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) { return {r, g, b, a}; }

// An image whose pixel (x, y) is (x, y, x + 16 y, alpha).
Bytes Coordinates(std::int32_t width, std::int32_t height, std::uint8_t alpha = 255) {
    Bytes image;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            Bytes p = Pixel(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                            static_cast<std::uint8_t>(x + 16 * y), alpha);
            image.insert(image.end(), p.begin(), p.end());
        }
    }
    return image;
}

Bytes At(const Bytes& image, std::int32_t width, std::int32_t x, std::int32_t y) {
    auto first = image.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
    return Bytes(first, first + 4);
}

TEST(ImagingTests, PaletteExpansionMakesIndexZeroAndMissingEntriesTransparent) {
    Bytes palette(512);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    Bytes rgba = ExpandPalette(Bytes{0, 1, 127, 128, 200}, palette);
    ASSERT_EQ(rgba.size(), 20u);
    EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 4), Pixel(0, 0, 0, 0)); // entry 0 is not black here
    EXPECT_EQ(Bytes(rgba.begin() + 4, rgba.begin() + 8), Pixel(palette[4], palette[5], palette[6], 255));
    EXPECT_EQ(Bytes(rgba.begin() + 8, rgba.begin() + 12), Pixel(palette[508], palette[509], palette[510], 255));
    EXPECT_EQ(Bytes(rgba.begin() + 12, rgba.end()), Bytes(8, 0)); // 128 and 200 lie past 512 bytes

    Bytes into(8, 9);
    ExpandPaletteInto(Bytes{1}, palette, into);
    EXPECT_EQ(into, (Bytes{palette[4], palette[5], palette[6], 255, 9, 9, 9, 9}));
    try {
        ExpandPaletteInto(Bytes{1, 1, 1}, palette, into);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Destination is too short.");
    }
}

TEST(ImagingTests, MipCountsAndChainSizes) {
    struct Case {
        std::int32_t Width, Height, Count;
    };
    for (Case c : {Case{1, 1, 1}, Case{0, 0, 1}, Case{256, 64, 9}, Case{257, 1, 9}, Case{5, 3, 3}, Case{2, 1, 2},
                   Case{1, 1024, 11}}) {
        EXPECT_EQ(MipCount(c.Width, c.Height), c.Count) << c.Width << "x" << c.Height;
    }
    EXPECT_EQ(MipChainSize(4, 4), 84);
    EXPECT_EQ(MipChainSize(1, 1), 4);
    EXPECT_EQ(MipChainSize(5, 3), 4 * (15 + 2 + 1));
    EXPECT_EQ(MipChainSize(8, 2), 4 * (16 + 4 + 2 + 1));
}

TEST(ImagingTests, DownsampleAveragesBoxesAndFoldsOddEdgesIntoTheLastPixel) {
    Bytes out(4);
    Downsample2x(Coordinates(3, 3), 3, 3, out);
    EXPECT_EQ(out, Pixel(1, 1, 17, 255)); // all nine pixels

    Bytes row = Coordinates(5, 1);
    Bytes half(8);
    Downsample2x(row, 5, 1, half);
    EXPECT_EQ(Bytes(half.begin(), half.begin() + 4), Pixel(1, 0, 1, 255)); // columns 0, 1: 0.5 rounds up
    EXPECT_EQ(Bytes(half.begin() + 4, half.end()), Pixel(3, 0, 3, 255));   // columns 2, 3 and 4

    Bytes pair = {0, 1, 2, 3, 1, 2, 4, 0}; // means 0.5, 1.5, 3, 1.5
    Bytes single(4);
    Downsample2x(pair, 2, 1, single);
    EXPECT_EQ(single, (Bytes{1, 2, 3, 2}));

    EXPECT_THROW(Downsample2x(row, 5, 2, half), std::out_of_range);
    EXPECT_THROW(Downsample2x(row, 5, 1, out), std::out_of_range);
}

TEST(ImagingTests, GenerateMipsFillsEveryLevelFromThePreviousOne) {
    const std::int32_t w = 6, h = 3;
    Bytes chain(static_cast<std::size_t>(MipChainSize(w, h)), 0xAB);
    Bytes level0 = Coordinates(w, h, 77);
    std::copy(level0.begin(), level0.end(), chain.begin());
    GenerateMips(chain, w, h);
    // Level 1 is 3 x 1 and level 2 is 1 x 1, each the box average of the level before.
    Bytes level1(12), level2(4);
    Downsample2x(level0, w, h, level1);
    Downsample2x(level1, 3, 1, level2);
    EXPECT_EQ(Bytes(chain.begin() + 72, chain.begin() + 84), level1);
    EXPECT_EQ(Bytes(chain.begin() + 84, chain.end()), level2);
    EXPECT_EQ(level2, Pixel(3, 1, 19, 77));
    Bytes small(chain.size() - 1);
    EXPECT_THROW(GenerateMips(small, w, h), std::out_of_range);
}

TEST(ImagingTests, WrapPadRepeatsTheOppositeEdges) {
    Bytes texture = Coordinates(16, 16, 200);
    Bytes padded = WrapPad(texture, 16, 16, 8);
    ASSERT_EQ(padded.size(), 32u * 32u * 4u);
    for (std::int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(At(padded, 32, 0, i), At(padded, 32, 16, i)); // column 0 is the texture's column 8
        EXPECT_EQ(At(padded, 32, i, 0), At(padded, 32, i, 16)); // row 0 is the texture's row 8
    }
    EXPECT_EQ(At(padded, 32, 0, 0), Pixel(8, 8, 136, 255));
    EXPECT_EQ(At(padded, 32, 8, 8), Pixel(0, 0, 0, 255));
    EXPECT_EQ(At(padded, 32, 31, 31), Pixel(7, 7, 119, 255));
    // A border wider than the texture keeps wrapping.
    Bytes wide = WrapPad(Coordinates(2, 1), 2, 1, 3);
    EXPECT_EQ(At(wide, 8, 0, 0), Pixel(1, 0, 1, 255));
    EXPECT_EQ(At(wide, 8, 3, 6), Pixel(0, 0, 0, 255));
}

TEST(ImagingTests, BleedGrowsColourOneRingPerRound) {
    // A 5 x 1 row with one opaque pixel at column 1: the ring grows one pixel per round, each
    // new pixel averaging the neighbours known at the start of its round.
    Bytes row = {0, 0, 0, 0, 100, 50, 10, 255, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes bled = BleedTransparent(row, 5, 1);
    for (std::int32_t x = 0; x < 5; ++x) {
        EXPECT_EQ(At(bled, 5, x, 0), Pixel(100, 50, 10, 255)) << x;
    }
    // Two colours meeting: the pixel between them takes their rounded mean.
    Bytes pair = {10, 20, 31, 255, 0, 0, 0, 0, 20, 41, 60, 1};
    EXPECT_EQ(At(BleedTransparent(pair, 3, 1), 3, 1, 0), Pixel(15, 31, 46, 255));
    // Nothing to bleed from: colours stay, alpha becomes 255.
    Bytes clear = {0, 0, 0, 0, 7, 8, 9, 0};
    EXPECT_EQ(BleedTransparent(clear, 2, 1), (Bytes{0, 0, 0, 255, 7, 8, 9, 255}));
}

// The rounds as the algorithm states them: every unknown pixel in list order, against the pixels
// known at the start of the round.
Bytes ReferenceBleed(Bytes pixels, std::int32_t w, std::int32_t h) {
    std::vector<bool> known(static_cast<std::size_t>(w * h));
    std::vector<std::int32_t> unknown;
    for (std::int32_t i = 0; i < w * h; ++i) {
        known[static_cast<std::size_t>(i)] = pixels[static_cast<std::size_t>(i) * 4 + 3] != 0;
        if (!known[static_cast<std::size_t>(i)]) {
            unknown.push_back(i);
        }
    }
    while (!unknown.empty()) {
        std::vector<std::int32_t> filled, rest;
        for (std::int32_t i : unknown) {
            (FillFromNeighbours(pixels, known, i % w, i / w, w, h) ? filled : rest).push_back(i);
        }
        if (filled.empty()) {
            break;
        }
        for (std::int32_t i : filled) {
            known[static_cast<std::size_t>(i)] = true;
        }
        unknown = rest;
    }
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    return pixels;
}

TEST(ImagingTests, BleedMatchesTheRoundsOverTheWholeUnknownList) {
    std::mt19937 random(11);
    for (std::int32_t round = 0; round < 20; ++round) {
        std::int32_t w = 1 + static_cast<std::int32_t>(random() % 23);
        std::int32_t h = 1 + static_cast<std::int32_t>(random() % 17);
        Bytes image(static_cast<std::size_t>(w * h * 4));
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(random());
            if (i % 4 == 3 && random() % 8 != 0) {
                image[i] = 0; // mostly transparent, so that colour travels many rounds
            }
        }
        EXPECT_EQ(BleedTransparent(image, w, h), ReferenceBleed(image, w, h)) << w << "x" << h;
    }
}

TEST(ImagingTests, FillFromNeighboursUsesOnlyKnownPixelsInsideTheImage) {
    Bytes pixels = Coordinates(3, 2);
    std::vector<bool> known = {false, true, false, true, false, false};
    EXPECT_TRUE(FillFromNeighbours(pixels, known, 0, 0, 3, 2)); // right (1,0) and below (0,1)
    EXPECT_EQ(At(pixels, 3, 0, 0), Pixel(1, 1, 9, 255));        // means of (1,0,1) and (0,1,16)
    EXPECT_FALSE(FillFromNeighbours(pixels, known, 2, 1, 3, 2));
    EXPECT_EQ(At(pixels, 3, 2, 1), Pixel(2, 1, 18, 255));
    EXPECT_THROW(FillFromNeighbours(pixels, known, 3, 0, 3, 2), std::out_of_range);
}

TEST(ImagingTests, DownscaleAveragesBlocksInsideTheBorder) {
    const std::int32_t w = 2, h = 2, n = 1, s = 4;
    const std::int32_t uw = s * (w + 2 * n);
    Bytes upscaled(static_cast<std::size_t>(uw * uw * 4));
    for (std::int32_t y = 0; y < uw; ++y) {
        for (std::int32_t x = 0; x < uw; ++x) {
            std::uint8_t* p = &upscaled[static_cast<std::size_t>(y * uw + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 10);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 0;
        }
    }
    Bytes source = Coordinates(w, h);
    // Output scale 2: 2 x 2 blocks starting at upscaled pixel (4, 4).
    Bytes half = Downscale(upscaled, s, source, w, h, n, 2, 1);
    ASSERT_EQ(half.size(), 4u * 4u * 4u);
    EXPECT_EQ(At(half, 4, 0, 0), Pixel(45, 45, 9, 255));
    EXPECT_EQ(At(half, 4, 3, 1), Pixel(105, 65, 17, 255));
    // Output scale 4: single pixels.
    Bytes full = Downscale(upscaled, s, source, w, h, n, 4, 0);
    ASSERT_EQ(full.size(), 8u * 8u * 4u);
    EXPECT_EQ(At(full, 8, 0, 0), Pixel(40, 40, 8, 255));
    EXPECT_EQ(At(full, 8, 7, 2), Pixel(110, 60, 17, 255));
    EXPECT_THROW(Downscale(Bytes(upscaled.begin(), upscaled.end() - 1), s, source, w, h, n, 2, 1), std::out_of_range);
}

TEST(ImagingTests, DownscaleAlphaIsSampledFromTheSource) {
    // Source alpha: 0 on the left column, 255 on the right one.
    const std::int32_t w = 2, h = 1;
    Bytes source = {0, 0, 0, 0, 0, 0, 0, 255};
    Bytes upscaled(static_cast<std::size_t>(2 * w * 2 * h * 4), 50);
    Bytes rounded = Downscale(upscaled, 2, source, w, h, 0, 2, 1);
    // Sample x = (j + 0.5) / 2 - 0.5 gives -0.25, 0.25, 0.75, 1.25: clamped, then interpolated.
    std::vector<std::uint8_t> alphas;
    for (std::size_t i = 3; i < rounded.size(); i += 4) {
        alphas.push_back(rounded[i]);
    }
    EXPECT_EQ(alphas, (std::vector<std::uint8_t>{0, 64, 191, 255, 0, 64, 191, 255}));
    Bytes cut = Downscale(upscaled, 2, source, w, h, 0, 2, 0);
    for (std::size_t i = 0; i < cut.size(); i += 4) {
        EXPECT_EQ(cut[i + 3], (i / 4) % 4 < 2 ? 0 : 255) << i / 4;
        EXPECT_EQ(cut[i], 50);
    }
    // Ties round to even: alphas 0 and 6 sampled at 0.25 and 0.75 give 1.5 and 4.5.
    Bytes faint = {0, 0, 0, 0, 0, 0, 0, 6};
    Bytes ties = Downscale(upscaled, 2, faint, w, h, 0, 2, 1);
    EXPECT_EQ(ties[4 + 3], 2);
    EXPECT_EQ(ties[8 + 3], 4);
    EXPECT_FLOAT_EQ(SampleAlpha(faint, 2, 1, 0.25f, 0.0f), 1.5f);
    // An opaque source gives 255 whatever the mode.
    Bytes opaque = {0, 0, 0, 255, 0, 0, 0, 255};
    for (std::int32_t mode : {0, 1, 2}) {
        Bytes out = Downscale(upscaled, 2, opaque, w, h, 0, 2, mode);
        for (std::size_t i = 3; i < out.size(); i += 4) {
            EXPECT_EQ(out[i], 255);
        }
    }
    EXPECT_TRUE(IsOpaque(Bytes{1, 2, 3}));
    EXPECT_FALSE(IsOpaque(Bytes{1, 2, 3, 254}));
}

TEST(ImagingTests, SizesBeyondAnyImageAreOutOfRange) {
    // Sizes whose sums and products leave 32 bits, or a border that would build a padded image
    // above the picture cap: refused before anything is computed from them or allocated.
    const Bytes pixel = Pixel(1, 2, 3, 255);
    const std::int32_t huge = 1 << 30;
    const std::vector<std::function<void()>> calls = {
        [&] { WrapPad(pixel, 1, 1, huge); },
        [&] { WrapPad(pixel, 1, 1, INT32_MAX); },
        [&] { WrapPad(pixel, 1, 1, 1 << 13); },
        [&] { Downscale(pixel, 1 << 16, pixel, 1, 1, 1 << 15, 1 << 16, 0); },
        [&] { Downscale(pixel, INT32_MAX, pixel, 1, 1, huge, 1, 0); },
        [&] { Downscale(pixel, 2, pixel, 1, 1, INT32_MAX, 1, 0); },
        [&] { BoxAverage(pixel, INT32_MAX, INT32_MAX, 0, 2); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_THROW(calls[i](), std::out_of_range) << "call " << i;
    }
}

} // namespace
} // namespace Qor::Imaging
