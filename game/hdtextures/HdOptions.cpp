/*
 * Builds the default option set the first time it is asked for and gives every caller the same
 * constant object.
 */
#include "game/hdtextures/HdOptions.h"

namespace Qor::Game::HdTextures {

const HdOptions& HdOptions::Default() {
    static const HdOptions options{{3, 4, 5, 6, 7, 8},
                                   Engine::Upscale::UpscaleModel::General,
                                   2,
                                   Engine::Upscale::UpscalerSource::Default()};
    return options;
}

} // namespace Qor::Game::HdTextures
