// The level scripts' special events: the end of the level, the camera sequences (cutscene-like
// stretches in which only a few chosen objects run and a scripted camera follows one object),
// and the time-out of the level's time limit, which only shows a message and records it in the
// global flags.

#include "game/scripts/ScriptRuntime.h"

#include "game/scripts/behaviours/MotionMath.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Qor::Game::Scripts {

namespace {

// Objects of these flags never count as running during a sequence above 60.
constexpr std::uint32_t SequenceHiddenFlags = 0x1000 | 0x200000;
constexpr std::uint32_t TimeOutNoticed = 0x80000000u;
constexpr std::uint32_t LateTimeOut = 0x20000000u;
constexpr std::uint32_t TimeOut = 0x40000000u;
constexpr std::int32_t UrgentZoomMessage = 3;
constexpr float TimeOutMessageSeconds = 5.0f;
constexpr float TimeOutShake = 5.0f;
constexpr std::int32_t BlendTicks = 1800;
// The approach camera's fixed point and the height below the object it keeps.
constexpr float ApproachX = 423.0f;
constexpr float ApproachY = 85.0f;
constexpr float ApproachDrop = 25.0f;
constexpr float ApproachFloor = -2260.0f;
constexpr float ApproachReach = 12.0f;

float Distance(Vector3 a, Vector3 b) {
    const Vector3 d = a - b;
    return std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
}

// The yaw of a camera at from that looks at to.
float YawToward(Vector3 from, Vector3 to) {
    return -ToDegrees(std::atan2(to.Y - from.Y, to.X - from.X)) + 90.0f;
}

Vector3 Mix(Vector3 a, Vector3 b, float weightOfA) {
    return a * weightOfA + b * (1.0f - weightOfA);
}

} // namespace

void ScriptRuntime::SpecialEvent(ScriptObject& caller, std::int32_t code) {
    if (code >= 0 && code <= 50) {
        EndTheLevel();
        return;
    }
    switch (code) {
    case 51: {
        PlayStrikeScene(1, 0);
        Player->PlaceAt(caller.Position, caller.Yaw);
        caller.Position.Y += 4;
        StartSequence(71, caller.weak_from_this().lock());
        CameraDistance = 10;
        CameraFocus = caller.Position + Vector3(-10, -4, 8);
        CameraPitch = 0;
        CameraYaw = 90 - caller.Yaw;
        break;
    }
    case 52:
        if (ObjectPtr object = FirstLiveOfType("XBN")) {
            StartSequence(52, object);
            CameraMode = 0;
        }
        break;
    case 53:
    case 92:
        EndSequence();
        break;
    case 55:
        CameraMode = 2;
        break;
    case 61:
        if (ObjectPtr object = FirstLiveOfType("XPELMAM")) {
            const float yaw = ToRadians(object->Yaw);
            StartSequence(61, object);
            CameraMode = 11;
            CameraFocus = object->Position + Vector3(45 * std::cos(yaw), 45 * std::sin(yaw), 3);
            CameraPitch = -20;
            CameraYaw = 270 - object->Yaw;
            CameraDistance = 45;
        }
        break;
    case 81:
        StartSequence(81, caller.weak_from_this().lock());
        if (OnSequence) {
            OnSequence();
        }
        break;
    case 91:
        StartSequence(91, caller.weak_from_this().lock());
        CameraMode = 12;
        CameraFocus = {-121, 3347, -350};
        break;
    case 93:
        StartSequence(93, caller.weak_from_this().lock());
        CameraMode = 12;
        CameraFocus = {1158, 5006, 315};
        break;
    default:
        break;
    }
}

void ScriptRuntime::StartSequence(std::int32_t sequence, ObjectPtr object) {
    Sequence = sequence;
    SequenceObject = std::move(object);
    Player->StopFiring();
    Player->in_sequence = true;
}

void ScriptRuntime::EndSequence() {
    Sequence = 0;
    SequenceObject.reset();
    Player->in_sequence = false;
    Player->visible = true;
    // The next normal tick works out who is seen again.
    for (const ObjectPtr& object : Objects) {
        object->Visible = true;
    }
}

ScriptRuntime::ObjectPtr ScriptRuntime::FirstLiveOfType(const std::string& type) const {
    for (const ObjectPtr& object : Objects) {
        if (!object->Dead && object->TypeName == type) {
            return object;
        }
    }
    return nullptr;
}

void ScriptRuntime::SequenceTick() {
    Player->visible = Sequence == 71 || Sequence == 81;
    const std::vector<ObjectPtr> objects = Objects;
    for (const ObjectPtr& object : objects) {
        // A script that ended the sequence hands the rest of the tick back: every object stays
        // visible until the normal tick decides again.
        if (Sequence == 0) {
            break;
        }
        if (object->Dead || object->Arena != CurrentArena || !SequenceRuns(*object)) {
            continue;
        }
        Vm->Step(*object);
        if (!object->Dead) {
            Motion->Update(*object);
        }
    }
    if (Sequence != 0 && SequenceObject && !SequenceObject->Dead) {
        SequenceCamera();
    }
}

bool ScriptRuntime::SequenceRuns(Object& object) const {
    const bool ok = (object.Flags & SequenceHiddenFlags) == 0 && object.ThrownKind <= 0;
    if (Sequence == 81) {
        object.Visible = false;
        return false;
    }
    if (Sequence > 60) {
        object.Visible = ok;
        return ok || Sequence == 91;
    }
    const std::string& type = object.TypeName;
    if (type == "XBN" || type == "XM5_FLAP" || type == "SW_SZIBB" || type == "SW_SEAL") {
        object.Visible = true;
        return true;
    }
    // The bolts act unseen.
    object.Visible = false;
    return type == "BOLT" || type == "BIGBOLT";
}

void ScriptRuntime::SequenceCamera() {
    const Object& o = *SequenceObject;
    const std::int32_t mode = CameraMode;
    const bool orbit = mode == 1 || mode == 2;
    Vector3 eye;
    float yaw = 0;
    float distance = CameraDistance;
    if (orbit) {
        distance = 0.9f * distance + (mode == 1 ? 1.2f : 2.5f);
        const float around = ToRadians(o.Yaw + 150);
        eye.X = o.Position.X + distance * std::cos(around);
        eye.Y = o.Position.Y + distance * std::sin(around);
        const float raised = CameraFocus.Z + 1;
        eye.Z = mode == 1 ? -2258.0f : (std::isnan(raised) ? raised : std::min(raised, -2246.0f));
        if (CameraBlendTicks >= 1) {
            eye = Mix(eye, CameraFocus, 0.2f);
        }
        yaw = 120 - o.Yaw;
    } else if (mode == 12) {
        eye = CameraFocus;
        yaw = YawToward(CameraFocus, o.Position);
        distance = Distance(CameraFocus, o.Position);
        CameraBlendTicks = BlendTicks;
    } else if (mode == 0) {
        eye = {ApproachX, ApproachY, std::max(o.Position.Z - ApproachDrop, ApproachFloor)};
        yaw = YawToward(eye, o.Position);
        distance = Distance(eye, o.Position);
        if (distance >= ApproachReach) {
            CameraMode = 1;
        }
        CameraBlendTicks = BlendTicks;
    } else {
        eye = CameraFocus;
        yaw = CameraYaw;
    }

    float pitch = CameraPitch;
    if (mode != 11) {
        const float a = ToDegrees(std::atan2(o.Position.Z + 3 - eye.Z, distance));
        pitch = a > 180 ? 360 - a : -a;
    }
    if (orbit) {
        if (CameraBlendTicks > 0) {
            yaw = 0.2f * yaw + 0.8f * CameraYaw;
            pitch = 0.2f * pitch + 0.8f * CameraPitch;
            --CameraBlendTicks;
        } else {
            yaw = 0.3f * yaw + 0.7f * CameraYaw;
            pitch = 0.7f * pitch + 0.3f * CameraPitch;
        }
    }

    CameraDistance = distance;
    CameraYaw = yaw;
    CameraPitch = pitch;
    if (Sequence != 93) {
        CameraFocus = eye;
    }
    CameraEye = eye;
}

void ScriptRuntime::EndTheLevel() {
    if (LevelEnded) {
        return;
    }
    LevelEnded = true;
    Stats->TownFlags = GlobalFlags;
    Player->StopFiring();
    Mixer->Play("NUKE", Audio::PlayPolicy::Always);
    Mixer->Play("TORNADO", Audio::PlayPolicy::Always);
    // Without the take-off animation the player floats from the first tick: the level still
    // ends instead of the look-up's error leaving the tick.
    std::int32_t takeoffFrames = 0;
    if (Sprites && Sprites->Contains("K_TAKEOF")) {
        takeoffFrames = static_cast<std::int32_t>(Sprites->GetSpriteAnimation("K_TAKEOF")->FrameCount());
    }
    EndLevel = std::make_shared<Scripts::EndLevel>(takeoffFrames);
    // The runtime owns the break-up, so the callback never outlives it.
    EndLevel->onDone = [this] {
        if (OnGameOver) {
            OnGameOver(GameOver::Finished);
        }
    };
    EndLevel->Start(Services());
}

void ScriptRuntime::OutOfTime() {
    RaiseShake(TimeOutShake);
    std::string text = fmt::format("OOT_L{}", LevelPosition(Level->Level) + 1);
    std::uint32_t flags = static_cast<std::uint32_t>(GlobalFlags);
    if ((flags & TimeOutNoticed) != 0) {
        text += "A";
        flags |= LateTimeOut;
    } else {
        flags |= TimeOut;
    }
    GlobalFlags = static_cast<std::int32_t>(flags);
    if (Messages) {
        Messages->Add(text, UrgentZoomMessage, TimeOutMessageSeconds);
    }
}

} // namespace Qor::Game::Scripts
