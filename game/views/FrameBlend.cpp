#include "game/views/FrameBlend.h"

#include "game/player/Yelt.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game {

namespace {

constexpr float DegreesToRadians = 3.1415927f / 180.0f;

// y when a has reached 1, else a of the way from x to y.
float Lerp(float x, float y, float a) {
    return a >= 1 ? y : a * y + (1 - a) * x;
}

// The place and yaw that the player's position and yaw are taken relative to.
struct Reference {
    Vector3 Position;
    float Yaw = 0;
};

} // namespace

FrameBlend::FrameBlend(bool enabled) : Enabled(enabled) {
    MeshCache.max_load_factor(1.0f);
}

void FrameBlend::Capture(const Yelt::Yelt& player, ObjectPtr carrier, ObjectPtr rideObject, std::int32_t tickCount) {
    // The ride object moves with the player through the ride offset, never as a carrier.
    if (carrier == rideObject) {
        carrier = nullptr;
    }
    // Without a tick since the last capture the carrier stands where its last tick put it.
    const float t = tickCount == LastTick ? 1.0f : 0.0f;
    LastTick = tickCount;

    StepRecord now{player.position, player.yaw, player.teleport_count, carrier, {}, 0, {}, 0};
    if (carrier) {
        now.CarrierPosition = carrier->Position;
        now.CarrierYaw = carrier->Yaw;
        now.CarrierDrawn = carrier->BlendedPosition(t);
        now.CarrierDrawnYaw = carrier->BlendedYaw(t);
    }
    const Yelt::Scope& scope = *player.scope;
    const ScopeRecord scopeNow{player.sniper_mode, scope.zoom, scope.pitch, scope.reload_timer};
    PreviousScope = HasPrevious ? CurrentScope : scopeNow;
    CurrentScope = scopeNow;

    if (HasPrevious) {
        // A teleport leaves nothing to blend from.
        Previous = now.Teleports == Current.Teleports ? Current : now;
    } else {
        Previous = now;
        HasPrevious = true;
    }
    Current = std::move(now);
    RideObject = std::move(rideObject);
}

void FrameBlend::AddLook(float yawChange) {
    if (HasPrevious) {
        Previous.Yaw += yawChange;
        Current.Yaw += yawChange;
    }
}

void FrameBlend::BlendPlayer(const Yelt::Yelt& player, float a, float b) {
    TickFraction = b;
    if (Enabled && HasPrevious) {
        const PlayerPose pose = BlendPlayerPose(Previous, Current, a, b);
        Position = pose.Position;
        Yaw = pose.Yaw;
    } else {
        Position = player.position;
        Yaw = player.yaw;
    }
    RideOffset = Position - player.position;
    BlendScope(player, a);
}

void FrameBlend::BlendScope(const Yelt::Yelt& player, float a) {
    const Yelt::Scope& scope = *player.scope;
    // Until two captures agree on the mode the scope shows its live values.
    if (!Enabled || !HasPrevious || PreviousScope.Sniper != CurrentScope.Sniper) {
        Zoom = scope.zoom;
        ScopePitch = scope.pitch;
        Reload = scope.reload_timer;
        return;
    }
    Zoom = Lerp(PreviousScope.Zoom, CurrentScope.Zoom, a);
    // The pitch keeps the turning made since the last step.
    ScopePitch = std::clamp(Lerp(PreviousScope.Pitch, CurrentScope.Pitch, a) + (scope.pitch - CurrentScope.Pitch),
                            -ScopePitchLimit, ScopePitchLimit);
    // A timer that was just raised shows its new value at once.
    Reload = CurrentScope.Reload <= PreviousScope.Reload ? Lerp(PreviousScope.Reload, CurrentScope.Reload, a)
                                                         : scope.reload_timer;
}

FrameBlend::PlayerPose FrameBlend::BlendPlayerPose(const StepRecord& previous, const StepRecord& current, float a,
                                                   float b) {
    const ObjectPtr& carrier = current.Carrier ? current.Carrier : previous.Carrier;
    if (!carrier) {
        if (Vector3::DistanceSquared(previous.Position, current.Position) > JumpDistanceSquared || a >= 1) {
            return {current.Position, current.Yaw};
        }
        return {a * current.Position + (1 - a) * previous.Position, LerpAngle(previous.Yaw, current.Yaw, a)};
    }
    // On a carrier the player moves with the carrier's drawn pose plus its own motion on it.
    const Reference fromPrevious = previous.Carrier == carrier
                                       ? Reference{previous.CarrierPosition, previous.CarrierYaw}
                                       : Reference{current.CarrierDrawn, current.CarrierDrawnYaw};
    const Reference fromCurrent = current.Carrier == carrier ? Reference{current.CarrierPosition, current.CarrierYaw}
                                                             : Reference{carrier->Position, carrier->Yaw};
    const Vector3 rq = current.Position - fromCurrent.Position;
    const Vector3 rp = previous.Position - fromPrevious.Position;
    Vector3 offset = rq;
    if (a < 1 && Vector3::DistanceSquared(rp, rq) <= JumpDistanceSquared) {
        offset = a * rq + (1 - a) * rp;
    }
    const float yq = current.Yaw - fromCurrent.Yaw;
    const float relativeYaw = LerpAngle(previous.Yaw - fromPrevious.Yaw, yq, a);
    return {carrier->BlendedPosition(b) + offset, carrier->BlendedYaw(b) + relativeYaw};
}

Vector3 FrameBlend::BlendedPosition(const Object& object) const {
    if (!Enabled) {
        return object.Position;
    }
    if (IsRideObject(object)) {
        return object.Position + RideOffset;
    }
    return object.BlendedPosition(TickFraction);
}

Matrix4x4 FrameBlend::BlendedWorldMatrix(const Object& object) const {
    if (!Enabled) {
        return object.WorldMatrix();
    }
    if (IsRideObject(object)) {
        return object.WorldMatrix() * Matrix4x4::CreateTranslation(RideOffset);
    }
    return object.BlendedWorldMatrix(TickFraction);
}

const FrameBlend::PartMeshes& FrameBlend::BlendedFrame(const Object& object) {
    if (!Enabled) {
        return object.FrameMeshes();
    }
    const Objects::FrameBlendMeshes frames = object.BlendedFrame(TickFraction);
    if (!frames.Valid) {
        return object.FrameMeshes();
    }
    const PartMeshes& from = *frames.A;
    const PartMeshes& to = *frames.B;
    const float f = frames.Fraction;
    auto& [blended, scratch] = MeshCache[object.Model.get()];
    blended.resize(to.size());
    scratch.resize(to.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        const std::vector<Vector3>& b = to[i];
        if (i >= from.size() || from[i].size() != b.size()) {
            // Frames of one animation have the same vertices; should two differ, the part is
            // drawn as the current frame shows it rather than read past a list.
            const PartMeshes& now = object.FrameMeshes();
            blended[i] = i < now.size() ? now[i] : b;
            continue;
        }
        const std::vector<Vector3>& a = from[i];
        if (a == b) {
            blended[i] = b;
            continue;
        }
        std::vector<Vector3>& mixed = scratch[i];
        mixed.resize(b.size());
        for (std::size_t k = 0; k < b.size(); ++k) {
            mixed[k] = b[k] * f + a[k] * (1 - f);
        }
        blended[i] = mixed;
    }
    return blended;
}

Vector3 FrameBlend::RopeAnchor(const Object& object, Vector3 point) const {
    if (!Enabled) {
        return point;
    }
    // The ride object is drawn shifted with the player, not turned.
    float angle = 0;
    Vector3 base = object.Position + RideOffset;
    if (!IsRideObject(object)) {
        angle = (object.BlendedYaw(TickFraction) - object.Yaw) * DegreesToRadians;
        base = BlendedPosition(object);
    }
    return base + Vector3::Transform(point - object.Position, Matrix4x4::CreateRotationZ(angle));
}

Vector3 FrameBlend::LerpPiecePosition(const Scripts::Debris::Piece& piece, float t) {
    if (!piece.hasPrevious || t >= 1) {
        return piece.position;
    }
    return t * piece.position + (1 - t) * piece.previousPosition;
}

Quaternion FrameBlend::LerpPieceRotation(const Scripts::Debris::Piece& piece, float t) {
    if (t < 1 && piece.hasPrevious) {
        return Quaternion::Slerp(piece.previousRotation, piece.rotation, t);
    }
    return piece.rotation;
}

} // namespace Qor::Game
