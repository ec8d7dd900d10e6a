#pragma once
// Row-major 3 x 3 float matrices of the stream ride: bases whose rows are the right, forward and
// up axes, and rotations about an axis.

#include "runtime/math/Vector3.h"

#include <array>

namespace Qor::Game::Stream {

using Matrix3 = std::array<float, 9>;

inline constexpr Matrix3 Identity3{1, 0, 0, 0, 1, 0, 0, 0, 1};

inline Vector3 Row(const Matrix3& m, int row) { return {m[row * 3], m[row * 3 + 1], m[row * 3 + 2]}; }
inline void SetRow(Matrix3& m, int row, Vector3 v) {
    m[row * 3] = v.X;
    m[row * 3 + 1] = v.Y;
    m[row * 3 + 2] = v.Z;
}

// a x b, each element summed left to right.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b);

// Row i is the image of the i-th basis vector under a right-handed rotation by the angle about the
// axis (used as passed: callers pass unit axes). Single precision throughout.
Matrix3 RotationAboutAxis(Vector3 axis, float degrees);

} // namespace Qor::Game::Stream
