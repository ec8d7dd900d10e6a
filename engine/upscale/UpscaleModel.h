#pragma once
// The two networks of the outside upscaler that the HD textures can be made with.

#include <cstdint>

namespace Qor::Engine::Upscale {

enum class UpscaleModel : std::int32_t {
    // A general photo network that always enlarges four times.
    General = 0,
    // A network for drawn pictures that enlarges by the chosen scale (2 or 4).
    Anime = 1,
};

} // namespace Qor::Engine::Upscale
