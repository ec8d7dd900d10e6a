#pragma once
// Drawing between the fixed steps. The world advances in fixed steps (the player every 1/60 s,
// the script objects every 1/30 s tick) while frames are drawn at any rate; the frame blend
// records what each step produced and, at drawing time, places the player, the scope, script
// objects, their animated vertices, rope ends and debris pieces part of the way from the previous
// step's values to the current ones. The player is blended by the fraction of the next 1/60 s
// step already elapsed, script objects by the runtime's blend fraction. A teleport, a step of
// more than 25 units and a switch of sniper mode are drawn as cuts. A player carried by an
// object (a platform, the bomber) is blended relative to the carrier's drawn pose.
//
// With blending off every query gives the current values. Everything runs on the main thread;
// a BlendedFrame result lives in a per-model buffer until the next call for that model.

#include "game/objects/QorObject.h"
#include "game/objects/ScriptGeometry.h"
#include "game/scripts/behaviours/Debris.h"
#include "runtime/math/Matrix4x4.h"
#include "runtime/math/Quaternion.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace Qor::Game {

namespace Yelt {
class Yelt;
}

class FrameBlend {
public:
    using Object = Objects::QorObject;
    using ObjectPtr = std::shared_ptr<Objects::QorObject>;
    using PartMeshes = Objects::PartMeshes;

    // What one fixed step left of the player and of the object carrying it.
    struct StepRecord {
        Vector3 Position;
        float Yaw = 0;
        std::int32_t Teleports = 0;
        // The object carrying the player in this step, or none.
        ObjectPtr Carrier;
        Vector3 CarrierPosition;
        float CarrierYaw = 0;
        // The carrier's drawn pose at the capture.
        Vector3 CarrierDrawn;
        float CarrierDrawnYaw = 0;
    };

    // The player's sniper mode and scope after a step.
    struct ScopeRecord {
        bool Sniper = false;
        float Zoom = 0;
        // Degrees.
        float Pitch = 0;
        float Reload = 0;
    };

    struct PlayerPose {
        Vector3 Position;
        float Yaw = 0;
    };

    // The blended vertices of a model and the buffer they are computed in.
    using MeshBuffers = std::pair<PartMeshes, PartMeshes>;

    // A player step longer than this (25 units, squared) is drawn as a cut.
    static constexpr float JumpDistanceSquared = 625.0001f;
    static constexpr float ScopePitchLimit = 50.0f;

    explicit FrameBlend(bool enabled);

    // Read by the cameras, the scope view and the player sprite after BlendPlayer.
    float Zoom = 1.0f;
    float ScopePitch = 0;
    float Reload = 0;
    Vector3 Position;
    float Yaw = 0;
    bool Enabled = false;
    StepRecord Previous;
    bool HasPrevious = false;
    StepRecord Current;
    ScopeRecord PreviousScope;
    ScopeRecord CurrentScope;
    // The runtime's blend fraction given to the last BlendPlayer.
    float TickFraction = 1.0f;
    // The runtime's tick count at the last capture.
    std::int32_t LastTick = 0;
    // The object that moves with the player (a board or a plain ride), or none.
    ObjectPtr RideObject;
    // The blended player position minus the player's position.
    Vector3 RideOffset;
    std::unordered_map<const Formats::Model*, MeshBuffers> MeshCache;

    // After every fixed step: the carrier (none when it is the ride object), the ride object and
    // the runtime's tick count.
    void Capture(const Yelt::Yelt& player, ObjectPtr carrier, ObjectPtr rideObject, std::int32_t tickCount);
    // The yaw change of the frame's mouse look, shown at once rather than after the next step.
    void AddLook(float yawChange);
    // Once per frame before drawing: a is the fraction of the next player step elapsed, b the
    // runtime's blend fraction.
    void BlendPlayer(const Yelt::Yelt& player, float a, float b);
    // The player's drawn position and yaw between two step records.
    static PlayerPose BlendPlayerPose(const StepRecord& previous, const StepRecord& current, float a, float b);

    // Where script objects are drawn.
    Vector3 BlendedPosition(const Object& object) const;
    Matrix4x4 BlendedWorldMatrix(const Object& object) const;
    // The object's vertices per part between its two animation frames.
    const PartMeshes& BlendedFrame(const Object& object);
    // A point given at the object's current pose, moved to its drawn pose.
    Vector3 RopeAnchor(const Object& object, Vector3 point) const;

    // a moved toward b by the fraction t the short way round (through at most 180 degrees);
    // b itself once t reaches 1.
    static float LerpAngle(float a, float b, float t) { return Scripts::LerpAngle(a, b, t); }
    // A debris piece's drawn place and turn; its current pose without a previous one.
    static Vector3 LerpPiecePosition(const Scripts::Debris::Piece& piece, float t);
    static Quaternion LerpPieceRotation(const Scripts::Debris::Piece& piece, float t);

private:
    bool IsRideObject(const Object& object) const { return RideObject.get() == &object; }
    void BlendScope(const Yelt::Yelt& player, float a);
};

} // namespace Qor::Game
