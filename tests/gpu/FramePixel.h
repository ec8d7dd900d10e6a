#pragma once
// Where a point of the world lands in a drawn frame, for tests that read single pixels back.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <utility>

namespace Qor::Tests {

// The pixel (column, row from the top) of a width x height frame that shows the point under the
// view-projection matrix.
inline std::pair<int, int> PixelOf(const Matrix4x4& m, Vector3 point, int width, int height) {
    const float w = point.X * m.M14 + point.Y * m.M24 + point.Z * m.M34 + m.M44;
    const float x = (point.X * m.M11 + point.Y * m.M21 + point.Z * m.M31 + m.M41) / w;
    const float y = (point.X * m.M12 + point.Y * m.M22 + point.Z * m.M32 + m.M42) / w;
    return {static_cast<int>((x + 1) / 2 * width), static_cast<int>((1 - y) / 2 * height)};
}

} // namespace Qor::Tests
