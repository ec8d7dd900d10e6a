#pragma once
// An indexed picture to draw the demo's pictures on: rectangles, discs, lines and text in a font
// entry's glyphs.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Qor::Demo {

using Bytes = std::vector<std::uint8_t>;

class DemoCanvas {
public:
    DemoCanvas(std::int32_t width, std::int32_t height, std::uint8_t fill = 0);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    const Bytes& Pixels() const { return m_pixels; }

    // Pixels outside the picture are left alone.
    void Set(std::int32_t x, std::int32_t y, std::uint8_t index);
    std::uint8_t At(std::int32_t x, std::int32_t y) const;
    void Rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t index);
    void Frame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t index);
    void Disc(float cx, float cy, float radius, std::uint8_t index);
    void Line(float x0, float y0, float x1, float y1, float thickness, std::uint8_t index);
    // Every pixel from a function of its place.
    void Paint(const std::function<std::uint8_t(std::int32_t x, std::int32_t y)>& pixel);
    // Text in the glyphs of a font entry (as the font writer lays it out) with its top-left corner
    // at x, y; returns the width drawn.
    std::int32_t Text(const Bytes& fontEntry, std::int32_t x, std::int32_t y, std::string_view text);
    // Text centred across the picture with its top at y.
    void CentredText(const Bytes& fontEntry, std::int32_t y, std::string_view text);
    // The text's width in that font.
    static std::int32_t TextWidth(const Bytes& fontEntry, std::string_view text);

private:
    std::int32_t m_width;
    std::int32_t m_height;
    Bytes m_pixels;
};

} // namespace Qor::Demo
