// The per-frame mix of a full engine: 64 looping voices (mono and stereo, several rates and
// pitches, a quarter of them on the filtered music bus) mixed for one 60 Hz frame of 735 frames by
// a muted engine, which mixes exactly the frame time. Real time, the peer, is 16.7 ms per
// iteration; the goal is 250 times faster. The same 64 voices are also mixed into one buffer with
// each form of the batch loop, to compare the forms.
#include "engine/audio/AudioEngine.h"
#include "engine/audio/VoiceMix.h"

#include "bench/Comparison.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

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

void MixVoicesInForm(benchmark::State& state) {
    using namespace Qor::Engine::Audio;
    const auto form = static_cast<VoiceMixBatches::Form>(state.range(0));
    if (!VoiceMixBatches::IsAvailable(form)) {
        state.SkipWithError("the processor lacks this form");
        return;
    }
    const std::shared_ptr<Sound> sounds[] = {Tone(1, 22050, 440), Tone(2, 44100, 220), Tone(1, 11025, 330),
                                             Tone(2, 22050, 550)};
    std::vector<Voice> voices(64);
    for (int i = 0; i < 64; ++i) {
        voices[i].Sound = sounds[i % 4];
        voices[i].Gain = 0.5f;
        voices[i].Pitch = 0.75f + 0.01f * static_cast<float>(i);
        voices[i].Pan = static_cast<float>(i % 9 - 4) / 4.0f;
    }
    std::vector<float> buffer(2 * 735);
    for (auto _ : state) {
        for (Voice& voice : voices) {
            MixSoundVoice(voice, buffer.data(), 735, form);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetLabel(form == VoiceMixBatches::Form::Plain ? "plain" : form == VoiceMixBatches::Form::Sse2 ? "SSE2" : "AVX2");
}
BENCHMARK(MixVoicesInForm)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    using namespace Qor::Bench;
    return RunAndCompare(argc, argv, [](const Results& results) {
        PrintCounterAtLeast(results, "64-voice mix beside real time", "MixSixtyFourVoices", "realtime_x", 250.0);
    });
}
