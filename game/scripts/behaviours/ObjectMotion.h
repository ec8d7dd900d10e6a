#pragma once
// The motion of every script object, once per 1/30 s script tick: script paths, move commands,
// rope swings, gravity with fan lift, friction, the move step through the arena's collision with
// bounces, the crusher, rolling, banking and the animation clock with its frame sound. Scripts
// only set an object's motion state; this turns it into positions and angles.
//
// The motion is written over the script object type, which must offer the object fields under
// their own names (Position, Flags, ContactFlags, Velocity, Push, Path, MoveCommand and the
// others the steps read) and AngleTo, AdvanceAnimation, LocalBox and PartPoint, with a Model
// (whose Points are counted) and an Animation (whose FramesPerSecond the frame sound reads).
// ObjectMotion is the motion of the level's QorObject; the tests run it over a plain record.

#include "game/collision/Bsp.h"
#include "game/objects/FrameRounding.h"
#include "game/scripts/behaviours/IMotionRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/behaviours/ScriptPaths.h"
#include "runtime/math/Approach.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/ScalarMath.h"
#include "runtime/math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Objects {
class QorObject;
}

namespace Qor::Game::Scripts {

// Flags bits that object motion reads or sets.
namespace MotionFlags {
inline constexpr std::uint32_t NoBanking = 0x1;
inline constexpr std::uint32_t Gravity = 0x2;
inline constexpr std::uint32_t Collides = 0x4;
inline constexpr std::uint32_t CrusherLanded = 0x20;
inline constexpr std::uint32_t Rolling = 0x40;
inline constexpr std::uint32_t NoBankingToo = 0x80;
inline constexpr std::uint32_t PathOnce = 0x400;
inline constexpr std::uint32_t NotCrushed = 0x800;
inline constexpr std::uint32_t FanDampMask = 0x45000;
inline constexpr std::uint32_t FanDamped = 0x1000;
inline constexpr std::uint32_t KeepYaw = 0x10000;
inline constexpr std::uint32_t TracksArena = 0x80000;
inline constexpr std::uint32_t Pickup = 0x200000;
inline constexpr std::uint32_t Swings = 0x400000;
inline constexpr std::uint32_t PathPushes = 0x8000000;
inline constexpr std::uint32_t PathPacedByPlayer = 0x10000000;
inline constexpr std::uint32_t Bounces = 0x20000000;
inline constexpr std::uint32_t Crusher = 0x40000000;
} // namespace MotionFlags

// ContactFlags bits.
namespace ContactBits {
inline constexpr std::uint32_t Touched = 0x1;
inline constexpr std::uint32_t Landed = 0x2;
inline constexpr std::uint32_t HitPlayer = 0x4;
inline constexpr std::uint32_t Stuck = 0x8;
inline constexpr std::uint32_t TouchedObject = 0x10;
} // namespace ContactBits

// MoveCommand values: the number of the opcode or command that started the move.
namespace MoveCommands {
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t Formation = 1;
inline constexpr std::int32_t ChaseTarget = 6;
inline constexpr std::int32_t Alarm = 15;
inline constexpr std::int32_t Chain = 30;
inline constexpr std::int32_t MoveNearTarget = 43;
inline constexpr std::int32_t Projectile = 61;
inline constexpr std::int32_t Attached = 74;
inline constexpr std::int32_t MoveTo = 78;
inline constexpr std::int32_t Drive = 88;
inline constexpr std::int32_t AdvanceSpot = 197;
inline constexpr std::int32_t Jump = 229;
} // namespace MoveCommands

template <class Object>
class BasicObjectMotion {
public:
    using Runtime = IMotionRuntime<Object>;
    using ObjectPtr = std::shared_ptr<Object>;
    // The first contact of a sweep: the touched plane's normal, and whether there was one.
    using SweepResult = std::pair<Vector3, bool>;

    static constexpr float Dt = TickSeconds;
    static constexpr float FallCap = -220.0f;
    static constexpr float FallOutDepth = 200.0f;

    explicit BasicObjectMotion(Runtime& runtime) : runtime_(runtime) {}

    // One tick of motion for one object, right after its script step.
    void Update(Object& object);
    // Moves the object by the displacement through its arena's collision.
    SweepResult Sweep(Object& object, Vector3 displacement);

    // Script paths.
    std::uint32_t PathCount(std::int32_t path) const { return ScriptPaths::Count(runtime_.ScriptData(), path); }
    std::int32_t PathDuration(std::int32_t path, std::int32_t key) const {
        return ScriptPaths::Duration(runtime_.ScriptData(), path, key);
    }
    Vector3 PathKeyframe(std::int32_t path, float time) const {
        return ScriptPaths::Keyframe(runtime_.ScriptData(), path, time);
    }
    void StartPath(Object& object, std::int32_t path, float time, Vector3 origin);
    void FollowPath(Object& object);
    void PacePath(Object& object);

    // Move commands.
    void RunMoveCommand(Object& object);
    void PlanRoute(Object& object);
    void TurnAndJump(Object& object, float turnRate);
    static Vector3 LocalPoint(const Object& object, Vector3 offset);
    std::vector<ObjectPtr> CollectFollowers(const Object& leader);
    void CheckStuck(Object& object, bool flying);
    void HandleStuck(Object& object, float turn);
    void FindDetour(Object& object);

    // The steps of Update.
    void MoveStep(Object& object);
    void Swing(Object& object);
    void UpdateCrusher(Object& object);
    void Crush(Object& object);
    void Roll(Object& object);

private:
    void OnContact(const Collision::Bsp::Contact& contact);
    bool RunEffect(Object& object);
    void ApplyGravity(Object& object);
    void AdvanceAnimation(Object& object);
    void Bank(Object& object);

    // Move command helpers.
    void Approach(Object& object, float wanted) const;
    float TurnToward(Object& object, Vector3 point) const;
    static void Arrive(Object& object);
    static bool OnTarget(const Object& object);
    bool IsClear(Vector3 from, Vector3 to);
    bool TryCandidates(Object& object, Vector3 around, Vector3 start, Vector3 end, float length, float angle,
                       float first, float step, int count);
    void FormationStep(Object& object);
    void ChaseStep(Object& object);
    void AlarmStep(Object& object);
    void ChainStep(Object& object);
    void GoToStep(Object& object);
    void WalkStep(Object& object);
    void FlyStep(Object& object);
    void ProjectileStep(Object& object);
    void AttachedStep(Object& object);
    void DriveStep(Object& object);
    void JumpStep(Object& object);

    std::vector<ObjectPtr> followers_;
    Collision::Bsp::ContactCallback contactCallback_;
    Vector3 lastContactNormal_;
    bool contactRecorded_ = false;
    // The tree of the running sweep, kept alive by the sweep itself.
    const Collision::Bsp* currentBsp_ = nullptr;
    Runtime& runtime_;
};

// The motion of the level's script objects.
using ObjectMotion = BasicObjectMotion<Objects::QorObject>;

} // namespace Qor::Game::Scripts

#include "game/scripts/behaviours/ObjectMotionMoves.inl"
#include "game/scripts/behaviours/ObjectMotionPaths.inl"
#include "game/scripts/behaviours/ObjectMotionSweep.inl"
#include "game/scripts/behaviours/ObjectMotionUpdate.inl"
