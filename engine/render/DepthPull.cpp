/*
 * Builds a matrix that shrinks the scene about the camera, so points come nearer without moving
 * sideways on screen.
 */
#include "engine/render/DepthPull.h"

namespace Qor::Engine::Render {
namespace {

constexpr float kOffsetUnit = 1.0f / 256.0f;
constexpr float kLinePull = 1.0f / 128.0f;
constexpr std::int32_t kLineList = 1;

} // namespace

Qor::Matrix4x4 DepthPull(Qor::Vector3 camera, std::int32_t primitive, std::int32_t depthOffset) {
    float pull = static_cast<float>(depthOffset) * kOffsetUnit;
    if (primitive == kLineList) {
        pull += kLinePull;
    }
    if (pull == 0) {
        return Qor::Matrix4x4::Identity();
    }
    // A point p becomes s * p + (1 - s) * camera. Offset 2 on lines gives a pull of 1/64: 64 units
    // away becomes 63.
    float s = 1 - pull;
    Qor::Matrix4x4 result = Qor::Matrix4x4::CreateScale(s, s, s);
    result.M41 = (1 - s) * camera.X;
    result.M42 = (1 - s) * camera.Y;
    result.M43 = (1 - s) * camera.Z;
    return result;
}

} // namespace Qor::Engine::Render
