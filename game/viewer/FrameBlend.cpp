#include "game/viewer/FrameBlend.h"

#include <cmath>

namespace Qor::Game {

float FrameBlend::LerpAngle(float a, float b, float t) {
    if (t >= 1) {
        return b;
    }
    // The IEEE remainder lies in -180..180, so the turn never goes the long way.
    return a + t * std::remainder(b - a, 360.0f);
}

} // namespace Qor::Game
