/*
 * Tests how the level music picks a track for an arena, fades it in while the previous one fades
 * out, and keeps a looping ambience beside it. A test names an arena through Play, lets time pass
 * with Steps, then reads the two track slots and looks their handles up in the engine. A handle of
 * 0 stands for no voice. The console lines and the count of sound look-ups show whether a track
 * was really started.
 */
#include "game/audio/LevelMusic.h"
#include "game/audio/VolumeToGain.h"
#include "runtime/core/Console.h"
#include "runtime/core/TextWriter.h"

#include "fixtures/RecordingWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Audio {
namespace {

using Engine::Audio::AudioEngine;
using Engine::Audio::Sound;

using Tests::RecordingWriter;

std::shared_ptr<Sound> Tone(std::int32_t loop) {
    auto sound = std::make_shared<Sound>();
    sound->Samples.assign(100, 0.1f);
    sound->Channels = 1;
    sound->Rate = 44100;
    sound->Loop = loop;
    return sound;
}

constexpr float Step = 1.0f / 60.0f;

// Members are built in the order of their declaration, so the table, the counter and the engine
// exist before the mixer and the music that use them. The look-up function captures this, so a
// fixture must stay where it was built and not be copied.
struct MusicFixture {
    MusicFixture()
        : Engine(true),
          Mixer(Engine,
                [this](const std::string& name) -> std::optional<SoundMixer::Entry> {
                    ++LookUps;
                    const auto found = Sounds.find(name);
                    return found == Sounds.end() ? std::nullopt : std::optional(found->second);
                }),
          Music(Mixer, {{"hall", "X"}, {"lobby", "X"}, {"cave", "Y"}, {"pit", "Z"}, {"void", ""}, {"odd", "MISSING"}}) {
        Console::SetOut(&Output);
    }
    // The destructor's body runs before Output is destroyed, so the console is left no pointer to
    // a dead writer.
    ~MusicFixture() { Console::SetOut(nullptr); }

    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            Music.Update(Step);
        }
    }

    // MISSING, the track of arena odd, has no entry, so its look-up finds nothing. DRONE plays
    // once and WIND loops by itself, two cases the ambience treats differently.
    std::map<std::string, SoundMixer::Entry> Sounds = {
        {"X", {Tone(1), 32767}}, {"Y", {Tone(1), 32767}}, {"Z", {Tone(1), 32767}},
        {"CORRIDOR", {Tone(1), 32767}}, {"DRONE", {Tone(0), 20000}}, {"WIND", {Tone(1), 20000}},
    };
    int LookUps = 0;
    RecordingWriter Output;
    AudioEngine Engine;
    SoundMixer Mixer;
    LevelMusic Music;
};

TEST(LevelMusicTests, TheFirstTrackFadesInToFullVolumeInAboutEightPointSevenSeconds) {
    MusicFixture f;
    f.Music.Play("hall");
    const LevelMusic::TrackSlot& current = f.Music.CurrentTrack();
    EXPECT_EQ(current.Name, "X");
    ASSERT_NE(current.Handle, 0);
    EXPECT_EQ(current.Volume, 0.0f);
    EXPECT_EQ(f.Output.Text, "Music: X\n");
    EXPECT_EQ(f.Engine.FindVoice(current.Handle)->Bus, 1);
    EXPECT_EQ(f.Music.FadingTrack().Name, std::nullopt);

    f.Steps(1);
    // One step adds 3764.7058 / 60 = 62.745; the fraction is cut off before the gain is worked
    // out, hence 62.
    EXPECT_FLOAT_EQ(f.Engine.FindVoice(current.Handle)->Gain, VolumeToGain(62));
    // 32767 / 3764.7058 = 8.704 s: the cap is reached in step 523 of 1/60 s.
    f.Steps(521);
    // After 522 steps the level is about 32753; the next step would give about 32816 and is held
    // at 32767.
    EXPECT_LT(current.Volume, 32767.0f);
    f.Steps(1);
    EXPECT_EQ(current.Volume, 32767.0f);
    f.Steps(100);
    EXPECT_EQ(current.Volume, 32767.0f);
    EXPECT_FLOAT_EQ(f.Engine.FindVoice(current.Handle)->Gain, 1.0f);
}

TEST(LevelMusicTests, TheSameArenaTwiceAndEmptyNamesChangeNothing) {
    MusicFixture f;
    f.Music.Play("odd");
    EXPECT_EQ(f.Music.CurrentTrack().Name, "MISSING");
    EXPECT_EQ(f.Music.CurrentTrack().Handle, 0);
    EXPECT_EQ(f.Output.Text, "");
    const int lookUps = f.LookUps;
    // The first Play found no sound and left handle 0, but the arena is remembered, so naming it
    // again looks nothing up. Null and empty names leave LastArena alone.
    f.Music.Play("odd");
    f.Music.Play(std::nullopt);
    f.Music.Play("");
    EXPECT_EQ(f.LookUps, lookUps);
    EXPECT_EQ(f.Music.LastArena(), "odd");
}

TEST(LevelMusicTests, ArenasWithoutATrackPlayTheCorridor) {
    MusicFixture f;
    EXPECT_EQ(f.Music.TrackFor("nowhere"), "CORRIDOR");
    // void has an entry in the arena table, but an empty one, and is treated like an arena with
    // none.
    EXPECT_EQ(f.Music.TrackFor("void"), "CORRIDOR");
    EXPECT_EQ(f.Music.TrackFor("cave"), "Y");
    EXPECT_EQ(f.Music.TrackFor("Cave"), "CORRIDOR");
    f.Music.Play("void");
    EXPECT_EQ(f.Music.CurrentTrack().Name, "CORRIDOR");
    EXPECT_NE(f.Music.CurrentTrack().Handle, 0);
}

TEST(LevelMusicTests, ArenasSharingATrackChangeNothingAudible) {
    MusicFixture f;
    f.Music.Play("hall");
    f.Steps(60);
    // A copy, since a reference would compare the slot with itself after Play.
    const LevelMusic::TrackSlot before = f.Music.CurrentTrack();
    f.Music.Play("lobby");
    EXPECT_EQ(f.Music.LastArena(), "lobby");
    EXPECT_EQ(f.Music.CurrentTrack().Handle, before.Handle);
    EXPECT_EQ(f.Music.CurrentTrack().Volume, before.Volume);
    EXPECT_EQ(f.Music.FadingTrack().Name, std::nullopt);
    EXPECT_EQ(f.Engine.ActiveCount(), 1);
}

TEST(LevelMusicTests, GoingBackWithinTheFadeTurnsTheFadesRound) {
    MusicFixture f;
    f.Music.Play("hall");
    f.Steps(600);
    const std::int32_t x = f.Music.CurrentTrack().Handle;
    f.Music.Play("cave");
    const std::int32_t y = f.Music.CurrentTrack().Handle;
    EXPECT_EQ(f.Music.FadingTrack().Handle, x);
    EXPECT_EQ(f.Music.FadingTrack().Volume, 32767.0f);
    f.Steps(60);
    const float xLevel = f.Music.FadingTrack().Volume;
    const float yLevel = f.Music.CurrentTrack().Volume;
    // Fading out runs twice as fast as fading in: in one second X loses about 7529 and comes to
    // 25238, while Y gains 3765.
    EXPECT_NEAR(xLevel, 32767.0f - 7529.4116f, 1.0f);
    EXPECT_NEAR(yLevel, 3764.7058f, 1.0f);

    f.Output.Text.clear();
    const int lookUps = f.LookUps;
    f.Music.Play("hall");
    EXPECT_EQ(f.Music.CurrentTrack().Name, "X");
    EXPECT_EQ(f.Music.CurrentTrack().Handle, x);
    // The slots change places with handle and level kept, so the floats match exactly; a restart
    // from 0 would be heard as a break.
    EXPECT_EQ(f.Music.CurrentTrack().Volume, xLevel);
    EXPECT_EQ(f.Music.FadingTrack().Name, "Y");
    EXPECT_EQ(f.Music.FadingTrack().Handle, y);
    EXPECT_EQ(f.Music.FadingTrack().Volume, yLevel);
    EXPECT_EQ(f.LookUps, lookUps);
    EXPECT_EQ(f.Output.Text, "");
    f.Steps(1);
    EXPECT_GT(f.Music.CurrentTrack().Volume, xLevel);
    EXPECT_LT(f.Music.FadingTrack().Volume, yLevel);
}

TEST(LevelMusicTests, AFullTrackFadingOutStopsInStep262) {
    MusicFixture f;
    f.Music.Play("hall");
    f.Steps(600);
    const std::int32_t x = f.Music.CurrentTrack().Handle;
    f.Music.Play("cave");
    // A step takes 7529.4116 / 60 = 125.49, so 261 steps leave about 14 of 32767 and the voice
    // still sounds. Step 262 would go below 0, so it stops the voice and clears the slot.
    f.Steps(261);
    EXPECT_GE(f.Music.FadingTrack().Volume, 0.0f);
    EXPECT_NE(f.Engine.FindVoice(x), nullptr);
    EXPECT_FLOAT_EQ(f.Engine.FindVoice(x)->Gain, VolumeToGain(std::floor(f.Music.FadingTrack().Volume)));
    f.Steps(1);
    EXPECT_EQ(f.Music.FadingTrack().Name, std::nullopt);
    EXPECT_EQ(f.Music.FadingTrack().Handle, 0);
    EXPECT_EQ(f.Music.FadingTrack().Volume, 0.0f);
    EXPECT_EQ(f.Engine.FindVoice(x), nullptr);
    EXPECT_FALSE(f.Mixer.IsPlaying("X"));
}

TEST(LevelMusicTests, AThirdTrackStopsTheOneStillFading) {
    MusicFixture f;
    f.Music.Play("hall");
    f.Steps(30);
    const std::int32_t x = f.Music.CurrentTrack().Handle;
    f.Music.Play("cave");
    f.Steps(30);
    const LevelMusic::TrackSlot y = f.Music.CurrentTrack();
    f.Music.Play("pit");
    EXPECT_EQ(f.Engine.FindVoice(x), nullptr);
    // Y moves to the fading slot with its handle and the level it had reached, about 1882 after 30
    // steps, and fades out from there.
    EXPECT_EQ(f.Music.FadingTrack().Name, "Y");
    EXPECT_EQ(f.Music.FadingTrack().Handle, y.Handle);
    EXPECT_EQ(f.Music.FadingTrack().Volume, y.Volume);
    EXPECT_EQ(f.Music.CurrentTrack().Name, "Z");
    EXPECT_EQ(f.Output.Text, "Music: X\nMusic: Y\nMusic: Z\n");
}

TEST(LevelMusicTests, AnUnknownTrackStartsNothingWhileThePreviousFadesOut) {
    MusicFixture f;
    f.Music.Play("hall");
    f.Steps(600);
    const std::int32_t x = f.Music.CurrentTrack().Handle;
    f.Music.Play("odd");
    EXPECT_EQ(f.Music.CurrentTrack().Name, "MISSING");
    EXPECT_EQ(f.Music.CurrentTrack().Handle, 0);
    EXPECT_EQ(f.Music.FadingTrack().Handle, x);
    f.Steps(300);
    EXPECT_EQ(f.Engine.FindVoice(x), nullptr);
    EXPECT_EQ(f.Engine.ActiveCount(), 0);
}

TEST(LevelMusicTests, AmbienceLoopsSwitchAtOnceAndOnlyWithATable) {
    MusicFixture f;
    f.Music.Play("hall");
    f.Music.Play("cave");
    EXPECT_EQ(f.Music.AmbienceHandle(), 0);
    EXPECT_EQ(f.Music.AmbienceName(), "");
    EXPECT_EQ(f.Engine.ActiveCount(), 2);

    f.Music.SetAmbienceTable({{"hall", "DRONE"}, {"lobby", "DRONE"}, {"pit", "WIND"}});
    // The last arena was cave, so this Play is no repeat and gets as far as the ambience.
    f.Music.Play("hall");
    const std::int32_t drone = f.Music.AmbienceHandle();
    ASSERT_NE(drone, 0);
    EXPECT_EQ(f.Music.AmbienceName(), "DRONE");
    // A sound that plays once is looped for the ambience, on the effects bus.
    EXPECT_EQ(f.Engine.FindVoice(drone)->Sound->Loop, 1);
    EXPECT_EQ(f.Engine.FindVoice(drone)->Bus, 0);
    f.Music.Play("lobby");
    EXPECT_EQ(f.Music.AmbienceHandle(), drone);
    f.Music.Play("pit");
    // No Steps call lies between, so the old loop ends within Play itself and does not fade.
    EXPECT_EQ(f.Engine.FindVoice(drone), nullptr);
    EXPECT_EQ(f.Music.AmbienceName(), "WIND");
    const std::int32_t wind = f.Music.AmbienceHandle();
    // WIND loops already, so the engine gets the table's own sound and not a looping copy.
    EXPECT_EQ(f.Engine.FindVoice(wind)->Sound, f.Sounds["WIND"].Sound);
    f.Music.Play("cave");
    EXPECT_EQ(f.Engine.FindVoice(wind), nullptr);
    EXPECT_EQ(f.Music.AmbienceName(), "");
    EXPECT_EQ(f.Music.AmbienceHandle(), 0);
}

} // namespace
} // namespace Qor::Game::Audio
