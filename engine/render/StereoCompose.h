#pragma once
// Where the stereo composition takes each pixel of the final image from: which eye image and
// which point of it, or black. The stereo fragment program computes the same; this is its
// reference for tests and tools.

#include "engine/render/StereoMode.h"

#include <cstdint>

namespace Qor::Engine::Render {

// Barrel distortion of the VR viewer's lenses.
inline constexpr float VrDistortionK1 = 0.22f;
inline constexpr float VrDistortionK2 = 0.24f;

struct StereoSource {
    bool Black = false;    // outside the lens image: opaque black
    std::int32_t Eye = 0;  // 0 left, 1 right
    float U = 0;           // point of the eye image, (0, 0) top left, (1, 1) bottom right
    float V = 0;
};

// The source of the pixel at (u, v) of the final image (0 to 1 from the top left), in pixel
// row `row` counted from the top; aspect is the canvas aspect ratio of the mode.
StereoSource ComposeSource(StereoLayout layout, bool swap, float aspect, float u, float v, std::int32_t row);

} // namespace Qor::Engine::Render
