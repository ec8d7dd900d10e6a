#pragma once
// The pages between two levels and before a level: the intermission picture, the debriefing
// texts of the finished level, the Dirir-I-raviz counters with the head shots, the offer to save
// the game at the next level's briefing, and the briefing of the level to play. Every page fades
// in from its colour, runs its animation, waits for a press (or runs on while Fire or Jump is
// held), fades out to black and starts the next page. The screen returns the fall event after
// its last page and never another event.

#include "engine/render/Colour.h"
#include "formats/pictures/Bni.h"
#include "game/run/IScreen.h"
#include "game/run/ScreenFactory.h"
#include "game/menu/TextLayout.h"
#include "game/views/RendererTarget.h"
#include "runtime/io/Bytes.h"
#include "runtime/math/Random.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qor::Engine::Audio {
class Sound;
}
namespace Qor::Engine::Platform {
class Input;
}
namespace Qor::Game::Flow {
class GameState;
class SaveGames;
} // namespace Qor::Game::Flow

namespace Qor::Game::Menu {

class Fonts;
class HeadsView;
class PalettedImage;
class SavePrompt;
class Ui;

using StatsPages = Flow::StatsPages;

class StatsScreen final : public Flow::IScreen {
public:
    enum class Phase : std::int32_t { Score = 1, Intermission = 2, Briefing = 3, Debriefing = 4 };

    // Presents the frame, writing it to the capture path when one is given.
    using Presenter = std::function<void(const std::string* capture)>;

    static constexpr std::int32_t FallEvent = 10;
    static constexpr std::int32_t RowCount = 5;
    static constexpr std::int32_t EffectSlotCount = 4;

    // The Dirir-I-raviz rows and heads.
    struct Counters {
        // 0..4 the bars, 5 the heads title, 6 the heads.
        std::int32_t RowIndex = 0;
        float StepTimer = 0;
        // 0 waiting before the row shows, 1 row shown, 2 counting.
        std::int32_t StepState = 0;
        std::array<float, RowCount> Value{};
        std::array<std::int32_t, RowCount> Target{};
        std::array<std::int32_t, RowCount> Maximum{};
        // -1 hidden, -0.5 shown at the centre, 0..1 moving to its place, 1 in place.
        std::array<float, RowCount> Appear{};
        std::int32_t HeadsShown = 0;
        float HeadTimer = 0;
    };

    // Loads "MISC/STATS.BNI" (a missing or damaged file throws Formats::GameFileException), the fonts, the
    // heads and the sounds, and starts the first page: the one of the start phase when the pages'
    // queue holds it, else the last page. Without a presenter frames go to Ui::Present.
    StatsScreen(Ui& ui, Flow::GameState& state, Flow::SaveGames& saves, StatsPages pages,
                std::optional<Phase> start, Presenter present = {});
    ~StatsScreen() override;

    std::int32_t Update(float dt, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override;
    void Leave() override;

    // "Score", "Intermission", "Briefing", "Debriefing"; empty for any other value.
    static std::string_view PhaseName(std::int32_t phase);
    // The number text of a counter row: "{}/{}" for the kills, "{}%" for the accuracies.
    static std::string CounterText(std::int32_t row, std::int32_t value, std::int32_t maximum);
    // The debriefing entry's suffix for the run's town flags (their top three bits).
    static std::string_view DebriefingSuffix(std::int32_t townFlags);

    // Re-seeds the screen's generator, which picks the ricochet and head sounds.
    void Seed(std::int32_t seed) { m_random = Qor::Random(seed); }

    std::int32_t CurrentPhase() const { return m_phase; }
    std::int32_t LevelIndex() const { return m_levelIndex; }
    float FadeIn() const { return m_fadeIn; }
    float FadeOut() const { return m_fadeOut; }
    const Engine::Render::Colour& PageColour() const { return m_pageColour; }
    const std::shared_ptr<PalettedImage>& Background() const { return m_background; }
    const std::shared_ptr<SavePrompt>& Prompt() const { return m_prompt; }
    const std::vector<Formats::ByteVector>& Texts() const { return m_texts; }
    std::int32_t TextIndex() const { return m_textIndex; }
    float Typed() const { return m_typed; }
    const Counters& Score() const { return m_counters; }
    const std::array<std::int32_t, EffectSlotCount>& EffectSlots() const { return m_effectSlots; }
    std::int32_t LoopVoice() const { return m_loopVoice; }
    std::int32_t TeletypeVoice() const { return m_teletypeVoice; }
    const std::deque<std::int32_t>& PhaseQueue() const { return m_phaseQueue; }
    // Colours 0 to 63 of "SYS_PAL", then colours 64 to 255 of the given 768-byte palette.
    Formats::ByteVector MergePalette(Formats::ByteSpan palette) const;
    // Plays the named sound on the first of the four effect slots whose voice has ended (slot 0
    // when all four play), stopping the slot's voice first; nothing for a missing sound.
    void PlayEffect(const std::string& name);

private:
    using SoundPtr = std::shared_ptr<const Engine::Audio::Sound>;

    void StartPhase(std::int32_t phase);
    void NextPhase();
    void Advance(float dt, const Engine::Platform::Input& input);
    void Draw();
    void FinishPage();
    bool PageDone(float dt, float speed);
    std::shared_ptr<PalettedImage> LoadImage(const std::string& name);
    bool IsPlaying(std::int32_t voice) const;
    std::int32_t PlayNamed(std::string_view name) const;
    void Present(const std::string* capture);

    // The typewriter of the Briefing and Debriefing pages.
    bool TypeText(float dt);
    void DrawTextBlock(Formats::ByteSpan text, float y0, std::int32_t limit);

    // The Dirir-I-raviz page.
    void StartScore();
    bool ScoreStep(float dt, float speed);
    void CounterStep(float dt, float speed);
    void CountUp(float dt, float speed);
    bool HeadsStep(float dt, float speed);
    void DrawScore(bool fadedIn);
    void DrawCentred(const std::string& text, bool big, float y);
    bool Gore() const;
    std::int32_t HeadShots() const;

    Ui& m_ui;
    Flow::GameState& m_state;
    Flow::SaveGames& m_saves;
    Presenter m_present;
    Level::RendererTarget m_target;
    std::shared_ptr<Formats::Bni> m_archive;
    std::shared_ptr<Fonts> m_fonts;
    Formats::ByteVector m_palette;
    std::deque<std::int32_t> m_phaseQueue;
    std::unordered_map<std::string, SoundPtr> m_sounds;
    std::array<std::int32_t, EffectSlotCount> m_effectSlots{};
    Qor::Random m_random;
    std::int32_t m_phase = 0;
    std::int32_t m_levelIndex = 0;
    std::shared_ptr<PalettedImage> m_background;
    float m_fadeIn = 0;
    float m_fadeOut = -1.0f;
    Engine::Render::Colour m_pageColour{0, 0, 0, 1};
    bool m_fast = false;
    bool m_skip = false;
    bool m_pressed = false;
    float m_animClock = 0;
    std::shared_ptr<SavePrompt> m_prompt;
    std::int32_t m_loopVoice = 0;
    std::int32_t m_teletypeVoice = 0;
    std::int32_t m_result = 0;
    std::vector<Formats::ByteVector> m_texts;
    std::vector<float> m_textY;
    std::int32_t m_textIndex = 0;
    float m_typed = 1.0f;
    std::int32_t m_lastVisible = 0;
    Counters m_counters;
    std::shared_ptr<HeadsView> m_heads;
};

} // namespace Qor::Game::Menu
