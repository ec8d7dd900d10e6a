/*
 * Drives a muted engine, where time passes only through Mix calls, and checks the handles,
 * positions and samples that come out. Most tests follow one path: build a small sound, play it,
 * mix a known number of 44100 Hz output frames, then look at the voice or at the captured stereo
 * samples. MutedEngine supplies the capture, which has to be closed before it can be read, so
 * Samples comes after the last Mix. Expected values are worked out by hand, except for the long
 * mixes, which are compared with ReferenceMix.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/audio/VoiceMix.h"

#include "fixtures/CaptureFile.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Qor::Engine::Audio {
namespace {

// Samples are interleaved when there are two channels. A loop of 0 plays the sound once, 1 wraps
// back to its start. Nothing is checked here, so tests can also build sounds with no frames or no
// channels.
std::shared_ptr<Sound> MakeSound(std::vector<float> samples, std::int32_t channels, std::int32_t rate,
                                 std::int32_t loop = 0) {
    auto sound = std::make_shared<Sound>();
    sound->Samples = std::move(samples);
    sound->Channels = channels;
    sound->Rate = rate;
    sound->Loop = loop;
    return sound;
}

// The time step of a whole number of output frames, a hair long so that float rounding never
// loses a frame (the excess carries over, far below a frame in any test).
float Frames(int frames) {
    // The sum and the division run in double and are narrowed once, so the excess of 0.001 frame
    // is still there in the float.
    return static_cast<float>((frames + 0.001) / 44100.0);
}

// Mono, so the sample count is the frame count. Interpolating between equal values gives the same
// value, so the expected output level doesn't depend on rate or pitch.
std::shared_ptr<Sound> Constant(float value, std::size_t frames, std::int32_t rate, std::int32_t loop = 0) {
    return MakeSound(std::vector<float>(frames, value), 1, rate, loop);
}

// A muted engine recording what it mixes, read back after the capture closes.
class MutedEngine {
public:
    MutedEngine() : Engine(true) { Engine.StartCapture(Path()); }
    std::string Path() const { return Folder / "mix.wav"; }
    // Closes the capture before reading the file back, so call it once, after the last Mix of the
    // test.
    std::vector<float> Samples() {
        Engine.Capture().Close();
        return Tests::ReadCapture(Path()).Samples();
    }

    // Must stay above Engine: members are destroyed in reverse order, so the engine goes first,
    // while the folder holding its capture still exists.
    Tests::TempFolder Folder;
    AudioEngine Engine;
};

TEST(AudioEngineTests, MutedEngineHasNoStreamAndStartsEmpty) {
    AudioEngine engine(true);
    EXPECT_FALSE(engine.HasOutputStream());
    EXPECT_EQ(engine.ActiveCount(), 0);
    // Handle 0 stands for no voice: Play returns it when it fails, and looking it up finds
    // nothing.
    EXPECT_EQ(engine.FindVoice(0), nullptr);
    EXPECT_EQ(engine.MasterGain(), 1.0f);
    EXPECT_EQ(engine.MusicFilter(), 1);
}

TEST(AudioEngineTests, SixtyFiveVoicesDoNotFitAndAFreedVoiceGetsANewerHandle) {
    AudioEngine engine(true);
    // Looped, so that no voice could end by itself and free a place.
    const auto sound = Constant(0.0f, 100, 44100, 1);
    std::vector<std::int32_t> handles;
    for (int i = 0; i < 64; ++i) {
        handles.push_back(engine.Play(sound, 1, 1, 0, 0));
        ASSERT_EQ(handles.back(), i + 1);
    }
    // All 64 places are taken. The refused call returns 0 and uses up no handle number, which is
    // why the next successful one below gets 65 and not 66.
    EXPECT_EQ(engine.Play(sound, 1, 1, 0, 0), 0);
    EXPECT_EQ(engine.ActiveCount(), 64);
    for (std::int32_t handle : handles) {
        EXPECT_NE(engine.FindVoice(handle), nullptr);
    }

    engine.Stop(handles[10]);
    EXPECT_EQ(engine.FindVoice(handles[10]), nullptr);
    EXPECT_EQ(engine.Play(sound, 1, 1, 0, 0), 65);
    EXPECT_EQ(engine.Play(sound, 1, 1, 0, 0), 0);

    // Stopping everything empties the places but doesn't restart the numbering: the next handle is
    // 66, so an old handle can't name a new voice.
    engine.StopAll();
    EXPECT_EQ(engine.ActiveCount(), 0);
    EXPECT_EQ(engine.FindVoice(65), nullptr);
    EXPECT_EQ(engine.Play(sound, 1, 1, 0, 0), 66);
}

TEST(AudioEngineTests, AVoiceThatEndsInTheMixFreesItsPlace) {
    AudioEngine engine(true);
    const std::int32_t shortOne = engine.Play(Constant(0.0f, 10, 44100), 1, 1, 0, 0);
    // Starts at 1 because the short voice already holds one place. These 63 loop and outlast the
    // mix, leaving the short voice as the only one that can end.
    for (int i = 1; i < 64; ++i) {
        ASSERT_NE(engine.Play(Constant(0.0f, 100, 44100, 1), 1, 1, 0, 0), 0);
    }
    EXPECT_EQ(engine.Play(Constant(0.0f, 10, 44100), 1, 1, 0, 0), 0);
    // One frame more than the short sound has, so the mix runs past its end and releases the voice
    // without any call to Stop.
    engine.Mix(Frames(11));
    EXPECT_EQ(engine.FindVoice(shortOne), nullptr);
    EXPECT_EQ(engine.ActiveCount(), 63);
    EXPECT_EQ(engine.Play(Constant(0.0f, 10, 44100), 1, 1, 0, 0), 65);
}

TEST(AudioEngineTests, OperationsOnDeadHandlesDoNothing) {
    AudioEngine engine(true);
    const std::int32_t handle = engine.Play(Constant(0.5f, 10, 44100), 1, 1, 0, 0);
    engine.Stop(handle);
    // A second Stop on the same handle must not release the place twice or lower the count again;
    // ActiveCount at the end would show it.
    engine.Stop(handle);
    engine.Stop(0);
    engine.SetVoice(handle, 2, 2, 1);
    const StereoFrame frames[] = {{1, 1}};
    engine.QueueStream(handle, frames);
    EXPECT_EQ(engine.StreamPosition(handle), 0.0f);
    EXPECT_EQ(engine.StreamPosition(0), 0.0f);
    EXPECT_EQ(engine.ActiveCount(), 0);
}

TEST(AudioEngineTests, OneSecondAtHalfRateGivesExactlyOneSecondOfOutputAndThenEnds) {
    MutedEngine muted;
    // The step is 22050 / 44100 = 0.5 source frames per output frame, so 22050 frames last for
    // 44100 output frames.
    const std::int32_t handle = muted.Engine.Play(Constant(0.5f, 22050, 22050), 1, 1, 0, 0);
    muted.Engine.Mix(1.0f);
    // The position has reached the end exactly, but the voice is still there: its end is noticed
    // only when a later mix wants another frame from it.
    ASSERT_NE(muted.Engine.FindVoice(handle), nullptr);
    EXPECT_EQ(muted.Engine.FindVoice(handle)->Position, 22050.0);
    muted.Engine.Mix(0.5f);
    EXPECT_EQ(muted.Engine.FindVoice(handle), nullptr);
    EXPECT_EQ(muted.Engine.ActiveCount(), 0);

    const std::vector<float> samples = muted.Samples();
    // Two samples per frame, for 1.0 s and 0.5 s. The silent half second is recorded too, although
    // the voice is gone.
    ASSERT_EQ(samples.size(), 2u * (44100 + 22050));
    std::size_t sounding = 0;
    // Counts the leading samples at exactly 0.5. The last output frame reads position 22049.5,
    // past the last whole frame, and must hold that frame's value instead of fading towards zero.
    while (sounding < samples.size() && samples[sounding] == 0.5f) {
        ++sounding;
    }
    EXPECT_EQ(sounding, 2u * 44100);
    for (std::size_t i = sounding; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i], 0.0f) << i;
    }
}

TEST(AudioEngineTests, MutedEngineAdvancesByTheFrameTimeAndCarriesTheFraction) {
    AudioEngine engine(true);
    // Long enough, at over 22 seconds, that the voice can't end during the test, and played at the
    // output rate, so its position counts output frames.
    const std::int32_t handle = engine.Play(Constant(0.0f, 1000000, 44100), 1, 1, 0, 0);
    engine.Mix(0.5f);
    EXPECT_EQ(engine.FindVoice(handle)->Position, 22050.0);
    engine.Mix(0.5f);
    EXPECT_EQ(engine.FindVoice(handle)->Position, 44100.0);
    engine.Mix(0.25f);
    EXPECT_EQ(engine.FindVoice(handle)->Position, 55125.0);

    // 0.4 frames per step: nothing until the carried fractions add up to a whole frame.
    const float step = 0.4f / 44100.0f;
    engine.Mix(step);
    engine.Mix(step);
    EXPECT_EQ(engine.FindVoice(handle)->Position, 55125.0);
    // The carry goes 0.4, 0.8, 1.2: the third step mixes one frame and keeps about 0.2 for later.
    engine.Mix(step);
    EXPECT_EQ(engine.FindVoice(handle)->Position, 55126.0);
    // A zero or negative time must neither move the voice nor turn it back.
    engine.Mix(0.0f);
    engine.Mix(-1.0f);
    EXPECT_EQ(engine.FindVoice(handle)->Position, 55126.0);
}

TEST(AudioEngineTests, LongStepsAreMixedWhole) {
    MutedEngine muted;
    // Ten seconds of sound for a three second step, so any gap or early end in the output comes
    // from the mixing of the long step, not from the sound running out.
    muted.Engine.Play(Constant(0.25f, 441000, 44100), 1, 1, 0, 0);
    muted.Engine.Mix(3.0f);
    const std::vector<float> samples = muted.Samples();
    ASSERT_EQ(samples.size(), 2u * 132300);
    for (float sample : samples) {
        ASSERT_EQ(sample, 0.25f);
    }
}

TEST(AudioEngineTests, LoopingSoundWrapsAndInterpolatesBetweenItsLastAndFirstFrames) {
    MutedEngine muted;
    const std::int32_t handle =
        muted.Engine.Play(MakeSound({0.0f, 0.1f, 0.2f, 0.3f}, 1, 22050, 1), 1, 1, 0, 0);
    muted.Engine.Mix(Frames(12));
    EXPECT_NE(muted.Engine.FindVoice(handle), nullptr);
    const std::vector<float> samples = muted.Samples();
    // The step is 0.5. Output 7 reads position 3.5, halfway between the last frame 0.3 and the
    // first 0.0, which gives 0.15; output 8 reaches 4.0 and wraps to 0.
    const std::vector<float> expected = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.15f, 0.0f, 0.05f, 0.1f, 0.15f};
    ASSERT_EQ(samples.size(), 2 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(samples[2 * i], expected[i], 1e-6f) << i;
        EXPECT_EQ(samples[2 * i], samples[2 * i + 1]);
    }
}

// The voice mix frame by frame, as plainly as it can be written, for comparison with the engine.
std::vector<float> ReferenceMix(const Sound& sound, float pitch, float gain, float pan, int frames) {
    // Computed in float and only then widened to double. The comparison with the engine is exact,
    // so another order or precision here could change the last bits of the samples.
    const double step = pitch * static_cast<float>(sound.Rate) / 44100.0f;
    // A full pan lowers the far side by 100 dB. For a pan of 0.2 this is 20 dB, a factor of 0.1;
    // for 0 the factor is 1.
    const float side = std::pow(10.0f, std::fabs(pan) * -100.0f / 20.0f);
    // A positive pan lowers the left side, a negative one the right; the near side keeps the whole
    // gain.
    const float leftGain = pan > 0 ? gain * side : gain;
    const float rightGain = pan < 0 ? gain * side : gain;
    const std::int64_t count = sound.FrameCount();
    std::vector<float> out;
    double position = 0;
    for (int i = 0; i < frames; ++i) {
        if (position >= static_cast<double>(count)) {
            if (sound.Loop == 0) {
                break;
            }
            // One subtraction is enough only while the step is no longer than the sound. The cases
            // compared here have 1003 frames and steps below 1.
            position -= static_cast<double>(count);
        }
        const auto a = static_cast<std::int64_t>(position);
        std::int64_t b = a + 1;
        // Past the last frame a looping sound blends into its first one, while any other blends
        // the last frame with itself and so holds its value.
        if (b >= count) {
            b = sound.Loop == 1 ? 0 : a;
        }
        const auto t = static_cast<float>(position - static_cast<double>(a));
        const bool mono = sound.Channels == 1;
        // A mono sound feeds the same sample to both sides; a stereo one keeps left at even and
        // right at odd indices.
        const float la = sound.Samples[mono ? a : 2 * a], lb = sound.Samples[mono ? b : 2 * b];
        const float ra = sound.Samples[mono ? a : 2 * a + 1], rb = sound.Samples[mono ? b : 2 * b + 1];
        out.push_back(((lb - la) * t + la) * leftGain);
        out.push_back(((rb - ra) * t + ra) * rightGain);
        position += step;
    }
    // A sound that ended early is followed by silence up to the requested length, as in the
    // capture.
    out.resize(2 * static_cast<std::size_t>(frames), 0.0f);
    return out;
}

TEST(AudioEngineTests, LongBlocksMatchTheFrameByFrameMixExactly) {
    struct MixCase {
        std::int32_t Channels;
        std::int32_t Rate;
        std::int32_t Loop;
        float Pitch;
        float Pan;
    };
    // The looping cases wrap at least twice within the 5145 output frames, and the two that play
    // once end well before, near output frame 1384, so both ways of reaching the end are compared.
    const MixCase cases[] = {
        {1, 22050, 1, 1.37f, 0.3f}, {2, 44100, 1, 0.81f, -0.6f}, {1, 11025, 0, 2.9f, 0.0f}, {2, 32000, 0, 1.0f, 1.0f},
        {2, 8000, 1, 3.0f, 0.05f},
    };
    for (const MixCase& c : cases) {
        std::vector<float> samples(static_cast<std::size_t>(c.Channels) * 1003);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Uneven but repeatable values. They stay within 0.4, or 0.36 after the gain, because
            // ReferenceMix has no limiter and loud samples would differ for that reason alone.
            samples[i] = 0.4f * std::sin(0.05f * static_cast<float>(i * i % 977));
        }
        const auto sound = MakeSound(samples, c.Channels, c.Rate, c.Loop);
        MutedEngine muted;
        muted.Engine.Play(sound, 0.9f, c.Pitch, c.Pan, 0);
        // Several blocks of a sixtieth of a second, so that the position has to carry over from
        // one Mix to the next without any error.
        for (int block = 0; block < 7; ++block) {
            muted.Engine.Mix(Frames(735));
        }
        const std::vector<float> mixed = muted.Samples();
        // Mind the order: ReferenceMix takes pitch before gain, Play takes gain before pitch.
        const std::vector<float> expected = ReferenceMix(*sound, c.Pitch, 0.9f, c.Pan, 7 * 735);
        ASSERT_EQ(mixed.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(mixed[i], expected[i]) << "rate " << c.Rate << " pitch " << c.Pitch << " sample " << i;
        }
    }
}

TEST(AudioEngineTests, StereoSoundsKeepTheirSidesAndPitchChangesTheStep) {
    MutedEngine muted;
    const std::int32_t handle =
        muted.Engine.Play(MakeSound({0.1f, -0.1f, 0.3f, -0.3f, 0.5f, -0.5f}, 2, 44100), 1, 2, 0, 0);
    // With pitch 2 the positions are 0, 2 and 4. The third is past the three frames, so it gives
    // silence and the voice ends.
    muted.Engine.Mix(Frames(3));
    EXPECT_EQ(muted.Engine.FindVoice(handle), nullptr);
    const std::vector<float> samples = muted.Samples();
    const std::vector<float> expected = {0.1f, -0.1f, 0.5f, -0.5f, 0.0f, 0.0f};
    ASSERT_EQ(samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(samples[i], expected[i]) << i;
    }
}

TEST(AudioEngineTests, ShortLoopsPlayedFastAndBrokenPitchesStayInsideTheSound) {
    MutedEngine muted;
    // One frame looped at three times its speed, a negative pitch and a not-a-number pitch.
    const std::int32_t fast = muted.Engine.Play(MakeSound({0.1f}, 1, 44100, 1), 1, 3, 0, 0);
    const std::int32_t backwards = muted.Engine.Play(MakeSound({0.2f, 0.2f}, 1, 44100, 1), 1, -1, 0, 0);
    const std::int32_t broken = muted.Engine.Play(MakeSound({0.3f, 0.3f}, 1, 44100), 1, std::nanf(""), 0, 0);
    muted.Engine.Mix(Frames(100));
    EXPECT_NE(muted.Engine.FindVoice(fast), nullptr);
    // A negative or not-a-number pitch leaves the voice on its first frame. The last sound isn't
    // looped, yet it doesn't end either, since it never moves.
    EXPECT_EQ(muted.Engine.FindVoice(backwards)->Position, 0.0);
    EXPECT_EQ(muted.Engine.FindVoice(broken)->Position, 0.0);
    // All three voices hold their level throughout: 0.1 + 0.2 + 0.3.
    for (float sample : muted.Samples()) {
        ASSERT_NEAR(sample, 0.6f, 1e-6f);
    }
}

TEST(AudioEngineTests, SoundsWithoutFramesEndOrPlaySilence) {
    MutedEngine muted;
    const std::int32_t once = muted.Engine.Play(MakeSound({}, 1, 44100, 0), 1, 1, 0, 0);
    const std::int32_t looping = muted.Engine.Play(MakeSound({}, 2, 44100, 1), 1, 1, 0, 0);
    // Has samples but no channels, which must count as no frames; dividing by the channel count
    // would fail here.
    const std::int32_t noChannels = muted.Engine.Play(MakeSound({0.5f, 0.5f}, 0, 44100, 1), 1, 1, 0, 0);
    muted.Engine.Mix(0.01f);
    // Without frames a sound played once is over at once, while a looping one keeps its place and
    // adds nothing.
    EXPECT_EQ(muted.Engine.FindVoice(once), nullptr);
    EXPECT_NE(muted.Engine.FindVoice(looping), nullptr);
    EXPECT_NE(muted.Engine.FindVoice(noChannels), nullptr);
    for (float sample : muted.Samples()) {
        ASSERT_EQ(sample, 0.0f);
    }
}

TEST(AudioEngineTests, PanLowersTheOppositeSide) {
    struct PanCase {
        float Pan;
        float Left;
        float Right;
    };
    const PanCase cases[] = {
        {0.0f, 0.8f, 0.8f}, {0.2f, 0.08f, 0.8f}, {-0.2f, 0.8f, 0.08f}, {1.0f, 0.8e-5f, 0.8f}, {-1.0f, 0.8f, 0.8e-5f},
    };
    for (const PanCase& c : cases) {
        const StereoFrame gains = PanGains(0.8f, c.Pan);
        // The tolerance is relative, because the far side at full pan is only 0.8e-5 and a fixed
        // one would accept zero.
        EXPECT_NEAR(gains.Left, c.Left, c.Left * 1e-5f) << c.Pan;
        EXPECT_NEAR(gains.Right, c.Right, c.Right * 1e-5f) << c.Pan;
    }

    MutedEngine muted;
    const std::int32_t handle = muted.Engine.Play(Constant(0.5f, 100, 44100), 1, 1, 0.2f, 0);
    muted.Engine.Mix(Frames(1));
    // Takes gain, pitch and pan, and applies from the next Mix. Frame one is 0.5 * 0.1 on the left
    // and 0.5 on the right; frame two is 0.25 on the left and 0.25 * 1e-5 on the right.
    muted.Engine.SetVoice(handle, 0.5f, 1, -1.0f);
    muted.Engine.Mix(Frames(1));
    const std::vector<float> samples = muted.Samples();
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_NEAR(samples[0], 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(samples[1], 0.5f);
    EXPECT_FLOAT_EQ(samples[2], 0.25f);
    EXPECT_NEAR(samples[3], 0.25e-5f, 1e-9f);
}

TEST(AudioEngineTests, BusGainsApplyAndOnlyFilterOneFiltersTheMusicBus) {
    // The filter's weight for new input: each output moves from the previous one towards the input
    // by this share, starting from 0. For an input of 0.5 that gives about 0.287, then 0.410.
    const float c = 0.5746552f;
    struct FilterCase {
        std::int32_t Filter;
        std::vector<float> Music;
    };
    const FilterCase cases[] = {
        {1, {0.5f * c, 0.5f * c + (0.5f - 0.5f * c) * c}},
        {0, {0.5f, 0.5f}},
        {2, {0.5f, 0.5f}},
    };
    for (const FilterCase& filterCase : cases) {
        MutedEngine muted;
        muted.Engine.SetMusicFilter(filterCase.Filter);
        muted.Engine.SetMasterGain(0.5f);
        muted.Engine.SetMusicGain(0.8f);
        muted.Engine.SetEffectsGain(0.25f);
        muted.Engine.Play(Constant(0.5f, 100, 44100), 1, 1, 0, 1);
        // Bus 1 is the music bus; a voice on bus 7 gets the effects gain and must pass unfiltered.
        muted.Engine.Play(Constant(0.5f, 100, 44100), 1, 1, 0, 7);
        muted.Engine.Mix(Frames(2));
        const std::vector<float> samples = muted.Samples();
        ASSERT_EQ(samples.size(), 4u);
        for (std::size_t frame = 0; frame < 2; ++frame) {
            // Each bus gain is multiplied by the master gain: 0.5 * 0.25 = 0.125 for effects and
            // 0.5 * 0.8 = 0.4 for music.
            const float expected = 0.5f * 0.125f + filterCase.Music[frame] * 0.4f;
            EXPECT_FLOAT_EQ(samples[2 * frame], expected) << filterCase.Filter << " frame " << frame;
            EXPECT_FLOAT_EQ(samples[2 * frame + 1], expected);
        }
    }
}

TEST(AudioEngineTests, LoudMixesAreLimited) {
    MutedEngine muted;
    muted.Engine.Play(Constant(1.0f, 100, 44100), 1, 1, 0, 0);
    muted.Engine.Play(Constant(1.0f, 100, 44100), 1, 1, 0, 0);
    muted.Engine.Mix(Frames(1));
    const std::vector<float> samples = muted.Samples();
    ASSERT_EQ(samples.size(), 2u);
    // The two voices add up to 2.0, and the limiter brings that down to about 0.944 from the very
    // first frame.
    EXPECT_FLOAT_EQ(samples[0], 2.0f * 0.47203043f);
}

TEST(AudioEngineTests, StreamingVoicesPlayQueuedFramesAtTheirRate) {
    MutedEngine muted;
    const std::int32_t handle = muted.Engine.PlayStream(22050, 0.5f);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(muted.Engine.StreamPosition(handle), 0.0f);
    // An empty queue gives silence and, unlike the end of an ordinary sound, doesn't end the
    // voice.
    muted.Engine.Mix(Frames(2));
    EXPECT_NE(muted.Engine.FindVoice(handle), nullptr);

    const StereoFrame frames[] = {{0.2f, -0.2f}, {0.4f, -0.4f}};
    muted.Engine.QueueStream(handle, frames);
    // The position is the time still waiting in the queue, not the time played, so it falls back
    // to 0 once the frames are used up.
    EXPECT_FLOAT_EQ(muted.Engine.StreamPosition(handle), 2.0f / 22050.0f);
    muted.Engine.Mix(Frames(6));
    EXPECT_NE(muted.Engine.FindVoice(handle), nullptr);
    EXPECT_EQ(muted.Engine.StreamPosition(handle), 0.0f);

    const std::vector<float> samples = muted.Samples();
    // Two silent frames from before the queueing, then each queued frame twice at half gain, then
    // silence again. Stream frames are repeated, not interpolated, or the second one would be
    // 0.15.
    const std::vector<float> expected = {0, 0, 0, 0, 0.1f, -0.1f, 0.1f, -0.1f, 0.2f, -0.2f, 0.2f, -0.2f, 0, 0, 0, 0};
    ASSERT_EQ(samples.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(samples[i], expected[i]) << i;
    }
}

TEST(AudioEngineTests, StreamPositionCountsQueuedSeconds) {
    AudioEngine engine(true);
    const std::int32_t handle = engine.PlayStream(22050, 1);
    // 44100 frames at the stream's own rate of 22050 make 2 seconds; the output rate plays no
    // part.
    engine.QueueStream(handle, std::vector<StereoFrame>(44100));
    EXPECT_FLOAT_EQ(engine.StreamPosition(handle), 2.0f);
    // An ordinary voice is no stream.
    const std::int32_t plain = engine.Play(Constant(0, 10, 44100), 1, 1, 0, 0);
    engine.QueueStream(plain, std::vector<StereoFrame>(10));
    EXPECT_EQ(engine.StreamPosition(plain), 0.0f);
    EXPECT_FALSE(engine.FindVoice(plain)->StreamQueue.has_value());
}

TEST(AudioEngineTests, VoicesAreMixedInEntryOrderAndReuseTheLastEmptiedEntry) {
    AudioEngine engine(true);
    const auto sound = Constant(0, 10, 44100, 1);
    const std::int32_t a = engine.Play(sound, 1, 1, 0, 0);
    const std::int32_t b = engine.Play(sound, 1, 1, 0, 0);
    const std::int32_t c = engine.Play(sound, 1, 1, 0, 0);
    // The addresses show which record a new voice takes over. Handles can't show it, since they
    // only rise.
    const Voice* recordA = engine.FindVoice(a);
    const Voice* recordC = engine.FindVoice(c);
    engine.Stop(a);
    engine.Stop(c);
    // The free list hands back the most recently returned record first.
    const std::int32_t d = engine.Play(sound, 1, 1, 0, 0);
    EXPECT_EQ(engine.FindVoice(d), recordC);
    const std::int32_t e = engine.Play(sound, 1, 1, 0, 0);
    EXPECT_EQ(engine.FindVoice(e), recordA);
    EXPECT_NE(engine.FindVoice(b), nullptr);
    EXPECT_EQ(engine.ActiveCount(), 3);
}

} // namespace
} // namespace Qor::Engine::Audio
