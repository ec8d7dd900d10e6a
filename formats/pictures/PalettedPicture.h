#pragma once
// A picture with its own colours (LBB files and BNI entries of that layout): 256 RGB triplets,
// then a single-picture texture record.

#include "formats/pictures/Palette.h"
#include "formats/pictures/Texture.h"

#include <memory>
#include <string>

namespace Qor::Formats {

struct PalettedPicture {
    std::shared_ptr<const Formats::Palette> Palette;
    std::shared_ptr<const Formats::Texture> Texture;

    static PalettedPicture Read(std::string name, ByteSpan data);
};

} // namespace Qor::Formats
