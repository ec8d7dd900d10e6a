#pragma once
// The level's sky panorama as the renderer draws it behind everything, and what a frame does
// with the previous contents of its target.

#include <cstdint>

namespace Qor::Engine::Render {

struct SkySettings {
    std::int32_t SkyTexture = 0;     // index texture of the panorama
    std::int32_t MirrorTexture = 0;  // the panorama mirrors show; may equal SkyTexture
    std::int32_t PaletteTexture = 0;
    float WrapWidth = 0;      // panorama columns per full turn
    float HorizonRow = 0;
    float PanoramaOffset = 0; // column offset
    float PanoramaHeight = 0; // rows
    std::int32_t TopColour = 0;    // palette index above the panorama
    std::int32_t BottomColour = 0; // palette index below it
    std::int32_t Sampling = 0;     // 1 bilinear
};

enum class BackgroundMode : std::int32_t {
    Sky = 0,   // clear the target and draw the sky when one is set
    Clear = 1, // clear only
    Keep = 2,  // keep the previous contents
};

} // namespace Qor::Engine::Render
