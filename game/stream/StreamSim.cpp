/*
 * Advances the ride one step at a time. Step turns time into ticks, checks for a finish, updates
 * the fade and then moves the player, the other things and the camera, each stage using results of
 * the one before. Offsets X and Y are measured from the tube's centre line along the right and up
 * rows of its local frame, and Position is the world point made from them. Rescuer doubles as a
 * state flag: once set, steering, drift and wall hits stop and the player is drawn to the centre.
 */
#include "game/stream/StreamSim.h"

#include "runtime/math/Approach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Stream {

namespace {

constexpr float DegreesToRadians = 3.1415927f / 180.0f;
constexpr float TicksPerSecond = 30.0f;
constexpr float SteerRate = 180.0f;   // degrees per second
constexpr float SteerSpeed = 25.0f;   // units per second at full deflection
constexpr float DriftStrength = 100.0f;
constexpr float CentrePull = 6.25f;   // units per second back to the centre line
constexpr int BaseDamage[3] = {2, 2, 4};
constexpr int ExtraDamage[3] = {0, 1, 2};
constexpr const char* HurtSounds[7] = {"HURT1", "HURT2", "HURT3", "HURT4", "HURT5", "HURT6", "HURT7"};

// Truncation toward zero, saturated to 32 bits, NaN giving 0.
std::int64_t SaturatedTruncate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2 to the power 31, which a float holds exactly, unlike the largest 32-bit
    // integer. Testing before the cast matters because casting a value out of range is undefined.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

// The second fmod brings negative values into range: -5 with modulus 600 becomes 595, and 5
// becomes 605 and then 5 again.
float Wrap(float value, float modulus) { return std::fmod(std::fmod(value, modulus) + modulus, modulus); }

} // namespace

StreamSim::StreamSim(std::shared_ptr<StreamTube> tube, int pelmar, int difficulty, std::shared_ptr<WatcomRandom> random,
                     int health, AnimationTiming yelt, AnimationTiming zibbo, AnimationTiming chased)
    : Player(std::make_shared<Thing>(Thing{0.75f, 0, 0, TopSpeed, 90, 0})),
      Chased(std::make_shared<Thing>(pelmar != 0 ? Thing{5, 0, 0, 6.0f, 0, 0} : Thing{16, 0, 0, 5.48f, 0, 0})),
      Health(health), Tube(std::move(tube)), Pelmar(pelmar), Difficulty(std::clamp(difficulty, 0, 2)),
      Random(std::move(random)), YeltTiming(yelt), ZibboTiming(zibbo), ChasedTiming(chased) {
    // LightCount keeps the size of this first batch; spawns taken later during the ride join
    // Floaters without changing it.
    LightCount = TakeSpawns();
    UpdateCamera();
}

int StreamSim::TakeSpawns() {
    std::vector<Spawn> spawns = Tube->TakeSpawns();
    for (const Spawn& spawn : spawns) {
        Floaters.push_back({spawn, std::make_shared<Thing>(Thing{spawn.T, spawn.X, spawn.Y, spawn.Speed, 0, 0})});
    }
    return static_cast<int>(spawns.size());
}

void StreamSim::Step(float dt, int horizontal, int vertical) {
    Events.clear();
    Sounds.clear();
    if (Ended) {
        return;
    }
    if (!std::isnan(dt)) {
        dt = std::min(dt, 0.1f);
    }
    Elapsed += dt;
    // The part of a tick left over is carried on so that uneven frame times lose nothing: 0.05 s
    // makes 1.5 ticks, of which 1 is counted and 0.5 waits for the next step. RingTick cycles
    // through 0 to 31.
    const float ticks = TicksPerSecond * dt + TickFraction;
    const std::int64_t whole = SaturatedTruncate(ticks);
    TickFraction = ticks - static_cast<float>(whole);
    RingTick = static_cast<int>((RingTick + whole) & 31);
    // Checked before the fade so that a finish found here starts fading in this same step. A death
    // in MovePlayer comes later and begins to fade in the next one.
    CheckFinish();
    if (UpdateFade(dt)) {
        return;
    }
    MovePlayer(dt, horizontal, vertical);
    MoveThings(dt);
    UpdateCamera();
}

// Health of exactly 1 opens the finish early, since that is what TakeHit leaves when a hit would
// have been fatal on the Normal ride. A Pelmar ride then still waits for the tube's last segment.
void StreamSim::CheckFinish() {
    if (Health <= 0 || (Health != 1 && Tube->First < RescueSegment)) {
        return;
    }
    if (Pelmar != 0) {
        if (Tube->Next >= StreamTube::PelmarLastSegment) {
            FinishReached = true;
        }
        return;
    }
    if (!Rescuer) {
        StartRescue();
    }
    // MoveThings advances this time, so at 1 frame per tick the rescue lasts a little over 80 / 30
    // = 2.7 seconds.
    if (Rescuer->AnimTime > 80) {
        FinishReached = true;
    }
}

// Returns true on the step that ends the ride, and Step then moves nothing more. Fade changes by 1
// per second, rising to 1 at the start and falling once the finish is reached.
bool StreamSim::UpdateFade(float dt) {
    if (FinishReached) {
        Fade -= dt;
        if (Fade < 0) {
            Ended = true;
            Events.push_back(RideEnded);
            return true;
        }
    } else if (Fade < 1) {
        Fade = std::min(Fade + dt, 1.0f);
    }
    const float c = std::clamp(Fade, 0.0f, 2.0f);
    if (Health <= 0) {
        // Death starts at Fade 2 and so takes two seconds: at 1.5 the levels are 1, 1, 0.5, and at
        // 0.5 they are 1, 0.5, 1. The third level fills first, then the second empties.
        FadeLevels = c > 1 ? Fades{1, 1, 2 - c} : Fades{1, c, 1};
    } else if (Pelmar != 0) {
        FadeLevels = {1, std::min(c, 1.0f), 0};
    } else {
        FadeLevels = {std::min(c, 1.0f), 1, 0};
    }
    return false;
}

void StreamSim::MovePlayer(float dt, int horizontal, int vertical) {
    Thing& player = *Player;
    player.Speed = std::min(player.Speed + dt, TopSpeed);
    player.T += player.Speed * dt;
    // With First at 4 the tube advances once T passes 5.75. This happens at most once a step, and
    // the new segment's spawns are collected straight away.
    if (player.T - 0.75f > static_cast<float>(Tube->First + 1)) {
        Tube->Advance();
        TakeSpawns();
    }
    const AnimationTiming& timing = Rescuer ? ZibboTiming : YeltTiming;
    player.AnimTime += TicksPerSecond * dt * timing.FramesPerTick;
    if (!Rescuer && timing.FrameCount > 0) {
        player.AnimTime = std::fmod(player.AnimTime, static_cast<float>(timing.FrameCount));
    }
    // Up is still the camera's from the previous step, because UpdateCamera runs last.
    const Matrix3 frame = Tube->FrameAt(player.T, Up);
    Drift(frame, dt);
    const bool steering = !Rescuer && Health > 0;
    // Steer is called even without control, with zeros, so that yaw and pitch swing back to
    // straight ahead.
    Steer(dt, steering ? horizontal : 0, steering ? vertical : 0);
    const Vector3 centre = Tube->CentreAt(player.T);
    Position = centre + player.X * Row(frame, 0) + player.Y * Row(frame, 2);
    if (!Rescuer && Health > 0) {
        HitWall(centre, frame);
    }
}

// Heading trails the tube's direction, keeping three quarters of its old value each step. In a
// bend it therefore points partly sideways, and that part pushes the player toward the outer wall.
void StreamSim::Drift(const Matrix3& frame, float dt) {
    Thing& player = *Player;
    if (!Rescuer && Health > 0) {
        Heading = Vector3::Normalize(0.25f * Row(frame, 1) + 0.75f * Heading);
        player.X += Vector3::Dot(Row(frame, 0), Heading) * dt * DriftStrength;
        player.Y += Vector3::Dot(Row(frame, 2), Heading) * dt * DriftStrength;
    } else {
        player.X = ScalarMath::MoveTowards(player.X, 0, CentrePull * dt);
        player.Y = ScalarMath::MoveTowards(player.Y, 0, CentrePull * dt);
    }
}

// Yaw 90 is straight ahead, and steering right lowers it: after 0.25 s it reaches 45, where the
// sideways speed is 25 * cos 45, about 17.7 units per second.
void StreamSim::Steer(float dt, int horizontal, int vertical) {
    Thing& player = *Player;
    if (horizontal != 0) {
        player.Yaw = std::clamp(player.Yaw - SteerRate * static_cast<float>(horizontal) * dt, 45.0f, 135.0f);
    } else {
        player.Yaw = ScalarMath::MoveTowards(player.Yaw, 90, SteerRate * dt);
    }
    if (vertical != 0) {
        Pitch = std::clamp(Pitch + SteerRate * static_cast<float>(vertical) * dt, -45.0f, 45.0f);
    } else {
        Pitch = ScalarMath::MoveTowards(Pitch, 0, SteerRate * dt);
    }
    player.X += std::cos(player.Yaw * DegreesToRadians) * SteerSpeed * dt;
    player.Y += std::sin(Pitch * DegreesToRadians) * SteerSpeed * dt;
}

void StreamSim::HitWall(Vector3 centre, const Matrix3& frame) {
    Thing& player = *Player;
    const float penetration = Tube->WallPenetration(Position, player.T, WallMargin);
    if (penetration < 0) {
        return; // no contact (a NaN counts as one)
    }
    const float r2 = player.X * player.X + player.Y * player.Y;
    // On the centre line there is no direction to turn away from, and dividing by r would fail.
    // Otherwise the player is turned inward: a hit at the far right gives yaw 135, which steers
    // left.
    if (r2 > 0) {
        const float r = std::sqrt(r2);
        player.Yaw = 45 * player.X / r + 90;
        Pitch = -45 * player.Y / r;
    }
    // The penetration works as a fraction, so 0.1 shrinks both offsets to 0.9 of their size.
    // Position must then be rebuilt, because the bonus test and the camera read it.
    player.X *= 1 - penetration;
    player.Y *= 1 - penetration;
    Position = centre + player.X * Row(frame, 0) + player.Y * Row(frame, 2);
    const float slowed = player.Speed * 0.9f;
    player.Speed = slowed < HitSpeedFloor ? HitSpeedFloor : slowed;
    Events.push_back(WallHit);
    Sounds.emplace_back(HurtSounds[Random->Next() % 7]);
    if (Health > 0) {
        TakeHit();
    }
}

void StreamSim::TakeHit() {
    int damage = BaseDamage[Difficulty];
    // On difficulty 2 an odd draw costs 4 + 2 = 6 health and an even one 4. The draw is made on
    // difficulty 0 too, where the extra is 0, so it still moves the shared generator on.
    if ((Random->Next() & 1) == 1) {
        damage += ExtraDamage[Difficulty];
    }
    Health -= damage;
    if (Health > 0) {
        return;
    }
    if (Pelmar != 0) {
        Health = 0;
        FinishReached = true;
        Fade = 2;
        Events.push_back(PlayerDied);
    } else {
        Health = 1; // the Normal ride cannot be lost: the next step starts the rescue
    }
}

// False means the thing has left the stretch of tube that currently exists, and the caller then
// removes it.
bool StreamSim::AdvanceThing(Thing& thing, float dt) const {
    thing.T += thing.Speed * dt;
    thing.AnimTime += TicksPerSecond * dt;
    return Tube->Contains(thing.T);
}

void StreamSim::MoveThings(float dt) {
    std::erase_if(Floaters, [&](const Floater& floater) { return !AdvanceThing(*floater.Body, dt); });
    if (Chased) {
        if (!AdvanceThing(*Chased, dt)) {
            Chased.reset();
        } else if (Pelmar == 0) {
            CheckBonus();
        }
    }
    if (Rescuer) {
        Rescuer->AnimTime += TicksPerSecond * dt * ZibboTiming.FramesPerTick;
    }
}

// Health is set to BonusHealth, not increased by it. Dropping Chased makes the bonus a single
// event.
void StreamSim::CheckBonus() {
    if (Vector3::Distance(Position, Tube->PointAt(Chased->T, Chased->X, Chased->Y)) < 5) {
        Health = BonusHealth;
        Sounds.emplace_back("APPLE");
        Events.push_back(HealthBonus);
        Chased.reset();
    }
}

void StreamSim::StartRescue() {
    Rescuer = std::make_shared<Thing>();
    Sounds.emplace_back("RESCUE");
    Events.push_back(RescueStarted);
    // The player switches to the rescue animation's timing from here on, so its time restarts at
    // the first frame.
    Player->AnimTime = 0;
}

void StreamSim::UpdateCamera() {
    const float t = Player->T;
    const Vector3 ahead = Tube->CentreAt(t + 2);
    const Vector3 behind = Tube->CentreAt(t - 0.75f);
    // On a straight tube with the player centred, the point ahead is at +2 and the first term
    // lands at 2 - 2 * 1.375 = -0.75, the same as behind, so the eye sits 0.75 segments back.
    Eye = (ahead + (Position - ahead) * 1.375f) * 0.6f + behind * 0.4f;
    Look = Vector3::Normalize(ahead - Eye);
    // The previous Up seeds the new Right, and Up is then rebuilt from Right and Look. This keeps
    // the three axes perpendicular and lets the roll carry over smoothly between steps.
    Right = Vector3::Normalize(Vector3::Cross(Look, Up));
    Up = Vector3::Cross(Right, Look);
    // The first call has no earlier basis to compare with, so it stores one and leaves the
    // background where it is.
    if (PreviousBasis) {
        const auto& [r0, negativeUp0, l0] = *PreviousBasis;
        const Vector3 u0 = -negativeUp0;
        BackgroundScroll.X = Wrap(BackgroundScroll.X + 300 * (Up.X * r0.X - u0.X * Right.X), 600);
        BackgroundScroll.Y = Wrap(BackgroundScroll.Y + 180 * (Look.Z * u0.Z - l0.Z * Up.Z), 360);
    }
    PreviousBasis = std::make_tuple(Right, -Up, Look);
}

} // namespace Qor::Game::Stream
