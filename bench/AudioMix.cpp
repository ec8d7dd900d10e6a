// The per-frame mix of a full engine: 64 looping voices (mono and stereo, several rates and
// pitches, a quarter of them on the filtered music bus) mixed for one 60 Hz frame of 735 frames by
// a muted engine, which mixes exactly the frame time. Real time is 16.7 ms per iteration.
#include "engine/audio/AudioEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using Qor::Engine::Audio::AudioEngine;
using Qor::Engine::Audio::Sound;

std::shared_ptr<Sound> Tone(std::int32_t channels, std::int32_t rate, double frequency) {
    auto sound = std::make_shared<Sound>();
    const std::size_t frames = static_cast<std::size_t>(rate) * 2;
    sound->Samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < sound->Samples.size(); ++i) {
        sound->Samples[i] =
            0.01f * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i / channels) / rate));
    }
    sound->Channels = channels;
    sound->Rate = rate;
    sound->Loop = 1;
    return sound;
}

void MixSixtyFourVoices(benchmark::State& state) {
    AudioEngine engine(true);
    const std::shared_ptr<Sound> sounds[] = {Tone(1, 22050, 440), Tone(2, 44100, 220), Tone(1, 11025, 330),
                                             Tone(2, 22050, 550)};
    for (int i = 0; i < 64; ++i) {
        const float pitch = 0.75f + 0.01f * static_cast<float>(i);
        const float pan = static_cast<float>(i % 9 - 4) / 4.0f;
        if (engine.Play(sounds[i % 4], 0.5f, pitch, pan, i % 4 == 0 ? 1 : 0) == 0) {
            state.SkipWithError("no voice");
            return;
        }
    }
    for (auto _ : state) {
        engine.Mix(1.0f / 60.0f);
    }
    state.counters["voices"] = engine.ActiveCount();
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(MixSixtyFourVoices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
