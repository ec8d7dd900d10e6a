#pragma once
// Pulls geometry towards the camera so that decals and lines win the depth test over the
// surfaces they lie on.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <cstdint>

namespace Qor::Engine::Render {

// Moves every point towards the camera by depthOffset / 256 of its distance, plus 1 / 128 for line
// lists (primitive 1); the identity when that fraction is 0.
Qor::Matrix4x4 DepthPull(Qor::Vector3 camera, std::int32_t primitive, std::int32_t depthOffset);

} // namespace Qor::Engine::Render
