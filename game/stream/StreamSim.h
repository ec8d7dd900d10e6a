#pragma once
// The stream ride: Yelt flies along the tube at up to 6 segments a second, steered in yaw and
// pitch, pushed outwards in bends, bounced and hurt by the walls; lights float past, the chased
// thing (the health power-up, or Pelmar) flies ahead, Zibbo carries the player out at the end of
// a Normal ride, and the fades open and close it. It is stepped once per frame and reports each
// step's events and sounds for the screen to consume.

#include "game/AnimationTiming.h"
#include "game/stream/StreamTube.h"
#include "game/stream/WatcomRandom.h"

#include "runtime/math/Vector2.h"
#include "runtime/math/Vector3.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Qor::Game::Stream {

using Game::AnimationTiming;

struct Thing {
    float T = 0; // along the tube, in segments
    float X = 0; // offsets from the centre line in the tube's frame
    float Y = 0;
    float Speed = 0; // segments per second
    float Yaw = 0;   // degrees
    float AnimTime = 0; // animation frames
};

// A light or the end marker in the tube; the record's size stays with it for drawing.
struct Floater {
    Spawn Record;
    std::shared_ptr<Stream::Thing> Body;
};

// Overlay opacities: white 1 - White, black 1 - Black, additive red Red.
struct Fades {
    float White = 0;
    float Black = 1;
    float Red = 0;
};

// The events one step reports.
enum StreamEvent : std::int32_t {
    RescueStarted = 0,
    PlayerDied = 1,
    WallHit = 2,
    HealthBonus = 3,
    RideEnded = 4,
};

class StreamSim {
public:
    static constexpr float TopSpeed = 6.0f;
    static constexpr float HitSpeedFloor = 4.5f;
    static constexpr float WallMargin = 1.5f;
    static constexpr std::int32_t RescueSegment = 178;
    static constexpr std::int32_t BonusHealth = 150;

    // The difficulty is clamped to 0 (Easy) .. 2 (Hard).
    StreamSim(std::shared_ptr<StreamTube> tube, int pelmar, int difficulty, std::shared_ptr<WatcomRandom> random,
              int health, AnimationTiming yelt, AnimationTiming zibbo, AnimationTiming chased);

    // One frame: steering -1, 0 or 1 each (horizontal: 1 right; vertical: 1 up).
    void Step(float dt, int horizontal, int vertical);

    std::shared_ptr<Thing> Player;
    float Pitch = 0;
    Vector3 Position;
    std::shared_ptr<Thing> Rescuer;
    std::shared_ptr<Thing> Chased;
    int Health = 0;
    bool Ended = false;
    int RingTick = 0;
    Fades FadeLevels;
    float Elapsed = 0;
    Vector3 Eye;
    Vector3 Look;
    Vector3 Right;
    Vector2 BackgroundScroll;
    std::vector<std::int32_t> Events;
    std::vector<std::string> Sounds;
    int LightCount = 0;
    std::shared_ptr<StreamTube> Tube;
    int Pelmar = 0;
    int Difficulty = 0;
    std::shared_ptr<WatcomRandom> Random;
    AnimationTiming YeltTiming;
    AnimationTiming ZibboTiming;
    AnimationTiming ChasedTiming;
    std::vector<Floater> Floaters;
    Vector3 Heading{0, 1, 0};
    Vector3 Up{0, 0, 1};
    std::optional<std::tuple<Vector3, Vector3, Vector3>> PreviousBasis; // (right, -up, look)
    float Fade = 0;
    bool FinishReached = false;
    float TickFraction = 0;

    int TakeSpawns();
    bool UpdateFade(float dt);
    void MovePlayer(float dt, int horizontal, int vertical);
    void Drift(const Matrix3& frame, float dt);
    void Steer(float dt, int horizontal, int vertical);
    void HitWall(Vector3 centre, const Matrix3& frame);
    void MoveThings(float dt);
    void CheckBonus();
    void StartRescue();
    void UpdateCamera();
    void CheckFinish();
    void TakeHit();
    // Moves one floater; false when it has left the tube.
    bool AdvanceThing(Thing& thing, float dt) const;
};

} // namespace Qor::Game::Stream
