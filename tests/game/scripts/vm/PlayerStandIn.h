#pragma once
// A player for the script machine's tests: the real player over an empty arena space and a sound
// mixer on a muted audio engine whose look-up knows no sound.

#include "engine/audio/AudioEngine.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/player/Yelt.h"

#include <memory>
#include <optional>
#include <string>

namespace Qor::Game::Scripts::TestRig {

struct PlayerStandIn {
    PlayerStandIn()
        : Engine(true),
          Mixer(Engine, [](const std::string&) -> std::optional<Audio::SoundMixer::Entry> { return std::nullopt; }),
          Player(std::make_shared<Yelt::Yelt>(Space, Mixer, [](Yelt::Yelt::State) { return 16; })) {}

    Engine::Audio::AudioEngine Engine;
    Audio::SoundMixer Mixer;
    Collision::ArenaSpace Space;
    std::shared_ptr<Yelt::Yelt> Player;
};

} // namespace Qor::Game::Scripts::TestRig
