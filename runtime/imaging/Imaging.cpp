/*
 * Prepares RGBA textures: it expands palettes, builds mip chains, pads images for an upscaler and
 * scales the upscaled result back down. Mip levels lie back to back in one buffer, and each is
 * averaged from the level before it. On the upscaling path, WrapPad first bleeds colour into
 * transparent pixels and then adds a wrapped border; Downscale skips that border, averages colour
 * blocks and takes alpha from the unpadded source. Downscale therefore needs the same width,
 * height and border that were given to WrapPad. No state is kept between calls.
 */
#include "runtime/imaging/Imaging.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Qor::Imaging {
namespace {

constexpr std::size_t kChannels = 4;
constexpr std::uint8_t kOpaque = 255;
constexpr std::int32_t kRoundedAlpha = 1;
constexpr float kAlphaCut = 128.0f;

// Largest padded image, in pixels: its size comes from the border alone, not from a span that
// holds it (the cap of every picture buffer).
constexpr std::int64_t kMaxPaddedPixels = std::int64_t{1} << 26;

// Also serves as an offset: PixelBytes(width, y) is the start of row y and PixelBytes(x, 1) the
// distance to column x within it. The 64-bit parameters keep the product of two 32-bit sides from
// overflowing.
std::size_t PixelBytes(std::int64_t width, std::int64_t height) {
    return static_cast<std::size_t>(width * height) * kChannels;
}

// A side computed from the sizes given; no image has a side beyond the 32-bit range.
std::int32_t CheckedSide(std::int64_t side) {
    if (side < 1 || side > INT32_MAX) {
        ThrowOutOfRange();
    }
    return static_cast<std::int32_t>(side);
}

// A side with a border of that width on both ends.
std::int32_t PaddedSide(std::int32_t side, std::int32_t border) {
    return CheckedSide(std::int64_t{side} + 2 * std::int64_t{border});
}

// The bytes of a padded image, refused above the picture cap before allocating.
std::size_t PaddedImageBytes(std::int32_t width, std::int32_t height) {
    if (std::int64_t{width} * height > kMaxPaddedPixels) {
        ThrowOutOfRange();
    }
    return PixelBytes(width, height);
}

// Sizes must be positive and the span must hold the whole image.
void CheckImage(std::size_t bytes, std::int32_t width, std::int32_t height) {
    // The signs are tested before the product, because two negative sides would multiply to a
    // plausible positive size.
    if (width < 1 || height < 1 || bytes < PixelBytes(width, height)) {
        ThrowOutOfRange();
    }
}

void CheckDestination(std::size_t bytes, std::size_t needed) {
    if (bytes < needed) {
        throw std::out_of_range(Messages::DestinationTooShort);
    }
}

std::uint8_t RoundedMean(std::uint32_t sum, std::uint32_t count) {
    // Adding half the count first rounds to nearest with halves going up: sum 10 over 4 gives (10
    // + 2) / 4 = 3. The count must not be zero.
    return static_cast<std::uint8_t>((sum + count / 2) / count);
}

std::int32_t Wrap(std::int32_t value, std::int32_t size) {
    // The remainder takes the sign of value, so negative results are moved up by one size: -1 with
    // size 4 gives -1, then 3.
    std::int32_t r = value % size;
    return r < 0 ? r + size : r;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// A coordinate clamped to 0 .. size - 1, split into its sample, the next sample and the fraction.
struct Sample {
    std::int32_t First;
    std::int32_t Next;
    float Fraction;
};

Sample SampleAt(float coordinate, std::int32_t size) {
    // Clamping comes before the cast so that the truncation equals floor and the fraction is not
    // negative. With size 4, coordinate 3.5 becomes 3.0, and First and Next are both 3 with
    // fraction 0.
    float clamped = std::clamp(coordinate, 0.0f, static_cast<float>(size - 1));
    std::int32_t first = static_cast<std::int32_t>(clamped);
    return Sample{first, std::min(first + 1, size - 1), clamped - static_cast<float>(first)};
}

std::uint8_t AlphaValue(float alpha, std::int32_t alphaMode) {
    if (alphaMode == kRoundedAlpha) {
        // In the default rounding mode nearbyint sends halves to the even neighbour, so 2.5
        // becomes 2 and 3.5 becomes 4.
        return static_cast<std::uint8_t>(std::clamp(std::nearbyint(alpha), 0.0f, 255.0f));
    }
    return alpha >= kAlphaCut ? kOpaque : 0;
}

} // namespace

void ExpandPaletteInto(ByteSpan indices, ByteSpan palette, MutableByteSpan destination) {
    // The whole output size is checked before the first write, so a destination that is too short
    // is left untouched.
    CheckDestination(destination.size(), indices.size() * kChannels);
    std::uint8_t* out = destination.data();
    for (std::uint8_t index : indices) {
        std::size_t at = static_cast<std::size_t>(index) * kChannels;
        // The entry must fit completely: index 3 starts at byte 12 and needs a palette of at least
        // 16 bytes.
        if (index != 0 && palette.size() >= at + kChannels) {
            out[0] = palette[at];
            out[1] = palette[at + 1];
            out[2] = palette[at + 2];
            out[3] = kOpaque;
        } else {
            out[0] = out[1] = out[2] = out[3] = 0;
        }
        out += kChannels;
    }
}

ByteVector ExpandPalette(ByteSpan indices, ByteSpan palette) {
    ByteVector rgba(indices.size() * kChannels);
    ExpandPaletteInto(indices, palette, rgba);
    return rgba;
}

std::int32_t MipCount(std::int32_t width, std::int32_t height) {
    std::int32_t larger = std::max(width, height);
    // Sides below 2, zero and negative ones included, are treated as 1, which keeps the logarithm
    // defined and gives one level. A larger side of 300 gives log2 of about 8.2, hence 9 levels.
    double side = larger < 2 ? 1.0 : static_cast<double>(larger);
    return static_cast<std::int32_t>(std::log2(side)) + 1;
}

std::int32_t MipChainSize(std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) {
        ThrowOutOfRange();
    }
    std::int64_t total = 0;
    std::int32_t levels = MipCount(width, height);
    // For 5 x 3 the levels are 5 x 3, 2 x 1 and 1 x 1, which add up to 60 + 8 + 4 = 72 bytes. The
    // shorter side stays at 1 while the longer one keeps halving.
    for (std::int32_t k = 0; k < levels; ++k) {
        total += static_cast<std::int64_t>(width) * height * static_cast<std::int64_t>(kChannels);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    if (total > INT32_MAX) {
        ThrowOutOfRange();
    }
    return static_cast<std::int32_t>(total);
}

Range BoxRange(std::int32_t x, std::int32_t size, std::int32_t destinationSize) {
    std::int32_t first = std::min(2 * x, size - 1);
    // The last destination pixel takes whatever remains, so no source column is dropped: size 5
    // halved to 2 gives [0, 2) and [2, 5). A side of 1 gives [0, 1).
    std::int32_t end = x == destinationSize - 1 ? size : first + 2;
    return Range{first, end};
}

void Downsample2x(ByteSpan source, std::int32_t width, std::int32_t height, MutableByteSpan destination) {
    CheckImage(source.size(), width, height);
    std::int32_t dw = std::max(1, width / 2);
    std::int32_t dh = std::max(1, height / 2);
    CheckDestination(destination.size(), PixelBytes(dw, dh));
    std::uint8_t* out = destination.data();
    for (std::int32_t y = 0; y < dh; ++y) {
        Range rows = BoxRange(y, height, dh);
        for (std::int32_t x = 0; x < dw; ++x, out += kChannels) {
            Range columns = BoxRange(x, width, dw);
            std::uint32_t sums[kChannels] = {};
            for (std::int32_t sy = rows.First; sy < rows.End; ++sy) {
                const std::uint8_t* p = source.data() + PixelBytes(width, sy) + PixelBytes(columns.First, 1);
                for (std::int32_t sx = columns.First; sx < columns.End; ++sx, p += kChannels) {
                    for (std::size_t c = 0; c < kChannels; ++c) {
                        sums[c] += p[c];
                    }
                }
            }
            // The number of source pixels varies with the ranges: 4 normally, 6 or 9 where an odd
            // side ends, and fewer when a side is 1. Dividing by a fixed 4 would brighten the odd
            // edges.
            auto count = static_cast<std::uint32_t>((rows.End - rows.First) * (columns.End - columns.First));
            for (std::size_t c = 0; c < kChannels; ++c) {
                out[c] = RoundedMean(sums[c], count);
            }
        }
    }
}

void GenerateMips(MutableByteSpan chain, std::int32_t width, std::int32_t height) {
    // MipChainSize also rejects sides below 1. Checking the full chain here keeps every subspan
    // taken below within bounds.
    CheckDestination(chain.size(), static_cast<std::size_t>(MipChainSize(width, height)));
    std::size_t offset = 0;
    std::int32_t levels = MipCount(width, height);
    for (std::int32_t k = 1; k < levels; ++k) {
        std::size_t levelBytes = PixelBytes(width, height);
        // This span runs to the end of the chain, but Downsample2x writes only the bytes of one
        // level, directly after its source.
        MutableByteSpan next = chain.subspan(offset + levelBytes);
        Downsample2x(chain.subspan(offset, levelBytes), width, height, next);
        // Levels must be built in ascending order, since the level just written is the source of
        // the next one. The offset and sides move together to describe it.
        offset += levelBytes;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

bool FillFromNeighbours(MutableByteSpan pixels, const std::vector<bool>& known, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height) {
    CheckImage(pixels.size(), width, height);
    // The entry for (x, y) itself in known is not consulted; the caller decides which pixels to
    // fill.
    if (known.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) || x < 0 || y < 0 ||
        x >= width || y >= height) {
        ThrowOutOfRange();
    }
    const std::int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    std::uint32_t sums[3] = {};
    std::uint32_t count = 0;
    for (const auto& n : neighbours) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) {
            continue;
        }
        std::size_t index = static_cast<std::size_t>(n[1]) * static_cast<std::size_t>(width) + n[0];
        if (!known[index]) {
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            sums[c] += pixels[index * kChannels + c];
        }
        ++count;
    }
    // Leaving here avoids a division by zero in RoundedMean and keeps the pixel's old colour.
    if (count == 0) {
        return false;
    }
    std::size_t at = PixelBytes(width, y) + PixelBytes(x, 1);
    for (std::size_t c = 0; c < 3; ++c) {
        pixels[at + c] = RoundedMean(sums[c], count);
    }
    return true;
}

// Each round fills every unknown pixel that has a neighbour known at the start of the round. A
// pixel can only qualify next to one that became known in the round before, so each round looks
// at the unknown neighbours of the last round's pixels instead of the whole unknown list; the
// values only depend on the pixels known at the start of the round, so the order does not show.
ByteVector BleedTransparent(ByteSpan image, std::int32_t width, std::int32_t height) {
    CheckImage(image.size(), width, height);
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Only the stated image is copied; bytes beyond width x height in the span are ignored.
    ByteVector pixels(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(count * kChannels));
    std::vector<bool> known(count);
    std::vector<std::int32_t> fresh;
    for (std::size_t i = 0; i < count; ++i) {
        // Any alpha above 0 counts as known, so a half-transparent pixel keeps its own colour and
        // also passes it on.
        known[i] = pixels[i * kChannels + 3] != 0;
        if (known[i]) {
            fresh.push_back(static_cast<std::int32_t>(i));
        }
    }
    // A pixel may border several fresh ones, and this flag lets it become a candidate only once.
    // It never needs clearing, because a candidate has a known neighbour and is therefore filled
    // in the same round.
    std::vector<bool> queued(count);
    std::vector<std::int32_t> candidates;
    while (!fresh.empty()) {
        candidates.clear();
        for (std::int32_t i : fresh) {
            std::int32_t x = i % width;
            std::int32_t y = i / width;
            const std::int32_t neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) {
                    continue;
                }
                std::int32_t j = n[1] * width + n[0];
                if (!known[static_cast<std::size_t>(j)] && !queued[static_cast<std::size_t>(j)]) {
                    queued[static_cast<std::size_t>(j)] = true;
                    candidates.push_back(j);
                }
            }
        }
        fresh.clear();
        for (std::int32_t j : candidates) {
            if (FillFromNeighbours(pixels, known, j % width, j / width, width, height)) {
                fresh.push_back(j);
            }
        }
        // Marking waits until the whole round is filled. If two unknown pixels lie side by side
        // below two known ones, marking the left one early would mix its new colour into the right
        // one and make the result depend on the order.
        for (std::int32_t j : fresh) {
            known[static_cast<std::size_t>(j)] = true;
        }
    }
    // This also covers an image with no known pixel: the loop above never runs, the colours stay
    // as they were and only alpha changes.
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i * kChannels + 3] = kOpaque;
    }
    return pixels;
}

ByteVector WrapPad(ByteSpan image, std::int32_t width, std::int32_t height, std::int32_t border) {
    if (border < 0) {
        ThrowOutOfRange();
    }
    // Bleeding comes before padding so that the border repeats the filled colours. It also
    // validates width and height, which Wrap relies on for a nonzero size.
    ByteVector bled = BleedTransparent(image, width, height);
    std::int32_t paddedWidth = PaddedSide(width, border);
    std::int32_t paddedHeight = PaddedSide(height, border);
    ByteVector padded(PaddedImageBytes(paddedWidth, paddedHeight));
    std::uint8_t* out = padded.data();
    for (std::int32_t y = 0; y < paddedHeight; ++y) {
        // With border 2 and height 4, padded row 0 reads source row 2 and padded row 6 reads
        // source row 0. A border wider than the image repeats it several times.
        std::int32_t sy = Wrap(y - border, height);
        for (std::int32_t x = 0; x < paddedWidth; ++x, out += kChannels) {
            std::int32_t sx = Wrap(x - border, width);
            std::copy_n(bled.data() + PixelBytes(width, sy) + PixelBytes(sx, 1), kChannels, out);
        }
    }
    return padded;
}

bool IsOpaque(ByteSpan image) {
    for (std::size_t i = 3; i < image.size(); i += kChannels) {
        if (image[i] != kOpaque) {
            return false;
        }
    }
    return true;
}

std::array<std::uint8_t, 3> BoxAverage(ByteSpan image, std::int32_t rowWidth, std::int32_t x, std::int32_t y,
                                       std::int32_t size) {
    // The sums are formed in 64 bits so that a position near the 32-bit limit cannot wrap past the
    // check. Rows are tested through the span's length, because no height is passed in.
    if (rowWidth < 1 || size < 1 || x < 0 || y < 0 || std::int64_t{x} + size > rowWidth ||
        image.size() < PixelBytes(rowWidth, static_cast<std::int64_t>(y) + size)) {
        ThrowOutOfRange();
    }
    std::uint32_t sums[3] = {};
    for (std::int32_t row = y; row < y + size; ++row) {
        const std::uint8_t* p = image.data() + PixelBytes(rowWidth, row) + PixelBytes(x, 1);
        for (std::int32_t column = 0; column < size; ++column, p += kChannels) {
            sums[0] += p[0];
            sums[1] += p[1];
            sums[2] += p[2];
        }
    }
    auto count = static_cast<std::uint32_t>(size * size);
    return {RoundedMean(sums[0], count), RoundedMean(sums[1], count), RoundedMean(sums[2], count)};
}

float SampleAlpha(ByteSpan image, std::int32_t width, std::int32_t height, float x, float y) {
    CheckImage(image.size(), width, height);
    Sample sx = SampleAt(x, width);
    Sample sy = SampleAt(y, height);
    auto alpha = [&](std::int32_t column, std::int32_t row) {
        return static_cast<float>(image[PixelBytes(width, row) + PixelBytes(column, 1) + 3]);
    };
    // Blends along x in the two nearest rows, then between those rows along y. At the last column
    // or row both samples coincide, so nothing outside the image is read.
    float top = Lerp(alpha(sx.First, sy.First), alpha(sx.Next, sy.First), sx.Fraction);
    float bottom = Lerp(alpha(sx.First, sy.Next), alpha(sx.Next, sy.Next), sx.Fraction);
    return Lerp(top, bottom, sy.Fraction);
}

ByteVector Downscale(ByteSpan upscaled, std::int32_t upscale, ByteSpan source, std::int32_t width,
                     std::int32_t height, std::int32_t border, std::int32_t outputScale, std::int32_t alphaMode) {
    CheckImage(source.size(), width, height);
    if (upscale < 1 || outputScale < 1 || upscale < outputScale || border < 0) {
        ThrowOutOfRange();
    }
    // The side of the upscaled square behind one output pixel: upscale 4 with outputScale 2
    // averages 2 x 2 blocks. Since upscale is at least outputScale, the block is never empty.
    std::int32_t block = upscale / outputScale;
    // Every other size below is at most these two, so none of them overflows.
    std::int32_t upscaledWidth = CheckedSide(std::int64_t{upscale} * PaddedSide(width, border));
    std::int32_t upscaledHeight = CheckedSide(std::int64_t{upscale} * PaddedSide(height, border));
    if (upscaled.size() < PixelBytes(upscaledWidth, upscaledHeight)) {
        ThrowOutOfRange();
    }
    std::int32_t outWidth = width * outputScale;
    std::int32_t outHeight = height * outputScale;
    // The border was enlarged with the image, so the real content starts this many pixels in on
    // both axes: border 8 at upscale 4 gives 32.
    std::int32_t origin = upscale * border;
    bool opaque = IsOpaque(source);
    ByteVector out(PixelBytes(outWidth, outHeight));
    std::uint8_t* p = out.data();
    for (std::int32_t i = 0; i < outHeight; ++i) {
        // Maps the centre of output row i to source coordinates, where whole numbers are pixel
        // centres. With outputScale 2, rows 0, 1 and 2 give -0.25, 0.25 and 0.75, and SampleAt
        // clamps the first to 0. With outputScale 1 the result is i itself, so alpha is taken
        // without blending.
        float sampleY = (static_cast<float>(i) + 0.5f) / static_cast<float>(outputScale) - 0.5f;
        for (std::int32_t j = 0; j < outWidth; ++j, p += kChannels) {
            // Colour comes from the upscaled image, whose alpha is not read; alpha is derived from
            // the source below.
            auto rgb = BoxAverage(upscaled, upscaledWidth, origin + block * j, origin + block * i, block);
            std::copy(rgb.begin(), rgb.end(), p);
            if (opaque) {
                p[3] = kOpaque;
                continue;
            }
            float sampleX = (static_cast<float>(j) + 0.5f) / static_cast<float>(outputScale) - 0.5f;
            p[3] = AlphaValue(SampleAlpha(source, width, height, sampleX, sampleY), alphaMode);
        }
    }
    return out;
}

} // namespace Qor::Imaging
