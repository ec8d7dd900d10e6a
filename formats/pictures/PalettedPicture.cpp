/*
 * Pairs a texture with the palette stored in front of it.
 */
#include "formats/pictures/PalettedPicture.h"

#include "formats/data/GameFiles.h"

#include <algorithm>

namespace Qor::Formats {

PalettedPicture PalettedPicture::Read(std::string name, ByteSpan data) {
    // A span's first() must not be asked for more bytes than it holds.
    auto rgbSize = std::min<std::size_t>(data.size(), GameFiles::PictureRgbSize);
    PalettedPicture picture;
    picture.Texture = Texture::Read(std::move(name), data, GameFiles::PictureRgbSize);
    picture.Palette = Palette::FromRgb(data.first(rgbSize));
    return picture;
}

} // namespace Qor::Formats
