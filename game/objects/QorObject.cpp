/*
 * Derives an object's transforms, solid kind and animation state from its fields, and blends its
 * last two ticks for drawing. AdvanceAnimation moves the clock that SetAnimation started, derives
 * AnimationFrame from it and turns the frames passed into Push. SavePrevious has to run before a
 * tick changes the object, because the blending methods mix that snapshot with the current fields.
 * Current and blended matrices both go through Placement.
 */
#include "game/objects/QorObject.h"

#include "game/objects/FrameRounding.h"
#include "game/objects/ScriptGeometry.h"

#include <cmath>

namespace Qor::Game::Objects {
namespace {

// Squared distance above which an object is drawn where it is instead of blended: 50 units.
constexpr float MaxBlendDistanceSquared = 2500.0005f;

// Index of the frame after `frame` in an animation of n frames, wrapping to 0.
std::int32_t NextFrame(std::int32_t frame, std::int32_t n) {
    return FrameModulo(static_cast<std::int64_t>(frame) + 1, n);
}

} // namespace

Vector3 QorObject::SoundPosition(Vector3 offset) const {
    return Position + Scripts::RotateYaw(offset, Yaw);
}

bool QorObject::HasSurface() const {
    return Model != nullptr;
}

std::optional<std::int32_t> QorObject::SolidKind() const {
    const bool targetable = (Flags & TargetableFlag) != 0;
    const bool noSolid = (Flags & NoSolidFlag) != 0;
    // NoSolidFlag rules out every kind. With NonBlockingFlag alone, a targetable object can still
    // be shot and any other is no solid.
    if ((Flags & (NonBlockingFlag | NoSolidFlag)) == 0) {
        return targetable ? 1 : 0;
    }
    if (targetable && !noSolid) {
        return Collision::Solids::ShotOnlyKind;
    }
    return std::nullopt;
}

Matrix4x4 QorObject::Orientation(float roll, float pitch, float yaw) const {
    if ((Flags & RollingFlag) != 0) {
        return RollingBasis;
    }
    // Row vectors: the roll applies first, the yaw last.
    return Matrix4x4::CreateRotationX(roll * Scripts::DegreesToRadians) *
           Matrix4x4::CreateRotationY(-pitch * Scripts::DegreesToRadians) *
           Matrix4x4::CreateRotationZ(yaw * Scripts::DegreesToRadians);
}

Matrix4x4 QorObject::Placement(float roll, float pitch, float yaw, Vector3 position) const {
    if ((Flags & RollingFlag) != 0) {
        position.Z += HeightOffset;
    }
    return Matrix4x4::CreateScale(Scale, Scale, Scale) * Orientation(roll, pitch, yaw) *
           Matrix4x4::CreateTranslation(position);
}

Matrix4x4 QorObject::WorldMatrix() const {
    return Placement(Roll, Pitch, Yaw, Position);
}

void QorObject::SetRolling(bool on) {
    if (!on) {
        Flags &= ~RollingFlag;
        return;
    }
    if ((Flags & RollingFlag) == 0) {
        // The basis is taken before the flag is set: with RollingFlag on, Orientation would return
        // the old RollingBasis. A second call while rolling keeps the basis.
        RollingBasis = Orientation(Roll, Pitch, Yaw);
        Flags |= RollingFlag;
    }
}

float QorObject::AngleTo(Vector3 point) const {
    const float degrees = std::atan2(point.Y - Position.Y, point.X - Position.X) / Scripts::DegreesToRadians;
    // atan2 gives -180..180, and the added turn makes that non-negative: -90 becomes 270, while 90
    // goes through 450 back to 90.
    return std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
}

void QorObject::SetAnimation(AnimationPtr animation, std::int32_t loop) {
    if (loop == 1) {
        Flags |= LoopsFlag;
    } else {
        Flags &= ~LoopsFlag;
    }
    // A finished animation falls through and restarts from frame 0, even when it is the same one.
    if (animation == Animation && AnimationEndFrame != AnimationFinished) {
        if (AnimationEndFrame >= 0) {
            AnimationEndFrame = AnimationRunning;
        }
        return;
    }
    AnimationEndFrame = animation ? AnimationRunning : AnimationFinished;
    Animation = std::move(animation);
    AnimationTime = 0;
    AnimationFrame = 0;
}

void QorObject::PlayAnimation(AnimationPtr animation, std::int32_t loop) {
    // Clearing the field makes a non-null animation differ from it, so SetAnimation cannot take
    // its early return.
    Animation = nullptr;
    SetAnimation(std::move(animation), loop);
}

void QorObject::AdvanceAnimation(float dt) {
    if (!Animation || AnimationEndFrame == AnimationFinished ||
        (AnimationEndFrame >= 0 && AnimationEndFrame == AnimationFrame)) {
        return;
    }
    const std::int32_t n = Animation->FrameCount;
    if (n <= 0) {
        // A frame of an empty animation does not exist; nothing to step.
        return;
    }
    const bool loops = (Flags & LoopsFlag) != 0;
    AnimationTime += AnimationRate * dt * Animation->FramesPerSecond;

    const std::int32_t stop = AnimationEndFrame;
    // A long step that would pass the stop frame lands on it: from frame 3 with stop 5, a time of
    // 7.2 becomes 5, and the next call returns at the top.
    if (stop >= 0 && AnimationFrame < stop && RoundFrameTime(AnimationTime) >= stop) {
        AnimationTime = static_cast<float>(stop);
    }
    if (AnimationTime >= static_cast<float>(n - 1)) {
        if (!loops) {
            AnimationTime = static_cast<float>(n - 1);
        } else if (AnimationTime >= static_cast<float>(n)) {
            // The fraction survives the wrap: with 10 frames, 10.4 becomes 0.4.
            AnimationTime -= static_cast<float>(n);
        }
    }

    const std::int32_t frame = FrameModulo(RoundFrameTime(AnimationTime), n);
    if (frame != AnimationFrame) {
        // Each offset is divided by dt to make Push a rate, hence the test for a zero step.
        if ((Flags & NoAnimationMotionFlag) == 0 && dt != 0) {
            const std::vector<Vector3>& motion = Animation->FrameMotion;
            std::int32_t k = AnimationFrame;
            // Runs from the frame after the old one up to the new one, across the wrap too: from 8
            // to 1 of 10 frames it adds the motion of 9, 0 and 1.
            do {
                k = NextFrame(k, n);
                if (static_cast<std::size_t>(k) < motion.size()) {
                    Push += Scripts::RotateYaw(motion[static_cast<std::size_t>(k)], Yaw) / dt;
                }
            } while (k != frame);
        }
        AnimationFrame = frame;
    }
    // A stop set on the last frame stays a stop instead of becoming finished, so SetAnimation with
    // the same animation does not restart it.
    if (AnimationFrame == n - 1 && !loops && n - 1 != AnimationEndFrame) {
        AnimationEndFrame = AnimationFinished;
    }
}

void QorObject::StartDeathScript() {
    MoveCommand = 0;
    Flags |= NotTargetFlag;
    // Both fields are filled before DeathScript is zeroed; a further call without a new script
    // would put 0 in them.
    Restart = DeathScript;
    WaitResume = DeathScript;
    WaitTime = 0;
    DeathScript = 0;
}

void QorObject::SavePrevious() {
    Previous = PreviousState{Position, Yaw, Pitch, Roll, Arena, Animation, AnimationTime};
}

bool QorObject::CanBlend(float t) const {
    return t < 1 && Previous && Previous->Arena == Arena &&
           Vector3::DistanceSquared(Previous->Position, Position) <= MaxBlendDistanceSquared;
}

Vector3 QorObject::BlendedPosition(float t) const {
    if (!CanBlend(t)) {
        return Position;
    }
    return t * Position + (1 - t) * Previous->Position;
}

float QorObject::BlendedYaw(float t) const {
    return CanBlend(t) ? Scripts::LerpAngle(Previous->Yaw, Yaw, t) : Yaw;
}

Matrix4x4 QorObject::BlendedWorldMatrix(float t) const {
    if (!CanBlend(t)) {
        return WorldMatrix();
    }
    // For a rolling object the blended angles have no effect, since Orientation returns
    // RollingBasis; only the position is blended.
    return Placement(Scripts::LerpAngle(Previous->Roll, Roll, t), Scripts::LerpAngle(Previous->Pitch, Pitch, t),
                     Scripts::LerpAngle(Previous->Yaw, Yaw, t), BlendedPosition(t));
}

FrameBlendMeshes QorObject::BlendedFrame(float t) const {
    if (!CanBlend(t) || !Model || !Animation || Animation->FrameCount <= 0 || Previous->Animation != Animation) {
        return {};
    }
    const std::int32_t n = Animation->FrameCount;
    float current = AnimationTime;
    const float previous = Previous->AnimationTime;
    // A looping clock below the previous one has wrapped, so n is added: with 10 frames, 9.5 to
    // 0.5 becomes 9.5 to 10.5, and t = 0.5 gives x = 10, which is frames 0 and 1 at fraction 0.
    if (current < previous && (Flags & LoopsFlag) != 0) {
        current += static_cast<float>(n);
    }
    // There is no blend when the clock went back without looping, or when AnimationFrame no longer
    // matches the clock.
    if (previous > current || FrameModulo(RoundFrameTime(AnimationTime), n) != AnimationFrame) {
        return {};
    }
    const float x = t >= 1 ? current : t * current + (1 - t) * previous;
    const std::int32_t whole = TruncateFrameTime(x);
    const Formats::ModelAnimation::PoseFrames& frames = AnimatedMeshes(Model, Animation);
    const std::int32_t a = FrameModulo(whole, n);
    const std::int32_t b = NextFrame(a, n);
    if (static_cast<std::size_t>(a) >= frames.size() || static_cast<std::size_t>(b) >= frames.size()) {
        return {};
    }
    return {&frames[static_cast<std::size_t>(a)], &frames[static_cast<std::size_t>(b)], x - static_cast<float>(whole),
            true};
}

} // namespace Qor::Game::Objects
