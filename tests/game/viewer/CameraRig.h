#pragma once
// The follow camera behind the player of the player tests' rig: the yard (or the terrace with its
// wall behind the player) in the rig's arena space, the real player stepped at 1/60 s, and the
// camera updated after every step as the level screen does. Also a projection of a point through
// a view-projection matrix written out by rows, to check matrices without the matrix code.

#include "game/viewer/FollowCamera.h"

#include "fixtures/CameraArena.h"
#include "tests/game/player/PlayerRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::ViewerTests {

using Yelt::Tests::Dt;

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// (x, y, z, 1) times the matrix, divided by w: normalised device coordinates.
inline Vector3 Project(const Matrix4x4& m, Vector3 p) {
    const float x = p.X * m.M11 + p.Y * m.M21 + p.Z * m.M31 + m.M41;
    const float y = p.X * m.M12 + p.Y * m.M22 + p.Z * m.M32 + m.M42;
    const float z = p.X * m.M13 + p.Y * m.M23 + p.Z * m.M33 + m.M43;
    const float w = p.X * m.M14 + p.Y * m.M24 + p.Z * m.M34 + m.M44;
    return {x / w, y / w, z / w};
}

class CameraRig : public Yelt::Tests::PlayerRig {
public:
    explicit CameraRig(const std::string& arena = Qor::Tests::PlayerArena::Name) {
        if (arena == Qor::Tests::CameraArena::Name || arena == Qor::Tests::CameraArena::BackName) {
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(Qor::Tests::CameraArena::MtoBytes());
            Space.Add(Formats::Mto::Read(bytes)->GetArena(arena));
            Space.SetActive({arena});
        }
    }

    // One player step, then the camera's.
    void Follow(std::int32_t steps = 1, float pitch = Yelt::FollowCamera::DefaultPitch) {
        for (std::int32_t i = 0; i < steps; ++i) {
            Step();
            Camera.Update(*Player, pitch, Input, Dt);
        }
    }

    // The camera's step alone, for a player placed by hand.
    void CameraStep(std::int32_t steps = 1, float pitch = Yelt::FollowCamera::DefaultPitch) {
        for (std::int32_t i = 0; i < steps; ++i) {
            Camera.Update(*Player, pitch, Input, Dt);
        }
    }

    // The rig owns the space; the camera's share of it owns nothing.
    Yelt::FollowCamera Camera{std::shared_ptr<Collision::ArenaSpace>(std::shared_ptr<void>(), &Space), 5};
};

} // namespace Qor::Game::ViewerTests
