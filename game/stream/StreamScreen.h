#pragma once
// The screen of the stream ride after a finished level: it builds the tube, the simulation and
// the view over the ride's archive and wires them together. Each frame it turns the held steering
// actions into a steering pair, steps the simulation, starts the sounds the simulation asked for,
// logs the step's events, and draws and presents the frame. The ride ends with event 12 when the
// player survives and 2 when he died; Back only brings the end forward.
//
// The variant follows the finished level's place in the play order: the fifth and sixth levels
// chase Pelmar to the end of a fixed tube, the others chase the health power-up until Zibbo comes.

#include "engine/audio/Sound.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Palette.h"
#include "game/run/ScreenFactory.h"
#include "game/stream/StreamSim.h"
#include "game/stream/StreamView.h"
#include "game/stream/WatcomRandom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Game::Menu {
class Ui;
}

namespace Qor::Game::Stream {

class StreamScreen final : public Flow::IStreamScreen {
public:
    static constexpr std::int32_t VoiceLimit = 8;
    static constexpr std::int32_t LastStreamIndex = 4;
    // The first place in the play order whose ride chases Pelmar.
    static constexpr std::int32_t PelmarIndex = 4;

    // Builds the ride after the level with the health carried from it; the generator is shared
    // by the tube and the simulation. A missing or unreadable "STREAM/STREAM.BNI" or
    // "STREAM/STREAM.MTI", or a missing picture, palette or animation entry, fails it with the
    // reader's exception.
    StreamScreen(Menu::Ui& ui, std::int32_t level, std::int32_t health, std::shared_ptr<WatcomRandom> random);
    ~StreamScreen() override;

    std::int32_t Update(float step, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override { return false; }
    void Leave() override;
    std::int32_t RemainingHealth() override { return Health(); }

    // The ride's current health.
    std::int32_t Health() const;

    // The stream index of a level (its place in the play order clamped to 0 .. 4) and whether its
    // ride chases Pelmar.
    static std::int32_t StreamIndexOf(std::int32_t level);
    static bool IsPelmarRide(std::int32_t level);
    // The ride's palette: colours 0 to 63 from the system palette's first 192 bytes, 64 to 255
    // from the ride palette's bytes 192 to 767. Shorter entries throw the byte reader's
    // out-of-range exception.
    static std::shared_ptr<const Formats::Palette> BuildPalette(Formats::ByteSpan systemPalette,
                                                                Formats::ByteSpan ridePalette);

    const StreamSim& Sim() const { return *m_sim; }
    StreamSim& Sim() { return *m_sim; }
    StreamView& View() { return *m_view; }
    const std::string& ChasedModel() const { return m_chasedModel; }
    const std::string& ChasedAnimation() const { return m_chasedAnimation; }
    const std::vector<std::int32_t>& Voices() const { return m_voices; }
    std::int32_t HitVoice() const { return m_hitVoice; }

private:
    using SoundPtr = std::shared_ptr<const Engine::Audio::Sound>; // as the menu services' sounds

    // Horizontal: right minus left of the turn and strafe actions, as its sign; vertical:
    // forward minus back.
    std::pair<int, int> ReadSteering() const;
    AnimationTiming AnimationTimingOf(const std::string& name);
    // The ride archive's sound of that name, decoded once; none (kept as such) when missing.
    SoundPtr GetSound(const std::string& name);
    void PlaySounds();
    void LogEvents();
    // Plays the sound on the effects bus at full volume; the voice handle, 0 for none.
    std::int32_t PlayEffect(const SoundPtr& sound) const;

    Menu::Ui& m_ui;
    std::int32_t m_level = 0;
    std::shared_ptr<Formats::Bni> m_archive;
    std::unique_ptr<StreamView> m_view;
    std::unique_ptr<StreamSim> m_sim;
    std::string m_chasedModel;
    std::string m_chasedAnimation;
    std::unordered_map<std::string, SoundPtr> m_sounds;
    std::vector<std::int32_t> m_voices;
    std::int32_t m_hitVoice = 0;
    std::int32_t m_wallHits = 0;
};

} // namespace Qor::Game::Stream
