#pragma once
// How the renderer asks for replacement images (mods, HD textures) without knowing where they
// come from: the game passes an implementation of this interface down, or none.

#include "formats/pictures/Texture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Qor::Engine::Render {

// The kind of image a level's textures ask for (the material resolver of the Enhanced look).
inline constexpr std::int32_t TextureImageKind = 0;
// The kind of image the renderer's 2D images and font atlases ask for.
inline constexpr std::int32_t OverlayImageKind = 1;

// A decoded replacement: Width x Height x 4 bytes of RGBA.
struct ReplacementImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    Formats::ByteVector Rgba;
};

class IReplacementImages {
public:
    virtual ~IReplacementImages() = default;

    // The first replacement for the image of that kind, matched by its content (texture and
    // palette) or its name; nothing when no replacement exists.
    virtual std::optional<ReplacementImage> Find(std::int32_t kind, const std::string& name,
                                                 const Formats::Texture& texture,
                                                 std::span<const std::uint8_t> palette) const = 0;
};

using ReplacementImageSource = std::shared_ptr<const IReplacementImages>;

// The replacement of a 2D image: nothing when the source is empty or has none, and nothing when
// the image it returns does not hold exactly Width x Height x 4 bytes of a non-empty picture.
std::optional<ReplacementImage> FindOverlayReplacement(const ReplacementImageSource& source, const std::string& name,
                                                       const Formats::Texture& texture,
                                                       std::span<const std::uint8_t> palette);

} // namespace Qor::Engine::Render
