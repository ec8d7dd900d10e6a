/*
 * Asks the source for a 2D image's replacement and passes it on only when its pixel data fits its
 * stated size.
 */
#include "engine/render/ReplacementImages.h"

namespace Qor::Engine::Render {

std::optional<ReplacementImage> FindOverlayReplacement(const ReplacementImageSource& source, const std::string& name,
                                                       const Formats::Texture& texture,
                                                       std::span<const std::uint8_t> palette) {
    if (!source) {
        return std::nullopt;
    }
    std::optional<ReplacementImage> image = source->Find(OverlayImageKind, name, texture, palette);
    // The signs are tested first because a negative side would turn huge when cast. A 2 x 2
    // picture must hold exactly 16 bytes.
    if (!image || image->Width <= 0 || image->Height <= 0 ||
        static_cast<std::uint64_t>(image->Width) * static_cast<std::uint64_t>(image->Height) * 4 !=
            image->Rgba.size()) {
        return std::nullopt;
    }
    return image;
}

} // namespace Qor::Engine::Render
