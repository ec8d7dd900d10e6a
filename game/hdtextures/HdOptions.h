#pragma once
// What an HD textures run is asked to make: the levels to scan, the upscaler's network and the
// scale of the made pictures, and where the upscaler comes from. A value: a job keeps its own copy.

#include "engine/upscale/UpscaleModel.h"
#include "engine/upscale/UpscalerSource.h"

#include <cstdint>
#include <vector>

namespace Qor::Game::HdTextures {

struct HdOptions {
    // The level numbers to scan, in this order.
    std::vector<std::int32_t> levels;
    Engine::Upscale::UpscaleModel model = Engine::Upscale::UpscaleModel::General;
    // How many times larger the made pictures are: 2 or 4.
    std::int32_t scale = 2;
    // The upscaler's release archive and its expected SHA-256.
    Engine::Upscale::UpscalerSource source;

    // Levels 3, 4, 5, 6, 7 and 8, the General network, scale 2 and the built-in upscaler source;
    // made once.
    static const HdOptions& Default();
};

} // namespace Qor::Game::HdTextures
