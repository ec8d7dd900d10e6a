#include "engine/render/SunMatrix.h"

#include <cmath>

namespace Qor::Engine::Render {
namespace {

// Half the depth of the light's box on each side of the centre.
constexpr float DepthReach = 4000.0f;

} // namespace

Qor::Matrix4x4 SunMatrix(Vector3 direction, Vector3 centre, float extent, std::int32_t size) {
    Vector3 v = Vector3::Normalize(direction);
    Vector3 up = std::fabs(v.Z) > 0.99f ? Vector3::UnitY() : Vector3::UnitZ();
    Qor::Matrix4x4 view = Qor::Matrix4x4::CreateLookAt(Vector3::Zero(), v, up);
    float texel = 2.0f * extent / static_cast<float>(size);
    Vector3 q = Vector3::Transform(centre, view);
    // std::nearbyint rounds to even under the default rounding mode.
    float mx = std::nearbyint(q.X / texel) * texel;
    float my = std::nearbyint(q.Y / texel) * texel;
    Qor::Matrix4x4 projection = Qor::Matrix4x4::CreateOrthographicOffCenter(
        mx - extent, mx + extent, my - extent, my + extent, -DepthReach - q.Z, DepthReach - q.Z);
    return view * projection;
}

} // namespace Qor::Engine::Render
