#pragma once
// A picture of the game's 8-bit images as the menu screens draw it: an index texture and a 256 x 1
// palette texture that the renderer combines, so a fade or a flash changes only the palette.
// The textures stay with the renderer until the next screen switch releases what the screen made.

#include "engine/render/ReplacementImages.h"
#include "formats/pictures/Texture.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Vector2.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Menu {

class ScreenView;

class PalettedImage {
public:
    // Uploads the pixels (width x height indices) and the palette of 768 RGB bytes.
    PalettedImage(Level::IRenderTarget& target, std::int32_t width, std::int32_t height, Formats::ByteSpan pixels,
                  Formats::ByteSpan palette);

    // The picture of a game texture with that palette; a mod image of the texture's name takes
    // its place.
    static std::shared_ptr<PalettedImage> FromImage(Level::IRenderTarget& target, const Formats::Texture& image,
                                                    Formats::ByteSpan palette,
                                                    const Engine::Render::ReplacementImageSource& mods);

    // New pixels of the same size; the palette stays.
    void SetPixels(Formats::ByteSpan pixels);
    // A new palette of 768 RGB bytes, uploaded as 1,024 RGBA bytes; the pixels stay.
    void SetPalette(Formats::ByteSpan palette);

    // The picture at its pixel size in virtual units, its top left corner at the position.
    void Draw(const ScreenView& view, Vector2 position) const;

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t IndexTexture() const { return m_indexTexture; }
    std::int32_t PaletteTexture() const { return m_paletteTexture; }

private:
    Level::IRenderTarget& m_target;
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_indexTexture;
    std::int32_t m_paletteTexture;
};

} // namespace Qor::Game::Menu
