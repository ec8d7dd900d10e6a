#pragma once
// A playable sound from the bytes of a WAV file, as the sound archives and the menu archive hold
// them.

#include "engine/audio/Sound.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <memory>

namespace Qor::Game::Audio {

// Nothing when the bytes are not a RIFF/WAVE file with a format and a data chunk, a damaged
// format chunk included.
std::shared_ptr<const Engine::Audio::Sound> DecodeWave(Formats::ByteSpan bytes, std::int32_t loop);

} // namespace Qor::Game::Audio
