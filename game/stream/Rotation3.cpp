/*
 * Builds axis-angle rotations with Rodrigues' formula and chains them with a plain matrix product;
 * because vectors are rows here, the left factor of Multiply acts first.
 */
#include "game/stream/Rotation3.h"

#include <cmath>

namespace Qor::Game::Stream {

Matrix3 Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 result{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    return result;
}

// For axis Z and 90 degrees, s = 1, c = 0 and t = 1, so row 0 is (0, 1, 0).
Matrix3 RotationAboutAxis(Vector3 axis, float degrees) {
    const float theta = degrees * 3.1415927f / 180.0f;
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    const float t = 1.0f - c;
    const float x = axis.X, y = axis.Y, z = axis.Z;
    return {c + t * x * x,     t * x * y + s * z, t * x * z - s * y,
            t * x * y - s * z, c + t * y * y,     t * y * z + s * x,
            t * x * z + s * y, t * y * z - s * x, c + t * z * z};
}

} // namespace Qor::Game::Stream
