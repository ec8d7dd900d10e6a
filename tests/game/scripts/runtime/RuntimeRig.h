#pragma once
// A level session for the script runtime's tests: the runtime level written to a temporary data
// folder and loaded, its collision space with every arena, the triangle groups, a mixer over a
// muted audio engine with a small table of test sounds, the player and a seeded runtime.

#include "game/scripts/ScriptRuntime.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"

#include "fixtures/LevelCollision.h"
#include "fixtures/RuntimeLevelBuilder.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Game::Scripts::RuntimeTests {

// A mono sound of the given length in seconds; loop 1 loops it.
inline std::shared_ptr<Engine::Audio::Sound> TestSound(float seconds, std::int32_t loop = 0) {
    auto sound = std::make_shared<Engine::Audio::Sound>();
    sound->Samples.assign(static_cast<std::size_t>(seconds * 44100), 0.1f);
    sound->Channels = 1;
    sound->Rate = 44100;
    sound->Loop = loop;
    return sound;
}

struct RuntimeRig {
    explicit RuntimeRig(const Tests::LevelFixture& fixture = Tests::RuntimeLevel(),
                        std::optional<std::int32_t> seed = 7)
        : Engine(true) {
        Builder.Level(fixture);
        const Formats::QorData data(Builder.Root());
        Level = std::make_shared<Level::LevelData>(data, fixture.Number);
        Scripts = Formats::Cmi::Load(Builder.PathOf(Tests::DataFolderBuilder::LevelFileName(fixture.Number, ".cmi")));
        Sprites = Formats::Bni::Load(Builder.PathOf(Tests::DataFolderBuilder::MixedCaseSpriteArchive));
        Space = Tests::SpaceOfEveryArena(*Level);
        Groups = Tests::GroupsOfEveryArena(Level);
        Mixer = std::make_shared<Audio::SoundMixer>(
            Engine, [this](const std::string& name) -> std::optional<Audio::SoundMixer::Entry> {
                const auto found = Sounds.find(name);
                if (found == Sounds.end()) {
                    return std::nullopt;
                }
                return found->second;
            });
        Player = std::make_shared<Yelt::Yelt>(*Space, *Mixer, [](Yelt::Yelt::State) { return 0; });
        MakeRuntime(seed);
    }

    void MakeRuntime(std::optional<std::int32_t> seed) {
        Runtime = std::make_shared<ScriptRuntime>(Level, Scripts, Sprites, Space, Groups, Mixer, Player, seed);
    }

    // Runs one tick through Update (two fixed steps of 1/60 s).
    void Tick() {
        Runtime->Update(1.0f / 60.0f);
        Runtime->Update(1.0f / 60.0f);
    }

    // Places the player and runs one tick.
    void WalkTo(Vector3 position) {
        Player->position = position;
        Tick();
    }

    // A global variable of the scripts, as the counting scripts raise it.
    float Global(std::size_t index) const { return Runtime->GlobalVariables[index]; }

    ScriptRuntime::ObjectPtr FindInstance(std::int32_t instance) const {
        for (const auto& object : Runtime->Objects) {
            if (object->InstanceId == instance) {
                return object;
            }
        }
        return nullptr;
    }

    Tests::DataFolderBuilder Builder;
    std::map<std::string, Audio::SoundMixer::Entry> Sounds = {
        {"blip", {TestSound(0.05f), 32767}},
        {"hum", {TestSound(0.05f, 1), 32767}},
    };
    Engine::Audio::AudioEngine Engine;
    std::shared_ptr<Level::LevelData> Level;
    std::shared_ptr<Formats::Cmi> Scripts;
    std::shared_ptr<Formats::Bni> Sprites;
    std::shared_ptr<Collision::ArenaSpace> Space;
    std::shared_ptr<Level::TriangleGroups> Groups;
    std::shared_ptr<Audio::SoundMixer> Mixer;
    std::shared_ptr<Yelt::Yelt> Player;
    std::shared_ptr<ScriptRuntime> Runtime;
};

} // namespace Qor::Game::Scripts::RuntimeTests
