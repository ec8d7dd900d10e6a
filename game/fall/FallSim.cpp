/*
 * Advances the fall frame by frame: Step turns the frame time into whole ticks, then runs the
 * scripted intro or the main step until State leaves Running. Motion is scaled by dt, while
 * countdowns and random rolls go by ticks, so a short frame can move things with no tick passing.
 * The main step moves the player and camera first because the hazards test against those new
 * positions. A radar sighting queues missiles, a missile hit lowers the health, and zero health
 * starts a dying phase timed by FlickerLevel. Each draw from the shared generator shifts the later
 * ones, so reordering calls changes a seeded run.
 */
#include "game/fall/FallSim.h"

#include "game/fall/FallConstants.h"

#include "runtime/math/Approach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Qor::Game::Fall {

namespace {

// These five tables are indexed by Difficulty; the constructor combines each entry with FallIndex,
// so both must be clamped before use.
constexpr float BeamFactor[3] = {0.1f, 0.2f, 0.33333334f};
constexpr std::int32_t MissileDivisor[3] = {5, 3, 2};
constexpr float SpreadBase[3] = {7.5f, 6.5f, 5.5f};
constexpr std::int32_t MissileGapStep[3] = {1, 3, 5};
constexpr std::int32_t RadarGapStep[3] = {3, 7, 9};

constexpr float TurnSpeed = 200.0f / 17.0f;     // the immediate turn against the motion
constexpr float SteerAcceleration = 6000.0f / 17.0f;
constexpr float TopSpeed = 2000.0f / 17.0f;
constexpr float ZibboFallSpeed = -2000.0f / 27.0f;
constexpr float SteeringEnds = 30.0f;  // seconds: no steering, drops or hits after this
constexpr float FadeStarts = 31.0f;
constexpr float FallEnds = 33.0f;
// Half extents around the player's position, so the box measures 8 by 8 by 10.
constexpr Vector3 HitBoxHalf{4, 4, 5};

// Truncation toward zero, saturated to 32 bits, NaN giving 0.
std::int32_t WholeTicks(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The bound is 2^31 because the largest 32-bit integer has no exact float; casting a value
    // outside the range would be undefined behaviour.
    if (value >= 2147483648.0f) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// The frame of a looping clock; a timing without frames shows frame 0.
float Wrap(float frame, std::int32_t count) { return count > 0 ? std::fmod(frame, static_cast<float>(count)) : 0.0f; }

// One axis of the steering: an immediate turn when pressing against the motion, acceleration up
// to the top speed, braking at the same rate when released.
float SteerAxis(float velocity, float steering, float dt) {
    const int s = ScalarMath::Sign(steering);
    const float step = SteerAcceleration * dt;
    // Pressing against the motion drops the old speed at once: at -100 with steering +1 the result
    // is +11.76, whatever dt is.
    if (s != 0 && velocity * static_cast<float>(s) < 0) {
        return static_cast<float>(s) * TurnSpeed;
    }
    if (s != 0) {
        return std::clamp(velocity + static_cast<float>(s) * step, -TopSpeed, TopSpeed);
    }
    // Without this test a braking step larger than the remaining speed would push the velocity
    // past zero and make it swing around rest.
    if (step >= std::fabs(velocity)) {
        return 0;
    }
    return velocity - static_cast<float>(ScalarMath::Sign(velocity)) * step;
}

// Keeps a coordinate inside [-limit, limit], stopping the motion at the side.
void ClampAxis(float& position, float& velocity, float limit) {
    if (std::fabs(position) > limit) {
        position = std::copysign(limit, position);
        velocity = 0;
    }
}

// The item must not be a reference into the same list, since erasing shifts the elements it is
// compared with. The callers pass pointers from a copy of the list, which also keeps the object
// alive after its removal.
template <typename T>
void Remove(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item) {
    std::erase(list, item);
}

} // namespace

// The clamped FallIndex and Difficulty are fixed here, and the hazard settings derive from them
// once. On Hard in the last fall (index 4) a salvo has 4 / 2 + 2 = 4 missiles before the random
// extra, the spread is 5.5 - 4 = 1.5, the missile gap 32 - 20 = 12 ticks and the radar gap 63 - 36
// = 27 ticks.
FallSim::FallSim(const FallSetup& setup, std::shared_ptr<Qor::Random> random)
    : FallIndex(std::clamp(setup.FallIndex, 0, 4)), Difficulty(std::clamp(setup.Difficulty, 0, 2)),
      PickupNames(setup.PickupNames), FallTiming(setup.Fall), HitTiming(setup.Hit), ZibboTiming(setup.Zibbo),
      RandomSource(std::move(random)), NamesToDrop(setup.PickupNames) {
    const auto d = static_cast<std::size_t>(Difficulty);
    BeamSpeed = (BeamFactor[d] * static_cast<float>(FallIndex) + 1) * 117.64706f;
    MissileCount = FallIndex / MissileDivisor[d] + 2;
    Spread = SpreadBase[d] - static_cast<float>(FallIndex);
    MissileGap = 32 - MissileGapStep[d] * FallIndex;
    RadarGap = 63 - RadarGapStep[d] * FallIndex;
    Inventory = std::make_shared<Yelt::Inventory>();
    Inventory->difficulty = Difficulty;
}

void FallSim::Sound(const std::string& name) const {
    if (OnSound) {
        OnSound(name);
    }
}

void FallSim::Step(float dt, float steerX, float steerY) {
    if (State != Running) {
        return;
    }
    // A long stall is cut to a tenth of a second, which limits a frame to three whole ticks and
    // keeps the movement steps small.
    dt = std::min(dt, 0.1f);
    // The fraction carries over between frames so that no time is lost: at 60 frames a second each
    // frame adds half a tick, and every second frame yields one.
    TickRemainder += TicksPerSecond * dt;
    const std::int32_t ticks = WholeTicks(TickRemainder);
    TickRemainder -= static_cast<float>(ticks);
    Ticks = ticks;
    if (IntroTicks > 0) {
        Intro(ticks);
    } else {
        MainStep(dt, ticks, steerX, steerY);
    }
}

void FallSim::Intro(std::int32_t ticks) {
    IntroTicks -= ticks;
    const std::int32_t left = std::max(IntroTicks, 0);
    const std::int32_t t = IntroTicks;
    // IntroTicks counts down from 150, so a larger t is earlier. Fade goes from 0 at 150 through
    // 0.5 at 120 to 1 at 90.
    if (t > 90) {
        Brightness = 1;
        Fade = 1 - static_cast<float>(left - 90) / 60.0f; // fade in from black over the first 60 ticks
        if (t >= 120) {
            Camera = {};
            return;
        }
    } else if (t >= 60) {
        Brightness = 1;
        Fade = 1;
    } else {
        Brightness = static_cast<float>(left) / 60.0f; // washes to white over the last 60 ticks
        Fade = 1;
    }
    // The wind rises in steps of 256 every five ticks through the integer division: 0 at 119 left,
    // 1536 at 90 left, then 3072 from 60 on, the value BeginFall also sets.
    WindSpeed = (t == 60 || t <= 59) ? 3072 : ((120 - left) / 5) * 256;
    ZoomFrame = (ZoomFrame + ticks) % 16;
    Camera = {};
    if (t > 89) {
        return;
    }
    AnimationOn = true;
    AdvanceAnimation(ticks);
    // The entrance takes 60 ticks, from 90 left to 30 left, and then holds. The curve starts fast
    // and slows down: halfway, e = 0.5 gives g = 0.75, which puts the player at (-7.5, -2.5,
    // -7.5). It ends 10 below the camera, the same distance MainStep keeps.
    const float e = std::min(static_cast<float>(90 - left) / 60.0f, 1.0f);
    const float g = 1 - (1 - e) * (1 - e);
    Position = {-30 + 30 * g, -10 + 10 * g, -10 * g};
    if (IntroTicks <= 0) {
        BeginFall(); // ticks beyond the intro's end are dropped
    }
}

void FallSim::BeginFall() {
    IntroTicks = 0;
    FallTime = 0;
    // The first radar beam comes after 7 to 22 ticks. The pickup countdown is drawn only when
    // there are names to drop, so an empty list also changes the later random numbers.
    RadarCountdown = RandomSource->Next(16) + 7;
    if (!NamesToDrop.empty()) {
        PickupCountdown = RandomSource->Next(32) + 31;
    }
    WindSpeed = 3072;
    Position = {0, 0, StartHeight};
    if (FallIndex >= 4) {
        ZibboPosition = {0, 0, StartHeight + 20};
        ZibboActive = true;
    } else if (FallIndex == 0 && OnMessage) {
        OnMessage("FALL_T1");
    }
}

void FallSim::AdvanceAnimation(std::int32_t ticks) {
    const bool hit = Animation == 1;
    const AnimationTiming& timing = hit ? HitTiming : FallTiming;
    AnimationFrame += static_cast<float>(ticks) * timing.FramesPerTick;
    if (AnimationFrame >= static_cast<float>(timing.FrameCount)) {
        // A hit animation plays once and returns to the fall animation at frame 0, dropping the
        // overshoot; the fall animation loops and keeps it.
        if (hit && !Dying) {
            Animation = 0;
            AnimationFrame = 0;
        } else {
            AnimationFrame = Wrap(AnimationFrame, timing.FrameCount);
        }
    }
}

// Runs one frame of the fall after the intro. The camera is placed before the pickups because they
// are removed once above it, and the missiles follow the radar so that a sighting can launch in
// the same frame.
void FallSim::MainStep(float dt, std::int32_t ticks, float steerX, float steerY) {
    FallTime += dt;
    MovePlayer(dt, ticks, steerX, steerY);
    if (FallTime > SteeringEnds) {
        // The speed climbs from -66.67 to 0 in two seconds, so the camera stops about 32 seconds
        // into the fall. The wind follows it down from 66.67 * 46.08 = 3072 to 0.
        CameraSpeed = std::min(CameraSpeed + 33.333332f * dt, 0.0f); // the camera brakes to a halt
        WindSpeed = static_cast<std::int32_t>(CameraSpeed * -46.08f);
        Camera.Z += dt * CameraSpeed;
    } else {
        Camera.Z = Position.Z + 10;
    }
    Camera.X = 0.85f * Position.X;
    Camera.Y = 0.85f * Position.Y;

    UpdateRadar(dt, ticks);
    UpdateMissiles(dt, ticks);
    UpdateExplosions(ticks);
    UpdatePickups(dt, ticks);
    UpdateZibbo(dt, ticks);

    if (Dying) {
        // FlickerLevel starts at 3 and loses one per second here. The red fills in 51 ticks during
        // the first two seconds, and the picture fades out during the last one.
        if (FlickerLevel >= 1) {
            RedOut = std::min(RedOut + static_cast<float>(ticks) / 51.0f, 1.0f);
        }
        FlickerLevel -= dt;
        Brightness = 1;
        Fade = std::clamp(FlickerLevel, 0.0f, 1.0f);
        if (FlickerLevel <= 0) {
            State = Died;
        }
    } else {
        UpdateFlicker(dt, ticks);
        // The closing fade is 1 at 31 seconds, 0.5 at 32 and 0 at 33, when the fall finishes.
        Fade = FallTime > FadeStarts ? std::max(1 - (FallTime - FadeStarts) / 2, 0.0f) : 1.0f;
        Brightness = std::clamp(FlickerLevel, 0.0f, 1.0f);
    }
    ZoomFrame = (ZoomFrame + ticks) % 16;
    CloudPhase = std::fmod(CloudPhase + 0.5f * static_cast<float>(ticks), 8.0f);
    // Dying excludes finishing, so a player hit fatally just before 30 seconds still ends as Died
    // even if the 33 seconds run out first.
    if (!Dying && State == Running && FallTime > FallEnds) {
        State = Finished;
    }
}

void FallSim::MovePlayer(float dt, std::int32_t ticks, float steerX, float steerY) {
    AdvanceAnimation(ticks);
    if (FallTime <= SteeringEnds && !Dying) {
        Velocity.X = SteerAxis(Velocity.X, steerX, dt);
        Velocity.Y = SteerAxis(Velocity.Y, steerY, dt);
    } else if (FallTime > SteeringEnds) {
        if (!FinishSoundPlayed) {
            FinishSoundPlayed = true;
            Sound("K_FINISH");
        }
        // The offset is frozen for all ticks of the frame. Each tick halves the velocity and
        // subtracts the offset, so it settles at minus twice the offset: from rest at offset 10 it
        // goes -10, -15, -17.5 towards -20.
        const Vector3 start = Position;
        for (std::int32_t i = 0; i < ticks; ++i) { // drawn back to the centre line
            Velocity.X = (Velocity.X - 2 * start.X) * 0.5f;
            Velocity.Y = (Velocity.Y - 2 * start.Y) * 0.5f;
        }
    }
    Position.X += dt * Velocity.X;
    Position.Y += dt * Velocity.Y;
    ClampAxis(Position.X, Velocity.X, HalfWidth);
    ClampAxis(Position.Y, Velocity.Y, HalfHeight);
    Position.Z += dt * PlayerFallSpeed;
    Velocity.Z = PlayerFallSpeed;
}

// Moves FlickerLevel to its target, then returns a lowered target to 1. Launches, sightings and
// hits disturb these shared values from outside. A level above 1, as after a hit, shows as full
// brightness until it has come down.
void FallSim::UpdateFlicker(float dt, std::int32_t ticks) {
    if (FallTime < 1) {
        FlickerLevel = FallTime; // the white wash of the intro's end clears over a second
        return;
    }
    if (std::fabs(FlickerLevel - FlickerTarget) > 0.00001f) {
        FlickerLevel = ScalarMath::MoveTowards(FlickerLevel, FlickerTarget, dt * FlickerRate);
        return;
    }
    if (FlickerTarget < 1) {
        FlickerTarget = 1.0f;
        FlickerRate = 0.5f;
        return;
    }
    // At full brightness each tick has a 1 in 32 chance of a small dip to 0.9. The roll stops at
    // the first success, so the number of draws depends on the outcome.
    for (std::int32_t i = 0; i < ticks; ++i) {
        if (RandomSource->Next(32) == 0) {
            FlickerTarget = 0.9f;
            FlickerRate = 0.5f;
            break;
        }
    }
}

void FallSim::UpdateZibbo(float dt, std::int32_t ticks) {
    if (!ZibboActive) {
        return;
    }
    ZibboTicks += static_cast<float>(ticks);
    // The frame is computed from the total ticks instead of being stepped, so the running clock
    // itself is never wrapped.
    ZibboFrame = Wrap(ZibboTicks * ZibboTiming.FramesPerTick, ZibboTiming.FrameCount);
    ZibboPosition.Z += dt * ZibboFallSpeed;
    if (!ZibboSoundPlayed && ZibboPosition.Z < Position.Z) {
        ZibboSoundPlayed = true;
        Sound("ZIBBO");
    }
}

// ----- Hazards -----

Vector2 FallSim::RandomPoint() {
    // X is drawn before Y, and the order matters for a seeded run. A draw of 0.75 lands halfway
    // from the centre to the positive side.
    const float x = (2 * RandomSource->NextSingle() - 1) * HalfWidth;
    const float y = (2 * RandomSource->NextSingle() - 1) * HalfHeight;
    return {x, y};
}

void FallSim::UpdateRadar(float dt, std::int32_t ticks) {
    // A beam that starts now goes straight on into its first phase in this frame. The time limit
    // in StartRadar holds back only new beams; one already active runs on.
    if (!RadarActive && !StartRadar(ticks)) {
        return;
    }
    switch (RadarPhase) {
    case 0: {
        // The span is measured afresh because the player keeps falling while the beam rises. The
        // tip moves out from the centre in proportion to the length, reaching the target as the
        // beam reaches full length.
        RadarSpan = Position.Z - 3;
        RadarLength = std::min(RadarLength + 3000 * dt, RadarSpan);
        const float f = RadarLength / RadarSpan;
        RadarTip = RadarTarget * f;
        RadarGlow = 10 * f;
        if (RadarLength >= RadarSpan) {
            RadarPhase = 1;
            RadarTarget = RandomPoint();
            RadarTrackTicks = 0;
        }
        break;
    }
    case 1:
        TrackRadar(dt, ticks);
        break;
    default:
        // The span stays as tracking left it, so the glow falls evenly from 10 to 0 as the beam
        // shortens.
        RadarLength -= 1500 * dt;
        if (RadarLength <= 0) {
            RadarActive = false;
            RadarCountdown = RadarGap + RandomSource->Next(64);
        } else {
            RadarGlow = 10 * RadarLength / RadarSpan;
        }
        break;
    }
}

bool FallSim::StartRadar(std::int32_t ticks) {
    if (FallTime > SteeringEnds) {
        return false;
    }
    RadarCountdown -= ticks;
    if (RadarCountdown > 0) {
        return false;
    }
    RadarActive = true;
    RadarPhase = 0;
    RadarTarget = RandomPoint();
    RadarSpan = Position.Z - 3;
    RadarTip = {};
    RadarLength = 0;
    RadarVelocity = {};
    Sound("R_START");
    return true;
}

void FallSim::TrackRadar(float dt, std::int32_t ticks) {
    RadarSpan = Position.Z - 3;
    RadarGlow = 10;
    Vector2 towards = RadarTarget - RadarTip;
    // A zero vector has no direction, and normalizing it would divide by zero.
    if (towards != Vector2{}) {
        towards = Vector2::Normalize(towards);
    }
    for (std::int32_t i = 0; i < ticks; ++i) {
        // Each tick closes a quarter of the gap to the full speed towards the target: from rest
        // the tip has 25% after one tick and about 44% after two. This makes it curve into a new
        // direction instead of turning sharply.
        RadarVelocity = RadarVelocity * 0.75f + towards * BeamSpeed * 0.25f;
    }
    RadarTip += dt * RadarVelocity;
    RadarLength = RadarSpan;
    RadarTrackTicks += ticks;
    // A new target is chosen after 30 ticks or once the tip is close on both axes, so the beam
    // does not linger at a point it cannot settle on.
    if (RadarTrackTicks > 29 ||
        (std::fabs(RadarTip.X - RadarTarget.X) < 2.94f && std::fabs(RadarTip.Y - RadarTarget.Y) < 2.94f)) {
        Sound("R_MOVE");
        RadarTarget = ChooseRadarTarget();
        RadarTrackTicks = 0;
    }
    if (Vector2::Distance({Position.X, Position.Y}, RadarTip) < 15 && !Dying) {
        RadarSawPlayer();
    }
}

Vector2 FallSim::ChooseRadarTarget() {
    // The player is always one candidate, beside up to eight pickups and three random points. He
    // is picked with a chance of 1 in 4 without pickups and 1 in 12 with eight, so pickups draw
    // the beam away.
    std::vector<Vector2> candidates{{Position.X, Position.Y}};
    for (const auto& pickup : Pickups) {
        if (candidates.size() > 8) {
            break; // at most eight pickups
        }
        candidates.push_back({pickup->Position.X, pickup->Position.Y});
    }
    for (int i = 0; i < 3; ++i) {
        candidates.push_back(RandomPoint());
    }
    return candidates[static_cast<std::size_t>(RandomSource->Next(static_cast<std::int32_t>(candidates.size())))];
}

void FallSim::RadarSawPlayer() {
    Sound("K_SEEN");
    // Entering the retracting phase ends the tracking, so one beam can report the player only
    // once. The missiles add to those still queued from an earlier sighting.
    RadarPhase = 2;
    QueuedMissiles += MissileCount + RandomSource->Next(2);
    if (MissileCountdown > 0) {
        MissileCountdown = 1; // the salvo starts at once
    }
    FlickerRate = 3.0f;
    // From a target of 1 this gives max(0.5, 0.75) = 0.75.
    FlickerTarget = std::max(FlickerTarget - 0.5f, 0.75f);
}

void FallSim::UpdateMissiles(float dt, std::int32_t ticks) {
    // The countdown runs only while missiles are queued, and at most one leaves per frame. The
    // next follows after MissileGap plus 0 to 31 ticks.
    if (QueuedMissiles > 0) {
        MissileCountdown -= ticks;
        if (MissileCountdown <= 0) {
            --QueuedMissiles;
            MissileCountdown = MissileGap + RandomSource->Next(32);
            LaunchMissile();
        }
    }
    // The loop walks a copy because both a departed missile and a hit erase from Missiles, which
    // would invalidate the iteration.
    const auto missiles = Missiles;
    for (const auto& missile : missiles) {
        // The position before the update is kept so that the hit test covers the whole path; a
        // fast missile could otherwise jump over the box between two frames.
        const Vector3 previous = missile->Position;
        const std::int32_t result = missile->Update(dt, ticks, Position);
        if (result == FallMissile::Gone) {
            Remove(Missiles, missile);
            continue;
        }
        if (result == FallMissile::PassedNow) {
            Sound("M_PASS");
        }
        if (FallTime <= SteeringEnds && !Dying && SegmentHitsBox(Position, previous, missile->Position)) {
            MissileHit(missile);
        }
    }
}

void FallSim::LaunchMissile() {
    Sound("M_LNCH");
    FlickerRate = 3.0f;
    FlickerTarget = std::max(FlickerTarget - 0.2f, 0.5f);
    Missiles.push_back(std::make_shared<FallMissile>(Spread, *RandomSource));
}

void FallSim::MissileHit(const std::shared_ptr<FallMissile>& missile) {
    static const char* const Explode[2] = {"EXPLODE1", "EXPLODE2"};
    static const char* const Hurt[7] = {"K_HIT1", "K_HIT2", "K_HIT3", "K_HIT4", "K_HIT5", "K_HIT6", "K_HIT7"};
    // These two draws are made only with a sound callback, so a run without one takes a different
    // random sequence.
    if (OnSound) {
        OnSound(Explode[RandomSource->Next(2)]);
        OnSound(Hurt[RandomSource->Next(7)]);
    }
    // Easy costs a fixed 4 health, Normal 4 to 11, and Hard an even number from 8 to 22.
    std::int32_t damage = 4;
    if (Difficulty == 1) {
        damage = 4 + RandomSource->Next(8);
    } else if (Difficulty == 2) {
        damage = 8 + 2 * RandomSource->Next(8);
    }
    Health = std::max(Health - damage, 0);
    FlickerLevel = 3.0f;
    Animation = 1;
    AnimationFrame = 0;
    Explosions.push_back(std::make_shared<Explosion>(Explosion{Position, RandomSource->NextSingle() * TwoPi, 0}));
    Remove(Missiles, missile);
    // From here FlickerLevel is the three-second death timer that MainStep counts down, and Dying
    // blocks further hits, steering and collecting.
    if (Health == 0) {
        Dying = true;
        FlickerLevel = 3.0f;
        Animation = 0;
    }
}

void FallSim::UpdateExplosions(std::int32_t ticks) {
    std::erase_if(Explosions, [&](const std::shared_ptr<Explosion>& explosion) {
        explosion->Age += static_cast<float>(ticks);
        if (explosion->Age >= 26) {
            return true;
        }
        explosion->Position.Z = Position.Z; // the fireball stays level with the falling player
        return false;
    });
}

void FallSim::UpdatePickups(float dt, std::int32_t ticks) {
    if (!NamesToDrop.empty() && FallTime <= SteeringEnds) {
        PickupCountdown -= ticks;
        if (PickupCountdown <= 0) {
            PickupCountdown = RandomSource->Next(128) + 31;
            // The names are used from the end of the list. The spawn must come before the removal,
            // since it receives a reference to the last element and copies it.
            SpawnPickup(NamesToDrop.back());
            NamesToDrop.pop_back();
        }
    }
    const auto pickups = Pickups;
    for (const auto& pickup : pickups) {
        const Vector3 previous = pickup->Position;
        MovePickup(*pickup, dt, ticks);
        if (!pickup->ChuteOpen) {
            continue; // a falling pickup can be neither collected nor lost
        }
        if (pickup->Position.Z > Camera.Z) {
            Remove(Pickups, pickup); // floated out of sight
        } else if (!Dying && FallTime <= SteeringEnds && SegmentHitsBox(Position, previous, pickup->Position)) {
            CollectPickup(pickup);
        }
    }
}

void FallSim::SpawnPickup(const std::string& name) {
    Sound("P_FALL");
    auto pickup = std::make_shared<Pickup>();
    pickup->Name = name;
    const float x = (2 * RandomSource->NextSingle() - 1) * (950.0f / 17.0f);
    const float y = (2 * RandomSource->NextSingle() - 1) * (570.0f / 17.0f);
    // The pickup appears 15 above the player, which is 5 above the camera, so it enters from
    // behind the view. Its parachute opens after 30 to 93 ticks.
    pickup->Position = {x, y, Position.Z + 15};
    pickup->ChuteTick = RandomSource->Next(64) + 30;
    pickup->Velocity = {0, 0, -400.0f / 3.0f};
    Pickups.push_back(std::move(pickup));
}

void FallSim::MovePickup(Pickup& pickup, float dt, std::int32_t ticks) {
    pickup.Age += ticks;
    if (!pickup.ChuteOpen && pickup.Age >= pickup.ChuteTick) {
        Sound("P_CHUTE");
        pickup.ChuteOpen = true;
    }
    if (pickup.ChuteOpen) {
        // The parachute slows the fall from -133.33 to -50 in 1.25 seconds; the limit keeps the
        // pickup sinking at that speed.
        pickup.Velocity.Z = std::min(pickup.Velocity.Z + 200.0f / 3.0f * dt, -50.0f);
        pickup.ChuteTime += TicksPerSecond * dt;
    }
    pickup.Position.X += dt * pickup.Velocity.X;
    pickup.Position.Y += dt * pickup.Velocity.Y;
    pickup.Position.Z += dt * pickup.Velocity.Z;
}

void FallSim::CollectPickup(const std::shared_ptr<Pickup>& pickup) {
    if (OnSound) {
        OnSound("P_COLL");
        OnSound(RandomSource->Next(2) == 0 ? "K_COLL1" : "K_COLL2");
    }
    Inventory->Pickup(pickup->Name, Health); // its sound is the level's, not the fall's
    Collected.push_back(pickup->Name);
    Remove(Pickups, pickup);
}

// Tests the end point first, then clips the segment against the box one axis at a time. Only the
// object's path is swept; the box stays at the player's current position. Touching a face counts
// as a hit.
bool FallSim::SegmentHitsBox(Vector3 player, Vector3 previous, Vector3 current) {
    const float centre[3] = {player.X, player.Y, player.Z};
    const float half[3] = {HitBoxHalf.X, HitBoxHalf.Y, HitBoxHalf.Z};
    const float from[3] = {previous.X, previous.Y, previous.Z};
    const float to[3] = {current.X, current.Y, current.Z};
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        inside = inside && std::fabs(to[axis] - centre[axis]) <= half[axis];
    }
    if (inside) {
        return true;
    }
    // The range from enter to leave is the part of the segment inside all axes so far. For a
    // player at the origin and a path straight down from Z 20 to -20, the Z faces are met at 0.375
    // and 0.625, so it hits though both ends lie outside.
    float enter = 0;
    float leave = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = centre[axis] - half[axis];
        const float high = centre[axis] + half[axis];
        const float delta = to[axis] - from[axis];
        if (delta == 0) {
            if (from[axis] < low || from[axis] > high) {
                return false; // no motion along this axis, and outside its slab
            }
            continue;
        }
        float t0 = (low - from[axis]) / delta;
        float t1 = (high - from[axis]) / delta;
        // Motion towards the negative side meets the high face first, so the two times are swapped
        // to keep entry before exit.
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

} // namespace Qor::Game::Fall
