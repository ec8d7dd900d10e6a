/*
 * Keeps a picture as one palette index per byte, row by row from the top, and draws shapes and
 * text into it. Frame is built from Rectangle and Line from Disc; Disc and Text go through Set.
 * Set and Rectangle do the clipping, so shapes may reach past the edges. Text and TextWidth both
 * find their glyphs through GlyphOf.
 */
#include "tools/demo/DemoCanvas.h"

#include <algorithm>
#include <cmath>

namespace Qor::Demo {
namespace {

// Reads the lowest byte first, whatever the machine's own byte order; all four bytes must lie
// within the vector.
std::uint32_t U32At(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The glyph record of a character in a font entry, or none.
const std::uint8_t* GlyphOf(const Bytes& font, unsigned char character) {
    // The entry starts with 256 offsets of four bytes, one per character, so it must hold at least
    // 1024 bytes. An offset of 0 means the character has no glyph.
    const std::uint32_t offset = U32At(font, static_cast<std::size_t>(character) * 4);
    return offset == 0 || offset + 3 > font.size() ? nullptr : font.data() + offset;
}

} // namespace

DemoCanvas::DemoCanvas(std::int32_t width, std::int32_t height, std::uint8_t fill)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width * height), fill) {}

void DemoCanvas::Set(std::int32_t x, std::int32_t y, std::uint8_t index) {
    if (x >= 0 && y >= 0 && x < m_width && y < m_height) {
        m_pixels[static_cast<std::size_t>(y * m_width + x)] = index;
    }
}

std::uint8_t DemoCanvas::At(std::int32_t x, std::int32_t y) const {
    // Outside the picture this gives 0, which cannot be told from a pixel of index 0.
    return x >= 0 && y >= 0 && x < m_width && y < m_height ? m_pixels[static_cast<std::size_t>(y * m_width + x)] : 0;
}

void DemoCanvas::Rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           std::uint8_t index) {
    // Clips before the loops: x = -3 with width 5 fills columns 0 and 1. A zero or negative size
    // draws nothing.
    for (std::int32_t row = std::max(y, 0); row < std::min(y + height, m_height); ++row) {
        for (std::int32_t column = std::max(x, 0); column < std::min(x + width, m_width); ++column) {
            m_pixels[static_cast<std::size_t>(row * m_width + column)] = index;
        }
    }
}

void DemoCanvas::Frame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t index) {
    Rectangle(x, y, width, 1, index);
    Rectangle(x, y + height - 1, width, 1, index);
    Rectangle(x, y, 1, height, index);
    Rectangle(x + width - 1, y, 1, height, index);
}

void DemoCanvas::Disc(float cx, float cy, float radius, std::uint8_t index) {
    const auto top = static_cast<std::int32_t>(std::floor(cy - radius));
    const auto bottom = static_cast<std::int32_t>(std::ceil(cy + radius));
    for (std::int32_t y = top; y <= bottom; ++y) {
        for (auto x = static_cast<std::int32_t>(std::floor(cx - radius)); x <= std::ceil(cx + radius); ++x) {
            // Measured from the pixel's middle, so a disc at (10, 10) with radius 1 fills the four
            // pixels around that point.
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) {
                Set(x, y, index);
            }
        }
    }
}

void DemoCanvas::Line(float x0, float y0, float x1, float y1, float thickness, std::uint8_t index) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    // Two steps per pixel of length leave no gaps: a length of 10 gives 21 steps. The added 1
    // keeps the division below from being by zero when both ends meet.
    const auto steps = static_cast<std::int32_t>(std::ceil(length * 2)) + 1;
    for (std::int32_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thickness / 2, index);
    }
}

void DemoCanvas::Paint(const std::function<std::uint8_t(std::int32_t, std::int32_t)>& pixel) {
    // Goes row by row, left to right; a function that draws random numbers, such as Paper640's,
    // depends on this order for a repeatable picture.
    for (std::int32_t y = 0; y < m_height; ++y) {
        for (std::int32_t x = 0; x < m_width; ++x) {
            m_pixels[static_cast<std::size_t>(y * m_width + x)] = pixel(x, y);
        }
    }
}

std::int32_t DemoCanvas::Text(const Bytes& fontEntry, std::int32_t x, std::int32_t y, std::string_view text) {
    std::int32_t pen = x;
    for (const char c : text) {
        const std::uint8_t* glyph = GlyphOf(fontEntry, static_cast<unsigned char>(c));
        // A character without a glyph is skipped and takes no room.
        if (glyph == nullptr) {
            continue;
        }
        // The first two bytes are signed and add up with 1 to the row count: 9 and 2 give 12 rows,
        // 9 and -2 give 8. The pixels start after the third byte, the width.
        const std::int32_t rows = static_cast<std::int8_t>(glyph[0]) + static_cast<std::int8_t>(glyph[1]) + 1;
        const std::int32_t width = glyph[2];
        for (std::int32_t row = 0; row < rows; ++row) {
            for (std::int32_t column = 0; column < width; ++column) {
                const std::uint8_t index = glyph[3 + row * width + column];
                // Index 0 is see-through and leaves the background as it is.
                if (index != 0) {
                    Set(pen + column, y + row, index);
                }
            }
        }
        pen += width;
    }
    return pen - x;
}

void DemoCanvas::CentredText(const Bytes& fontEntry, std::int32_t y, std::string_view text) {
    // Text wider than the picture starts at a negative x and loses both ends to clipping.
    Text(fontEntry, (m_width - TextWidth(fontEntry, text)) / 2, y, text);
}

std::int32_t DemoCanvas::TextWidth(const Bytes& fontEntry, std::string_view text) {
    std::int32_t width = 0;
    for (const char c : text) {
        // Must skip the same characters as Text and add the same widths, or centred text would sit
        // off the middle.
        if (const std::uint8_t* glyph = GlyphOf(fontEntry, static_cast<unsigned char>(c))) {
            width += glyph[2];
        }
    }
    return width;
}

} // namespace Qor::Demo
