#pragma once
// A demo level played headless through the game's script runtime: the level's data loaded from
// the demo folder, its collision space and triangle groups, a mixer over a muted audio engine that
// knows every sound name, the player at the level's start and a seeded runtime. The player is
// moved by hand; Tick runs one 1/30 s tick of the scripts.

#include "game/scripts/ScriptRuntime.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"
#include "engine/platform/Input.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"

#include "fixtures/LevelCollision.h"

#include "DemoData.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {

class DemoLevelSession {
public:
    using ObjectPtr = Game::Scripts::ScriptRuntime::ObjectPtr;

    explicit DemoLevelSession(std::int32_t level) : Engine(true), Number(level) {
        const Formats::QorData data(DemoDataFolder());
        Level = std::make_shared<Game::Level::LevelData>(data, level);
        Scripts = Formats::Cmi::Load(DemoFile(fmt::format("TRAVERSE/LEVEL{}/LEVEL{}.CMI", level, level)));
        Sprites = Formats::Bni::Load(DemoFile("TRAVERSE/TRAVSPRT.BNI"));
        Space = Tests::SpaceOfEveryArena(*Level);
        Groups = Tests::GroupsOfEveryArena(Level);
        auto sound = std::make_shared<Engine::Audio::Sound>();
        sound->Samples.assign(2205, 0.1f);
        sound->Channels = 1;
        sound->Rate = 44100;
        Mixer = std::make_shared<Game::Audio::SoundMixer>(
            Engine, [sound](const std::string&) -> std::optional<Game::Audio::SoundMixer::Entry> {
                return Game::Audio::SoundMixer::Entry{sound, 32767};
            });
        Player = std::make_shared<Game::Yelt::Yelt>(*Space, *Mixer, [](Game::Yelt::Yelt::State) { return 0; });
        Player->position = Level->Dti->StartPosition;
        Player->yaw = Level->Dti->StartYaw;
        Runtime = std::make_shared<Game::Scripts::ScriptRuntime>(Level, Scripts, Sprites, Space, Groups, Mixer, Player, 7);
        Tick();
    }

    // One tick through Update (two fixed steps of 1/60 s).
    void Tick() {
        Runtime->Update(1.0f / 60.0f);
        Runtime->Update(1.0f / 60.0f);
    }

    // One tick as the level screen runs it: the player's steps and the runtime's, with the input.
    void PlayTick(Engine::Platform::Input& input) {
        for (int step = 0; step < 2; ++step) {
            Player->Update(input, 1.0f / 60.0f);
            Runtime->Update(1.0f / 60.0f);
        }
    }

    void Ticks(std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i) {
            Tick();
        }
    }

    // Ticks until the condition holds, at most the count; whether it held.
    template <class Condition>
    bool TickUntil(std::int32_t count, Condition condition) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (condition()) {
                return true;
            }
            Tick();
        }
        return condition();
    }

    // The live objects of the type, newest last.
    std::vector<ObjectPtr> Live(const std::string& type) const {
        std::vector<ObjectPtr> found;
        for (auto it = Runtime->Objects.rbegin(); it != Runtime->Objects.rend(); ++it) {
            if (!(*it)->Dead && (*it)->TypeName == type) {
                found.push_back(*it);
            }
        }
        return found;
    }

    ObjectPtr First(const std::string& type) const {
        const auto found = Live(type);
        return found.empty() ? nullptr : found.front();
    }

    Engine::Audio::AudioEngine Engine;
    std::int32_t Number;
    std::shared_ptr<Game::Level::LevelData> Level;
    std::shared_ptr<Formats::Cmi> Scripts;
    std::shared_ptr<Formats::Bni> Sprites;
    std::shared_ptr<Game::Collision::ArenaSpace> Space;
    std::shared_ptr<Game::Level::TriangleGroups> Groups;
    std::shared_ptr<Game::Audio::SoundMixer> Mixer;
    std::shared_ptr<Game::Yelt::Yelt> Player;
    std::shared_ptr<Game::Scripts::ScriptRuntime> Runtime;
};

} // namespace Qor::Tests
