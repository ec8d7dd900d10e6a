// The steps of the activated items that do more than count down: the interceptor, the twister
// spawner, the thumper, the nuke and the resting seal and bone.

#include "game/scripts/behaviours/Items.h"

#include "game/player/Yelt.h"
#include "game/scripts/behaviours/IBehaviourRuntime.h"
#include "game/scripts/behaviours/MotionMath.h"
#include "game/scripts/behaviours/ObjectMotion.h"
#include "game/scripts/behaviours/Twister.h"
#include "runtime/text/String.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Scripts {

namespace {

// Advances activated items one step per call, with the progress kept in the object itself:
// ItemTicks counts down, Parameter marks the next event of the twister spawner and the thumper,
// and the animation's end triggers the interceptor, the thumper and the nuke. A step ends its item
// by exploding, killing or deleting it, so the object should not be used afterwards. ArmNuke has
// to run before NukeStep, because it starts the animation whose end sets off the blast. The
// interceptor also publishes itself in bomb, and the spawner adds to the shared twisters list.
constexpr std::int32_t kFinished = Objects::QorObject::AnimationFinished;
// Objects a thump never moves, and the types it leaves alone.
constexpr std::uint32_t kNotThumped = 0x1030;
// The highest health that a thump can still lower; it matches the limit of 65000 used for blasts.
constexpr std::int32_t kIndestructible = 64999;
constexpr std::uint32_t kDoorFlag = 0x100000;
constexpr float kNukeReachSquared = 2500.0f;
constexpr std::int32_t kNukeFlashFrame = 70;

// An object without an animation counts as finished, so a missing animation ends the item instead
// of leaving it waiting.
bool AnimationRuns(const Objects::QorObject& object) {
    return object.Animation && object.AnimationEndFrame != kFinished;
}

Vector3 Centre(const Formats::Box& box) {
    return (box.Min + box.Max) * 0.5f;
}

} // namespace

void Items::InterceptorStep(Object& object) {
    bomb = object.shared_from_this();
    if (object.AnimationEndFrame == 0) {
        // Spins on its first frame until its ticks run out, then lets the animation play.
        object.Yaw = Wrap360(object.Yaw + 7.833334f);
        object.ItemTicks -= 1;
        if (object.ItemTicks <= 0) {
            object.AnimationEndFrame = -1;
        }
    } else if (!AnimationRuns(object)) {
        Explode(object, 450, 67, 80, -9, nullptr, 3.0f);
        // Comes last because bomb may hold one of the references that keep the object alive.
        bomb.reset();
    }
}

void Items::TwisterSpawnerStep(Object& object) {
    object.Yaw = Wrap360(object.Yaw + 12.000001f);
    object.ItemTicks -= 1;
    // Parameter is the tick count below which the next twister appears. If both start at 60,
    // twisters come at 59, 44, 29 and 14 ticks. The yaw turns 180 degrees in those 15 steps, so
    // successive twisters start facing opposite ways.
    if (object.Parameter > static_cast<float>(object.ItemTicks)) {
        object.Parameter -= 15;
        twisters.push_back(std::make_shared<Twister>(runtime, object.Arena, object.Position, object.Yaw));
    }
    if (object.ItemTicks <= 0) {
        runtime.KillObject(object, 0);
    }
}

// Parameter holds the index of the next entry in ThumpFrames, and one call fires at most one
// thump. After the last entry the item just waits for its animation to end; thumps still due at
// that moment are dropped.
void Items::ThumperStep(Object& object) {
    if (!AnimationRuns(object)) {
        runtime.KillObject(object, 0);
        return;
    }
    const auto b = static_cast<std::int32_t>(object.Parameter);
    if (b < 0 || b >= static_cast<std::int32_t>(ThumpFrames.size()) ||
        object.AnimationFrame < ThumpFrames[static_cast<std::size_t>(b)]) {
        return;
    }
    object.Parameter = static_cast<float>(b + 1);
    // From the fourth thump on, a player standing on the ground is knocked down.
    if (b >= 3 && runtime.Player()->on_ground) {
        runtime.Player()->recent_damage = 5;
    }
    runtime.RaiseShake(5);
    Thump(object);
}

// Throws landed objects upward and deals each one reached a hit of 4 under the one-hit rule, with
// no limit on distance within the arena. The list is copied because kills may change it.
void Items::Thump(Object& thumper) {
    const std::vector<ObjectPtr> objects = runtime.Objects();
    const Vector3 player = runtime.PlayerPosition();
    for (const ObjectPtr& object : objects) {
        if (object.get() == &thumper || object->Dead || object->Arena != thumper.Arena ||
            (object->Flags & kNotThumped) != 0) {
            continue;
        }
        const std::string type = String::ToUpperInvariant(object->TypeName);
        if (type == "XE" || type == "XF") {
            continue;
        }
        if ((object->ContactFlags & ContactBits::Landed) != 0) {
            object->Velocity.Z += 5;
        }
        const Vector3 c = Centre(runtime.WorldBox(*object));
        // The hit direction is taken from the player's position, not from the thumper's.
        const float angle = ToDegrees(std::atan2(c.Y - player.Y, c.X - player.X));
        if (object->Health <= kIndestructible) {
            object->Health -= runtime.OneHitDamageFor(*object, 4);
        }
        object->HitEvent = -1;
        object->HitType = -2;
        object->HitDirection = angle;
        if (object->Health < 1) {
            runtime.KillObject(*object, angle + 180.0f);
        }
    }
}

void Items::ArmNuke(Object& object) {
    // Without the model the object keeps its old type and look, but the countdown, flash and sound
    // still start.
    if (Objects::QorObject::ModelPtr model = runtime.FindModel(object.Arena, "SW_NUKE")) {
        object.TypeName = "SW_NUKE";
        object.Model = std::move(model);
    }
    object.ItemTicks = 900;
    object.PlayAnimation(FindModel("SW_NUKE"), 0);
    object.AnimationTime = 1;
    Yelt::Yelt& player = *runtime.Player();
    player.white_flash = std::max(player.white_flash, 255.0f);
    object.TrackedSound = "NUKE";
    object.TrackedSoundHandle = runtime.PlaySound("NUKE", Audio::PlayPolicy::Always);
}

void Items::NukeStep(Object& object) {
    if (AnimationRuns(object)) {
        runtime.RaiseShake(3);
        const std::int32_t f = object.AnimationFrame;
        if (f > kNukeFlashFrame) {
            // Frames after 70 ramp the flash up to 255. With 120 frames d is 50, so frame 95 gives
            // 25 * 255 / 50 = 127.5, rounded to 128. The floor of 1 keeps short animations from
            // dividing by zero or a negative number.
            std::int32_t d = object.Animation->FrameCount - kNukeFlashFrame;
            if (d < 2) {
                d = 1;
            }
            const float flash = std::nearbyint(static_cast<float>((f - kNukeFlashFrame) * 255) / static_cast<float>(d));
            Yelt::Yelt& player = *runtime.Player();
            player.white_flash = std::max(player.white_flash, flash);
        }
        return;
    }
    // Holds a reference so that the object outlives the blasts and the deletion below; position
    // and arena are copied for the same stretch.
    const ObjectPtr self = object.shared_from_this();
    const Vector3 point = object.Position;
    const std::string arena = object.Arena;
    for (const ObjectPtr& door : runtime.Objects()) {
        if (!door->Dead && (door->Flags & kDoorFlag) != 0 &&
            Vector3::DistanceSquared(door->Position, point) < kNukeReachSquared) {
            // Keeps the low five bits, clears the next two and sets 0x80: a state of 0x65 becomes
            // 0x85. This reaches doors within 50 units.
            door->DoorState = (door->DoorState & 0x1f) | 0x80;
        }
    }
    // The passes are called one by one instead of through Blast because the player's damage is 19,
    // not 200.
    ObjectBlast(point, 200, 60, -8, nullptr, 0);
    GroupBlast(point, 200, 60, -8, 0);
    PlayerBlast(point, 19, 60);
    runtime.PlaySoundAt("EXPLODE", point);
    runtime.SpawnDebrisAt(arena, point);
    runtime.SpawnExplosion(arena, point, 3.0f, 0, 3.0f);
    runtime.DeleteObject(object);
}

// While a script holds the item its countdown stands still and it cannot be picked up. Otherwise
// it becomes a pickup once 600 ticks or fewer remain. A seal goes on counting to 0, while other
// kinds stop at 600 and stay.
void Items::RestStep(Object& object) {
    if ((object.ScriptFlags & HeldByScript) != 0) {
        object.Scale = 1;
        object.Flags &= ~MotionFlags::Pickup;
    } else {
        if (object.ItemTicks <= 600) {
            object.Flags |= MotionFlags::Pickup;
        }
        if (object.ThrownKind == Seal) {
            object.ItemTicks -= 1;
            if (object.ItemTicks <= 0) {
                // The seal shrinks away once its ticks have run out.
                object.Scale *= 0.9f;
                // From full scale the seal falls below 0.1 on the 22nd shrinking step.
                if (object.Scale < 0.1f) {
                    runtime.KillObject(object, 0);
                }
                return;
            }
        } else if (object.ItemTicks > 600) {
            object.ItemTicks -= 1;
        }
    }
    // Runs once per item, and not before an earlier animation is gone.
    if ((object.ScriptFlags & RestStarted) == 0 && !object.Animation) {
        object.Roll = 0;
        object.ScriptFlags |= RestStarted;
        object.Flags = (object.Flags & ~0xeu) | MotionFlags::Gravity | MotionFlags::Collides;
        object.PlayAnimation(runtime.FindArenaAnimation(object.Arena, "XMT_LAND"), 0);
    }
}

} // namespace Qor::Game::Scripts
