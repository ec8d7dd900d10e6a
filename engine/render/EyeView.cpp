/*
 * Builds one eye's camera from the shared view: the position slides along the camera's right axis,
 * the projection is skewed, and both matrices are rebuilt from the two.
 */
#include "engine/render/EyeView.h"

namespace Qor::Engine::Render {

View EyeView(const View& view, float eye, float separation, float convergence) {
    if (eye == 0.0f || !view.HasCamera) {
        return view;
    }
    Vector3 right = Vector3::Normalize(Vector3::Cross(view.Look, view.Up));
    Vector3 position = view.Eye + right * (eye * separation * 0.5f);
    Matrix4x4 projection = view.Projection;
    if (convergence > 0.0f) {
        // With a separation of 0.25, a convergence of 10 and M11 of 1, the right eye subtracts
        // 0.0125 and the left eye adds it.
        projection.M31 -= eye * separation * projection.M11 / (2.0f * convergence);
    }
    View result = view;
    result.ViewProjection = Matrix4x4::CreateLookAt(position, position + view.Look, view.Up) * projection;
    Matrix4x4 rotation = Matrix4x4::CreateLookAt(Vector3::Zero(), view.Look, view.Up) * projection;
    Matrix4x4::Invert(rotation, result.ClipToDirection);
    result.Eye = position;
    result.HasCamera = true;
    return result;
}

} // namespace Qor::Engine::Render
