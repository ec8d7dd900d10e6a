/*
 * One bank angle in degrees is shared by three leaning operations and one levelling step. Each
 * leaning call sets held, which makes the next Update skip its levelling once.
 */
#include "game/player/CameraRoll.h"

#include "runtime/math/Approach.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Yelt {
namespace {

constexpr float Pi = 3.1415927f;
constexpr float MaxLean = 10.0f;

} // namespace

void CameraRoll::Update(float dt) {
    if (held) {
        held = false;
        return;
    }
    float r = std::fabs(roll);
    // Levelling slows as the angle shrinks: 10 degrees fall at 75 per second, 4 at 42. The floor
    // of 1.5 lets a small roll reach zero.
    float rate = 0.35f * r < 0.05f ? 1.5f : std::min(0.35f * r, 2.5f) * 30.0f;
    float step = rate * dt;
    roll = step >= r ? 0.0f : roll - static_cast<float>(ScalarMath::Sign(roll)) * step;
}

void CameraRoll::Turn(float turnInput, float forwardInput, float dt) {
    if (turnInput == 0 || forwardInput == 0) {
        return;
    }
    held = true;
    float step = 7.5f * dt;
    if (turnInput * forwardInput > 0) {
        roll += step;
        if (roll < 0) {
            roll += 2;
        }
        roll = std::min(roll, MaxLean);
    } else {
        roll -= step;
        if (roll > 0) {
            roll -= 2;
        }
        roll = std::max(roll, -MaxLean);
    }
}

void CameraRoll::Slip(float normalX, float normalY, float normalZ, float facingX, float facingY, float dt) {
    held = true;
    float k = std::pow(0.9f, 30.0f * dt);
    // Level ground, with normal (0, 0, 1), gives 90 degrees here and so a target roll of 0.
    float a = std::atan2(normalZ, facingY * normalX - facingX * normalY);
    roll = roll * k + (1 - k) * (90.0f - a * 180.0f / Pi);
}

void CameraRoll::Approach(float target, float dt) {
    held = true;
    roll = ScalarMath::MoveTowards(roll, target, 45.0f * dt);
}

} // namespace Qor::Game::Yelt
