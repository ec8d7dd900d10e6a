/*
 * Applies a 3x2 affine matrix to a point, translation row included.
 */
#include "runtime/math/Vector2.h"

#include "runtime/math/Matrix3x2.h"

namespace Qor {

Vector2 Vector2::Transform(Vector2 v, const Matrix3x2& m) {
    return {v.X * m.M11 + v.Y * m.M21 + m.M31, v.X * m.M12 + v.Y * m.M22 + m.M32};
}

} // namespace Qor
