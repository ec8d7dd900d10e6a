// The pickups' per-tick step: they turn slowly on the spot, dropped ones fall under a parachute
// that shrinks away after landing, the countdown variant spins away, and "SW_H150" runs from the
// player.

#include "game/scripts/behaviours/Items.h"

#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/behaviours/ObjectMotion.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {

namespace {

constexpr float kChuteShrink = 1.0f / 30.0f;
constexpr float kChuteGone = 0.2f;
constexpr float kChuteSpeed = -15.0f;
constexpr std::uint32_t kChuteFlags = 0x820;
constexpr float kPickupHeight = 1.5f;
constexpr float kRunnerPush = 40.0f;
constexpr float kRunnerTurn = 9.0f;
// Squared distances at which the runner stops, and starts, running.
constexpr float kRunnerSafeSquared = 1000.0f;
constexpr float kRunnerScaredSquared = 400.0f;
// Out of 32768: the chance of the runner idling instead when its animation has ended.
constexpr std::int32_t kIdleDraw = 71;
const std::string kRunner = "SW_H150";

} // namespace

void Items::UpdateSpinner(Object& object) {
    if ((object.Flags & CountdownSpinner) != 0) {
        object.ParameterTimer -= 1;
        object.Scale = std::max(object.ParameterTimer / 30.0f, 0.0f);
        object.Yaw = Wrap360(object.Yaw + 24.000002f);
        if (object.ParameterTimer <= 0) {
            runtime.DeleteObject(object);
        }
        return;
    }
    if ((object.Flags & MotionFlags::Gravity) != 0 && (object.Flags & LandedPickup) == 0) {
        ChuteStep(object);
        return;
    }
    if (object.Attached) {
        Object& chute = *object.Attached;
        if (chute.Scale > kChuteGone) {
            chute.Scale -= kChuteShrink;
        }
        if (chute.Scale <= kChuteGone) {
            runtime.DeleteObject(chute);
            object.Attached.reset();
        }
    }
    if (object.TypeName == kRunner && !object.Attached) {
        RunnerStep(object);
    }
    if (object.TypeName != "SW_SBONE" && object.TypeName != kRunner && object.TypeName != "SW_SEAL") {
        object.Yaw = Wrap360(object.Yaw + 6.0000005f);
    }
}

void Items::ChuteStep(Object& object) {
    if ((object.ContactFlags & ContactBits::Landed) != 0) {
        object.HeightOffset = object.TypeName == kRunner ? 0.0f : kPickupHeight;
        object.Flags |= LandedPickup;
        object.Position.Z += object.HeightOffset;
        return;
    }
    if (object.Velocity.Z >= kChuteSpeed) {
        return;
    }
    object.Velocity.Z = kChuteSpeed;
    if (object.Attached) {
        return;
    }
    // One parachute per fall, hanging from the pickup's attach point.
    if (ObjectPtr chute = runtime.SpawnFrom(object, "SW_CHUTE", object.Position, object.Yaw)) {
        chute->Flags = kChuteFlags;
        chute->Leader = object.shared_from_this();
        chute->AttachPoints = {0, 0};
        chute->MoveCommand = MoveCommands::Attached;
        object.Attached = std::move(chute);
    }
}

void Items::RunnerStep(Object& object) {
    const AnimationPtr running = FindModel("H150_R");
    const AnimationPtr idle = FindModel("H150_I");
    const Vector3 player = runtime.PlayerPosition();
    if (running && object.Animation == running) {
        const Vector2 heading = YawVector(object.Yaw);
        object.Push += Vector3{heading.X, heading.Y, 0} * kRunnerPush;
        // Turn away from the player, at most 9 degrees a tick.
        const float away = ToDegrees(std::atan2(player.Y - object.Position.Y, player.X - object.Position.X)) +
                           180.0f - object.Yaw;
        object.Yaw = Wrap360(object.Yaw + std::clamp(Wrap180(away), -kRunnerTurn, kRunnerTurn));
        object.Flags |= MotionFlags::Gravity;
        const float dx = player.X - object.Position.X;
        const float dy = player.Y - object.Position.Y;
        if (dx * dx + dy * dy > kRunnerSafeSquared) {
            object.PlayAnimation(idle, 0);
        }
        return;
    }
    // While the idle animation plays the runner waits; once it has ended it may idle again.
    if (object.Animation && object.AnimationEndFrame != Objects::QorObject::AnimationFinished) {
        return;
    }
    if (runtime.Random().Next(32768) <= kIdleDraw) {
        object.PlayAnimation(idle, 0);
        return;
    }
    if (Vector3::DistanceSquared(player, object.Position) < kRunnerScaredSquared) {
        object.PlayAnimation(running, 1);
        runtime.PlaySound("RUNNER", Audio::PlayPolicy::Single);
    }
}

} // namespace Qor::Game::Scripts
