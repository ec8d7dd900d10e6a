#pragma once
// The camera of the scripts' camera sequences. Once per fixed step it takes the script runtime's
// camera eye, yaw and pitch, and keeps the poses of the last two script ticks; at drawing time it
// blends between them by the runtime's blend fraction, unless the sequence cut from one pose to
// another (a jump, a sharp turn or a skipped tick), which is then drawn as a cut. Its yaw and
// pitch follow the scripts' convention: yaw 0 looks along +y, 90 along +x, positive pitch looks
// down.

#include "game/viewer/CameraPose.h"
#include "game/views/CameraView.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <optional>

namespace Qor::Game {

namespace Scripts {
class ScriptRuntime;
}

class CutsceneCamera {
public:
    Vector3 Eye;
    Vector3 Forward{0, 1, 0};
    Vector3 Up{0, 0, 1};
    Vector3 Right{1, 0, 0};
    // The pose of the tick before the last captured one.
    std::optional<CameraPose> Previous;
    // The pose of the last captured tick.
    CameraPose Current;
    // The runtime's tick count at the last capture.
    std::int32_t LastTick = -1;

    // Takes the runtime's camera; a new tick moves the poses on.
    void Capture(const Scripts::ScriptRuntime& runtime);
    // Places the frame t of the way from the previous tick's pose to the current one.
    void Blend(float t);
    CameraView View(float aspect) const;

private:
    // Forward, right and up of the yaw and pitch in degrees.
    void Orient(float yaw, float pitch);
};

} // namespace Qor::Game
