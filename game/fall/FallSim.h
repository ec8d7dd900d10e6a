#pragma once
// The free fall into a level: a fixed-tick simulation (30 ticks a second) of the player dropping
// towards the level, with a scripted intro, steering in a rectangle, a camera above him, the
// radar, missiles, explosions and pickups of the hazards, the screen flicker and fades, Zibbo
// beside him in the last fall, and the end after 33 seconds or at death. Sounds and HUD messages
// leave only through the two callbacks; every random number comes from the one shared generator,
// in an order that is part of the behaviour.

#include "game/fall/FallMissile.h"
#include "game/fall/FallSetup.h"
#include "game/player/Inventory.h"

#include "runtime/math/Random.h"
#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Fall {

class FallSim {
public:
    struct Explosion {
        Vector3 Position;
        float Angle = 0; // radians, for drawing
        float Age = 0;   // ticks
    };

    struct Pickup {
        std::string Name;
        Vector3 Position;
        Vector3 Velocity;
        float ChuteTime = 0; // 1/30 s, animates the parachute
        bool ChuteOpen = false;
        std::int32_t ChuteTick = 0; // age at which the chute opens
        std::int32_t Age = 0;       // ticks
    };

    enum FallState : std::int32_t { Running = 0, Finished = 1, Died = 2 };

    static constexpr std::int32_t IntroLength = 150;
    static constexpr float StartHeight = 5270.0f;

    // The fall index (0..4) and the difficulty (0..2) are clamped into their tables' ranges.
    FallSim(const FallSetup& setup, std::shared_ptr<Random> random);

    // One frame; the steering values are -1, 0 or 1 (a NaN throws std::domain_error).
    void Step(float dt, float steerX, float steerY);
    // True until the intro's 150 ticks have run.
    bool IntroRunning() const { return IntroTicks > 0; }

    std::function<void(const std::string&)> OnSound;
    std::function<void(const std::string&)> OnMessage;
    float BeamSpeed = 0;
    std::int32_t MissileCount = 0;
    float Spread = 0;
    std::int32_t MissileGap = 0;
    std::int32_t RadarGap = 0;
    std::int32_t State = Running;
    std::int32_t Ticks = 0;
    float FallTime = 0;
    bool Dying = false;
    std::int32_t Health = 100;
    std::shared_ptr<Yelt::Inventory> Inventory;
    Vector3 Position;
    bool AnimationOn = false;
    std::int32_t Animation = 0; // 0 fall, 1 hit
    float AnimationFrame = 0;
    Vector3 Camera;
    Vector3 ZibboPosition;
    bool ZibboActive = false;
    float ZibboFrame = 0;
    std::int32_t WindSpeed = 0;
    std::int32_t ZoomFrame = 0;
    float CloudPhase = 0;
    float Brightness = 1.0f;
    float Fade = 0;
    float RedOut = 0;
    bool RadarActive = false;
    std::int32_t RadarPhase = 0; // 0 rising, 1 tracking, 2 retracting
    Vector2 RadarTip;
    float RadarLength = 0;
    float RadarGlow = 0;
    std::int32_t FallIndex = 0;
    std::int32_t Difficulty = 0;
    std::vector<std::string> PickupNames;
    AnimationTiming FallTiming;
    AnimationTiming HitTiming;
    AnimationTiming ZibboTiming;
    std::shared_ptr<Qor::Random> RandomSource;
    std::int32_t IntroTicks = IntroLength;
    float TickRemainder = 0;
    float CameraSpeed = -200.0f / 3.0f;
    bool FinishSoundPlayed = false;
    bool ZibboSoundPlayed = false;
    float FlickerLevel = 0;
    float FlickerTarget = 1.0f;
    float FlickerRate = 0.5f;
    std::vector<std::string> Collected;
    Vector3 Velocity;
    float ZibboTicks = 0;
    std::vector<std::shared_ptr<FallMissile>> Missiles;
    std::vector<std::shared_ptr<Explosion>> Explosions;
    std::int32_t QueuedMissiles = 0;
    std::int32_t MissileCountdown = 0;
    std::vector<std::string> NamesToDrop;
    std::vector<std::shared_ptr<Pickup>> Pickups;
    std::int32_t PickupCountdown = 0;
    std::int32_t RadarCountdown = 0;
    float RadarSpan = 0;
    Vector2 RadarTarget;
    Vector2 RadarVelocity;
    std::int32_t RadarTrackTicks = 0;

    void Intro(std::int32_t ticks);
    void BeginFall();
    void AdvanceAnimation(std::int32_t ticks);
    void MainStep(float dt, std::int32_t ticks, float steerX, float steerY);
    void MovePlayer(float dt, std::int32_t ticks, float steerX, float steerY);
    void UpdateFlicker(float dt, std::int32_t ticks);
    void UpdateZibbo(float dt, std::int32_t ticks);

    void UpdateRadar(float dt, std::int32_t ticks);
    bool StartRadar(std::int32_t ticks);
    void TrackRadar(float dt, std::int32_t ticks);
    Vector2 ChooseRadarTarget();
    void RadarSawPlayer();
    void UpdateMissiles(float dt, std::int32_t ticks);
    void LaunchMissile();
    void MissileHit(const std::shared_ptr<FallMissile>& missile);
    void UpdateExplosions(std::int32_t ticks);
    void UpdatePickups(float dt, std::int32_t ticks);
    void SpawnPickup(const std::string& name);
    void MovePickup(Pickup& pickup, float dt, std::int32_t ticks);
    void CollectPickup(const std::shared_ptr<Pickup>& pickup);
    Vector2 RandomPoint();

    // True when the current position lies in the player's hit box, or the segment from the
    // previous position to it passes through the box.
    static bool SegmentHitsBox(Vector3 player, Vector3 previous, Vector3 current);

private:
    void Sound(const std::string& name) const;
};

} // namespace Qor::Game::Fall
