/*
 * Carries one missile from launch to disappearance through State, which goes from 0 to 1 to 2 and
 * never back. Update first moves the missile and records its trails in every state, and only then
 * lets the state decide on timing, steering and the result.
 */
#include "game/fall/FallMissile.h"

#include "game/fall/FallConstants.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Fall {

namespace {

constexpr float MissileSpeed = 250.0f;
constexpr float LaunchTicks = 60.0f;
constexpr float PassedTicks = 60.0f;

} // namespace

FallMissile::FallMissile(float spread, Random& random) : Timer(LaunchTicks) {
    const float angle = random.NextSingle() * TwoPi;
    // Sideways and upward speed are both 250, so the launch leans 45 degrees at about 354 in
    // total.
    Velocity = {std::sin(angle) * MissileSpeed, std::cos(angle) * MissileSpeed, MissileSpeed};
    const float aimX = spread * (2 * random.NextSingle() - 1);
    const float aimY = spread * (2 * random.NextSingle() - 1);
    AimOffset = {aimX, aimY};
}

std::int32_t FallMissile::Update(float dt, std::int32_t ticks, Vector3 player) {
    Position.X += dt * Velocity.X;
    Position.Y += dt * Velocity.Y;
    Position.Z += dt * Velocity.Z;
    if (Position.Z < 0.75f * player.Z) {
        Position.Z += 3 * Velocity.Z * dt; // climbs four times as fast below three quarters of the way
    }
    // One sample per tick, not per frame: 3 ticks store the same position three times.
    for (std::int32_t i = 0; i < ticks; ++i) {
        PositionTrail.push_back(Position);
        VelocityTrail.push_back(Velocity);
    }
    if (PositionTrail.size() > TrailLength) {
        const auto surplus = static_cast<std::ptrdiff_t>(PositionTrail.size() - TrailLength);
        PositionTrail.erase(PositionTrail.begin(), PositionTrail.begin() + surplus);
        VelocityTrail.erase(VelocityTrail.begin(), VelocityTrail.begin() + surplus);
    }
    if (State == 0) {
        Timer -= static_cast<float>(ticks);
        if (Timer <= 0) {
            State = 1;
        }
        return Flying;
    }
    if (State == 2) {
        Timer += static_cast<float>(ticks);
        return Timer > PassedTicks ? Gone : Flying;
    }
    const float dz = player.Z - Position.Z;
    if (dz <= -5) {
        State = 2;
        Timer = 0;
        return PassedNow;
    }
    // A gap of 450 aims 2 seconds ahead; from 2250 on the lead stays at 10.
    const float lead = std::min(dz / 225.0f, 10.0f); // seconds ahead to aim at
    Vector3 aim{player.X + AimOffset.X - Position.X, player.Y + AimOffset.Y - Position.Y,
                player.Z + lead * PlayerFallSpeed - Position.Z};
    if (aim != Vector3{}) {
        aim = Vector3::Normalize(aim);
    }
    // Makes steering independent of frame rate: 1/30 second keeps 0.8 of the velocity, 1/15 keeps
    // 0.64.
    const float keep = std::pow(0.8f, 30 * dt);
    Velocity = keep * Velocity + (1 - keep) * MissileSpeed * aim;
    return Flying;
}

} // namespace Qor::Game::Fall
