#pragma once
// The sun's view-projection for the shadow map: an orthographic square of half-side extent
// around the centre, seen along the light's direction, moved only in whole shadow-map texels so
// that the shadows stay still while the eye moves.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <cstdint>

namespace Qor::Engine::Render {

Qor::Matrix4x4 SunMatrix(Vector3 direction, Vector3 centre, float extent, std::int32_t size);

} // namespace Qor::Engine::Render
