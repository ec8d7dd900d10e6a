/*
 * Keeps an indexed picture and its palette as two separate textures on a render target, so either
 * can be replaced without rebuilding the other. The constructor uploads both, the setters
 * overwrite them in place, and drawing hands the pair to the target together. The target is kept
 * and used by each later call, so it must outlive the picture.
 */
#include "game/menu/PalettedImage.h"

#include "formats/pictures/Palette.h"
#include "game/menu/ScreenView.h"
#include "game/level/IRenderTarget.h"

namespace Qor::Game::Menu {

namespace {
constexpr std::int32_t PaletteEntries = 256;
}

PalettedImage::PalettedImage(Level::IRenderTarget& target, std::int32_t width, std::int32_t height,
                             Formats::ByteSpan pixels, Formats::ByteSpan palette)
    : m_target(target), m_width(width), m_height(height),
      m_indexTexture(target.CreateIndexTexture(width, height, pixels)),
      m_paletteTexture(target.CreatePaletteTexture(Formats::Palette::FromRgb(palette)->Colours)) {}

std::shared_ptr<PalettedImage> PalettedImage::FromImage(Level::IRenderTarget& target, const Formats::Texture& image,
                                                        Formats::ByteSpan palette,
                                                        const Engine::Render::ReplacementImageSource& mods) {
    // Widening before the multiplication keeps large sizes from overflowing 32 bits; Pixels must
    // hold at least Width * Height bytes, and further bytes are left out.
    const Formats::ByteSpan pixels(image.Pixels.data(),
                                   static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    auto picture = std::make_shared<PalettedImage>(target, image.Width, image.Height, pixels, palette);
    // Runs after construction because it takes the two textures made there.
    target.ApplyModImage(mods, image.Name, image, Formats::Palette::FromRgb(palette)->Colours, picture->m_indexTexture,
                         picture->m_paletteTexture);
    return picture;
}

// The size stays as constructed, so pixels must again cover width * height bytes.
void PalettedImage::SetPixels(Formats::ByteSpan pixels) {
    m_target.UpdateIndexTexture(m_indexTexture, m_width, m_height, pixels);
}

void PalettedImage::SetPalette(Formats::ByteSpan palette) {
    // The palette texture is a 256 x 1 picture of RGBA texels.
    m_target.UpdateIndexTexture(m_paletteTexture, PaletteEntries, 1, Formats::Palette::FromRgb(palette)->Colours);
}

void PalettedImage::Draw(const ScreenView& view, Vector2 position) const {
    const auto width = static_cast<float>(m_width);
    const auto height = static_cast<float>(m_height);
    // The whole picture is the source; a 320 x 200 one at (10, 20) gives ToScreen the rectangle
    // {10, 20, 320, 200}.
    m_target.DrawImage(m_indexTexture, m_paletteTexture, {width, height}, {0, 0, width, height},
                       view.ToScreen({position.X, position.Y, width, height}), {1, 1, 1, 1});
}

} // namespace Qor::Game::Menu
