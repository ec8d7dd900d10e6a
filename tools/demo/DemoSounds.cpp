/*
 * Synthesises the demo's effects and music as 16-bit mono wave files. Both entry points start from
 * a silent buffer of the final length, add layers of tones and noise onto it, and convert the sum
 * at the end. The buffer's length is the limit: a layer that runs past it is cut off. The random
 * source is seeded per call, so the same arguments repeat the same sound, and the order of the
 * draws is part of the result.
 */
#include "tools/demo/DemoSounds.h"

#include "tools/demo/Writers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Qor::Demo {
namespace {

constexpr std::uint32_t SampleRate = 22050;
constexpr float TwoPi = 2.0f * std::numbers::pi_v<float>;

using Samples = std::vector<float>;

Bytes WaveFile(const Samples& samples) {
    ByteWriter data;
    for (const float s : samples) {
        // Layers may add up beyond 1, so the sum is clamped before scaling; without that, the
        // 16-bit value could wrap round into loud cracks. A sample of 1.4 becomes 30000, one of
        // -0.5 becomes -15000.
        data.I16(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 30000.0f)));
    }
    return WaveWriter().Format(1, SampleRate, 16).Chunk("data", data.Take()).Take();
}

Samples Silence(float seconds) { return Samples(static_cast<std::size_t>(seconds * SampleRate), 0.0f); }

float Time(std::size_t i) { return static_cast<float>(i) / SampleRate; }

// A tone gliding from one pitch to another with an exponential decay.
void AddTone(Samples& out, float start, float seconds, float from, float to, float level, float decay) {
    float phase = 0;
    const auto first = static_cast<std::size_t>(start * SampleRate);
    const auto count = static_cast<std::size_t>(seconds * SampleRate);
    // Adds to what is there, so layers can overlap in any order.
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float t = Time(i);
        const float pitch = from + (to - from) * t / seconds;
        // The phase is summed sample by sample because the pitch changes: each step adds the
        // current pitch's share of a turn, and the wave stays continuous. A glide from 900 to 120
        // Hz is at 510 Hz halfway.
        phase += TwoPi * pitch / SampleRate;
        // Fades in over 2.5 ms, since a sudden start would click.
        const float attack = std::min(1.0f, t * 400.0f);
        out[first + i] += level * attack * std::exp(-decay * t) * std::sin(phase);
    }
}

// Noise through a one-pole low-pass filter (cutoff 0 to 1) with an exponential decay.
void AddNoise(Samples& out, DemoRandom& random, float start, float seconds, float cutoff, float level, float decay) {
    float state = 0;
    const auto first = static_cast<std::size_t>(start * SampleRate);
    const auto count = static_cast<std::size_t>(seconds * SampleRate);
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        // Moves the state a part of the way to a new random value in [-1, 1). A small cutoff makes
        // the noise dull but also weak, which is why the rumbling sounds below use levels above 1.
        state += cutoff * (random.Unit() * 2.0f - 1.0f - state);
        out[first + i] += level * std::exp(-decay * Time(i)) * state;
    }
}

// Twelve semitones double the pitch: 0 gives 220 Hz, 12 gives 440, -24 gives 55.
float NoteHz(std::int32_t semitonesFromA) { return 220.0f * std::pow(2.0f, static_cast<float>(semitonesFromA) / 12.0f); }

} // namespace

Bytes SynthesiseSound(SoundKind kind, std::uint64_t seed) {
    DemoRandom random(seed);
    // Up to a tenth lower or higher, so that different seeds give variants of one sound. It is
    // drawn before any noise.
    const float vary = 0.9f + 0.2f * random.Unit();
    Samples out;
    switch (kind) {
    case SoundKind::Step:
        out = Silence(0.12f);
        AddNoise(out, random, 0, 0.12f, 0.15f, 1.2f, 40);
        AddTone(out, 0, 0.1f, 120 * vary, 60, 0.4f, 40);
        break;
    case SoundKind::Shot:
        out = Silence(0.35f);
        AddNoise(out, random, 0, 0.35f, 0.8f, 0.9f, 14);
        AddTone(out, 0, 0.2f, 900 * vary, 120, 0.4f, 20);
        break;
    case SoundKind::Hit:
        out = Silence(0.25f);
        AddNoise(out, random, 0, 0.25f, 0.4f, 0.9f, 25);
        AddTone(out, 0, 0.2f, 200 * vary, 80, 0.5f, 18);
        break;
    case SoundKind::Door:
        out = Silence(0.9f);
        AddNoise(out, random, 0, 0.9f, 0.05f, 2.5f, 2);
        AddTone(out, 0, 0.9f, 70 * vary, 55, 0.3f, 2);
        // A short thud in the last tenth of a second, as the door reaches its stop.
        AddTone(out, 0.8f, 0.1f, 90, 60, 0.6f, 30);
        break;
    case SoundKind::Pickup:
        out = Silence(0.3f);
        AddTone(out, 0, 0.12f, 880 * vary, 880 * vary, 0.4f, 10);
        // The second note is a fifth higher (1320 to 880 is 3 to 2) and starts just before the
        // first ends.
        AddTone(out, 0.1f, 0.2f, 1320 * vary, 1320 * vary, 0.4f, 12);
        break;
    case SoundKind::Push:
        out = Silence(0.08f);
        AddTone(out, 0, 0.08f, 1500, 1200, 0.4f, 50);
        AddNoise(out, random, 0, 0.02f, 0.9f, 0.3f, 100);
        break;
    case SoundKind::Wind:
        out = Silence(2.0f);
        // A decay of 0 holds the level for the full two seconds.
        AddNoise(out, random, 0, 2.0f, 0.03f, 3.0f, 0);
        break;
    case SoundKind::Blast:
        out = Silence(1.2f);
        AddNoise(out, random, 0, 1.2f, 0.2f, 1.5f, 3.5f);
        AddTone(out, 0, 0.8f, 90 * vary, 30, 0.6f, 4);
        break;
    }
    return WaveFile(out);
}

Bytes SynthesiseMusic(std::uint64_t seed, float seconds) {
    DemoRandom random(seed);
    // Four chords of a minor key, a bar each, two beats a second.
    static constexpr std::array<std::array<std::int32_t, 3>, 6> Chords = {
        {{0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}, {-5, -2, 2}, {-7, -4, 0}, {-9, -5, -2}}};
    const std::int32_t key = random.Range(-5, 2);
    Samples out = Silence(seconds);
    const float beat = 0.5f;
    const auto beats = static_cast<std::int32_t>(seconds / beat);
    // Picks four chords, repeats allowed. At four beats each they come round every 16 beats, or 8
    // seconds.
    std::array<std::int32_t, 4> progression{};
    for (std::int32_t& chord : progression) {
        chord = random.Range(0, static_cast<std::int32_t>(Chords.size()) - 1);
    }
    for (std::int32_t b = 0; b < beats; ++b) {
        const auto& chord = Chords[static_cast<std::size_t>(progression[static_cast<std::size_t>(b / 4 % 4)])];
        const float at = static_cast<float>(b) * beat;
        // The bass plays the chord's first note two octaves down on every beat.
        AddTone(out, at, beat, NoteHz(key + chord[0] - 24), NoteHz(key + chord[0] - 24), 0.35f, 3);
        if (b % 4 == 0) {
            for (const std::int32_t note : chord) {
                // The full chord sounds once per bar and rings for all four beats; in a last,
                // incomplete bar the buffer's end cuts it.
                AddTone(out, at, beat * 4, NoteHz(key + note), NoteHz(key + note), 0.08f, 0.6f);
            }
        }
        // Even beats get a dull, strong thump, odd ones a bright, soft tick. The noise draws from
        // the same source as the melody, so changing its length changes the tune too.
        AddNoise(out, random, at, 0.1f, b % 2 == 0 ? 0.1f : 0.7f, b % 2 == 0 ? 0.8f : 0.25f, 30);
        // A random note of the current chord, an octave up, so the melody fits the harmony; it
        // falls on the second half of the beat.
        const std::int32_t melody = chord[static_cast<std::size_t>(random.Range(0, 2))] + 12;
        AddTone(out, at + beat / 2, beat / 2, NoteHz(key + melody), NoteHz(key + melody), 0.1f, 5);
    }
    return WaveFile(out);
}

} // namespace Qor::Demo
