/*
 * Turns the script runtime's camera into a drawable view. Capture stores the newest pose and sets
 * the axes from it, Blend then replaces eye and axes with a mix of the last two poses, and View
 * builds the projection from whichever was set last.
 */
#include "game/viewer/CutsceneCamera.h"

#include "game/scripts/ScriptRuntime.h"
#include "game/views/FrameBlend.h"

#include <cmath>

namespace Qor::Game {

namespace {

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
constexpr float FieldOfView = 71.5f;

} // namespace

void CutsceneCamera::Capture(const Scripts::ScriptRuntime& runtime) {
    Eye = runtime.CameraEye;
    Orient(runtime.CameraYaw, runtime.CameraPitch);
    // A repeated capture within one tick resets eye and axes but must not shift the pair, or both
    // poses would become equal and the motion would stop.
    if (runtime.TickCount == LastTick) {
        return;
    }
    const CameraPose pose{runtime.CameraEye, runtime.CameraYaw, runtime.CameraPitch};
    // After a gap of more than one tick there is nothing to blend from.
    Previous = runtime.TickCount == LastTick + 1 ? Current : pose;
    Current = pose;
    LastTick = runtime.TickCount;
}

void CutsceneCamera::Blend(float t) {
    // Returning here leaves the eye and axes that Capture set, which shows the new pose directly.
    if (!Previous || Previous->Differs(Current)) {
        return;
    }
    Eye = t >= 1 ? Current.Position : t * Current.Position + (1 - t) * Previous->Position;
    Orient(FrameBlend::LerpAngle(Previous->Yaw, Current.Yaw, t), FrameBlend::LerpAngle(Previous->Pitch, Current.Pitch, t));
}

CameraView CutsceneCamera::View(float aspect) const {
    return CameraView::Build(Eye, Forward, Up, CameraView::FovForAspect(FieldOfView, aspect), aspect,
                             CameraView::NearPlane, CameraView::FarPlane);
}

void CutsceneCamera::Orient(float yaw, float pitch) {
    const float y = yaw * DegreesToRadians;
    const float p = pitch * DegreesToRadians;
    // Yaw 90 with pitch 0 gives (1, 0, 0).
    Forward = {std::sin(y) * std::cos(p), std::cos(y) * std::cos(p), -std::sin(p)};
    Right = Vector3::Normalize(Vector3::Cross(Forward, Vector3::UnitZ()));
    Up = Vector3::Normalize(Vector3::Cross(Right, Forward));
}

} // namespace Qor::Game
