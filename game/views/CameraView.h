#pragma once
// The view of one drawn frame: the matrices and vectors that the renderer, the sky and the sound
// listener take from whichever camera the level screen uses in that frame. Built from an eye, a
// view direction and an up vector with a vertical field of view, or, for the sniper scope, with
// an off-centre frustum whose aim lies below the middle of the screen.

#include "engine/render/View.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

namespace Qor::Game {

namespace Yelt {
class Yelt;
}

struct CameraView {
    // The aspect ratio of 4:3, below which the vertical field of view widens.
    static constexpr float FourByThree = 1.3333334f;
    // Near and far planes of the level's cameras.
    static constexpr float NearPlane = 0.5f;
    static constexpr float FarPlane = 20000.0f;

    // LookAt(eye, eye + look, up) x projection.
    Matrix4x4 ViewProjection;
    // Inverse of the view without its translation times the projection, for the sky; all NaN
    // when that product cannot be inverted.
    Matrix4x4 SkyInverse;
    Vector3 Eye;
    Vector3 Look;
    Vector3 Up;
    Matrix4x4 Projection;
    float Near = 0;
    bool Valid = false;

    // fov is the vertical field of view in degrees.
    static CameraView Build(Vector3 eye, Vector3 look, Vector3 up, float fov, float aspect, float nearPlane,
                            float farPlane);
    // The vertical field of view that keeps the horizontal field of a 4:3 window for a narrower
    // one; unchanged for 4:3 and wider, and for an aspect of 0 or less.
    static float FovForAspect(float fov, float aspect);
    // The scope's view from the eye along the aim (a unit vector) at the zoom: a frustum of
    // 480 x aspect by 480 units at 384 units' distance, scaled by the zoom, with the aim 279 of
    // the 480 units below its top edge.
    static CameraView ForScope(Vector3 eye, Vector3 aim, float zoom, float aspect);
    // ForScope from the player's eye along its aim at the zoom of its scope.
    static CameraView ForPlayerScope(const Yelt::Yelt& player, float aspect);

    // The renderer's view of this camera: the sky inverse becomes the clip-to-direction matrix and
    // Valid says whether the camera fields hold.
    Engine::Render::View ToRenderView() const;

private:
    // Fills the matrices and fields from the view and the projection.
    static CameraView Assemble(const Matrix4x4& view, Vector3 eye, Vector3 look, Vector3 up,
                               const Matrix4x4& projection, float nearPlane);
};

} // namespace Qor::Game
