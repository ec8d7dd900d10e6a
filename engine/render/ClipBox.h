#pragma once
// Whether a box can show on screen: its corners carried into clip space by the draw's transform
// (row vectors, v * M) all lie beyond one plane of the clip volume (-w <= x, y <= w and
// 0 <= z <= w) when it cannot. Nothing inside such a box can make a pixel.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

namespace Qor::Engine::Render {

bool BoxOutsideClip(const Qor::Matrix4x4& transform, Qor::Vector3 min, Qor::Vector3 max);

} // namespace Qor::Engine::Render
