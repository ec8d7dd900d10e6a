#pragma once
// The screen of the free fall into a level: it steps the fall simulation with the frame time and
// the held steering actions, keeps the wind and grind loops in step with it, plays the fall's
// sounds (at most eight at once), draws and presents the frame, and when the fall ends writes the
// health and the collected pickups into the run state. Back opens the pause menu, which the
// paused frame draws over the still fall.

#include "game/run/IScreen.h"
#include "game/run/ViewerOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor {
class Random;
}
namespace Qor::Formats {
class Bni;
}
namespace Qor::Engine::Render {
struct View;
}
namespace Qor::Game::Audio {
class SoundBank;
}
namespace Qor::Game::Flow {
class GameState;
}
namespace Qor::Game::Menu {
class PauseMenu;
class Ui;
} // namespace Qor::Game::Menu

namespace Qor::Game::Fall {

class FallSim;
class FallView;

class FallScreen final : public Flow::IScreen {
public:
    static constexpr std::size_t MaxSounds = 8;
    static constexpr float MessageSeconds = 3.0f;
    static constexpr std::int32_t MessageKind = 1;

    // Reads the fall of the run state's level and builds the view, sounds, pause menu and
    // simulation; a missing or damaged file or a missing required entry throws
    // Formats::GameFileException naming the file. The simulation draws from the generator given, else from one seeded by the clock.
    FallScreen(Menu::Ui& ui, Flow::GameState& runState, ViewerOptions options,
               std::shared_ptr<Qor::Random> random = nullptr);
    ~FallScreen() override;

    // One frame; 0 to stay, 2 when the player died, 3 when the fall ended, or the pause menu's code.
    std::int32_t Update(float dt, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override { return false; }
    void Leave() override;

    // Told why a requested picture could not be written; without it the failure is thrown.
    std::function<void(const std::string& failure)> CaptureFailed;

    // The fall's sound callback: drops ended voices and starts the sound unless eight still play.
    void PlaySound(const std::string& name);
    // The fall's message callback: the HUD's text of that name for three seconds.
    void ShowMessage(const std::string& name);

    // The fall index 0 to 4 of a level: its place in the play order, 0 for a level outside it.
    static std::int32_t FallIndexOf(std::int32_t level);
    // The names of a pickup list entry: 12-byte names cut at their first zero, up to the entry's
    // end or the first name that starts with zero; none without the entry.
    static std::vector<std::string> PickupNames(const Formats::Bni& archive, const std::string& entry);

    FallSim& Sim() const { return *m_sim; }
    FallView& View() const { return *m_view; }
    const std::shared_ptr<Audio::SoundBank>& Sounds() const { return m_sounds; }
    const std::shared_ptr<Menu::PauseMenu>& Pause() const { return m_pauseMenu; }
    const std::vector<std::int32_t>& Voices() const { return m_voices; }
    std::int32_t WindVoice() const { return m_windVoice; }
    std::int32_t GrindVoice() const { return m_grindVoice; }

private:
    std::int32_t UpdatePaused(float dt, const std::string* capture);
    void UpdateLoops();
    std::int32_t Result();
    void Trace(const std::string& prefix) const;
    std::int32_t StartLoop(const std::string& name);
    void SetLookModeUnlessCapturing();
    void ApplyWalkHold();
    // The frame's draws: the fall, the HUD after the intro, the fades.
    Engine::Render::View DrawFrame();
    void Present(const Engine::Render::View& camera, const std::string* capture);

    Menu::Ui& m_ui;
    Flow::GameState& m_runState;
    ViewerOptions m_options;
    std::unique_ptr<FallSim> m_sim;
    std::unique_ptr<FallView> m_view;
    std::shared_ptr<Audio::SoundBank> m_sounds;
    std::shared_ptr<Menu::PauseMenu> m_pauseMenu;
    std::vector<std::int32_t> m_voices;
    std::int32_t m_windVoice = 0;
    std::int32_t m_grindVoice = 0;
    float m_nextTraceTime = 0;
};

} // namespace Qor::Game::Fall
