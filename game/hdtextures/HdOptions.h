#pragma once
// What an HD-textures run is asked to make: the levels, the upscaler's network and scale, and
// where the upscaler comes from. Stands in for the HD-textures generator's own request record
// until the generator is built; the command line fills it.

#include "engine/upscale/UpscaleModel.h"
#include "engine/upscale/UpscalerSource.h"

#include <cstdint>
#include <vector>

namespace Qor::Game::HdTextures {

struct HdOptions {
    std::vector<std::int32_t> Levels;
    Engine::Upscale::UpscaleModel Model = Engine::Upscale::UpscaleModel::General;
    std::int32_t Scale = 2;
    Engine::Upscale::UpscalerSource Source;

    // Levels 3 to 8, the General network, scale 2 and the built-in upscaler source; made once.
    static const HdOptions& Default();
};

} // namespace Qor::Game::HdTextures
