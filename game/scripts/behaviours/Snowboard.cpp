/*
 * Turns one step of player input into board movement: steering sets the turn, turn and speed set
 * the sideways drift, and both velocities move the player, whose new position drives the rest.
 * Ground probes then give the slope that changes the speed, path following gives the direction the
 * heading is pulled to, and the board object is placed under the player last. The steps share
 * on_ground, turn, pitch and jump_state, so their order in Control matters: steering and speed use
 * the ground state left by the step before, while sounds, heading and animation use the fresh one.
 */
#include "game/scripts/behaviours/Snowboard.h"

#include "game/scripts/behaviours/RideNames.h"
#include "game/scripts/behaviours/Rides.h"
#include "game/scripts/behaviours/ScriptPaths.h"
#include "runtime/math/Approach.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {
namespace {

using Engine::Platform::Action;

constexpr float KeySteering = 4.0f;
constexpr float MouseSteeringGain = 0.05f;
constexpr float MaxTurn = 30.0f;
constexpr float Acceleration = 0.05f;
// Slow on purpose against Acceleration: coasting from 2.5 down to 1.5 takes about 360 ticks, while
// gaining the same amount takes 20.
constexpr float CruiseDecay = 0.0027778f;
// Negative because a positive turn is to the left and positive drift to the right. A full turn of
// 30 gives a drift of about 0.31 times the speed.
constexpr float DriftPerTurn = -0.01041625f;
constexpr float AirDriftDecay = 0.0055556f;
constexpr float SlopeGain = 0.066667f;
constexpr float ProbeReach = 4.0f;
constexpr float PitchRate = 90.0f;
constexpr float EarlyJumpTicks = 12.0f;
// Must stay above EarlyJumpTicks, or holding the key would jump again at each landing.
constexpr float JumpHoldAfterJump = 50.0f;
constexpr float CameraHeight = 4.5f;
// Objects the board never smashes: flags of the kinds that are no breakable obstacle.
constexpr std::uint32_t UnsmashableFlags = 0x40304000;
constexpr std::int32_t SmashDamage = 5;

float HorizontalDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

float Clamp(float value, float low, float high) {
    return ScalarMath::Min(ScalarMath::Max(value, low), high);
}

} // namespace

// The object must not be null. Both headings read the member, not the moved-from parameter, which
// works because ride is declared before them in the class.
Snowboard::Snowboard(IRideRuntime& runtime, std::shared_ptr<Objects::QorObject> object)
    : ride(std::move(object)), runtime(runtime), heading(ride->Yaw), path_heading(ride->Yaw) {}

void Snowboard::Control(Engine::Platform::Input& input, float dt) {
    Yelt::Yelt& player = Player();
    const float e = 30.0f * dt;
    // Takes off the lean that Place added for display. The turn has not changed since, so the same
    // amount comes off and the slope steps see the bare pitch.
    pitch -= 0.25f * std::fabs(turn);
    const bool locked = (ride->Flags & Rides::LockedFlag) != 0;
    turn = TurnDynamics(SteeringValue(input, locked, e), e);
    UpdateSpeed(locked, input, e);

    const Vector3 before = player.position;
    const float c = std::cos(ToRadians(heading));
    const float s = std::sin(ToRadians(heading));
    // Forward is (c, s) and right is (s, -c); the factor 30 turns units per tick into units per
    // second.
    player.SnowboardMove({30.0f * (c * speed + s * drift), 30.0f * (s * speed - c * drift), 0}, dt);
    GroundProbe(dt);
    SlopeTerm(e);
    Jump(input, !locked, e);
    Sounds(e);
    if (jump_state == 1) {
        player.StopFiring();
    } else {
        player.RideGun(input, dt);
    }
    FollowPath(before, e);
    UpdateHeading(dt, e);
    Place(dt);
    Smash();
    Animate(e);
}

float Snowboard::SteeringValue(const Engine::Platform::Input& input, bool locked, float e) const {
    if (locked) {
        return 0;
    }
    float s = 0;
    // Dividing by e cancels the e in TurnDynamics, so a mouse movement turns the board equally at
    // any step length: LookX 10 at e 0.5 gives s = 1, a result of 4 and 2 degrees of turn. The e >
    // 0 test guards the division.
    if (e > 0 && input.LookX != 0) {
        s = Clamp(input.LookX * MouseSteeringGain / e, -KeySteering, KeySteering);
    } else {
        const float m = Yelt::InputAxis(input, Action::TurnRight, Action::TurnLeft);
        const float u = Yelt::InputAxis(input, Action::StrafeRight, Action::StrafeLeft);
        s = std::fabs(u) < std::fabs(m) ? m : u;
    }
    return KeySteering * s;
}

// A positive s lowers the turn, so equal signs mean steering against the present turn: that snaps
// to 0 first, and the next step starts building the other side. Without steering the turn falls
// back by 3 degrees a tick.
float Snowboard::TurnDynamics(float s, float e) {
    if (s == 0) {
        steer_hold = 0;
        return ScalarMath::MoveTowards(turn, 0, 3.0f * e);
    }
    steer_hold += e;
    const int sign = ScalarMath::Sign(turn);
    if (sign != 0 && sign == ScalarMath::Sign(s)) {
        return 0;
    }
    // On the ground the steering fades in over 15 ticks: at 7.5 ticks held it has half its
    // strength, at 15 all of it. In the air it has full strength at once.
    const float k = on_ground && steer_hold < 15.0f ? steer_hold * 2.0f / 30.0f * s : s;
    return Clamp(turn - e * k, -MaxTurn, MaxTurn);
}

// In the air the speed is kept and only the drift fades. A locked board counts as holding forward.
// The limits bind only from their own side, so a downhill speed above TopSpeed is not cut while
// forward is held.
void Snowboard::UpdateSpeed(bool locked, const Engine::Platform::Input& input, float e) {
    if (!on_ground) {
        drift = ScalarMath::MoveTowards(drift, 0, AirDriftDecay * e);
        return;
    }
    const float h = locked ? 1.0f : Yelt::InputAxis(input, Action::Forward, Action::Back);
    if (turn != 0) {
        drift = turn * DriftPerTurn * speed;
    }
    if (h > 0) {
        if (speed < TopSpeed) {
            speed = std::min(speed + Acceleration * e, TopSpeed);
        }
    } else if (h < 0) {
        if (speed > SlowSpeed) {
            speed = std::max(speed - Acceleration * e, SlowSpeed);
        }
    } else if (speed >= CruiseSpeed) {
        speed = std::max(speed - CruiseDecay * e, CruiseSpeed);
    } else {
        speed = std::min(speed + Acceleration * e, CruiseSpeed);
    }
}

// Casts short vertical rays 4 units ahead of and behind the player; one hit is enough to count as
// grounded, with the player's own position standing in for the missing end. A rise of 2 over 8
// units gives a slope of 14 degrees, the same fall gives 346.
void Snowboard::GroundProbe(float dt) {
    const Vector3 p = Player().position;
    const float a = ToRadians(heading + turn);
    const Vector3 f{ProbeReach * std::cos(a), ProbeReach * std::sin(a), 0};
    auto probe = [this, p](Vector3 offset) {
        return runtime.Raycast(p + offset + Vector3{0, 0, 3}, p + offset - Vector3{0, 0, 0.01f});
    };
    const std::optional<RayHit> front = probe(f);
    const std::optional<RayHit> back = probe(-f);
    on_ground = front || back;
    if (!on_ground) {
        return;
    }
    const Vector3 d = front && back ? front->Point - back->Point : front ? front->Point - p : p - back->Point;
    const float slope = Wrap360(ToDegrees(std::atan2(d.Z, std::hypot(d.X, d.Y))));
    float target = slope;
    if (pitch > 45 && pitch < 180) {
        target = 45;
    } else if (pitch >= 180 && pitch < 315) {
        target = 315;
    }
    // Goes the shorter way round at 90 degrees a second at most: from 350 toward 10 with dt 0.1 it
    // moves 9 degrees up, to 359.
    pitch = Wrap360(Wrap180(pitch) + Clamp(Wrap180(target - pitch), -PitchRate * dt, PitchRate * dt));
}

// Pitches above 180 point downhill and have a negative sine, so the same subtraction speeds the
// board up there and slows it on a climb. At 330 it gains about 0.033 a tick, at 30 it loses as
// much.
void Snowboard::SlopeTerm(float e) {
    if (!on_ground) {
        return;
    }
    const float g = std::sin(ToRadians(pitch));
    if (speed < DownhillSpeed && pitch > 180) {
        speed = std::min(speed - SlopeGain * g * e, DownhillSpeed);
    } else if (speed > SlowSpeed && pitch > 0 && pitch <= 180) {
        speed = std::max(speed - SlopeGain * g * e, SlowSpeed);
    }
}

void Snowboard::Jump(const Engine::Platform::Input& input, bool allowed, float e) {
    Yelt::Yelt& player = Player();
    const bool blocked = runtime.CurrentArena() == RideNames::NoJumpArena && player.position.Y >= RideNames::NoJumpFromY;
    if (!(allowed && input.IsDown(Action::Jump) && !blocked)) {
        jump_hold = 0;
        return;
    }
    // A key pressed up to 12 ticks before landing still jumps on touchdown. After a jump the hold
    // count starts at 50, so the key has to be released before the next one.
    if (on_ground && jump_hold <= EarlyJumpTicks) {
        player.vertical_speed = JumpSpeed;
        player.position.Z += 1;
        player.on_ground = false;
        on_ground = false;
        jump_state = 1;
        jump_timer = 0;
        jump_hold = JumpHoldAfterJump;
    }
    jump_hold += e;
}

void Snowboard::Sounds(float e) {
    Audio::SoundMixer& mixer = runtime.Mixer();
    if (on_ground) {
        // Short hops under 15 ticks, half a second, land silently; likewise the slide sound
        // survives gaps under 7 ticks, so bumps don't chop it.
        if (air_time >= 15) {
            mixer.Play(RideNames::BoardLand, Audio::PlayPolicy::Restart);
        }
        air_time = 0;
        mixer.Play(RideNames::BoardSlide, Audio::PlayPolicy::Single);
        if (std::fabs(turn) > 22.5f) {
            mixer.Play(RideNames::BoardTurn, Audio::PlayPolicy::Single);
        } else {
            mixer.StopName(RideNames::BoardTurn);
        }
        return;
    }
    air_time += e;
    if (air_time >= 7 && mixer.IsPlaying(RideNames::BoardSlide)) {
        mixer.StopName(RideNames::BoardSlide);
        mixer.StopName(RideNames::BoardTurn);
    }
}

Vector3 Snowboard::PathPoint(float time) const {
    return ScriptPaths::Keyframe(runtime.ScriptData(), ride->Path, time) + ride->PathOrigin;
}

// Moves the path time forward to the point nearest the player and takes the heading from there.
// With no path, no keys or the end reached, path_heading keeps its last value and the board runs
// straight on.
void Snowboard::FollowPath(Vector3 before, float e) {
    if (ride->Path == 0) {
        return;
    }
    const std::uint32_t count = ScriptPaths::Count(runtime.ScriptData(), ride->Path);
    if (count == 0) {
        return;
    }
    const auto end = static_cast<float>(
        ScriptPaths::Duration(runtime.ScriptData(), ride->Path, static_cast<std::int32_t>(count - 1)));
    const float t = ride->PathTime;
    if (t >= end) {
        return;
    }
    Yelt::Yelt& player = Player();
    const Vector3 at = player.position;
    float f = t;
    // Whole ticks first, then fifths: from 10 with the nearest point at 12.4, it goes 11, 12, then
    // 12.2, 12.4. The search only goes forward, so the path time can't run back.
    for (const float step : {1.0f, 0.2f}) {
        while (f + step < end && HorizontalDistance(PathPoint(f + step), at) < HorizontalDistance(PathPoint(f), at)) {
            f += step;
        }
    }
    // Moving under 0.5 units a tick at a speed of at least SlowSpeed means something holds the
    // board; it is then pushed 2 units toward the path.
    const bool stuck = e > 0 && HorizontalDistance(before, at) / e < 0.5f && speed >= SlowSpeed;
    const bool changed = f != t;
    if (changed) {
        ride->PathTime = f;
        ride->PathStop = static_cast<std::int32_t>(std::nearbyint(f));
        const Vector3 d = PathPoint(f + 0.2f) - PathPoint(t);
        path_heading = ToDegrees(std::atan2(d.Y, d.X));
    }
    if (stuck) {
        const Vector3 toward = (changed ? PathPoint(t) : PathPoint(f + 0.2f)) - before;
        const float length = std::hypot(toward.X, toward.Y);
        if (length > 0) {
            player.SlideBy({2.0f * toward.X / length, 2.0f * toward.Y / length});
        }
    }
}

void Snowboard::UpdateHeading(float dt, float e) {
    Yelt::Yelt& player = Player();
    const float d = Wrap180(path_heading - heading);
    // Turning toward the path quickens the pull and turning away weakens it: 2.33 degrees a tick
    // at a full turn toward it, 0.33 at a full turn away, and a flat 0.4 in the air.
    const float c = on_ground ? std::max(1.33333f + 0.03333325f * (d < 0 ? -turn : turn), 0.0f) : 0.4f;
    heading = Wrap360(heading + Clamp(d, -e * c, e * c));
    player.yaw = Wrap360(player.yaw + Clamp(Wrap180(heading - player.yaw), -360.0f * dt, 360.0f * dt));
}

void Snowboard::Place(float dt) {
    Yelt::Yelt& player = Player();
    pitch = Wrap360(pitch + 0.25f * std::fabs(turn));
    ride->Position = player.position - Vector3{0, 0, 0.25f};
    ride->Yaw = Wrap360(heading + turn);
    ride->Pitch = Wrap180(pitch);
    player.camera_roll->Approach(Wrap180(ride->Roll), dt);
}

void Snowboard::Smash() {
    // Killing can change the contact list (the runtime's kill may delete): walk a copy.
    const std::vector<Yelt::ObjectRef> touching = Player().touching;
    for (Yelt::ObjectRef ref : touching) {
        const std::shared_ptr<Objects::QorObject> object = runtime.ObjectOf(ref);
        // The board itself is skipped since the player may be touching it. Each object smashed
        // costs the player its own SmashDamage.
        if (!object || object == ride || object->Dead || (object->Flags & UnsmashableFlags) != 0 ||
            object->Health < 1 || object->Health > Objects::QorObject::IndestructibleHealth) {
            continue;
        }
        runtime.KillObject(*object, 0);
        runtime.HurtPlayer(SmashDamage);
    }
}

// State 0 loops the eight riding frames, 1 is the jump, 2 the landing. The jump's timer waits at 5
// until touchdown, then the landing runs from 6 to 11; a jump of 3 ticks or less skips the
// landing.
void Snowboard::Animate(float e) {
    Yelt::Yelt& player = Player();
    jump_timer += e;
    if (jump_state == 0) {
        player.camera_height = CameraHeight;
        player.ride_animation =
            Yelt::Yelt::RideAnimation{RideNames::BoardAnimation, static_cast<float>(Yelt::WholePart(jump_timer) % 8)};
        return;
    }
    if (jump_state == 1) {
        jump_timer = std::min(jump_timer, 5.0f);
        // The vertical speed test keeps a probe that finds ground during the rise from ending the
        // jump.
        if (on_ground && player.vertical_speed <= 0) {
            if (jump_timer > 3) {
                jump_state = 2;
                jump_timer = 6;
            } else {
                jump_state = 0;
                jump_timer = 0;
            }
        }
    }
    if (jump_state == 2 && jump_timer >= 11) {
        jump_state = 0;
        jump_timer = 0;
        player.camera_height = CameraHeight;
    }
    if (jump_timer < 5) {
        // The camera sinks 0.2 for each whole tick, down to 3.7 at tick 4, then climbs back by one
        // unit a second.
        player.camera_height = CameraHeight - 0.2f * static_cast<float>(Yelt::WholePart(jump_timer));
    } else {
        player.camera_height = std::min(player.camera_height + e / 30.0f, CameraHeight);
    }
    player.ride_animation = Yelt::Yelt::RideAnimation{
        jump_state == 0 ? RideNames::BoardAnimation : RideNames::BoardJumpAnimation,
        static_cast<float>(Yelt::WholePart(jump_timer))};
}

void Snowboard::End() {
    Yelt::Yelt& player = Player();
    Audio::SoundMixer& mixer = runtime.Mixer();
    mixer.StopName(RideNames::BoardSlide);
    mixer.StopName(RideNames::BoardTurn);
    mixer.StopName(RideNames::BoardLand);
    const float h = ToRadians(player.yaw);
    const float c = std::cos(h);
    const float s = std::sin(h);
    // 33 against the player's 30 sends the board off a tenth faster than its rider. The player's
    // values are read before EndRide, which comes last.
    ride->Velocity = {33.0f * (c * speed + s * drift), 33.0f * (s * speed - c * drift), player.vertical_speed};
    ride->Gravity = 64;
    ride->Friction = 0;
    ride->Position = player.position;
    player.EndRide(30.0f * speed, 30.0f * drift);
}

} // namespace Qor::Game::Scripts
