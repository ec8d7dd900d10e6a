#pragma once
// The camera of a frame or of an overlay layer. Menus pass identity matrices and no camera.

#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

namespace Qor::Engine::Render {

struct View {
    Matrix4x4 ViewProjection = Matrix4x4::Identity();
    // Inverse of (the rotation-only look-at from the origin x projection): clip position to a
    // world direction.
    Matrix4x4 ClipToDirection = Matrix4x4::Identity();
    Vector3 Eye;
    Vector3 Look{0, 1, 0};
    Vector3 Up{0, 0, 1};
    Matrix4x4 Projection = Matrix4x4::Identity();
    float Near = 0;
    bool HasCamera = false; // Eye to Near are valid
};

} // namespace Qor::Engine::Render
