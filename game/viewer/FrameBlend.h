#pragma once
// Blending of what the fixed steps produce, for drawing between them. So far the angle
// interpolation that objects and cameras share.

namespace Qor::Game {

class FrameBlend {
public:
    // a moved toward b by the fraction t the short way round (through at most 180 degrees);
    // b itself once t reaches 1.
    static float LerpAngle(float a, float b, float t);
};

} // namespace Qor::Game
