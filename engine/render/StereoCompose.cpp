/*
 * Maps a point of the final image back to an eye image and a point in it, with one formula per
 * layout.
 */
#include "engine/render/StereoCompose.h"

#include <cmath>

namespace Qor::Engine::Render {
namespace {

float Fract(float value) {
    return value - std::floor(value);
}

std::int32_t EyeOf(bool first, bool swap) {
    return first != swap ? 0 : 1;
}

StereoSource VrSource(float aspect, float u, float v) {
    float px = (Fract(2 * u) - 0.5f) * 2 * aspect;
    float py = (v - 0.5f) * 2;
    float r2 = px * px + py * py;
    float k2 = aspect * aspect;
    // Dividing by the distortion at the middle of the side edges keeps those points in place. With
    // aspect 1, n is 1.46: the centre is scaled by about 0.68, while a corner gets 1.64, lands
    // outside and turns black.
    float n = 1 + VrDistortionK1 * k2 + VrDistortionK2 * k2 * k2;
    float scale = (1 + VrDistortionK1 * r2 + VrDistortionK2 * r2 * r2) / n;
    float qx = px * scale / (2 * aspect) + 0.5f;
    float qy = py * scale / 2 + 0.5f;
    if (qx < 0 || qx > 1 || qy < 0 || qy > 1) {
        return {true, 0, 0, 0};
    }
    return {false, u < 0.5f ? 0 : 1, qx, qy};
}

} // namespace

StereoSource ComposeSource(StereoLayout layout, bool swap, float aspect, float u, float v, std::int32_t row) {
    switch (layout) {
    case StereoLayout::SideBySide:
        // Without a swap, u = 0.75 reads the right eye at 0.5, its middle column.
        return {false, EyeOf(u < 0.5f, swap), Fract(2 * u), v};
    case StereoLayout::Rows:
        return {false, EyeOf(row % 2 == 0, swap), u, v};
    case StereoLayout::TopAndBottom:
        return {false, EyeOf(v < 0.5f, swap), u, Fract(2 * v)};
    case StereoLayout::VrViewer:
        return VrSource(aspect, u, v);
    case StereoLayout::None:
        break;
    }
    return {false, 0, u, v};
}

} // namespace Qor::Engine::Render
