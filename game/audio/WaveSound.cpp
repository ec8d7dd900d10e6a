/*
 * Parses WAV bytes and hands the samples and their format to the engine's Sound, with the caller's
 * loop value.
 */
#include "game/audio/WaveSound.h"

#include "formats/media/Wave.h"

#include <optional>
#include <stdexcept>

namespace Qor::Game::Audio {

std::shared_ptr<const Engine::Audio::Sound> DecodeWave(Formats::ByteSpan bytes, std::int32_t loop) {
    std::optional<Formats::Wave::Pcm> pcm;
    // A read past the end of the bytes counts as unreadable, like a failed parse, so callers only
    // test for null.
    try {
        pcm = Formats::Wave::Parse(bytes);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
    if (!pcm) {
        return nullptr;
    }
    return Engine::Audio::Sound::FromPcm(pcm->Data, pcm->Channels, static_cast<std::int32_t>(pcm->SampleRate),
                                         pcm->BitsPerSample, loop);
}

} // namespace Qor::Game::Audio
