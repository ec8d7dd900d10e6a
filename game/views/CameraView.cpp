/*
 * Builds the camera of a frame from an eye, a direction and an up vector. Build and ForScope
 * differ only in their projection, and both end in Assemble, which derives the matrices and marks
 * the view valid. ToRenderView then hands the result to the renderer.
 */
#include "game/views/CameraView.h"

#include "game/player/Yelt.h"

#include <cmath>

namespace Qor::Game {

namespace {

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
constexpr float RadiansToDegrees = 180.0f / 3.1415927f;

// The scope screen: 480 units high at 384 units from the eye, the aim 279 units below its top.
constexpr float ScopeDistance = 384;
constexpr float ScopeHalfWidth = 240;
constexpr float ScopeAbove = 279;
constexpr float ScopeBelow = 201;

} // namespace

CameraView CameraView::Build(Vector3 eye, Vector3 look, Vector3 up, float fov, float aspect, float nearPlane,
                             float farPlane) {
    const Matrix4x4 view = Matrix4x4::CreateLookAt(eye, eye + look, up);
    const Matrix4x4 projection =
        Matrix4x4::CreatePerspectiveFieldOfView(fov * DegreesToRadians, aspect, nearPlane, farPlane);
    return Assemble(view, eye, look, up, projection, nearPlane);
}

float CameraView::FovForAspect(float fov, float aspect) {
    // An aspect of 0 or less is let through unchanged because the division below could not use it.
    if (aspect >= FourByThree || aspect <= 0) {
        return fov;
    }
    const float half = fov * 0.5f * DegreesToRadians;
    // The tangent of the half angle grows by the ratio of the aspects: 60 degrees at an aspect of
    // 1 becomes about 75.2.
    return 2 * std::atan(std::tan(half) * FourByThree / aspect) * RadiansToDegrees;
}

CameraView CameraView::ForScope(Vector3 eye, Vector3 aim, float zoom, float aspect) {
    // The aim must not be parallel to Z, or this product is zero and leaves no up vector.
    const Vector3 right = Vector3::Cross(aim, Vector3::UnitZ());
    const Vector3 up = Vector3::Normalize(Vector3::Cross(right, aim));
    const Matrix4x4 view = Matrix4x4::CreateLookAt(eye, eye + aim, up);
    // The frustum's edges are given at the near plane, so the screen's units shrink by near over
    // distance. At zoom 1 the top edge is 279 x 0.5 / 384, about 0.363; a smaller zoom value
    // narrows the view and magnifies.
    const float e = zoom * NearPlane / ScopeDistance;
    const Matrix4x4 projection = Matrix4x4::CreatePerspectiveOffCenter(
        -ScopeHalfWidth * aspect * e, ScopeHalfWidth * aspect * e, -ScopeBelow * e, ScopeAbove * e, NearPlane, FarPlane);
    return Assemble(view, eye, aim, up, projection, NearPlane);
}

CameraView CameraView::ForPlayerScope(const Yelt::Yelt& player, float aspect) {
    return ForScope(player.EyePosition(), player.AimDirection(), player.scope->zoom, aspect);
}

CameraView CameraView::Assemble(const Matrix4x4& view, Vector3 eye, Vector3 look, Vector3 up,
                                const Matrix4x4& projection, float nearPlane) {
    CameraView result;
    // A failed inversion leaves the all-NaN matrix, which is what the sky gets then.
    Matrix4x4::Invert(Matrix4x4::CreateLookAt(Vector3::Zero(), look, up) * projection, result.SkyInverse);
    result.ViewProjection = view * projection;
    result.Eye = eye;
    result.Look = look;
    result.Up = up;
    result.Projection = projection;
    result.Near = nearPlane;
    result.Valid = true;
    return result;
}

Engine::Render::View CameraView::ToRenderView() const {
    Engine::Render::View out;
    out.ViewProjection = ViewProjection;
    out.ClipToDirection = SkyInverse;
    out.Eye = Eye;
    out.Look = Look;
    out.Up = Up;
    out.Projection = Projection;
    out.Near = Near;
    out.HasCamera = Valid;
    return out;
}

} // namespace Qor::Game
