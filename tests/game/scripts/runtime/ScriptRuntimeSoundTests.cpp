/*
 * Tests how a script's sound flags turn into mixer voices, and the simpler calls for one-shots,
 * loops and asking whether a name is playing. The low two bits of the flags choose the play policy
 * or a stop, and the higher ones choose the position and whether the object remembers the sound.
 * The mixer's voices are then inspected by handle. Handles that PlayObjectSound gives its voices
 * are predicted with a probe, so nothing else may be played between the probe and the call under
 * test.
 */
#include "RuntimeRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

using Formats::Scripts::Operand;
using Formats::Scripts::OperandList;
using Mode = Audio::PositionMode;

// The mixer's handles count up: the handle of the next voice is one past a probe's.
std::int32_t NextHandle(RuntimeRig& rig) {
    const std::int32_t probe = rig.Mixer->Play("blip", Audio::PlayPolicy::Always);
    // Stopping the probe keeps it out of voice counts and out of policies that ask whether the
    // name is playing. Its handle stays used up, which is why the next one is higher by one.
    rig.Mixer->Stop(probe);
    return probe + 1;
}

// A rig with one guard in HALL at (2, 3, 4). The point differs from the offset (1, 0, 0) used in
// the tests, so a voice's position tells which of the two was used.
struct SoundRig : RuntimeRig {
    SoundRig() {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        Object = Runtime->SpawnObject(*controller, "GUARD", {2, 3, 4}, 90, -1, 0, 0);
    }
    std::shared_ptr<Objects::QorObject> Object;
};

Operand Offset(float x, float y, float z) {
    return Operand(OperandList{Operand(x), Operand(y), Operand(z)});
}

TEST(ScriptRuntimeSoundTests, TheFlagsChooseWhereTheSoundPlaysAndWhetherItIsTracked) {
    struct Case {
        const char* Name;
        std::int32_t Flags;
        Mode Expected;
        Vector3 Point;
        bool Follows;
        bool Tracked;
    };
    // Bits combine: 0x14 is 0x10, follow at the offset, with 0x04, follow and track. 0x84 also
    // holds 0x04, but 0x80 overrides it, so the voice has no position, no source and is not
    // tracked. With both 0x20 and 0x40 set the operand's point (1, 0, 0) is ignored.
    const Case cases[] = {
        {"at the object", 0x00, Mode::AtPoint, {2, 3, 4}, false, false},
        {"following at the offset, tracked", 0x14, Mode::FollowSource, {1, 0, 0}, true, true},
        {"following at the offset", 0x10, Mode::FollowSource, {1, 0, 0}, true, false},
        {"model point wins over the point", 0x60, Mode::AtPoint, {2, 3, 4}, false, false},
        {"at the point", 0x40, Mode::AtPoint, {1, 0, 0}, false, false},
        {"following, tracked", 0x04, Mode::FollowSource, {0, 0, 0}, true, true},
        {"not positional", 0x84, Mode::None, {0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SoundRig rig;
        const std::int32_t handle = NextHandle(rig);
        rig.Runtime->PlayObjectSound(*rig.Object, "blip", c.Flags, Offset(1, 0, 0));
        const Audio::SoundMixer::Voice* voice = rig.Mixer->FindVoice(handle);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->Name, "blip");
        EXPECT_EQ(voice->Mode, c.Expected);
        EXPECT_EQ(voice->Position, c.Point);
        EXPECT_EQ(voice->Source.lock().get(), c.Follows ? rig.Object.get() : nullptr);
        EXPECT_EQ(rig.Object->TrackedSound, c.Tracked ? "blip" : "");
        EXPECT_EQ(rig.Object->TrackedSoundHandle, c.Tracked ? handle : 0);
    }
}

TEST(ScriptRuntimeSoundTests, AModelPointIsTheOperandsNumber) {
    SoundRig rig;
    const std::int32_t handle = NextHandle(rig);
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x20, Operand(0));
    const Audio::SoundMixer::Voice* voice = rig.Mixer->FindVoice(handle);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->Mode, Mode::AtPoint);
    EXPECT_EQ(voice->Position, rig.Object->PartPoint(0));
}

TEST(ScriptRuntimeSoundTests, TheStopSelectorStopsTheNameUnlessTheSoundIsNotPositional) {
    SoundRig rig;
    rig.Mixer->Play("blip", Audio::PlayPolicy::Always);
    rig.Mixer->Play("blip", Audio::PlayPolicy::Always);
    // Both low bits set mean stop. Here 0x80 is set too and cancels the call before it stops
    // anything; the same selector without it ends both voices of the name.
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x83, {});
    EXPECT_EQ(rig.Mixer->VoiceCount(), 2u) << "flags 0x83 do nothing at all";
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x03, {});
    EXPECT_EQ(rig.Mixer->VoiceCount(), 0u);
    EXPECT_FALSE(rig.Mixer->IsPlaying("blip"));
}

TEST(ScriptRuntimeSoundTests, ThePoliciesComeFromTheLowBits) {
    SoundRig rig;
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x00, {});
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x00, {});
    EXPECT_EQ(rig.Mixer->VoiceCount(), 2u);
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x01, {});
    EXPECT_EQ(rig.Mixer->VoiceCount(), 1u) << "policy 1 stops the name first";
    // 0x06 is policy 2 plus the tracking bit. Nothing starts because one voice still plays, yet
    // the name is recorded, with handle 0 to show there is no voice behind it.
    rig.Runtime->PlayObjectSound(*rig.Object, "blip", 0x06, {});
    EXPECT_EQ(rig.Mixer->VoiceCount(), 1u) << "policy 2 starts nothing while the name plays";
    EXPECT_EQ(rig.Object->TrackedSound, "blip");
    EXPECT_EQ(rig.Object->TrackedSoundHandle, 0);
}

TEST(ScriptRuntimeSoundTests, OneShotsAtAPointAndTheLoopSound) {
    SoundRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    const std::int32_t shot = runtime.PlaySoundAt("blip", {7, 8, 9});
    ASSERT_NE(rig.Mixer->FindVoice(shot), nullptr);
    EXPECT_EQ(rig.Mixer->FindVoice(shot)->Position, (Vector3{7, 8, 9}));
    EXPECT_EQ(rig.Mixer->FindVoice(shot)->Mode, Mode::AtPoint);

    const std::int32_t loop = runtime.SetLoopSound(*rig.Object, "hum");
    ASSERT_NE(loop, 0);
    EXPECT_EQ(rig.Object->LoopSoundHandle, loop);
    EXPECT_EQ(rig.Object->LoopSoundName, "hum");
    // A loop follows its object, unlike the one-shot above, which stays at its point and is tied
    // to no object.
    EXPECT_EQ(rig.Mixer->FindVoice(loop)->Source.lock(), rig.Object);

    EXPECT_EQ(runtime.SetLoopSound(*rig.Object, ""), 0);
    EXPECT_EQ(rig.Mixer->FindVoice(loop), nullptr) << "the old loop stops";
    EXPECT_EQ(rig.Object->LoopSoundName, "");
    EXPECT_EQ(rig.Object->LoopSoundHandle, 0);
    EXPECT_EQ(runtime.SetLoopSound(*rig.Object, "missing"), 0);
    EXPECT_EQ(rig.Object->LoopSoundName, "missing") << "the name outlives a voice that never started";
}

TEST(ScriptRuntimeSoundTests, IsSoundPlayingMatchesTheUpperCaseSpelling) {
    RuntimeRig rig;
    // Registered in capitals because IsSoundPlaying turns the name it is given into capitals and
    // then compares exactly. "Bang" finds this voice, while "blip" becomes "BLIP" and misses the
    // voice named "blip".
    rig.Sounds["BANG"] = {TestSound(0.05f), 32767};
    ScriptRuntime& runtime = *rig.Runtime;
    EXPECT_EQ(runtime.IsSoundPlaying("bang"), 0);
    runtime.PlaySoundAt("BANG", {});
    runtime.PlaySoundAt("BANG", {});
    // Two voices are running, yet the answer is 1: it is a yes or no, not a count.
    EXPECT_EQ(runtime.IsSoundPlaying("bang"), 1);
    EXPECT_EQ(runtime.IsSoundPlaying("Bang"), 1);
    runtime.PlaySoundAt("blip", {});
    EXPECT_EQ(runtime.IsSoundPlaying("blip"), 0) << "the lower-case voice is not found";
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
