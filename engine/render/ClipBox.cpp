#include "engine/render/ClipBox.h"

#include <array>
#include <cstddef>

namespace Qor::Engine::Render {
namespace {

struct Clip {
    float X, Y, Z, W;
};

Clip ToClip(const Qor::Matrix4x4& m, float x, float y, float z) {
    return {x * m.M11 + y * m.M21 + z * m.M31 + m.M41, x * m.M12 + y * m.M22 + z * m.M32 + m.M42,
            x * m.M13 + y * m.M23 + z * m.M33 + m.M43, x * m.M14 + y * m.M24 + z * m.M34 + m.M44};
}

// How far outside each of the six planes a point lies (positive: outside).
std::array<float, 6> Outside(const Clip& c) {
    return {-c.W - c.X, c.X - c.W, -c.W - c.Y, c.Y - c.W, -c.Z, c.Z - c.W};
}

} // namespace

bool BoxOutsideClip(const Qor::Matrix4x4& transform, Qor::Vector3 min, Qor::Vector3 max) {
    std::array<bool, 6> allOutside{true, true, true, true, true, true};
    for (int corner = 0; corner < 8; ++corner) {
        const Clip c = ToClip(transform, (corner & 1) ? max.X : min.X, (corner & 2) ? max.Y : min.Y,
                              (corner & 4) ? max.Z : min.Z);
        const std::array<float, 6> outside = Outside(c);
        for (std::size_t plane = 0; plane < outside.size(); ++plane) {
            // Only clearly outside counts, so that rounding never loses a visible chunk.
            allOutside[plane] = allOutside[plane] && outside[plane] > 1e-4f * (c.W < 0 ? -c.W : c.W);
        }
    }
    for (bool outside : allOutside) {
        if (outside) {
            return true;
        }
    }
    return false;
}

} // namespace Qor::Engine::Render
