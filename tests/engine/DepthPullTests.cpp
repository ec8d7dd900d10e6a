#include "engine/render/DepthPull.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Qor::Engine::Render {
namespace {

Qor::Vector3 Apply(const Qor::Matrix4x4& m, Qor::Vector3 p) {
    return {p.X * m.M11 + p.Y * m.M21 + p.Z * m.M31 + m.M41, p.X * m.M12 + p.Y * m.M22 + p.Z * m.M32 + m.M42,
            p.X * m.M13 + p.Y * m.M23 + p.Z * m.M33 + m.M43};
}

TEST(DepthPullTests, NoPullIsTheIdentity) {
    Qor::Matrix4x4 m = DepthPull({5, 6, 7}, 0, 0);
    Qor::Matrix4x4 identity = Qor::Matrix4x4::Identity();
    EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
}

TEST(DepthPullTests, PointsMoveTowardsTheCameraByTheFraction) {
    Qor::Vector3 camera{10, 0, 0};
    // 64 / 256 = a quarter of the way from (0, 0, 0) to the camera.
    Qor::Vector3 p = Apply(DepthPull(camera, 0, 64), {0, 0, 0});
    EXPECT_FLOAT_EQ(p.X, 2.5f);
    EXPECT_FLOAT_EQ(p.Y, 0);
    // Lines add 1/128: 2/256 + 2/256 = 1/64 of the way.
    Qor::Vector3 q = Apply(DepthPull(camera, 1, 2), {0, 64, 0});
    EXPECT_FLOAT_EQ(q.X, 10.0f / 64);
    EXPECT_FLOAT_EQ(q.Y, 63);
    // A line without offset still gets its pull; the camera itself stays in place.
    Qor::Vector3 c = Apply(DepthPull(camera, 1, 0), camera);
    EXPECT_FLOAT_EQ(c.X, 10);
}

} // namespace
} // namespace Qor::Engine::Render
