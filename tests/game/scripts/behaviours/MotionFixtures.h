/*
 * Lets the object-motion template run without the game around it. BasicObjectMotion is
 * instantiated on TestObject, reads and writes its fields directly, and asks RecordingRuntime for
 * the rest of the world. A test makes an object with NewObject, puts it in the runtime's List with
 * Add, sets the trees, player, target and tick counter it needs, calls the motion, and then reads
 * the object's fields, Log and Rays. Both records grow until the test clears them. Killed or
 * deleted objects are just marked Dead and stay in List.
 */
#pragma once
// A plain script-object record with the fields object motion reads, and a recording double of
// the runtime side of object motion. The double answers collision questions with real Bsp trees
// of fixture arenas and writes every service call into its log.

#include "formats/geometry/Box.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "game/collision/Bsp.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/behaviours/ObjectMotion.h"
#include "runtime/math/Matrix4x4.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Tests::Motion {

// The motion template compiles against these member names, so a rename here breaks it. Expected
// values in the tests rest on the defaults. The jump test, for example, uses Gravity 32 and
// Friction 64, and the flyer test uses Acceleration 10.
struct TestObject {
    std::string Arena = "A";
    std::int32_t InstanceId = -1;
    std::shared_ptr<const Formats::Model> Model;
    Vector3 Position;
    float Yaw = 0;
    float Pitch = 0;
    float Roll = 0;
    float Scale = 1;
    // The stuck check measures the way moved in a tick from here, so it must match Position at the
    // start.
    Vector3 PreviousPosition;
    std::int32_t Health = 100;
    std::uint32_t Flags = 0;
    // Bits the tests use: 0x1 touched something, 0x2 standing on something, 0x4 hit the player,
    // 0x8 stuck.
    std::uint32_t ContactFlags = 0;
    // A strong reference, so a dead leader still exists while a follower points to it. The motion
    // has to look at Dead or Health and cannot rely on the pointer becoming null.
    std::shared_ptr<TestObject> Leader;
    bool Dead = false;
    std::int32_t TextureFrame = -1;
    std::shared_ptr<TestObject> CowTarget;
    std::int32_t HitEvent = 0;
    std::int32_t HitType = 0;
    std::int32_t MoveCommand = 0;
    std::int32_t MoveParameter = 0;
    Vector3 MoveDestination;
    std::int32_t StuckCount = 0;
    float StuckTicks = 0;
    Vector3 StuckMoved;
    float BankingYaw = 0;
    // For a MoveTo this is the point to head for next, which may be a detour. For a Formation it
    // is the offset in the leader's frame.
    Vector3 Waypoint;
    // The first entry is a point of the object itself, the second a point of its leader.
    std::array<std::int32_t, 2> AttachPoints{};
    float HeightOffset = 0;
    float Speed = 0;
    float MaxSpeed = 50;
    float Acceleration = 10;
    float Deceleration = 15;
    float Friction = 64;
    float Gravity = 32;
    Vector3 Velocity;
    Vector3 Push;
    // The meaning depends on the command: a jump keeps its flight time here and a projectile its
    // remaining life, both in seconds.
    float Parameter = 0;
    float ParameterTimer = 0;
    std::int32_t TouchDamage = 0;
    std::int32_t Path = 0;
    float PathTime = 0;
    float PathSpeed = 1;
    std::array<float, 4> PathSpeeds{};
    std::int32_t PathStop = -1;
    Vector3 PathOrigin;
    float PathYawOffset = 0;
    std::string FrameSound;
    std::int32_t FrameSoundFrame = 0;
    std::int32_t EffectFrames = 0;
    float EffectTime = 0;
    std::int32_t ThrownKind = 0;
    Matrix4x4 RollingBasis = Matrix4x4::Identity();
    float RollRadius = 0;
    Vector3 SwingPivot;
    float SwingSpeed = 0;
    float SwingGain = 0;
    float SwingLength = 0;
    float SwingYaw = 0;
    std::int32_t RopeColor = 0;
    std::int32_t RopeMask = 0;
    std::array<Vector3, 4> RopePoints{};
    std::shared_ptr<const Formats::ModelAnimation> Animation;
    float AnimationTime = 0;
    float AnimationRate = 30;

    // Test set-up: the object-space box of the visible parts, and the model points in object
    // space (turned by the yaw).
    Formats::Box Box{{-1, -1, 0}, {1, 1, 4}};
    std::vector<Vector3> Points;

    float AngleTo(Vector3 point) const { return Game::Scripts::HeadingTo(Position, point); }
    Formats::Box LocalBox() const { return Box; }
    // Pitch, roll and scale are left out. An index outside Points throws, so a test must fill in
    // the points its command asks for. Example: point {0, 0, 5} of an object at {10, 0, 0} gives
    // {10, 0, 5} at whatever yaw.
    Vector3 PartPoint(std::int32_t index) const {
        return Position + Game::Scripts::RotateYaw(Points.at(static_cast<std::size_t>(index)), Yaw);
    }
    // The clock without frames: the time moves by the rate times the frames per second.
    void AdvanceAnimation(float dt) {
        // Without an animation the time stands still. With one it grows without wrapping at the
        // end.
        if (Animation) {
            AnimationTime += AnimationRate * dt * Animation->FramesPerSecond;
        }
    }
};

using ObjectPtr = std::shared_ptr<TestObject>;
using Motion = Game::Scripts::BasicObjectMotion<TestObject>;

class RecordingRuntime : public Game::Scripts::IMotionRuntime<TestObject> {
public:
    std::vector<ObjectPtr> List;
    Vector3 Player;
    Vector3 Target;
    std::int32_t Level = 3;
    // Not a multiple of 32, so an alarm makes no sound until a test sets the counter.
    std::int32_t Ticks = 1;
    std::string Current = "A";
    std::int32_t AlarmTicks = 0;
    std::vector<std::uint8_t> Script;
    // An arena with no entry has no collision: GetArenaBsp gives null and Raycast misses.
    std::map<std::string, std::shared_ptr<Game::Collision::Bsp>> Trees;
    float Floor = -1000;
    // Far from the origin, so projectiles miss the player until a test moves the box. It is
    // independent of the Player position above.
    Formats::Box Yelt{{1000, 1000, 1000}, {1001, 1001, 1001}};
    float FanAnswer = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::string> Log;
    std::vector<std::pair<Vector3, Vector3>> Rays;

    // Adds at the back, so a test that needs the newest object first must add them in that order.
    ObjectPtr Add(ObjectPtr object) {
        List.push_back(object);
        return object;
    }

    const std::vector<ObjectPtr>& Objects() const override { return List; }
    Vector3 PlayerPosition() const override { return Player; }
    Vector3 TargetPosition() const override { return Target; }
    std::int32_t LevelNumber() const override { return Level; }
    std::int32_t TickCounter() const override { return Ticks; }
    const std::string& CurrentArena() const override { return Current; }
    void SetAlarmTicks(std::int32_t ticks) override { AlarmTicks = ticks; }
    Formats::ByteSpan ScriptData() const override { return Script; }

    float ArenaFloor(const std::string& arena) override {
        Log.push_back("ArenaFloor " + arena);
        return Floor;
    }
    std::shared_ptr<Game::Collision::Bsp> GetArenaBsp(const std::string& arena) override {
        Log.push_back("GetArenaBsp " + arena);
        auto found = Trees.find(arena);
        return found == Trees.end() ? nullptr : found->second;
    }
    // The ray runs in the tree of Current, whatever arena the moving object is in. It is recorded
    // before the lookup, so rays are counted even when there is no tree.
    std::optional<Game::Scripts::RayHit> Raycast(Vector3 from, Vector3 to) override {
        Rays.emplace_back(from, to);
        auto found = Trees.find(Current);
        if (found == Trees.end()) {
            return std::nullopt;
        }
        Vector3 hit;
        if (found->second->RayCast(from, to, Game::Collision::Bsp::AllSurfaces, hit, 0) < 0) {
            return std::nullopt;
        }
        // The normal is fixed and not taken from the face hit, so tests can rely on the point
        // alone.
        return Game::Scripts::RayHit{hit, {0, 0, 1}, Current, 0};
    }

    void DestroyObject(TestObject& object) override {
        Log.push_back("Destroy");
        object.Dead = true;
    }
    // Also sets Health to 0, unlike DestroyObject and DeleteObject, which leave it as it was.
    void KillObject(TestObject& object, float direction) override {
        Log.push_back(fmt::format("Kill {}", direction));
        object.Health = 0;
        object.Dead = true;
    }
    void DeleteObject(TestObject& object) override {
        Log.push_back("Delete");
        object.Dead = true;
    }
    void UpdateObjectArena(TestObject&) override { Log.push_back("UpdateObjectArena"); }
    // The box is moved but not turned or scaled, and the call is not logged.
    Formats::Box WorldBox(TestObject& object) override {
        return {object.Position + object.Box.Min, object.Position + object.Box.Max};
    }
    void PlayObjectSound(TestObject&, const std::string& name, std::int32_t flags) override {
        Log.push_back(fmt::format("PlayObjectSound {} {}", name, flags));
    }
    void PlaySoundAt(const std::string& name, Vector3 point) override {
        Log.push_back(fmt::format("PlaySoundAt {} {} {} {}", name, point.X, point.Y, point.Z));
    }
    Formats::Box PlayerBox() const override { return Yelt; }
    void HurtPlayer(std::int32_t amount) override { Log.push_back(fmt::format("HurtPlayer {}", amount)); }
    float FanPush(const std::string& arena, Vector3, float verticalSpeed, std::int32_t bits, float dt) override {
        Log.push_back(fmt::format("FanPush {} {} {} {}", arena, verticalSpeed, bits, dt));
        return FanAnswer;
    }
    void UpdateItem(TestObject&) override { Log.push_back("UpdateItem"); }
    void UpdateSpinner(TestObject&) override { Log.push_back("UpdateSpinner"); }

    // Compares the whole line. Whole-number floats are written without a decimal point, so a
    // direction of 0 reads "Kill 0".
    bool Logged(const std::string& entry) const {
        for (const std::string& line : Log) {
            if (line == entry) {
                return true;
            }
        }
        return false;
    }
    bool LoggedStart(const std::string& prefix) const {
        for (const std::string& line : Log) {
            // Searching backward from index 0 can match only at the start of the line, which makes
            // this a prefix test.
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

inline ObjectPtr NewObject(Vector3 position = {}) {
    auto object = std::make_shared<TestObject>();
    object->Position = position;
    // Without this, an object starting away from the origin would seem to have come all the way
    // from there in its first tick.
    object->PreviousPosition = position;
    return object;
}

} // namespace Qor::Tests::Motion
