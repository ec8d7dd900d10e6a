// The choice of the animation state at the end of a normal step, the holding states (throwing,
// knocked down, getting up, dead) and the animation clocks with the footsteps of the run.

#include "game/player/Yelt.h"

#include "game/player/PlayerSounds.h"

#include <array>
#include <cmath>

namespace Qor::Game::Yelt {
namespace {

using Audio::PlayPolicy;

constexpr float IdleAfter = 6.0f;
constexpr float ChuteOpeningSpeed = -16.0f;
constexpr float FallAfter = 0.15f;
// The throw leaves the hand as the clock passes from frame 7 to this one.
constexpr std::int32_t ThrowFrame = 8;

// Vertical speed thresholds of the jump animation's frames.
constexpr std::array<float, 16> JumpFrameSpeeds = {25, 26, 27, 20, 15, 13, 9, 6.6f, 4, 0.2f, -3, -6.3f, -10, -14, -17, -20};

// Gives a frame from 0 to count - 1 for negative input too: -1 of 20 is -1 % 20 = -1, then 19. The
// count must not be 0.
std::int32_t Wrap(std::int32_t frame, std::int32_t count) {
    return ((frame % count) + count) % count;
}

// Flooring first makes -0.5 frame -1, which Wrap then turns into the last frame when the run plays
// backward.
std::int32_t FloorFrame(float frame) {
    return WholePart(std::floor(frame));
}

} // namespace

void Yelt::ChooseState(float f, float s, float dt) {
    state_time += dt;
    air_time = on_ground ? 0.0f : air_time + dt;
    // Cleared on the ground and while rising without the chute, so each new jump finds its own
    // highest point.
    if (on_ground || (vertical_speed > 0 && !chute_open)) {
        past_apex = false;
    }
    // A holding state moves its own clock, so this return also skips AdvanceAnimation.
    if (UpdateLocks(dt)) {
        return;
    }
    float frame = anim_frame;
    std::int32_t n = FramesOf(state);
    if (on_ground) {
        float last = static_cast<float>(n - 1);
        if (InStates(State::Jump, State::Chute)) {
            mixer.Play(Sounds::Land, PlayPolicy::Always);
            ForceState(State::Land);
        } else if (f == 0 && s == 0 && IsState(State::Land) && frame < last) {
            // The landing plays to its end.
        } else if (f != 0 || std::fabs(forward_speed) > 1) {
            SetState(firing ? State::RunFire : State::Run);
        } else if (s != 0 || std::fabs(side_speed) > 1) {
            SetState(State::Side);
        } else if (std::fabs(turn_rate) > 1) {
            SetState(State::Turn);
        } else if (firing) {
            SetState(State::Shot);
        } else if (IsState(State::Idle) && frame < last) {
            // The idle plays to its end.
        } else if (!IsState(State::Still)) {
            ForceState(State::Still);
        } else if (state_time > IdleAfter) {
            ForceState(State::Idle);
        }
    } else {
        if (chute_open) {
            SetState(State::Chute);
        } else if (IsState(State::Chute)) {
            // The chute closed in the air: the flag is set and Fall starts, with its clock left
            // alone until the next step.
            chute_folded = true;
            ForceState(State::Fall);
            return;
        } else if (vertical_speed > 0 && !InStates(State::Jump, State::Fall)) {
            ForceState(std::fabs(forward_speed) > 1 ? State::RunJump : State::Jump);
        } else if (!(vertical_speed < ChuteOpeningSpeed) || IsState(State::Jump) || IsState(State::RunJump)) {
            // Rising, falling slowly, or in a jump: the state stays.
        } else if (air_time >= FallAfter || IsState(State::Fall)) {
            SetState(State::Fall);
        }
    }
    AdvanceAnimation(dt);
}

// Returns true while a holding state keeps the player; false lets ChooseState pick a state in the
// same step. Death comes first and overrides the others, but only on the ground.
bool Yelt::UpdateLocks(float dt) {
    if (health == 0 && on_ground) {
        LeaveSniperMode(false);
        StopGun();
        hurt_flash = 0;
        SetState(State::Dead);
        return true;
    }
    if (IsState(State::Throw)) {
        if (!on_ground) {
            return false;
        }
        std::int32_t n = FramesOf(State::Throw);
        if (anim_frame >= static_cast<float>(n - 1)) {
            return false;
        }
        float old = anim_frame;
        anim_frame += 30.0f * dt;
        // Comparing whole frames before and after the step throws once: 7.6 to 8.1 throws, 8.1 to
        // 8.6 does not. A long step from 6.9 to 8.2 still throws.
        if (WholePart(old) <= ThrowFrame - 1 && WholePart(anim_frame) >= ThrowFrame && ThrowItem) {
            ThrowItem();
        }
        return true;
    }
    if (IsState(State::Knocked)) {
        anim_frame += 30.0f * dt;
        auto n = static_cast<float>(FramesOf(State::Knocked));
        if (anim_frame < n) {
            return true;
        }
        float old = anim_frame;
        knock_velocity = {0, 0};
        SetState(State::GetUp);
        // The overshoot carries over, so no time is lost: with 20 frames, 20.3 becomes 0.3 of
        // GetUp. It is written after SetState so that it is the value that stays.
        anim_frame = old - n;
        return true;
    }
    if (IsState(State::GetUp)) {
        anim_frame += 30.0f * dt;
        if (anim_frame < static_cast<float>(FramesOf(State::GetUp))) {
            return true;
        }
        SetState(State::Still);
        return false;
    }
    return false;
}

void Yelt::AdvanceAnimation(float dt) {
    switch (state) {
    case State::Run:
    case State::RunFire: {
        std::int32_t n = FramesOf(state);
        if (n <= 0) {
            // A model without the run animation keeps its clock.
            return;
        }
        // The clock itself is never wrapped here; only the two frames handed to Footsteps are.
        std::int32_t previous = Wrap(FloorFrame(anim_frame), n);
        anim_frame += dt * RunAnimationRate() * 30.0f;
        Footsteps(previous, Wrap(FloorFrame(anim_frame), n));
        return;
    }
    case State::Turn:
        // The frame follows the angle, not time: each 45 of yaw runs through the animation once,
        // so 10 frames at yaw 90 give 20.
        anim_frame = static_cast<float>(FramesOf(State::Turn)) * yaw / 45.0f;
        return;
    case State::Jump:
    case State::RunJump:
        AdvanceJumpAnimation(dt);
        return;
    default:
        anim_frame += 30.0f * dt;
        return;
    }
}

// Two lines that meet at forward speed 20, where the rate is 1: standing gives 0.25, speed 30
// gives 1.125. Moving backward negates the rate, except in Run with beta_moves.
float Yelt::RunAnimationRate() const {
    float g = std::fabs(forward_speed) / 30.0f * 1.5f;
    float r = g <= 1 ? 0.75f * g + 0.25f : 0.25f * g + 0.75f;
    if (forward_speed < 0 && !(IsState(State::Run) && beta_moves)) {
        r = -r;
    }
    return r;
}

void Yelt::Footsteps(std::int32_t previousFrame, std::int32_t newFrame) {
    // Several steps can stay on one frame; without this test the sound would repeat in each.
    if (previousFrame == newFrame) {
        return;
    }
    bool firingRun = IsState(State::RunFire);
    if (newFrame == (firingRun ? 4 : 0)) {
        mixer.Play(foot_toggle ? Sounds::Foot3 : Sounds::Foot1, PlayPolicy::Always);
    }
    if (newFrame == (firingRun ? 17 : 13)) {
        mixer.Play(foot_toggle ? Sounds::Foot4 : Sounds::Foot2, PlayPolicy::Always);
        // Flipped only after the second foot, so the pairs Foot1, Foot2 and Foot3, Foot4 take
        // turns.
        foot_toggle = !foot_toggle;
    }
}

// The clock plays the take-off up to the hold frame; from there the vertical speed picks the
// frame.
void Yelt::AdvanceJumpAnimation(float dt) {
    bool standing = IsState(State::Jump);
    float hold = standing ? 10.0f : 7.0f;
    if (anim_frame < hold) {
        anim_frame = std::min(anim_frame + 30.0f * dt, hold);
        return;
    }
    std::int32_t last = standing ? 16 : 12;
    std::int32_t c = WholePart(anim_frame);
    if (c < last) {
        for (std::int32_t i = std::max(c, 0); i < last; ++i) {
            // The search starts at the current frame, so the animation never steps back. Standing
            // at frame 10 with speed -5, -3 is not below it but -6.3 is, giving frame 11. When no
            // entry is below the speed, Fall follows.
            if (JumpFrameSpeeds[static_cast<std::size_t>(i)] < vertical_speed) {
                anim_frame = static_cast<float>(i);
                past_apex = past_apex || vertical_speed <= 0;
                return;
            }
        }
        c = last;
    }
    anim_frame = static_cast<float>(c);
    past_apex = past_apex || vertical_speed <= 0;
    SetState(State::Fall);
}

} // namespace Qor::Game::Yelt
