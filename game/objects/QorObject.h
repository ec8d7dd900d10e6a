#pragma once
// The record behind every script-driven thing of a level (enemies, doors, pickups, projectiles,
// rides, effect sprites, the arenas' controllers). The script runtime, the script machine, the
// behaviours, the player, the views and the level snapshot all read and write its fields
// directly; the object itself holds its transform, its animation clock, its per-part meshes and
// boxes, the blending between two ticks for drawing, and the two faces through which the sound
// mixer and collision see it. The sound mixer holds sources weakly, and objects hand out owning
// references to themselves, so an object always lives in a shared pointer (std::make_shared).

#include "formats/geometry/Box.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"
#include "game/audio/ISoundSource.h"
#include "game/collision/Solids.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Objects {

// The box of one model part in object space; a part without vertices has no valid box.
struct PartBox {
    Vector3 Min;
    Vector3 Max;
    bool Valid = false;
};

// Vertex lists of a model, one per part.
using PartMeshes = std::vector<std::vector<Vector3>>;

// Two neighbouring posed frames and how far the drawing lies between them. The meshes stay valid
// until QorObject::ClearCaches.
struct FrameBlendMeshes {
    const PartMeshes* A = nullptr;
    const PartMeshes* B = nullptr;
    float Fraction = 0;
    bool Valid = false;
};

class QorObject : public Audio::ISoundSource,
                  public Collision::Solids::ISurface,
                  public std::enable_shared_from_this<QorObject> {
public:
    using ModelPtr = std::shared_ptr<const Formats::Model>;
    using AnimationPtr = std::shared_ptr<const Formats::ModelAnimation>;
    using ObjectPtr = std::shared_ptr<QorObject>;

    // The state of the previous tick, from which drawing blends.
    struct PreviousState {
        Vector3 Position;
        float Yaw = 0;
        float Pitch = 0;
        float Roll = 0;
        std::string Arena;
        AnimationPtr Animation;
        float AnimationTime = 0;
    };

    // Flags bits with a fixed meaning.
    static constexpr std::uint32_t NoBankingFlag = 0x1;
    static constexpr std::uint32_t FallsFlag = 0x2;
    static constexpr std::uint32_t CollidesFlag = 0x4;
    static constexpr std::uint32_t LoopsFlag = 0x8;
    static constexpr std::uint32_t NoSolidFlag = 0x10;
    static constexpr std::uint32_t NotTargetFlag = 0x20;
    static constexpr std::uint32_t RollingFlag = 0x40;
    static constexpr std::uint32_t BankingOffFlag = 0x80;
    static constexpr std::uint32_t TargetableFlag = 0x100;
    static constexpr std::uint32_t NonBlockingFlag = 0x800;
    static constexpr std::uint32_t NoAnimationMotionFlag = 0x80000000u;

    // AnimationEndFrame of an animation that finished (or of none).
    static constexpr std::int32_t AnimationFinished = -256;
    // AnimationEndFrame of an animation running freely.
    static constexpr std::int32_t AnimationRunning = -1;
    // Health above this is never lowered.
    static constexpr std::int32_t IndestructibleHealth = 64999;

    std::string TypeName;
    std::int32_t InstanceId = -1;
    std::string Arena;
    ModelPtr Model;
    Vector3 Position;
    float Yaw = 0;
    float Pitch = 0;
    float Roll = 0;
    float Scale = 1;
    Vector3 SpawnPosition;
    Vector3 PreviousPosition;
    std::int32_t Health = 100;
    std::int32_t MaxHealth = 0;
    bool Indestructible = false;
    std::uint32_t Flags = 0;
    // The object's own bank of script flag bits, as the script machine reads and writes it.
    std::int32_t ScriptFlags = 0;
    std::uint32_t ContactFlags = 0;
    std::array<float, 4> Variables{};
    ObjectPtr Linked;
    ObjectPtr Leader;
    bool Dead = false;
    std::uint32_t HiddenParts = 0;
    std::uint32_t LockedParts = 0;
    std::int32_t TextureFrame = -1;
    bool Visible = true;
    ObjectPtr CowTarget;
    std::int32_t Restart = 0;
    float WaitTime = 0;
    std::int32_t WaitResume = 0;
    std::int32_t DeathScript = 0;
    std::int32_t CommandTarget = 0;
    std::vector<std::int32_t> GosubReturns;
    std::vector<std::int32_t> GosubRestarts;
    std::array<float, 5> LevelTimers{};
    std::int32_t HitEvent = 0;
    std::int32_t HitType = 0;
    float HitDirection = 0;
    std::string WeakPrefix;
    std::int32_t WeakPrefixLength = 0;
    std::vector<std::int32_t> PartHealth;
    std::vector<std::int32_t> PartMaxHealth;
    std::int32_t Priority = 0;
    std::int32_t ObeyLevel = 0;
    std::int32_t TargetMode = 0;
    float Value2c0 = 0;
    float Value104 = 0;
    std::int32_t MoveCommand = 0;
    std::int32_t MoveParameter = 0;
    Vector3 MoveDestination;
    std::int32_t StuckCount = 0;
    float StuckTicks = 0;
    Vector3 StuckMoved;
    float BankingYaw = 0;
    Vector3 Waypoint;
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
    std::int32_t ItemTicks = 0;
    float BlastRange = 1000;
    std::int32_t ShotPart = 0;
    Vector3 ShotPoint;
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
    ObjectPtr Attached;
    std::array<std::int32_t, 2> DoorAnimations{};
    std::int32_t DoorState = 0;
    float DoorDistance = 20;
    std::array<std::string, 4> DoorSounds{};
    std::uint32_t LockParts = 0;
    std::uint32_t HatchParts = 0;
    std::string Connects;
    std::string TrackedSound;
    std::int32_t TrackedSoundHandle = 0;
    std::int32_t LoopSoundHandle = 0;
    std::string LoopSoundName;
    std::array<std::string, 2> Labels{};
    AnimationPtr Animation;
    float AnimationTime = 0;
    std::int32_t AnimationFrame = 0;
    float AnimationRate = 30;
    std::int32_t AnimationEndFrame = AnimationFinished;
    std::optional<PreviousState> Previous;

    QorObject() = default;
    ~QorObject() override = default;

    // Position plus the offset turned with the object's yaw.
    Vector3 SoundPosition(Vector3 offset) const override;
    // True when the object has a model.
    bool HasSurface() const override;
    // The height of the first hit of the segment on the part's triangles, or nothing.
    std::optional<float> RaycastPart(std::int32_t part, Vector3 from, Vector3 to) const override;

    // How the object offers itself to collision: 0 blocks, 1 blocks and can be shot, 2 can only
    // be shot; nothing when it is no solid.
    std::optional<std::int32_t> SolidKind() const;

    // Scale, then orientation (RollingBasis while rolling, else roll, pitch and yaw), then the
    // position (raised by HeightOffset while rolling).
    Matrix4x4 WorldMatrix() const;
    // Starts rolling from the current orientation, or stops it.
    void SetRolling(bool on);
    // Heading from the object to the point in degrees, 0..360.
    float AngleTo(Vector3 point) const;

    // Installs the animation (loop 1 loops it). The animation already running keeps its time
    // and frame; only the loop bit changes, and a pending stop frame is dropped.
    void SetAnimation(AnimationPtr animation, std::int32_t loop);
    // Installs the animation from its first frame, even when it is the running one.
    void PlayAnimation(AnimationPtr animation, std::int32_t loop);
    // Moves the animation clock on by dt seconds: stop frame, loop or hold at the end, and the
    // movement offsets of the frames stepped over added to Push.
    void AdvanceAnimation(float dt);
    // Enters the death script: the object stops moving, is no target and runs that script.
    void StartDeathScript();

    // Records this tick's state for blending.
    void SavePrevious();
    // True when drawing may blend from the previous tick at fraction t: same arena and a move of
    // at most 50 units.
    bool CanBlend(float t) const;
    Vector3 BlendedPosition(float t) const;
    float BlendedYaw(float t) const;
    Matrix4x4 BlendedWorldMatrix(float t) const;
    FrameBlendMeshes BlendedFrame(float t) const;

    // Posed vertices of every frame of the model, [frame][part][vertex]; cached.
    static const Formats::ModelAnimation::PoseFrames& AnimatedMeshes(const ModelPtr& model,
                                                                   const AnimationPtr& animation);
    // The vertices of each part as stored in the model; cached.
    static const PartMeshes& StaticMeshes(const ModelPtr& model);
    // Empties the mesh and box caches.
    static void ClearCaches();
    // Fills the box cache (and with an animation the mesh cache) for the model ahead of play.
    static void WarmPartBoxes(const ModelPtr& model, const AnimationPtr& animation);

    // The current frame's vertices per part; empty without a model.
    const PartMeshes& FrameMeshes() const;
    // FrameMeshes with every hidden part emptied.
    PartMeshes VisibleMeshes() const;
    // The part boxes of the current frame; empty without a model.
    const std::vector<PartBox>& PartBoxes() const;
    // The union of the visible parts' boxes in object space; the model's stored box when no part
    // is visible; a zero box without a model.
    Formats::Box LocalBox() const;
    // The index of the part of exactly that name, or -1.
    std::int32_t FindPart(const std::string& name) const;
    // The world position of model point index, following the animation's track of it.
    Vector3 PartPoint(std::int32_t index) const;
    // The world position of the centre of the part.
    Vector3 PartCenter(std::int32_t index) const;

    // Bit of a part mask that belongs to the part (parts 32 apart share a bit).
    static std::uint32_t PartBit(std::int32_t part) {
        return 1u << (static_cast<std::uint32_t>(part) & 31u);
    }

private:
    Matrix4x4 Orientation(float roll, float pitch, float yaw) const;
    Matrix4x4 Placement(float roll, float pitch, float yaw, Vector3 position) const;
    // The frame index into a cached frame list, or -1 when AnimationFrame is outside it.
    std::int32_t CachedFrame(std::size_t frameCount) const;

    using PartBoxFrames = std::vector<std::vector<PartBox>>;
    // The box cache's frames of the model with the animation (or none) that this object last
    // looked up, kept while the model, the animation and the cache's contents stay the same.
    struct BoxFramesMemo {
        const Formats::Model* Model = nullptr;
        const Formats::ModelAnimation* Animation = nullptr;
        std::uint64_t Generation = 0;
        const PartBoxFrames* Frames = nullptr;
    };
    const PartBoxFrames& BoxFrames(BoxFramesMemo& memo, const AnimationPtr& animation) const;
    mutable BoxFramesMemo m_animatedBoxes;
    mutable BoxFramesMemo m_storedBoxes;
};

} // namespace Qor::Game::Objects
