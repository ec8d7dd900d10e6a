// Everything that is not walking: jumps and their early-release cut, gravity and the downhill
// push, the parachute and fans, ledge grabs and the climb, the hard landing, rolls and the helmet
// animations, slips, and the free flight of the developer console.

#include "game/player/Yelt.h"

#include "game/player/PlayerSounds.h"
#include "runtime/math/Approach.h"
#include "runtime/math/ScalarMath.h"

#include <array>
#include <cmath>

namespace Qor::Game::Yelt {
namespace {

using Audio::PlayPolicy;

// Moves the player while a jump, ledge, roll, slip or free flight takes the place of walking. The
// routines share position, vertical_speed, on_ground and state. Except in the climb and in free
// flight, a step first settles vertical_speed through pushes, gravity, parachute or fan and then
// calls UpdateFall, so the order of these calls matters. Ledge grabs, rolls and slips each have a
// starter that stops the gun and sets the state, and an update that carries the move to its end.
constexpr float Pi = 3.1415927f;
constexpr float JumpSpeed = 40.0f;
constexpr std::int32_t JumpHoldCounts = 6;
// Taken off for each hold count left at release: all 6 cost about 20, half the start speed, and 3
// cost about 10.
constexpr float EarlyReleaseCut = -3.333f;
constexpr float DownhillCap = 90.0f;
constexpr float ChuteOpeningSpeed = -16.0f;
constexpr float ChuteGlide = -21.33f;
constexpr float ChuteBrake = 256.0f;
constexpr float ChuteSinkSpeed = -8.0f;
constexpr float FanCeiling = 40.0f;
constexpr float BounceSpeed = -128.0f;
constexpr float LedgeReach = 4.6041665f;
constexpr float LedgeNormal = 0.85f;
constexpr float LedgeAngle = 30.0f;
constexpr float ClimbScale = 0.3541665f;
constexpr float RollSpeed = 12.0f;
constexpr float SlipStartSpeed = 50.0f;
constexpr float SlipGravity = 128.0f;
constexpr float FlySpeed = 60.0f;
constexpr float FlyTurboSpeed = 180.0f;

// The climb's height and forward offset keys, each spread over two ticks of 1/30 s.
constexpr std::array<float, 16> ClimbHeights = {0.374f, 0.326f, 0.292f, 0.311f, 0.677f, 1.263f, 2.754f, 4.172f,
                                                4.903f, 5.343f, 5.711f, 6.001f, 6.212f, 6.345f, 6.406f, 6.417f};
constexpr std::array<float, 16> ClimbOffsets = {0.685f,  0.383f,  0.167f,  0.254f,  0.635f,  1.053f,
                                                0.847f,  0.514f,  0.170f,  -0.125f, -0.501f, -0.825f,
                                                -1.066f, -1.221f, -1.293f, -1.305f};
constexpr std::int32_t ClimbKeys = 14;

} // namespace

// An input within 0.1 of zero counts as none. An input of 5 adds 25 a second, about 0.42 at 1/60
// s.
float ApproachSquared(float value, float input, float dt) {
    if (input > 0.1f) {
        return value + input * input * dt;
    }
    if (input < -0.1f) {
        return value - input * input * dt;
    }
    return ScalarMath::MoveTowards(value, 0.0f, 2.0f * dt);
}

// Only a release restores jump_ready, so a held key gives one jump, and landing with it still held
// gets the slope push instead. The step that starts a jump applies no gravity to the 40.
void Yelt::UpdateJump(const Input& input, Vector2 displacement, float dt) {
    bool slope = false;
    if (input.IsDown(Action::Jump)) {
        if (!on_ground) {
            UpdateChute(true, dt);
        } else {
            chute_open = false;
            if (jump_ready) {
                vertical_speed = JumpSpeed;
                jump_hold = JumpHoldCounts;
                jump_ready = false;
            } else {
                slope = true;
            }
        }
    } else {
        jump_ready = true;
        if (jump_hold > 0) {
            vertical_speed += static_cast<float>(jump_hold) * EarlyReleaseCut;
            jump_hold = 0;
        }
        if (!on_ground) {
            UpdateChute(false, dt);
        } else {
            chute_open = false;
            slope = true;
        }
    }
    if (slope) {
        SlopePush(displacement, dt, true);
    }
    UpdateFanLift(dt);
    UpdateFall(dt);
    // Cleared last, so that a Bounce keeps the parachute shut for one pass of this routine.
    bounced = false;
}

// A positive dot product of normal and move means downhill, and divided by the normal's Z it is
// the drop that follows the floor. With the normal (0.6, 0, 0.8), a move of 0.5 along X and 1/60
// s, that is 0.3 / 0.8 = 0.375, or 22.5 a second; without divide it is 18, uncapped.
void Yelt::SlopePush(Vector2 d, float dt, bool divide) {
    Vector3 n = floor_normal.Z < 0 ? -floor_normal : floor_normal;
    float a = n.X * d.X + n.Y * d.Y;
    if (n.Z > 0.25f && a > 0) {
        float forced = divide ? ScalarMath::Min(a / n.Z / dt, DownhillCap) : a / dt;
        vertical_speed = ScalarMath::Min(vertical_speed, -forced);
    }
    GravityStep(dt);
}

// A held key opens the parachute once the fall is faster than 16 or past the apex; release folds
// it unless a fan carries the player. in_fan dates from the step before, as UpdateJump asks the
// fan afterwards.
void Yelt::UpdateChute(bool jumpHeld, float dt) {
    if (jump_hold > 0) {
        // Rounded up, a step of 1/60 s costs a whole count, so 6 counts last 6 held steps in the
        // air.
        std::int32_t ticks = WholePart(std::ceil(30.0f * dt));
        jump_hold = jump_hold - ticks > 0 ? jump_hold - ticks : 0;
    }
    // A sink faster than 8 is braked to 8 without overshoot. From -16 at 1/60 s the pull gives
    // -16.36 and the brake -12.09; two steps later it rests at -8.
    auto glide = [this, dt] {
        vertical_speed += ChuteGlide * dt;
        if (vertical_speed < ChuteSinkSpeed) {
            vertical_speed = ScalarMath::Min(vertical_speed + ChuteBrake * dt, ChuteSinkSpeed);
        }
    };
    if (jumpHeld && !chute_open) {
        if (!bounced && (vertical_speed < ChuteOpeningSpeed || past_apex)) {
            chute_open = true;
            mixer.Play(Sounds::ChuteOut, PlayPolicy::Always);
            glide();
        } else {
            GravityStep(dt);
        }
    } else if (chute_open) {
        if (!bounced && (jumpHeld || in_fan)) {
            glide();
        } else {
            chute_open = false;
            GravityStep(dt);
        }
    } else {
        GravityStep(dt);
    }
}

// The loop starts at frame 4 of the Chute state, and the folding sound needs that loop running, so
// a parachute folded earlier closes silently.
void Yelt::UpdateChuteSound() {
    if (chute_open) {
        if (IsState(State::Chute) && anim_frame >= 4) {
            mixer.Play(Sounds::ChuteOn, PlayPolicy::Single);
        }
        return;
    }
    if (mixer.IsPlaying(Sounds::ChuteOn)) {
        mixer.StopName(Sounds::ChuteOn);
        mixer.Play(Sounds::ChuteIn, PlayPolicy::Always);
    }
}

// NaN from the hook means no lift; another value replaces vertical_speed and opens the parachute
// even without the key. Without lift or health the fan ends and a rise is capped at 40, which
// leaves a jump its full start speed.
void Yelt::UpdateFanLift(float dt) {
    if (FanLift && health > 0) {
        float v = FanLift(vertical_speed, dt);
        if (!std::isnan(v)) {
            vertical_speed = v;
            if (!chute_open) {
                chute_open = true;
                mixer.Play(Sounds::ChuteOut, PlayPolicy::Always);
            }
            if (!in_fan) {
                in_fan = true;
                fan_voice = mixer.PlayUnshared(Sounds::Fan);
            }
            return;
        }
    }
    mixer.Stop(fan_voice);
    fan_voice = 0;
    in_fan = false;
    if (!IsState(State::Knocked) && vertical_speed > FanCeiling) {
        vertical_speed = FanCeiling;
    }
}

// The sign is reversed: a strength of -0.25 adds 32 upward, while a positive one pushes down.
void Yelt::Bounce(float strength) {
    bounced = true;
    vertical_speed += BounceSpeed * strength;
}

// Looks for a face that a point 4.604 above the player crossed between p0 and the present
// position, 1, 2 and 3 units ahead. The first hit decides alone: if it is too steep, farther
// offsets are not tried.
bool Yelt::TryGrabLedge(Vector3 p0, float forwardInput) {
    if (!(forwardInput > 0) || !(vertical_speed <= -0.25f) || health == 0 || IsState(State::Knocked) ||
        IsState(State::GetUp) || IsState(State::Dead)) {
        return false;
    }
    Vector3 u = Facing();
    for (int k = 1; k <= 3; ++k) {
        Vector3 offset = u * static_cast<float>(k);
        Vector3 from{p0.X + offset.X, p0.Y + offset.Y, p0.Z + LedgeReach};
        Vector3 to{position.X + offset.X, position.Y + offset.Y, position.Z + LedgeReach};
        std::optional<Collision::ArenaSpace::SegmentHit> hit = arena_space.RayCastFirst(from, to);
        if (!hit) {
            continue;
        }
        const Formats::Arena::Node& node = hit->Bsp->NodeAt(hit->Bsp->NodeOfTriangle(hit->Triangle));
        if (std::fabs(node.Normal.Z) < LedgeNormal) {
            return false;
        }
        return GrabLedge(*hit, offset);
    }
    return false;
}

// Every test precedes the first change, so a refused grab leaves the player as it was. The wanted
// yaw is the edge's direction less 90 degrees: an edge along +Y asks for 0.
bool Yelt::GrabLedge(const Collision::ArenaSpace::SegmentHit& hit, Vector3 offset) {
    std::optional<Collision::Bsp::Surface> edge = hit.Bsp->TriangleSurface(hit.Triangle, hit.Point, hit.Point - offset);
    if (!edge) {
        return false;
    }
    Vector3 e = edge->Point;
    float heading = std::atan2(edge->Edge.Y, edge->Edge.X) * 180.0f / Pi - 90.0f;
    float difference = heading - yaw;
    // Wraps the difference to the range from -180 up to 180: a heading of -170 against a yaw of
    // 170 gives -340, which becomes 20 and passes the limit of 30.
    difference -= 360.0f * std::floor((difference + 180.0f) / 360.0f);
    if (!(std::fabs(difference) <= LedgeAngle)) {
        return false;
    }
    Vector3 u = Facing();
    if (!arena_space.SweepAt({e.X - u.X, e.Y - u.Y, e.Z + 2.5f}, {e.X + 0.5f * u.X, e.Y + 0.5f * u.Y, e.Z + 2.5f},
                             {0.5f, 0.5f, 2.0f})) {
        return false;
    }
    yaw = heading;
    position = {e.X - u.X, e.Y - u.Y, e.Z - LedgeReach};
    forward_speed = side_speed = vertical_speed = 0;
    on_ground = false;
    StopFiring();
    mixer.StopName(Sounds::ChuteOn);
    chute_open = false;
    // UpdateHang plays the ticks of state_time beyond this count, so an old count would hold back
    // and shorten the climb.
    hang_ticks = 0;
    SetState(State::Hang);
    return true;
}

void Yelt::UpdateHangOrCrash(float dt) {
    if (IsState(State::Hang)) {
        UpdateHang(dt);
        return;
    }
    state_time += dt;
    GravityStep(dt);
    UpdateFall(dt);
    FindTouching();
    // Counted in half frames. The animation waits at 8, which is frame 4, while the player still
    // falls with the parachute shut, and plays on after contact.
    float f2 = 2 * anim_frame;
    float n = 30.0f * dt + f2;
    if (f2 <= 8 && n >= 8 && !on_ground && vertical_speed <= 0 && !chute_open) {
        n = 8;
    }
    anim_frame = n / 2;
    if (anim_frame >= static_cast<float>(FramesOf(State::HardLand))) {
        SetState(State::Still);
    }
}

void Yelt::UpdateHang(float dt) {
    state_time += dt;
    std::int32_t ticks = WholePart(state_time * 30.0f) - hang_ticks;
    Vector3 u = Facing();
    for (std::int32_t k = 0; k < ticks; ++k) {
        // Ticks 0 and 1 use key 1, ticks 26 and 27 key 14. Each tick adds 0.354 of the key's
        // difference, so 28 ticks raise the player by (6.406 - 0.374) * 0.708 = 4.27 and carry it
        // 1.40 forward, without collision.
        std::int32_t i = (hang_ticks + 2) / 2;
        if (i <= ClimbKeys) {
            auto at = static_cast<std::size_t>(i);
            float dz = (ClimbHeights[at] - ClimbHeights[at - 1]) * ClimbScale;
            float df = (ClimbOffsets[at] - ClimbOffsets[at - 1]) * ClimbScale;
            position.X -= df * u.X;
            position.Y -= df * u.Y;
            position.Z += dz;
        }
        ++hang_ticks;
    }
    vertical_speed = 0;
    std::int32_t m = FramesOf(State::Hang);
    // The climb needs 28 ticks: 15 frames allow 29, while fewer frames end it early at steps of
    // 1/60 s. With no frames it ends at once.
    if (hang_ticks < 2 * m - 1) {
        anim_frame = static_cast<float>(std::min(hang_ticks / 2, m - 1));
    } else {
        SetState(State::Still);
    }
}

bool Yelt::TryRoll(const Input& input) {
    if (!beta_moves || !on_ground || health == 0 || IsState(State::Throw) || IsState(State::Knocked) ||
        IsState(State::GetUp) || on_plain_ride != 0) {
        return false;
    }
    bool left = input.IsDown(Action::RollLeft);
    if (!left && !input.IsDown(Action::RollRight)) {
        return false;
    }
    State roll = left ? State::RollLeft : State::RollRight;
    if (FramesOf(roll) == 0) {
        return false;
    }
    StopFiring();
    forward_speed = side_speed = 0;
    mixer.Play(Sounds::Roll, PlayPolicy::Always);
    SetState(roll);
    return true;
}

void Yelt::UpdateRoll(float dt) {
    // Kept because SetState replaces the state before the test for the finished helmet animation.
    State rolled = state;
    float n = static_cast<float>(std::max(FramesOf(state), 1));
    state_time += dt;
    anim_frame += 30.0f * dt;
    if (IsState(State::RollLeft) || IsState(State::RollRight)) {
        float s = IsState(State::RollLeft) ? -1.0f : 1.0f;
        // With 16 frames the roll ends after 15, half a second: 84.4 degrees and 6 units sideways.
        // The turn comes first, so the move follows the new yaw.
        yaw += 90.0f * s / n * 30.0f * dt;
        MoveWide(RightVector() * (RollSpeed * s * dt));
    }
    GravityStep(dt);
    UpdateFall(dt);
    FindTouching();
    if (anim_frame >= n - 1) {
        SetState(State::Still);
        if (rolled == State::HelmetOn) {
            EnterSniperMode();
        }
    }
}

void Yelt::StartSlip() {
    if (slipping || health == 0) {
        return;
    }
    slipping = true;
    slip_velocity = {0, 0};
    slip_target_speed = SlipStartSpeed;
    slip_normal = {0, 0, 1};
    slip_push = {0, 0};
    slip_air_time = 0;
    slip_timer = 0;
    StopFiring();
    chute_open = false;
    SetState(State::Slip);
}

void Yelt::SlipTimer() {
    if (slipping && slip_timer <= 0) {
        // 15 counts at 30 a second give half a second; calls while it runs do not extend it.
        slip_timer = 15;
    }
}

// Leaves the state to the caller. The cleared name makes the next slip start its loop again, since
// SlipAnimation compares names.
void Yelt::EndSlip() {
    slipping = false;
    slip_velocity = {0, 0};
    mixer.Stop(slip_voice);
    slip_voice = 0;
    slip_sound.clear();
}

void Yelt::SlipSpeed(Vector2 input, float dt) {
    slip_velocity.X = ApproachSquared(slip_velocity.X, input.X, dt);
    slip_velocity.Y = ApproachSquared(slip_velocity.Y, input.Y, dt);
}

bool Yelt::UpdateSlip(const Input& input, float dt) {
    if (!slipping) {
        return false;
    }
    if (health == 0) {
        EndSlip();
        return false;
    }
    if (slip_timer > 0) {
        slip_timer -= 30.0f * dt;
        if (slip_timer <= 0) {
            EndSlip();
            SetState(State::Fall);
            return false;
        }
    }
    if (on_ground) {
        // The blend is a fixed share per step, not per second: over a floor normal X of 0.5 the
        // value goes 0, 0.1, 0.18, and the push is ten times that.
        slip_normal.X = 0.2f * floor_normal.X + 0.8f * slip_normal.X;
        slip_normal.Y = 0.2f * floor_normal.Y + 0.8f * slip_normal.Y;
        slip_normal.Z = 0.5f * floor_normal.Z + 0.5f * slip_normal.Z;
        slip_air_time = 0;
        slip_push = {10.0f * slip_normal.X, 10.0f * slip_normal.Y};
        if (slip_push.LengthSquared() < 0.00001f && slip_velocity.X == 0 && slip_velocity.Y == 0) {
            EndSlip();
            SetState(State::Knocked);
            anim_frame = static_cast<float>(FramesOf(State::Knocked));
            return true;
        }
    } else {
        // More than 20 counts, two thirds of a second in the air, end the slip. Until then the
        // last floor push keeps acting.
        slip_air_time += 30.0f * dt;
        if (slip_air_time > 20) {
            EndSlip();
            SetState(State::Fall);
            return false;
        }
    }
    // Order matters from here: the push bends slip_velocity, SlipSpeedControl reads its length,
    // SlipSteer takes yaw from its direction and rebuilds it, and SlipMove spends it.
    SlipSpeed(slip_push, dt);
    camera_roll->Slip(slip_normal.X, slip_normal.Y, slip_normal.Z, std::cos(yaw * Pi / 180.0f),
                      std::sin(yaw * Pi / 180.0f), dt);
    float forward = InputAxis(input, Action::Forward, Action::Back);
    float speed = SlipSpeedControl(forward, dt);
    SlipSteer(input, speed, dt);
    SlipMove(dt);
    // The pull is 192 a second in all, three times GravityStep, and acts on the ground too.
    vertical_speed = ScalarMath::Max(vertical_speed - SlipGravity * dt - 64.0f * dt, -250.0f);
    UpdateFall(dt);
    FindTouching();
    SlipAnimation(forward, dt);
    UpdateMuzzleFlash(dt);
    return true;
}

void Yelt::SlipSteer(const Input& input, float speed, float dt) {
    if (std::fabs(slip_velocity.X) + std::fabs(slip_velocity.Y) > 0.5f) {
        yaw = std::atan2(slip_velocity.Y, slip_velocity.X) * 180.0f / Pi;
    }
    yaw += InputAxis(input, Action::TurnLeft, Action::TurnRight) * 45.0f * dt -
           std::clamp(input.LookX * 0.15f, -180.0f * dt, 180.0f * dt);
    Vector3 u = Facing();
    slip_velocity = {u.X * speed, u.Y * speed};
}

// The target caps the speed. Forward speeds up only a slide already at 15, and braking stops at
// 15. Back lowers the target by 25 a second but the speed by 15, so a slide at its target loses
// 25.
float Yelt::SlipSpeedControl(float forwardInput, float dt) {
    float target = slip_target_speed;
    float r = std::min(slip_velocity.Length(), target);
    if (forwardInput > 0) {
        target = std::min(target + 10.0f * dt, 80.0f);
        if (r >= 15) {
            r += 35.0f * forwardInput * dt;
        }
    } else if (forwardInput < 0) {
        if (r > 15) {
            r = std::max(r + 15.0f * forwardInput * dt, 15.0f);
        }
        target = std::max(target - 25.0f * dt, 15.0f);
    } else {
        target = ScalarMath::MoveTowards(target, SlipStartSpeed, 20.0f * dt);
    }
    slip_target_speed = target;
    return std::min(r, target);
}

void Yelt::SlipMove(float dt) {
    Vector2 d = slip_velocity * dt;
    if (d.X == 0 && d.Y == 0) {
        return;
    }
    Vector3 start = position;
    MoveWide({d.X, d.Y, 0});
    Vector2 m{position.X - start.X, position.Y - start.Y};
    auto blockedOn = [](float wanted, float made) {
        return (wanted > 0.5f && made < wanted / 2) || (wanted < -0.5f && made > wanted / 2);
    };
    if (!blockedOn(d.X, m.X) && !blockedOn(d.Y, m.Y)) {
        return;
    }
    float h = m.Length();
    float speed = slip_velocity.Length();
    // After a full stop the old direction is kept; speed is not 0 here, because the wanted move
    // was not. The new speed is the mean of both: 60 wanted and 12 made give 36.
    Vector2 direction = h != 0 ? m / h : slip_velocity / speed;
    slip_velocity = direction * (h / dt * 0.5f + speed * 0.5f);
}

void Yelt::SlipAnimation(float forwardInput, float dt) {
    state_time += dt;
    anim_frame += 30.0f * dt;
    State target = forwardInput > 0 ? State::SlideFast : (forwardInput < 0 ? State::SlideBrake : State::Slide);
    if (IsState(State::Slip)) {
        if (anim_frame >= static_cast<float>(FramesOf(State::Slip))) {
            SetState(target);
        }
    } else if (state != target) {
        SetState(target);
    }
    const char* name = IsState(State::SlideBrake) ? Sounds::SlideBrake : Sounds::Slide;
    if (slip_sound != name) {
        mixer.Stop(slip_voice);
        slip_voice = mixer.PlayUnshared(name);
        slip_sound = name;
    }
    mixer.SetPitch(slip_voice, IsState(State::SlideFast) ? 1.3605442f : 1.0f);
}

bool Yelt::UpdateFly(const Input& input, float dt) {
    bool turbo = input.IsDown(Action::Turbo);
    yaw = Steer(input, turbo, dt);
    float f = InputAxis(input, Action::Forward, Action::Back);
    float s = InputAxis(input, Action::StrafeRight, Action::StrafeLeft);
    float v = InputAxis(input, Action::Jump, Action::Down);
    float speed = turbo ? FlyTurboSpeed : FlySpeed;
    Vector3 u = Facing();
    // No collision is tested, and the axes are not normalised: forward and strafe together reach
    // about 84.9 instead of 60.
    position += Vector3{u.X * f + u.Y * s, u.Y * f - u.X * s, v} * (speed * dt);
    forward_speed = side_speed = vertical_speed = 0;
    on_ground = false;
    return true;
}

} // namespace Qor::Game::Yelt
