#pragma once
// Synthesised sounds: 16-bit mono waves at 22,050 Hz made of tones, noise and envelopes.

#include "tools/demo/DemoRandom.h"

#include <cstdint>
#include <vector>

namespace Qor::Demo {

using Bytes = std::vector<std::uint8_t>;

enum class SoundKind {
    Step,   // a short thud
    Shot,   // a noise burst falling in pitch
    Hit,    // a low crack
    Door,   // a rumbling slide
    Pickup, // two rising notes
    Push,   // a menu click
    Wind,   // a looping rush of noise
    Blast,  // a long explosion
};

// The wave file of a sound of that kind; the seed varies it.
Bytes SynthesiseSound(SoundKind kind, std::uint64_t seed);
// A music loop of a few bars: a bass line, chords and a drum, from the seed.
Bytes SynthesiseMusic(std::uint64_t seed, float seconds);

} // namespace Qor::Demo
