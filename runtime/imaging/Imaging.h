#pragma once
// Pure helpers over 8-bit RGBA images (rows from the top, 4 bytes per pixel R, G, B, A, no row
// gaps): palette expansion, box-filtered mip chains, and the preparation of textures around an
// external upscaler. Every size is checked against the spans; a span too short for the stated
// size throws the standard out-of-range exception.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Qor::Imaging {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;
using ByteVector = std::vector<std::uint8_t>;

// Index i becomes (palette[4i], palette[4i+1], palette[4i+2], 255); index 0 and indices the
// palette does not hold become (0, 0, 0, 0). The palette's alpha bytes are never used.
ByteVector ExpandPalette(ByteSpan indices, ByteSpan palette);
// The same into a destination of at least 4 bytes per index ("Destination is too short." else).
void ExpandPaletteInto(ByteSpan indices, ByteSpan palette, MutableByteSpan destination);

// floor(log2(max(width, height))) + 1, and 1 when the larger side is below 2.
std::int32_t MipCount(std::int32_t width, std::int32_t height);
// Bytes of the whole chain: level k is max(1, w >> k) x max(1, h >> k) pixels.
std::int32_t MipChainSize(std::int32_t width, std::int32_t height);
// Fills levels 1 and up of a chain whose level 0 is already written.
void GenerateMips(MutableByteSpan chain, std::int32_t width, std::int32_t height);
// One box-filtered level of max(1, w / 2) x max(1, h / 2); an odd last column or row averages
// three source columns or rows, a side of 1 is used as it is.
void Downsample2x(ByteSpan source, std::int32_t width, std::int32_t height, MutableByteSpan destination);

// Source columns [First, End) that destination column (or row) x covers.
struct Range {
    std::int32_t First = 0;
    std::int32_t End = 0;
};
Range BoxRange(std::int32_t x, std::int32_t size, std::int32_t destinationSize);

// The bled image with a border of n pixels on every side taken from the opposite edges, so that
// the result still tiles; (width + 2n) x (height + 2n), opaque.
ByteVector WrapPad(ByteSpan image, std::int32_t width, std::int32_t height, std::int32_t border);
// A copy whose transparent pixels take their colour from opaque neighbours, one ring per round,
// and whose alpha is then 255 everywhere.
ByteVector BleedTransparent(ByteSpan image, std::int32_t width, std::int32_t height);
// Colours pixel (x, y) with the rounded mean of its known left, right, upper and lower
// neighbours (alpha untouched); false when none of them is known.
bool FillFromNeighbours(MutableByteSpan pixels, const std::vector<bool>& known, std::int32_t x, std::int32_t y,
                        std::int32_t width, std::int32_t height);

// Brings an upscaled, wrap-padded texture back to (w x e) x (h x e): colours are the means of
// (s / e)-sized blocks of the upscaled image, alpha is 255 for an opaque source and otherwise
// sampled bilinearly from the source (alpha mode 1: rounded; any other mode: cut at 128).
ByteVector Downscale(ByteSpan upscaled, std::int32_t upscale, ByteSpan source, std::int32_t width,
                     std::int32_t height, std::int32_t border, std::int32_t outputScale, std::int32_t alphaMode);
// Rounded mean of red, green and blue over a size x size block at (x, y) of an image of the
// given row width in pixels.
std::array<std::uint8_t, 3> BoxAverage(ByteSpan image, std::int32_t rowWidth, std::int32_t x, std::int32_t y,
                                       std::int32_t size);
// Alpha of the image bilinearly interpolated at (x, y), each coordinate clamped to the image.
float SampleAlpha(ByteSpan image, std::int32_t width, std::int32_t height, float x, float y);
// True for spans shorter than 4 bytes, else when every alpha byte is 255.
bool IsOpaque(ByteSpan image);

} // namespace Qor::Imaging
