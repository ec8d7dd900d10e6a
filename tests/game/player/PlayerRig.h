#pragma once
// A headless driver of the player: the yard arena in an arena space, the real sound mixer over a
// muted audio engine with a sound look-up that answers every name (and logs it), an input fed by
// virtual holds, and steps of 1/60 s that copy the sniper flag around the step as the level screen
// does and record position, yaw, state and health after each step.

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"
#include "engine/platform/Input.h"
#include "formats/geometry/Mto.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/player/Yelt.h"

#include "fixtures/PlayerArena.h"

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Game::Yelt::Tests {

using Engine::Platform::Action;
using State = Yelt::State;

inline constexpr float Dt = 1.0f / 60.0f;

class PlayerRig {
public:
    struct Sample {
        Vector3 Position;
        float Yaw = 0;
        State PlayerState = State::Still;
        std::int32_t Health = 0;
    };

    // Every animation has this many frames unless a test changes Frames.
    static constexpr std::int32_t DefaultFrames = 16;

    PlayerRig()
        : Engine(true),
          Mixer(Engine,
                [this](const std::string& name) -> std::optional<Audio::SoundMixer::Entry> {
                    SoundLog.push_back(name);
                    return Audio::SoundMixer::Entry{LoopNames.count(name) != 0 ? LoopSound : ShortSound, 32767};
                }) {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(Qor::Tests::PlayerArena::MtoBytes());
        Space.Add(Formats::Mto::Read(bytes)->GetArena(Qor::Tests::PlayerArena::Name));
        Space.SetActive({Qor::Tests::PlayerArena::Name});
        Player = std::make_shared<Yelt>(Space, Mixer, [this](State s) {
            auto found = Frames.find(s);
            return found != Frames.end() ? found->second : DefaultFrames;
        });
    }

    // Places the player and lets it settle on the floor below for a step.
    void StandAt(Vector3 position, float yaw = 0) {
        Player->PlaceAt(position, yaw);
        Step();
        SoundLog.clear();
        Trace.clear();
    }

    void Hold(Action action, bool on = true) { Input.SetVirtualHold(action, on ? 1 : 0); }
    void ReleaseAll() { Input.VirtualHeld.clear(); }

    void Step(std::int32_t count = 1) {
        for (std::int32_t i = 0; i < count; ++i) {
            Input.SniperMode = Player->sniper_mode;
            Player->Update(Input, Dt);
            Input.SniperMode = Player->sniper_mode;
            Mixer.Update(Dt);
            Engine.Mix(Dt);
            Trace.push_back({Player->position, Player->yaw, Player->state, Player->health});
        }
    }

    // Steps until the condition holds (checked after each step); false when it never did.
    bool StepUntil(const std::function<bool()>& condition, std::int32_t limit = 600) {
        for (std::int32_t i = 0; i < limit; ++i) {
            Step();
            if (condition()) {
                return true;
            }
        }
        return false;
    }

    std::size_t CountSound(const std::string& name) const {
        std::size_t count = 0;
        for (const std::string& logged : SoundLog) {
            count += logged == name ? 1 : 0;
        }
        return count;
    }

    static std::shared_ptr<const Engine::Audio::Sound> MakeSound(std::int32_t loop) {
        auto sound = std::make_shared<Engine::Audio::Sound>();
        sound->Samples.assign(441, 0.1f);
        sound->Channels = 1;
        sound->Rate = 44100;
        sound->Loop = loop;
        return sound;
    }

    // 10 ms long: a one-shot sound has ended by the next step.
    std::shared_ptr<const Engine::Audio::Sound> ShortSound = MakeSound(0);
    std::shared_ptr<const Engine::Audio::Sound> LoopSound = MakeSound(1);
    // The bank's looping sounds.
    std::set<std::string> LoopNames = {"CHUTEON"};
    std::vector<std::string> SoundLog;
    Engine::Audio::AudioEngine Engine;
    Audio::SoundMixer Mixer;
    Collision::ArenaSpace Space;
    Engine::Platform::Input Input;
    std::map<State, std::int32_t> Frames;
    std::shared_ptr<Yelt> Player;
    std::vector<Sample> Trace;
};

} // namespace Qor::Game::Yelt::Tests
