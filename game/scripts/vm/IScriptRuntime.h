#pragma once
// What the script virtual machine needs of the level's script runtime: the banks of variables and
// flags that all objects share, the level's random generator, and the operations the opcode
// effects call. The shared banks are plain fields, so that the runtime keeps them under its own
// names; the operations and the runtime's other state (player, target, current arena, objects)
// are virtual, so that tests can run scripts against a small stand-in and the runtime answers
// them from its own fields.

#include "formats/geometry/Box.h"
#include "formats/scripts/Operand.h"
#include "game/player/Yelt.h"
#include "game/run/GameStats.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/vm/ScriptObject.h"
#include "runtime/math/Random.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {

class IScriptRuntime {
public:
    // The state of one arena that its objects' scripts share.
    struct ArenaState {
        // Variable scope 1.
        std::array<float, 4> Variables{};
        // Flag scope 1.
        std::int32_t Flags = 0;
    };
    // One entry per triangle group slot of an arena (group number - 1, modulo 16).
    using GroupTable = std::array<std::int32_t, 16>;

    virtual ~IScriptRuntime() = default;

    // Sets the target that the effects of the object's coming run aim at.
    virtual void SelectTarget(ScriptObject& object) = 0;
    // The arena's shared state, created on first use and kept by the runtime while the level runs
    // (the machine keeps references into it only for the instruction being executed).
    virtual std::shared_ptr<ArenaState> GetArenaState(const std::string& arena) = 0;

    using ObjectPtr = std::shared_ptr<ScriptObject>;
    using AnimationPtr = ScriptObject::AnimationPtr;

    // State of the tick: the player's position and yaw (copied at the start of the tick), the
    // target and its yaw (set by SelectTarget), the arena the player is in, and the level's
    // objects, newest first, the dead ones included (searches skip them).
    virtual Vector3 GetPlayerPosition() const = 0;
    virtual float GetPlayerYaw() const = 0;
    virtual Vector3 GetTargetPosition() const = 0;
    virtual float GetTargetYaw() const = 0;
    virtual const std::string& GetCurrentArena() const = 0;
    virtual const std::vector<ObjectPtr>& GetObjects() const = 0;
    // The player, or null while there is none; its velocity as the scripts inherit it.
    virtual Yelt::Yelt* GetPlayer() = 0;
    virtual Vector3 GetPlayerVelocity() const = 0;
    // The run's statistics record.
    virtual GameStats& GetGameStats() = 0;
    // The runtime's own state that opcodes read and write: gore (1 on, 0 off), the sky mode, the
    // point and direction that shatter instructions keep between them, the object the others
    // target when they do not use target mode 2, the ticks after an alarm object's death, and
    // an arena's group counters and group hit flags.
    virtual std::int32_t& OptionValue() = 0;
    virtual std::int32_t& SkyModeValue() = 0;
    virtual Vector3& ShatterPointValue() = 0;
    virtual Vector3& ShatterDirectionValue() = 0;
    virtual ObjectPtr& AlienTargetValue() = 0;
    virtual std::int32_t& BetaEventTicksValue() = 0;
    virtual GroupTable& GroupCounters(const std::string& arena) = 0;
    virtual GroupTable& GroupHitFlags(const std::string& arena) = 0;

    // Objects.
    // Health to 0, then the death script from the next step, or the object destroyed.
    virtual void KillObject(ScriptObject& object, float force) = 0;
    // Removes the object at once and marks it Dead.
    virtual void DeleteObject(ScriptObject& object) = 0;
    // The thrown bomb while it lives; the object the player rides, or null.
    virtual ObjectPtr FindBomb() const = 0;
    virtual const ScriptObject* GetRideObject() const = 0;
    // A new object of the type in the spawner's arena; none when the type has no model. A
    // negative instance number takes the runtime's next one.
    virtual ObjectPtr SpawnObject(const ScriptObject& spawner, const std::string& type, Vector3 position, float yaw,
                                  std::int32_t instance, std::int32_t script, std::int32_t flags) = 0;
    virtual ObjectPtr SpawnBoxObject(const ScriptObject& spawner, Vector3 position, Vector3 size,
                                     const std::string& type, std::int32_t script) = 0;
    virtual ObjectPtr SpawnPickup(const ScriptObject& spawner, const std::string& type, Vector3 position,
                                  std::int32_t script) = 0;
    // A connector between this arena and the other one; nothing when the other name is "NONE".
    virtual ObjectPtr SpawnConnector(const ScriptObject& spawner, const std::string& type, Vector3 position,
                                     float yaw, std::int32_t instance, const std::string& other,
                                     std::int32_t script) = 0;
    virtual ObjectPtr SpawnExplosion(const std::string& arena, Vector3 point, float scale, float yaw,
                                     float heightAdd) = 0;
    // A projectile of the type from the shooter's origin ([flag, part name or point index]);
    // none when the spawn fails.
    virtual ObjectPtr FireProjectile(ScriptObject& shooter, const Formats::Scripts::OperandList& origin,
                                     const std::string& type, std::int32_t script) = 0;
    // True when the object's touch damaged anything.
    virtual bool ApplyTouchDamage(ScriptObject& object, std::int32_t targets, std::int32_t amount,
                                  std::int32_t after) = 0;
    // A blast of the items at the point.
    virtual void Blast(Vector3 point, std::int32_t damage, float radius, std::int32_t flags, std::int32_t hitType,
                       const ObjectPtr& owner, std::int32_t mode) = 0;
    // Hands a command to the objects the selector picks.
    virtual void CommandObjects(ScriptObject& commander, std::int32_t command, std::int32_t parameter,
                                Vector3 destination, std::int32_t selector, const std::string& name, float distance,
                                std::int32_t number) = 0;
    // True when the other object obeys the commander's commands.
    virtual bool Obeys(const ScriptObject& commander, const ScriptObject& other) const = 0;
    // The object's box in world space; the player's collision box.
    virtual Formats::Box WorldBox(ScriptObject& object) = 0;
    virtual Formats::Box PlayerBox() const = 0;
    // The model animation stored at a position of the script data; none for 0.
    virtual AnimationPtr GetAnimation(ScriptObject& object, std::int32_t position) = 0;

    // The player and the world.
    virtual bool CanSeePlayer(ScriptObject& object, std::int32_t range, std::int32_t angle) = 0;
    virtual bool IsPlayerLookingAt(ScriptObject& object, std::int32_t nearDistance, std::int32_t farDistance,
                                   std::int32_t angle) = 0;
    // The object the player stands on, or null.
    virtual const ScriptObject* PlayerGroundObject() const = 0;
    // Whether the segment hits the collision geometry of the active arenas (Raycast finds a hit).
    virtual bool RayHits(Vector3 from, Vector3 to) = 0;
    // The nearest hit of the segment over the active arenas.
    virtual std::optional<RayHit> Raycast(Vector3 from, Vector3 to) = 0;
    // Whether the segment hits the arena's tree, with the arena's own skip flags.
    virtual bool HasFloorAt(const std::string& arena, Vector3 from, Vector3 to) = 0;
    // Whether the player aims at the object; also turns the object.
    virtual bool GunAim(ScriptObject& object, float a, float b) = 0;
    virtual void HurtPlayer(std::int32_t damage) = 0;
    // Nothing for an empty arena name.
    virtual void TeleportPlayer(const std::string& arena, Vector3 position, float yaw) = 0;
    virtual void PushPlayer(ScriptObject& object, const Formats::Scripts::OperandList& push) = 0;
    // The group of the floor just below the player, 0 for none.
    virtual std::int32_t GroupUnderPlayer() = 0;
    virtual void ApplyWindZone(const std::string& arena, bool on, float a, float b) = 0;
    // A point at the distance and angle from the script target.
    virtual Vector3 PointNearTarget(ScriptObject& object, float distance, float angle) = 0;
    // Sets MoveDestination to a cover spot and MoveCommand to 43, or MoveCommand to 0.
    virtual void FindCoverSpot(ScriptObject& object) = 0;

    // Motion: moves toward MoveDestination, the level's script paths and the spots to move to.
    virtual void MoveNearTarget(ScriptObject& object) = 0;
    virtual void TurnAndJump(ScriptObject& object, float rate) = 0;
    virtual std::int32_t PathCount(std::int32_t path) = 0;
    // The frame number of keyframe i of the path.
    virtual std::int32_t KeyframeFrame(std::int32_t path, std::int32_t i) = 0;
    // The path's position at a time.
    virtual Vector3 PathKeyframe(std::int32_t path, float time) = 0;
    // Puts the object on the path at the time, offset by the origin.
    virtual void StartPath(ScriptObject& object, std::int32_t path, float time, Vector3 origin) = 0;
    // The player's sniper round in flight follows the path, when it may.
    virtual void StartRoundPath(std::int32_t path) = 0;
    virtual void FindAdvanceSpot(ScriptObject& object) = 0;
    virtual void PickWaypoint(ScriptObject& object, std::int32_t waypoint) = 0;
    virtual void PlaceXNearPlayer(ScriptObject& object, float minimumX, float maximumX, float minimumY) = 0;

    // Arenas, effects, sounds, camera and HUD.
    virtual void SetGroupState(const std::string& arena, std::int32_t group, std::int32_t state) = 0;
    // The mask and hit script of a triangle group's slot (0 to 15) in the arena's state.
    virtual void SetGroupHitScript(const std::string& arena, std::int32_t slot, std::int32_t mask,
                                   std::int32_t script) = 0;
    virtual void SetGroupTexture(const std::string& arena, std::int32_t group, std::int32_t texture) = 0;
    virtual void SetTextureFrame(const std::string& arena, const std::string& texture, std::int32_t mode,
                                 float value, float factor) = 0;
    virtual void ShowArena(const std::string& arena) = 0;
    virtual void SetNeighbourArena(const std::string& arena) = 0;
    virtual void AttachEffect(ScriptObject& object, std::int32_t part, std::int32_t directionPart) = 0;
    virtual void DetachEffect(ScriptObject& object, std::int32_t part) = 0;
    virtual void SpawnBubbles(const std::string& arena, Vector3 point) = 0;
    virtual void SpawnSpark(const std::string& arena, Vector3 point, Vector3 velocity, float scale) = 0;
    virtual void ShatterGroup(const std::string& arena, std::int32_t group, float lifetimeSeconds, float size,
                              float speed, Vector3 point, Vector3 direction) = 0;
    virtual void AddFan(const std::string& arena, std::int32_t spot, const std::string& name, std::int32_t value,
                        std::int32_t kind, float strength) = 0;
    virtual void RemoveFan(const std::string& arena, const std::string& name) = 0;
    virtual void EnableFan(const std::string& arena, const std::string& name, bool on) = 0;
    virtual void PlayObjectSound(ScriptObject& object, const std::string& sound, std::int32_t flags,
                                 const Formats::Scripts::Operand& position) = 0;
    // Replaces the object's loop sound; the new voice handle, 0 when nothing started.
    virtual std::int32_t SetLoopSound(ScriptObject& object, const std::string& sound) = 0;
    // A one-shot at a fixed point; the mixer's handle.
    virtual std::int32_t PlaySoundAt(const std::string& sound, Vector3 point) = 0;
    // 1 while a voice plays the name (matched in upper case), else 0.
    virtual std::int32_t IsSoundPlaying(const std::string& sound) const = 0;
    // Whether the sound mixer still plays the sound of that handle.
    virtual bool IsHandlePlaying(std::int32_t handle) const = 0;
    // Raises this tick's camera shake to at least the level.
    virtual void RaiseShake(float level) = 0;
    virtual void TrackCamera(ScriptObject& object, std::int32_t mode, float height) = 0;
    virtual void ShowHealthBar(std::int32_t value, std::int32_t maximum) = 0;
    // Queues a HUD message while a HUD is attached; nothing otherwise.
    virtual void AddMessage(const std::string& text, std::int32_t kind, float seconds) = 0;
    // Paints a hole where the object's last shot struck it.
    virtual void StampBulletHole(ScriptObject& object) = 0;
    // A level script's special event raised by the object's script.
    virtual void SpecialEvent(ScriptObject& object, std::int32_t code) = 0;

    // Variable scope 0.
    std::array<float, 4> GlobalVariables{};
    // Flag scope 0.
    std::int32_t GlobalFlags = 0;
    // Above 0 while an alarm runs.
    std::int32_t AlarmTicks = 0;
    // The level's generator, drawn by the script opcodes.
    Qor::Random Random;
};

} // namespace Qor::Game::Scripts
