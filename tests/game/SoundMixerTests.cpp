/*
 * Tests the mixer that looks sounds up by name, starts voices in the engine and keeps its own
 * record of each. A play call returns a handle that names both the engine's voice and the mixer's
 * record, so the tests change one side and check the other. Update drops the records whose voices
 * have ended and works out gain, pan and pitch again for voices with a position. Expected gains
 * are VolumeToGain of volume times loudness, because distance acts on the volume before it is
 * turned into decibels.
 */
#include "game/audio/SoundMixer.h"
#include "game/audio/VolumeToGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace Qor::Game::Audio {
namespace {

using Engine::Audio::AudioEngine;
using Engine::Audio::Sound;

std::shared_ptr<Sound> MakeSound(std::int32_t loop) {
    auto sound = std::make_shared<Sound>();
    // 4410 samples at 44100 Hz last 0.1 s, so a mix of 0.2 s outlasts a sound that does not loop.
    sound->Samples.assign(4410, 0.1f);
    sound->Channels = 1;
    sound->Rate = 44100;
    sound->Loop = loop;
    return sound;
}

// A muted engine and a mixer over a small table of named sounds.
struct MixerFixture {
    MixerFixture()
        : Engine(true), Mixer(Engine, [this](const std::string& name) -> std::optional<SoundMixer::Entry> {
              ++LookUps;
              const auto found = Sounds.find(name);
              if (found == Sounds.end()) {
                  return std::nullopt;
              }
              return found->second;
          }) {}

    const Engine::Audio::Voice& EngineVoice(std::int32_t handle) const {
        const Engine::Audio::Voice* voice = Engine.FindVoice(handle);
        EXPECT_NE(voice, nullptr);
        return *voice;
    }

    std::map<std::string, SoundMixer::Entry> Sounds = {
        {"shot", {MakeSound(0), 32767}},
        {"hum", {MakeSound(1), 16000}},
        {"quiet", {MakeSound(0), 0}},
    };
    int LookUps = 0;
    AudioEngine Engine;
    SoundMixer Mixer;
};

// The source itself applies the offset, here by plain addition. Tests move Position between
// updates to see that the mixer asks again.
class Beacon final : public ISoundSource {
public:
    explicit Beacon(Vector3 position) : Position(position) {}
    Vector3 SoundPosition(Vector3 offset) const override {
        return {Position.X + offset.X, Position.Y + offset.Y, Position.Z + offset.Z};
    }
    Vector3 Position;
};

// 25 dB below full, 10^(-25 / 20) = 0.0562: a volume of 0 is quiet, not silent.
const float Floor = std::pow(10.0f, -1.25f);

TEST(SoundMixerTests, VolumeToGainMapsTheScaleOntoTwentyFiveDecibels) {
    // The scale is linear in decibels: 16383.5 is half of 32767, so it lies 12.5 dB down and gives
    // 10^-0.625, about 0.237. Volumes below 0 or above 32767 are held at the ends.
    const std::pair<float, float> cases[] = {
        {32767.0f, 1.0f}, {0.0f, Floor}, {-5.0f, Floor}, {16383.5f, std::pow(10.0f, -0.625f)},
        {40000.0f, 1.0f}, {1e9f, 1.0f},
    };
    for (const auto& [volume, gain] : cases) {
        EXPECT_FLOAT_EQ(VolumeToGain(volume), gain) << volume;
    }
    EXPECT_NEAR(Floor, 0.0562f, 1e-4f);
}

TEST(SoundMixerTests, NonPositionalVoicesPlayAtTheirVolumeCentred) {
    MixerFixture f;
    const std::int32_t handle = f.Mixer.Play("hum", PlayPolicy::Always);
    ASSERT_NE(handle, 0);
    const Engine::Audio::Voice& voice = f.EngineVoice(handle);
    EXPECT_FLOAT_EQ(voice.Gain, VolumeToGain(16000));
    EXPECT_EQ(voice.Pitch, 1.0f);
    EXPECT_EQ(voice.Pan, 0.0f);
    EXPECT_EQ(voice.Bus, 0);
    EXPECT_EQ(voice.Sound, f.Sounds["hum"].Sound);
    const SoundMixer::Voice* record = f.Mixer.FindVoice(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Name, "hum");
    EXPECT_EQ(record->Volume, 16000);
    EXPECT_EQ(record->Mode, PositionMode::None);
    // -1 means that no distance has been taken yet; a measured distance is 0 or more.
    EXPECT_EQ(record->LastDistance, -1.0f);

    const std::int32_t music = f.Mixer.PlayOnSecondBus("shot");
    EXPECT_EQ(f.EngineVoice(music).Bus, 1);
}

TEST(SoundMixerTests, UnknownNamesAndBusyEnginesStartNothing) {
    MixerFixture f;
    EXPECT_EQ(f.Mixer.Play("nothing", PlayPolicy::Always), 0);
    EXPECT_EQ(f.Mixer.PlayAt("Shot", {1, 2, 3}, PlayPolicy::Restart), 0);
    EXPECT_EQ(f.Mixer.VoiceCount(), 0u);
    // 64 voices fill the engine. The next Play finds its sound but gets no voice, and must leave
    // no record, or IsPlaying would report a sound that did not begin.
    for (int i = 0; i < 64; ++i) {
        ASSERT_NE(f.Mixer.Play("shot", PlayPolicy::Always), 0);
    }
    EXPECT_EQ(f.Mixer.Play("hum", PlayPolicy::Always), 0);
    EXPECT_FALSE(f.Mixer.IsPlaying("hum"));
    EXPECT_EQ(f.Mixer.VoiceCount(), 64u);
}

TEST(SoundMixerTests, NormalHearingFadesWithDistanceAndPansToTheRight) {
    struct HearingCase {
        Vector3 Point;
        float Loudness;
        float Pan;
    };
    // Loudness is 1 up to 20 units and falls in a straight line to 0 at 250: at 135 it is (250 -
    // 135) / 230 = 0.5. Pan follows the direction to the sound, 1 being fully right, but at 0.5
    // units it is just 0.5, so a sound close to the listener does not jump from side to side.
    const HearingCase cases[] = {
        {{0, 0, 0}, 1.0f, 0.0f},   {{0, 20, 0}, 1.0f, 0.0f},  {{0, 135, 0}, 0.5f, 0.0f},
        {{0, 250, 0}, 0.0f, 0.0f}, {{0, 900, 0}, 0.0f, 0.0f}, {{20, 0, 0}, 1.0f, 1.0f},
        {{-135, 0, 0}, 0.5f, -1.0f}, {{0.5f, 0, 0}, 1.0f, 0.5f},
    };
    for (const HearingCase& c : cases) {
        MixerFixture f;
        const std::int32_t handle = f.Mixer.PlayAt("shot", c.Point, PlayPolicy::Always);
        const Engine::Audio::Voice& voice = f.EngineVoice(handle);
        EXPECT_FLOAT_EQ(voice.Gain, VolumeToGain(32767.0f * c.Loudness)) << c.Point.X << " " << c.Point.Y;
        EXPECT_FLOAT_EQ(voice.Pan, c.Pan) << c.Point.X << " " << c.Point.Y;
        EXPECT_EQ(voice.Pitch, 1.0f);
    }
}

TEST(SoundMixerTests, TheListenerAxesDecideThePan) {
    MixerFixture f;
    SoundMixer::Listener listener;
    listener.Position = {100, 100, 0};
    listener.Right = {0, -1, 0};
    listener.Forward = {1, 0, 0};
    f.Mixer.SetListener(listener);
    // The offset (0, -50, 0) lies along Right and gives pan 1; the next one, (50, 0, 0), is at
    // right angles to it and gives 0.
    const std::int32_t right = f.Mixer.PlayAt("shot", {100, 50, 0}, PlayPolicy::Always);
    const std::int32_t ahead = f.Mixer.PlayAt("shot", {150, 100, 0}, PlayPolicy::Always);
    EXPECT_FLOAT_EQ(f.EngineVoice(right).Pan, 1.0f);
    EXPECT_FLOAT_EQ(f.EngineVoice(ahead).Pan, 0.0f);
}

TEST(SoundMixerTests, DopplerFollowsTheChangeOfDistance) {
    struct DopplerCase {
        float Speed; // units per second toward the listener
        float Pitch;
    };
    // Pitch is 1 + speed / 1100, held between 0.25 and 3: 550 gives 1.5 and -825 gives 0.25, while
    // 5000 would give about 5.5 and stops at 3.
    const DopplerCase cases[] = {{550, 1.5f}, {-825, 0.25f}, {-2000, 0.25f}, {2200, 3.0f}, {5000, 3.0f}, {0, 1.0f}};
    const float dt = 1.0f / 60.0f;
    for (const DopplerCase& c : cases) {
        MixerFixture f;
        // Shared with the position function, which holds a copy of the pointer, so the test can
        // move the sound. From 200 the fastest case comes 83 units nearer in one step and does not
        // pass the listener.
        auto distance = std::make_shared<float>(200.0f);
        const std::int32_t handle = f.Mixer.PlayTracking(
            "hum", [distance] { return Vector3{0, *distance, 0}; }, PlayPolicy::Always);
        // The first update, inside the start, only records the distance.
        EXPECT_EQ(f.EngineVoice(handle).Pitch, 1.0f);
        EXPECT_FLOAT_EQ(f.Mixer.FindVoice(handle)->LastDistance, 200.0f);
        *distance -= c.Speed * dt;
        f.Mixer.Update(dt);
        EXPECT_NEAR(f.EngineVoice(handle).Pitch, c.Pitch, 1e-4f) << c.Speed;
        // A step of 0 leaves the pitch at 1.
        f.Mixer.Update(0.0f);
        // The distance has not changed either, so the division would be 0 / 0, not a number, if a
        // step of 0 were not treated apart.
        EXPECT_EQ(f.EngineVoice(handle).Pitch, 1.0f);
    }
}

TEST(SoundMixerTests, ScopeHearingFavoursTheLineOfSight) {
    struct ScopeCase {
        Vector3 Point;
        float Loudness;
    };
    // Straight ahead the factor is 1.3, less s / y for the part to the side, and the result is
    // held between 0 and 1. The range comes in before the upper limit: at 200 ahead it is 300 / (2
    // * 200) = 0.75 and gives 0.975, where limiting 1.3 first would give 0.75. Points with y at 0
    // or below give 0. Twelve units of height cost more than twelve to the side: 0 against 0.3.
    const ScopeCase cases[] = {
        {{0, 10, 0}, 1.0f},
        {{0, -10, 0}, 0.0f},
        {{0, 0, 0}, 0.0f},
        // Inside the 2-unit core the sound is not narrowed; past 300 / zoom it fades with range.
        {{1.5f, 200, 0}, 1.3f * 300.0f / 400.0f},
        {{0, 600, 0}, 1.3f * 0.25f},
        // 12 units to the side at 10 ahead: s = 2 * (12 - 2) / 2 = 10, s / y = 1.
        {{12, 10, 0}, 0.3f},
        {{0, 10, 12}, 0.0f},
    };
    for (const ScopeCase& c : cases) {
        MixerFixture f;
        SoundMixer::Listener listener;
        listener.Zoom = 2;
        f.Mixer.SetListener(listener);
        const std::int32_t handle = f.Mixer.PlayAt("shot", c.Point, PlayPolicy::Always);
        EXPECT_NEAR(f.EngineVoice(handle).Gain, VolumeToGain(32767.0f * c.Loudness), 1e-5f)
            << c.Point.X << " " << c.Point.Y << " " << c.Point.Z;
    }
}

// Single refuses while the name has a record, Restart ends the name's earlier voice before the new
// one counts, and Always adds one more.
TEST(SoundMixerTests, PoliciesDecideWhetherAnotherVoiceStarts) {
    MixerFixture f;
    const std::int32_t first = f.Mixer.Play("shot", PlayPolicy::Single);
    EXPECT_NE(first, 0);
    EXPECT_EQ(f.Mixer.Play("shot", PlayPolicy::Single), 0);
    EXPECT_EQ(f.Mixer.VoiceCount(), 1u);

    const std::int32_t second = f.Mixer.Play("shot", PlayPolicy::Restart);
    EXPECT_NE(second, 0);
    EXPECT_EQ(f.Engine.FindVoice(first), nullptr);
    const std::int32_t third = f.Mixer.Play("shot", PlayPolicy::Restart);
    EXPECT_EQ(f.Engine.FindVoice(second), nullptr);
    EXPECT_NE(f.Engine.FindVoice(third), nullptr);
    EXPECT_EQ(f.Mixer.VoiceCount(), 1u);

    EXPECT_NE(f.Mixer.Play("shot", PlayPolicy::Always), 0);
    EXPECT_EQ(f.Mixer.VoiceCount(), 2u);
    // An unknown name stops nothing, even with the restart policy.
    EXPECT_EQ(f.Mixer.Play("nothing", PlayPolicy::Restart), 0);
    EXPECT_EQ(f.Mixer.VoiceCount(), 2u);
}

TEST(SoundMixerTests, RecordsOutliveTheirVoicesUntilTheNextUpdate) {
    MixerFixture f;
    const std::int32_t handle = f.Mixer.Play("shot", PlayPolicy::Always);
    // StopAll goes past the mixer, so its record stays until Update compares it with the engine.
    // Until then the name counts as playing and Single refuses it.
    f.Engine.StopAll();
    EXPECT_TRUE(f.Mixer.IsPlaying("shot"));
    EXPECT_EQ(f.Mixer.Play("shot", PlayPolicy::Single), 0);
    f.Mixer.Update(0.01f);
    EXPECT_FALSE(f.Mixer.IsPlaying("shot"));
    EXPECT_EQ(f.Mixer.FindVoice(handle), nullptr);

    // A sound that runs out is dropped at the first update after the mix that ended it.
    const std::int32_t shot = f.Mixer.Play("shot", PlayPolicy::Always);
    f.Engine.Mix(0.2f);
    EXPECT_NE(f.Mixer.FindVoice(shot), nullptr);
    f.Mixer.Update(0.2f);
    EXPECT_EQ(f.Mixer.FindVoice(shot), nullptr);
    EXPECT_FALSE(f.Mixer.IsPlaying("shot"));
}

TEST(SoundMixerTests, StopAndStopNameEndVoicesAndRecords) {
    MixerFixture f;
    const std::int32_t a = f.Mixer.Play("shot", PlayPolicy::Always);
    const std::int32_t b = f.Mixer.Play("hum", PlayPolicy::Always);
    const std::int32_t c = f.Mixer.Play("shot", PlayPolicy::Always);
    f.Mixer.StopName("shot");
    EXPECT_EQ(f.Engine.FindVoice(a), nullptr);
    EXPECT_EQ(f.Engine.FindVoice(c), nullptr);
    EXPECT_NE(f.Engine.FindVoice(b), nullptr);
    EXPECT_EQ(f.Mixer.VoiceCount(), 1u);
    f.Mixer.Stop(b);
    EXPECT_EQ(f.Engine.FindVoice(b), nullptr);
    EXPECT_EQ(f.Mixer.VoiceCount(), 0u);
    // 0 and the handle of an ended voice are accepted and do nothing, so a caller need not check a
    // handle first.
    f.Mixer.Stop(0);
    f.Mixer.SetVolume(b, 100);
    f.Mixer.SetPitch(b, 2);

    // Stop reaches engine voices the mixer did not start.
    const std::int32_t direct = f.Engine.Play(MakeSound(1), 1, 1, 0, 0);
    // The mixer has no record of this handle, so Stop must pass it on to the engine without one.
    f.Mixer.Stop(direct);
    EXPECT_EQ(f.Engine.FindVoice(direct), nullptr);
}

TEST(SoundMixerTests, SetVolumeUndoesAnEarlierPitchOnPlainVoices) {
    MixerFixture f;
    const std::int32_t handle = f.Mixer.Play("hum", PlayPolicy::Always);
    f.Mixer.SetPitch(handle, 1.7f);
    EXPECT_FLOAT_EQ(f.EngineVoice(handle).Pitch, 1.7f);
    EXPECT_FLOAT_EQ(f.EngineVoice(handle).Gain, VolumeToGain(16000));
    // On a voice without a position SetVolume also puts the pitch back to 1, so a caller who wants
    // both must call SetPitch last.
    f.Mixer.SetVolume(handle, 32767);
    EXPECT_EQ(f.EngineVoice(handle).Pitch, 1.0f);
    EXPECT_FLOAT_EQ(f.EngineVoice(handle).Gain, 1.0f);
    EXPECT_EQ(f.Mixer.FindVoice(handle)->Volume, 32767);

    // A positional voice ignores the pitch and takes the new volume at its next update.
    const std::int32_t placed = f.Mixer.PlayAt("hum", {0, 135, 0}, PlayPolicy::Always);
    f.Mixer.SetPitch(placed, 2.5f);
    EXPECT_EQ(f.EngineVoice(placed).Pitch, 1.0f);
    f.Mixer.SetVolume(placed, 32767);
    // Still the old volume: at 135 units the loudness is 0.5, so the gain stands for 8000 until
    // Update takes the new volume and gives 16383.5.
    EXPECT_FLOAT_EQ(f.EngineVoice(placed).Gain, VolumeToGain(16000 * 0.5f));
    f.Mixer.Update(0.0f);
    EXPECT_FLOAT_EQ(f.EngineVoice(placed).Gain, VolumeToGain(32767 * 0.5f));
}

TEST(SoundMixerTests, PlayUnsharedLoopsThroughOneCopyPerName) {
    MixerFixture f;
    // The first call makes a looping copy and the second shares it. Setting Loop on the table's
    // own sound would make ordinary plays of shot loop as well.
    const std::int32_t first = f.Mixer.PlayUnshared("shot");
    const std::int32_t second = f.Mixer.PlayUnshared("shot");
    const auto& copy = f.EngineVoice(first).Sound;
    EXPECT_NE(copy, f.Sounds["shot"].Sound);
    EXPECT_EQ(copy->Loop, 1);
    EXPECT_EQ(copy->Samples, f.Sounds["shot"].Sound->Samples);
    EXPECT_EQ(copy->Rate, 44100);
    EXPECT_EQ(f.EngineVoice(second).Sound, copy);
    EXPECT_EQ(f.Sounds["shot"].Sound->Loop, 0);
    // A sound that loops by itself is played as it is.
    EXPECT_EQ(f.EngineVoice(f.Mixer.PlayUnshared("hum")).Sound, f.Sounds["hum"].Sound);
    // The plain play of the same name still plays once.
    EXPECT_EQ(f.EngineVoice(f.Mixer.Play("shot", PlayPolicy::Always)).Sound, f.Sounds["shot"].Sound);
}

TEST(SoundMixerTests, FollowedSourcesAreAskedForTheOffsetAndLetGoSafely) {
    MixerFixture f;
    auto beacon = std::make_shared<Beacon>(Vector3{0, 100, 0});
    // The source answers 100 + 35 = 135 units ahead, which is half loudness.
    const std::int32_t handle = f.Mixer.PlayFrom("shot", beacon, {0, 35, 0}, PlayPolicy::Always);
    ASSERT_NE(handle, 0);
    EXPECT_FLOAT_EQ(f.EngineVoice(handle).Gain, VolumeToGain(32767 * 0.5f));
    beacon->Position = {0, 0, 0};
    f.Mixer.Update(0.0f);
    EXPECT_FLOAT_EQ(f.EngineVoice(handle).Pan, 0.0f);
    // With the offset the sound is at (20, 0, 0), fully right. Without it the point would be (20,
    // -35, 0) and the pan about 0.5.
    beacon->Position = {20, -35, 0};
    f.Mixer.Update(0.0f);
    EXPECT_FLOAT_EQ(f.EngineVoice(handle).Pan, 1.0f);

    // A source released without its voices being stopped ends them at the next update.
    beacon.reset();
    // beacon held the last shared pointer, so this also shows that the mixer does not keep a
    // source alive.
    f.Mixer.Update(1.0f / 60.0f);
    EXPECT_EQ(f.Engine.FindVoice(handle), nullptr);
    EXPECT_EQ(f.Mixer.FindVoice(handle), nullptr);
    EXPECT_FALSE(f.Mixer.IsPlaying("shot"));

    // A source that is gone before the play starts nothing.
    std::weak_ptr<Beacon> gone = std::make_shared<Beacon>(Vector3{});
    EXPECT_EQ(f.Mixer.PlayFrom("shot", gone, {}, PlayPolicy::Always), 0);
    EXPECT_EQ(f.Engine.ActiveCount(), 0);
    EXPECT_EQ(f.Mixer.VoiceCount(), 0u);
}

TEST(SoundMixerTests, EmptyFunctionsAreProgrammingErrors) {
    AudioEngine engine(true);
    SoundMixer empty(engine, {});
    EXPECT_THROW(empty.Play("shot", PlayPolicy::Always), std::bad_function_call);

    MixerFixture f;
    EXPECT_THROW(f.Mixer.PlayTracking("shot", {}, PlayPolicy::Always), std::bad_function_call);
    // The throw must leave nothing half started, neither a voice in the engine nor a record in the
    // mixer.
    EXPECT_EQ(f.Engine.ActiveCount(), 0);
    EXPECT_EQ(f.Mixer.VoiceCount(), 0u);
}

TEST(SoundMixerTests, FinishedRecordsAreReused) {
    MixerFixture f;
    const std::int32_t a = f.Mixer.PlayAt("shot", {1, 1, 1}, PlayPolicy::Always);
    const SoundMixer::Voice* record = f.Mixer.FindVoice(a);
    f.Mixer.Stop(a);
    const std::int32_t b = f.Mixer.Play("hum", PlayPolicy::Always);
    const SoundMixer::Voice* reused = f.Mixer.FindVoice(b);
    // A stopped voice's record is used for the next one, so a pointer from FindVoice must not be
    // kept past the end of its voice: it may then describe another sound. Mode and position are
    // set back, or hum would inherit the place (1, 1, 1).
    EXPECT_EQ(reused, record);
    EXPECT_EQ(reused->Mode, PositionMode::None);
    EXPECT_EQ(reused->Position, Vector3(0, 0, 0));
    EXPECT_EQ(reused->Name, "hum");
}

} // namespace
} // namespace Qor::Game::Audio
