#pragma once
// A headless ride session: the real player on the slope arena (or any arena the test gives) in an
// arena space, the real sound mixer over a muted audio engine with a look-up that answers every
// name and logs it, an input fed by virtual holds, and a recording double of the runtime's ride
// services over that space (ray casts hit the arena's floors; kills, damage, alarms and spawned
// bombs are recorded). A tick runs the rides' update, two player steps of 1/60 s and the sync, as
// the runtime and the level screen do.

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Sound.h"
#include "engine/platform/Input.h"
#include "formats/geometry/Mto.h"
#include "game/audio/SoundMixer.h"
#include "game/collision/ArenaSpace.h"
#include "game/player/Yelt.h"
#include "game/scripts/behaviours/Bomber.h"
#include "game/scripts/behaviours/IRideRuntime.h"
#include "game/scripts/behaviours/Rides.h"
#include "game/scripts/behaviours/Snowboard.h"

#include "tools/authoring/io/ByteWriter.h"
#include "fixtures/SlopeArena.h"

#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Qor::Game::Scripts::RideTests {

using Engine::Platform::Action;
using Objects::QorObject;

inline constexpr float Dt = 1.0f / 60.0f;

// Script data with one path at byte offset 4: keys of (time, position), tangents zero.
inline std::vector<std::uint8_t> PathData(const std::vector<std::pair<std::int32_t, Vector3>>& keys) {
    std::vector<std::uint8_t> bytes(4, 0);
    auto put = [&bytes](const void* value, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(value);
        bytes.insert(bytes.end(), p, p + size);
    };
    const auto count = static_cast<std::uint32_t>(keys.size());
    put(&count, 4);
    for (const auto& [time, point] : keys) {
        put(&time, 4);
        const float values[9] = {point.X, point.Y, point.Z, 0, 0, 0, 0, 0, 0};
        put(values, sizeof values);
    }
    return bytes;
}
inline constexpr std::int32_t PathOffset = 4;

class RideRuntimeDouble final : public IRideRuntime {
public:
    RideRuntimeDouble(Yelt::Yelt& player, Audio::SoundMixer& mixer, Collision::ArenaSpace& space)
        : player_(player), mixer_(mixer), space_(space) {}

    Yelt::Yelt& Player() override { return player_; }
    Audio::SoundMixer& Mixer() override { return mixer_; }
    const std::vector<ObjectPtr>& Objects() const override { return ObjectList; }
    Vector3 PlayerPosition() const override { return KeptPosition; }
    float PlayerYaw() const override { return KeptYaw; }
    const std::string& CurrentArena() const override { return Arena; }
    void SetAlarmTicks(std::int32_t ticks) override { AlarmTicks = ticks; }
    Formats::ByteSpan ScriptData() const override { return Formats::ByteSpan(Script.data(), Script.size()); }

    std::optional<RayHit> Raycast(Vector3 from, Vector3 to) override {
        const auto hit = space_.RayCastFirst(from, to);
        if (!hit) {
            return std::nullopt;
        }
        return RayHit{hit->Point, {0, 0, 1}, Arena, 0};
    }
    void KillObject(QorObject& object, float) override {
        object.Health = 0;
        object.Dead = true;
        Killed.push_back(&object);
    }
    void HurtPlayer(std::int32_t amount) override { Hurt.push_back(amount); }
    Formats::Box WorldBox(QorObject& object) override {
        return {object.Position - Vector3{5, 5, 5}, object.Position + Vector3{5, 5, 5}};
    }
    ObjectPtr SpawnObject(const std::string& type, Vector3 position, float yaw) override {
        auto object = std::make_shared<QorObject>();
        object->TypeName = type;
        object->Arena = Arena;
        object->Position = position;
        object->Yaw = yaw;
        ObjectList.insert(ObjectList.begin(), object);
        Spawned.push_back(object);
        return object;
    }

    // Keeps the player's place as the runtime does at the start of a tick.
    void KeepPlayer() {
        KeptPosition = player_.position;
        KeptYaw = player_.yaw;
    }

    std::vector<ObjectPtr> ObjectList;
    Vector3 KeptPosition;
    float KeptYaw = 0;
    std::string Arena = Qor::Tests::SlopeArena::Name;
    std::int32_t AlarmTicks = -1;
    std::vector<std::uint8_t> Script = std::vector<std::uint8_t>(4, 0);
    std::vector<const QorObject*> Killed;
    std::vector<std::int32_t> Hurt;
    std::vector<ObjectPtr> Spawned;

private:
    Yelt::Yelt& player_;
    Audio::SoundMixer& mixer_;
    Collision::ArenaSpace& space_;
};

class RideRig {
public:
    explicit RideRig(const Qor::Authoring::ByteWriter::Bytes& mto = Qor::Tests::SlopeArena::MtoBytes(),
                     const std::string& arena = Qor::Tests::SlopeArena::Name)
        : Engine(true),
          Mixer(Engine,
                [this](const std::string& name) -> std::optional<Audio::SoundMixer::Entry> {
                    SoundLog.push_back(name);
                    return Audio::SoundMixer::Entry{LoopSound, 32767};
                }) {
        Space.Add(Formats::Mto::Read(std::make_shared<const std::vector<std::uint8_t>>(mto))->GetArena(arena));
        Space.SetActive({arena});
        Player = std::make_shared<Yelt::Yelt>(Space, Mixer, [](Yelt::Yelt::State) { return 16; });
        Player->SolidsQuery = [](const Formats::Box&) { return Yelt::Yelt::SolidList{}; };
        Runtime = std::make_unique<RideRuntimeDouble>(*Player, Mixer, Space);
        Runtime->Arena = arena;
        Rides = std::make_unique<Scripts::Rides>(*Runtime);
    }

    // Places the player and lets him settle on the floor for a few steps.
    void StandAt(Vector3 position, float yaw = 0) {
        Player->PlaceAt(position, yaw);
        for (int i = 0; i < 4; ++i) {
            Player->Update(Input, Dt);
        }
        SoundLog.clear();
    }

    // A ride object of the type at the point, rideable and at a plane's full health, in the
    // double's object list.
    std::shared_ptr<QorObject> AddRide(const std::string& type, Vector3 position, float yaw = 0) {
        auto object = std::make_shared<QorObject>();
        object->TypeName = type;
        object->Arena = Runtime->Arena;
        object->Position = position;
        object->Yaw = yaw;
        object->Flags = Rides::RideableFlag;
        // A plane below full health would hand the difference to the player at once.
        object->Health = Bomber::FullHealth;
        Runtime->ObjectList.insert(Runtime->ObjectList.begin(), object);
        return object;
    }

    // The player's contact list as FindTouching would leave it.
    void Touch(const std::vector<std::shared_ptr<QorObject>>& objects) {
        Player->touching.clear();
        for (const auto& object : objects) {
            Player->touching.push_back(object.get());
        }
    }

    // The player standing on a plain cart ("XD") at (-500, 0, 0), boarded by one rides update.
    std::shared_ptr<QorObject> BoardPlainCart() {
        StandAt({-500, 0, 0});
        auto cart = AddRide("XD", {-500, 0, 0});
        Touch({cart});
        Rides->Update();
        return cart;
    }

    void Hold(Action action, bool on = true) { Input.SetVirtualHold(action, on ? 1 : 0); }
    void ReleaseAll() { Input.VirtualHeld.clear(); }

    // One player step of 1/60 s.
    void Step() {
        Player->Update(Input, Dt);
        Mixer.Update(Dt);
        Engine.Mix(Dt);
    }

    // Script ticks: the rides' update, two player steps and the sync.
    void Tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            Runtime->KeepPlayer();
            Rides->Update();
            Step();
            Step();
            Rides->Sync();
        }
    }

    static std::shared_ptr<const Engine::Audio::Sound> MakeLoop() {
        auto sound = std::make_shared<Engine::Audio::Sound>();
        sound->Samples.assign(441, 0.1f);
        sound->Channels = 1;
        sound->Rate = 44100;
        sound->Loop = 1;
        return sound;
    }

    std::shared_ptr<const Engine::Audio::Sound> LoopSound = MakeLoop();
    std::vector<std::string> SoundLog;
    Engine::Audio::AudioEngine Engine;
    Audio::SoundMixer Mixer;
    Collision::ArenaSpace Space;
    Engine::Platform::Input Input;
    std::shared_ptr<Yelt::Yelt> Player;
    std::unique_ptr<RideRuntimeDouble> Runtime;
    std::unique_ptr<Scripts::Rides> Rides;
};

} // namespace Qor::Game::Scripts::RideTests
