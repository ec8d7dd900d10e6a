// How scripts make their objects heard: one-shots at a point, the play_sound opcode with its flag
// byte (policy, stopping, following the object, a model point or an absolute point, or not
// positional at all), the loop sound an object carries, and whether a named sound still plays.

#include "game/scripts/ScriptRuntime.h"

#include "runtime/text/String.h"

namespace Qor::Game::Scripts {

namespace {

// Bits of the play_sound flag byte.
constexpr std::int32_t kPolicyBits = 0x03;
constexpr std::int32_t kStopSelector = 3;
constexpr std::int32_t kTracked = 0x04;
constexpr std::int32_t kAtOffset = 0x10;
constexpr std::int32_t kAtModelPoint = 0x20;
constexpr std::int32_t kAtPoint = 0x40;
constexpr std::int32_t kNotPositional = 0x80;

Audio::PlayPolicy PolicyOf(std::int32_t flags) {
    const std::int32_t selector = flags & kPolicyBits;
    return static_cast<Audio::PlayPolicy>(selector == kStopSelector ? 0 : selector);
}

} // namespace

std::int32_t ScriptRuntime::PlaySoundAt(const std::string& name, Vector3 point) {
    return Mixer->PlayAt(name, point, Audio::PlayPolicy::Always);
}

void ScriptRuntime::PlayObjectSound(Object& object, const std::string& name, std::int32_t flags,
                                    const Formats::Scripts::Operand& position) {
    const Audio::PlayPolicy policy = PolicyOf(flags);
    const bool stops = (flags & kPolicyBits) == kStopSelector;
    if ((flags & kNotPositional) != 0) {
        if (!stops) {
            Mixer->Play(name, policy);
        }
        return;
    }
    if (stops) {
        Mixer->StopName(name);
        return;
    }
    const Vector3 point = position.IsList() ? Formats::Scripts::Operand::Vector3At(position.List(), 0) : Vector3{};
    const auto policyNumber = static_cast<std::int32_t>(policy);
    std::int32_t handle = 0;
    if ((flags & kAtOffset) != 0) {
        handle = PlaySoundOnObject(name, object, policyNumber, point);
    } else if ((flags & kAtModelPoint) != 0) {
        handle = Mixer->PlayAt(name, object.PartPoint(position.AsInt32()), policy);
    } else if ((flags & kAtPoint) != 0) {
        handle = Mixer->PlayAt(name, point, policy);
    } else if ((flags & kTracked) != 0) {
        handle = PlaySoundOnObject(name, object, policyNumber, {});
    } else {
        handle = Mixer->PlayAt(name, object.Position, policy);
    }
    if ((flags & kTracked) != 0) {
        object.TrackedSound = name;
        object.TrackedSoundHandle = handle;
    }
}

std::int32_t ScriptRuntime::SetLoopSound(Object& object, const std::string& name) {
    Mixer->Stop(object.LoopSoundHandle);
    object.LoopSoundHandle = 0;
    object.LoopSoundName = name;
    if (!name.empty()) {
        object.LoopSoundHandle = PlaySoundOnObject(name, object, 0, {});
    }
    return object.LoopSoundHandle;
}

std::int32_t ScriptRuntime::IsSoundPlaying(const std::string& name) const {
    return Mixer->IsPlaying(String::ToUpperInvariant(name)) ? 1 : 0;
}

} // namespace Qor::Game::Scripts
