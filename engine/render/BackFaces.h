#pragma once
// Which chunks of a draw the pipeline's back-face culling removes whole, found on the CPU so that
// they are never handed to the GPU. A triangle faces away from the camera when the camera lies
// behind its plane; a chunk faces away whole when its bound of face directions and its box
// leave no triangle that could face the camera. Only clear cases count, so that rounding never
// loses a triangle the GPU would draw.

#include "engine/render/DrawChunk.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

namespace Qor::Engine::Render {

class BackFaceTest {
public:
    // For a draw's model-to-clip transform (row vectors, v * M). A transform without a camera
    // point (a parallel projection) culls nothing.
    explicit BackFaceTest(const Qor::Matrix4x4& transform);

    // Whether the pipeline's culling of back faces removes every triangle of the chunk.
    bool FacesAway(const DrawChunk& chunk) const;

    // Whether the pipeline culls the triangle a, b, c under the transform: the reference the
    // chunk test answers for, by where the camera lies beside the triangle's plane.
    bool TriangleFacesAway(Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c) const;

    bool HasCamera() const { return m_hasCamera; }
    Qor::Vector3 Camera() const { return m_camera; }

private:
    bool m_hasCamera = false;
    Qor::Vector3 m_camera;
    // +1 or -1: the sign of dot(face direction, camera - point) of the triangles the pipeline culls.
    float m_awaySide = 0;
};

// The sign of the area a triangle in front of the camera covers on screen under the transform, in
// normalised device coordinates (x right, y up): +1 counter-clockwise, -1 clockwise, 0 none.
float ScreenWinding(const Qor::Matrix4x4& transform, Qor::Vector3 a, Qor::Vector3 b, Qor::Vector3 c);

// The winding of the triangles the pipelines cull as back faces (their front faces are clockwise
// on the framebuffer).
inline constexpr float CulledWinding = 1;

} // namespace Qor::Engine::Render
