/*
 * Compares the vector forms of the voice mixer with the plain one, which serves as the reference.
 * A fixed noise sound is mixed over several blocks with each form from equal starting states, then
 * the samples, the end position and the playing state are compared. Forms the processor cannot run
 * are left out of the comparison, and a separate test states which forms must be available.
 */
#include "engine/audio/VoiceMix.h"
#include "engine/audio/VoiceMixBatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Qor::Engine::Audio {
namespace {

using VoiceMixBatches::Form;

// Builds repeatable noise from a fixed seed, with the channels interleaved. The unsigned
// multiplication wraps at 32 bits by design; the upper 24 bits fit a float exactly, so the samples
// lie from -0.5 up to but not including 0.5.
std::shared_ptr<Sound> Noise(std::int32_t channels, std::int32_t rate, std::size_t frames, std::int32_t loop) {
    auto sound = std::make_shared<Sound>();
    sound->Samples.resize(frames * static_cast<std::size_t>(channels));
    std::uint32_t x = 99;
    for (float& sample : sound->Samples) {
        x = x * 1664525u + 1013904223u;
        sample = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    sound->Channels = channels;
    sound->Rate = rate;
    sound->Loop = loop;
    return sound;
}

struct Mixed {
    std::vector<float> Buffer;
    double Position = 0;
    bool Playing = false;
};

// Mixes a voice block after block into a buffer that already holds something.
Mixed Mix(const std::shared_ptr<Sound>& sound, float pitch, float pan, double start, Form form, int blocks,
          std::int32_t frames) {
    Voice voice;
    voice.Sound = sound;
    voice.Gain = 0.7f;
    voice.Pitch = pitch;
    voice.Pan = pan;
    voice.Position = start;
    Mixed mixed;
    // Two floats per frame for left and right. Starting from 0.25 instead of silence shows a form
    // that overwrites the buffer where the plain one adds to it.
    mixed.Buffer.assign(static_cast<std::size_t>(2 * frames * blocks), 0.25f);
    mixed.Playing = true;
    // The voice carries its position from block to block. Once it reports that it has stopped, the
    // remaining blocks keep their 0.25.
    for (int b = 0; b < blocks && mixed.Playing; ++b) {
        mixed.Playing = MixSoundVoice(voice, mixed.Buffer.data() + 2 * frames * b, frames, form);
    }
    mixed.Position = voice.Position;
    return mixed;
}

TEST(VoiceMixBatchesTests, VectorFormsMixAsThePlainFormSampleForSample) {
    const struct {
        std::int32_t Channels;
        std::int32_t Rate;
        std::size_t Frames;
        std::int32_t Loop;
        float Pitch;
        double Start;
    } cases[] = {
        {1, 22050, 30000, 1, 0.93f, 0.0},  // long looping mono, slower than the output
        {2, 44100, 30000, 1, 1.37f, 5.5},  // stereo, faster than the output
        {1, 11025, 997, 1, 0.75f, 3.25},   // a short loop wrapping inside every block
        {2, 22050, 1500, 0, 1.0f, 0.0},    // a stereo sound that ends inside the second block
        {1, 44100, 5000, 0, 3.9f, 100.0},  // a step of several frames
        {2, 8000, 40000, 1, 0.01f, 17.0},  // a step far below one frame
    };
    for (const Form form : {Form::Sse2, Form::Avx2}) {
        if (!VoiceMixBatches::IsAvailable(form)) {
            continue;
        }
        for (const auto& c : cases) {
            const auto sound = Noise(c.Channels, c.Rate, c.Frames, c.Loop);
            for (const float pan : {0.0f, -0.6f, 1.0f}) {
                // Neither length is a multiple of four or eight: 735 leaves 7 over after groups of
                // eight and 1001 leaves 1. The vector forms thus have to get the end of a block
                // right too.
                for (const std::int32_t frames : {735, 1001}) {
                    const Mixed plain = Mix(sound, c.Pitch, pan, c.Start, Form::Plain, 4, frames);
                    const Mixed vector = Mix(sound, c.Pitch, pan, c.Start, form, 4, frames);
                    // Both must agree on when a sound without a loop runs out, or the buffers
                    // would differ by whole blocks.
                    ASSERT_EQ(vector.Playing, plain.Playing);
                    EXPECT_NEAR(vector.Position, plain.Position, 1e-6);
                    // Guards the indexing below, which runs over both buffers by the plain one's
                    // size.
                    ASSERT_EQ(vector.Buffer.size(), plain.Buffer.size());
                    for (std::size_t i = 0; i < plain.Buffer.size(); ++i) {
                        ASSERT_NEAR(vector.Buffer[i], plain.Buffer[i], 1e-6)
                            << "form " << static_cast<int>(form) << ", " << c.Channels << " channels at " << c.Rate
                            << ", sample " << i;
                    }
                }
            }
        }
    }
}

TEST(VoiceMixBatchesTests, TheBestFormIsAvailable) {
    EXPECT_TRUE(VoiceMixBatches::IsAvailable(VoiceMixBatches::Best()));
    EXPECT_TRUE(VoiceMixBatches::IsAvailable(Form::Plain));
    // Expected without a condition, as SSE2 belongs to the 64-bit x86 baseline; on another
    // processor this would fail.
    EXPECT_TRUE(VoiceMixBatches::IsAvailable(Form::Sse2));
}

} // namespace
} // namespace Qor::Engine::Audio
