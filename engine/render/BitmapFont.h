#pragma once
// Text drawn from a bitmap font: the font's glyphs packed into one index texture (an atlas) with
// its palette, and each glyph of a text queued as a 2D image on the canvas.

#include "engine/render/DrawQueue.h"
#include "engine/render/ReplacementImages.h"
#include "formats/pictures/Font.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector2.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Qor::Engine::Render {

class Renderer;

class BitmapFont {
public:
    // Uploads the palette and the font's atlas, and registers a replacement of the atlas named
    // name when the source has one. The palette holds 256 entries of red, green, blue, alpha.
    static BitmapFont Create(Renderer& renderer, std::shared_ptr<const Formats::Font> font,
                             Formats::ByteSpan palette, const ReplacementImageSource& source,
                             const std::string& name);

    // The glyph columns, largest ascent and atlas size of a font, without any upload.
    static BitmapFont Layout(std::shared_ptr<const Formats::Font> font);

    // The text's width in atlas pixels.
    std::int32_t MeasureText(std::string_view text) const;
    // Queues the text with its baseline at y, scaled, with the given alpha; returns the x after
    // the last glyph. A byte without a glyph only advances by the font's default advance.
    float DrawText(std::string_view text, float x, float y, float scale, float alpha) const;
    float QueueText(DrawQueue& queue, std::string_view text, float x, float y, float scale, float alpha) const;

    Renderer* Owner = nullptr;
    std::shared_ptr<const Formats::Font> Font;
    std::int32_t AtlasTexture = 0;
    std::int32_t AtlasPalette = 0;
    std::array<std::int32_t, 256> GlyphX{}; // atlas column of each byte value's glyph, 0 when none
    std::int32_t MaxAscent = 0;
    Qor::Vector2 AtlasSize;
};

} // namespace Qor::Engine::Render
