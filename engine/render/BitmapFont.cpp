/*
 * Lays out a bitmap font's atlas and turns text into one queued image per glyph. Layout gathers
 * the metrics that QueueText needs to find and place glyphs; Create builds on it, uploads the
 * atlas and palette, and stores their ids. DrawText is QueueText on the owning renderer's queue.
 */
#include "engine/render/BitmapFont.h"

#include "engine/render/Renderer.h"

#include <algorithm>

namespace Qor::Engine::Render {

BitmapFont BitmapFont::Layout(std::shared_ptr<const Formats::Font> font) {
    BitmapFont result;
    result.Font = std::move(font);
    // This build supplies the glyph columns and the atlas size; the texture itself is dropped on
    // return.
    std::shared_ptr<const Formats::Texture> atlas =
        Formats::Font::BuildAtlas(*result.Font, std::string(), result.GlyphX);
    for (const Formats::Font::Glyph& glyph : result.Font->Glyphs) {
        if (glyph.Present) {
            result.MaxAscent = std::max(result.MaxAscent, glyph.Ascent);
        }
    }
    result.AtlasSize = {static_cast<float>(atlas->Width), static_cast<float>(atlas->Height)};
    return result;
}

BitmapFont BitmapFont::Create(Renderer& renderer, std::shared_ptr<const Formats::Font> font,
                              Formats::ByteSpan palette, const ReplacementImageSource& source,
                              const std::string& name) {
    std::int32_t paletteId = renderer.CreatePaletteTexture(palette);
    BitmapFont result = Layout(std::move(font));
    result.Owner = &renderer;
    // The font was moved into result, so it is read from there. GlyphX still comes from Layout's
    // build and must match the columns of this atlas.
    std::shared_ptr<const Formats::Texture> named = Formats::Font::BuildAtlas(*result.Font, name);
    result.AtlasTexture = renderer.CreateIndexTexture(named->Width, named->Height, named->Pixels);
    result.AtlasPalette = paletteId;
    renderer.ApplyModImage(source, name, *named, palette, result.AtlasTexture, result.AtlasPalette);
    return result;
}

std::int32_t BitmapFont::MeasureText(std::string_view text) const {
    return Formats::Font::TextWidth(*Font, text);
}

float BitmapFont::DrawText(std::string_view text, float x, float y, float scale, float alpha) const {
    // Needs a font made by Create, since Layout leaves Owner null.
    return QueueText(Owner->Queue, text, x, y, scale, alpha);
}

float BitmapFont::QueueText(DrawQueue& queue, std::string_view text, float x, float y, float scale,
                            float alpha) const {
    for (char c : text) {
        // char may be signed; without the cast, bytes from 128 up would give negative indices.
        auto b = static_cast<std::uint8_t>(c);
        const Formats::Font::Glyph& glyph = Font->Glyphs[b];
        if (!glyph.Present) {
            x += static_cast<float>(Font->DefaultAdvance) * scale;
            continue;
        }
        // The extra 1 is the baseline row itself. With MaxAscent 12, ascent 9 and descent 2, the
        // glyph takes 12 rows from atlas row 3; at scale 2 and y = 100 its top lands at 82.
        auto rows = static_cast<float>(glyph.Ascent + glyph.Descent + 1);
        auto width = static_cast<float>(glyph.Width);
        queue.DrawImage(AtlasTexture, AtlasPalette, AtlasSize,
                        {static_cast<float>(GlyphX[b]), static_cast<float>(MaxAscent - glyph.Ascent), width, rows},
                        {x, y - static_cast<float>(glyph.Ascent) * scale, width * scale, rows * scale},
                        {1, 1, 1, alpha});
        x += width * scale;
    }
    return x;
}

} // namespace Qor::Engine::Render
