#include "game/scripts/ScriptRuntime.h"

namespace Qor::Game::Scripts {

bool ScriptRuntime::CutsceneCameraActive() const {
    // A sequence that has not placed its camera yet leaves the eye at the origin; a NaN
    // component counts as placed.
    return Sequence != 0 && !(CameraEye.X == 0 && CameraEye.Y == 0 && CameraEye.Z == 0);
}

} // namespace Qor::Game::Scripts
