#pragma once
// The level screen: one level session. Its constructor loads the level and builds and wires every
// per-level object (ViewerBuild.cpp); each frame runs the save prompt, the pause menu, a strike
// scene or normal play in fixed 1/60 s steps and draws the level (ViewerFrame.cpp); the in-level
// commands (ViewerCommands.cpp) and the developer options and traces (ViewerTraces.cpp) complete
// it. The hooks it installs on the objects it owns hold plain references to those objects (never
// shared ones), so destroying the screen frees the whole level.

#include "formats/pictures/Bni.h"
#include "game/devtools/LevelCommands.h"
#include "game/run/Event.h"
#include "game/run/IScreen.h"
#include "game/run/ViewerOptions.h"
#include "game/level/PaletteSet.h"
#include "game/mods/ModsReport.h"
#include "game/run/GameStats.h"
#include "game/scripts/ScriptRuntime.h"
#include "game/views/CameraView.h"
#include "game/hud/HudState.h"
#include "engine/platform/Action.h"
#include "engine/render/SkySettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Formats {
class BetaDemo;
class Cmi;
struct Dti;
struct Texture;
}
namespace Qor::Engine::Render {
class Renderer;
}
namespace Qor::Engine::Audio {
class AudioEngine;
}
namespace Qor::Engine::Platform {
class Input;
}
namespace Qor::Game::Menu {
class Ui;
class PauseMenu;
class SavePrompt;
} // namespace Qor::Game::Menu
namespace Qor::Game::Mods {
class ModImages;
}
namespace Qor::Game::Flow {
class GameState;
class LoadProgress;
class Cheats;
struct SaveGame;
} // namespace Qor::Game::Flow
namespace Qor::Game::Level {
class LevelData;
class LevelView;
class LevelLight;
class MaterialResolver;
class TriangleGroups;
class IRenderTarget;
} // namespace Qor::Game::Level
namespace Qor::Game::Audio {
class SoundBank;
class SoundMixer;
class LevelMusic;
} // namespace Qor::Game::Audio
namespace Qor::Game::Collision {
class ArenaSpace;
}
namespace Qor::Game::Yelt {
class Yelt;
class FollowCamera;
} // namespace Qor::Game::Yelt
namespace Qor::Game::Hud {
class HudView;
}

namespace Qor::Game {

class CutsceneCamera;
class FreeCamera;
class FrameBlend;
class SniperTest;
class RideTest;
class SoakTest;
class ILevelObjectViews;
class ILevelStateText;
class ViewerLightSource;

class Viewer final : public Flow::IScreen {
public:
    static constexpr float StepSeconds = 1.0f / 60.0f;
    static constexpr float MaxBacklog = 1.0f / 6.0f;
    static constexpr float NoRecordPitch = 4.0f;
    static constexpr float MessageSeconds = 2.0f;
    static constexpr std::int32_t SystemMessage = 3;

    // What the mods line reports.
    using ModsReport = Mods::ModsReport;

    // The object views (by default the level screen's own ViewerObjectViews) and the level state
    // text (by default the runtime's snapshot).
    struct Seams {
        std::shared_ptr<ILevelObjectViews> Views;
        std::shared_ptr<ILevelStateText> State;
    };

    Viewer(Menu::Ui& ui, const ViewerOptions& options, Flow::GameState& state, Flow::LoadProgress& progress);
    Viewer(Menu::Ui& ui, const ViewerOptions& options, Flow::GameState& state, Flow::LoadProgress& progress,
           Seams seams);
    ~Viewer() override;
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // The screen.
    std::int32_t Update(float dt, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override;
    void Leave() override;

    // What the game flow asks.
    std::shared_ptr<Scripts::GameStats> GameStats() const;
    std::int32_t YeltHealth() const;
    std::shared_ptr<DevTools::LevelCommands> LevelTarget() const;
    bool StartCommandReady() const;

    // Commands.
    void QuickSave();
    void QuickLoad();
    bool QuickSaveExists() const;
    bool SaveToSlot(const std::string& name);
    static std::optional<std::string> ScreenshotPath(const ViewerOptions& options, const Engine::Platform::Input& input,
                                                     float time);
    Flow::SaveGame InLevelSave(const std::string& snapshot);
    // The scripted holds of a step at level time t: each action and whether it is held.
    static std::vector<std::pair<Engine::Platform::Action, bool>> ScriptedHolds(const ViewerOptions& options,
                                                                               float t);
    void ShowMessage(const std::string& text);

    // Construction pieces.
    void StartWithFallState();
    void RestoreSnapshot();
    void ShowPendingMessage();
    void PlaceAtStartArena();
    void PrepareObjectBatches();
    const Level::PaletteSet& PaletteSetFor(const std::string& arena);
    void YeltDied();
    void LevelOver(Scripts::ScriptRuntime::GameOver value);
    static std::optional<Engine::Render::SkySettings> SkyFor(Level::IRenderTarget& target, const Formats::Dti& description);

    // The state the frame and the tests read.
    float LevelTime() const { return m_levelTime; }
    float Backlog() const { return m_backlog; }
    float TargetPitch();
    bool Flying() const { return m_flying; }
    bool CaptureMode() const { return m_captureMode; }
    const std::shared_ptr<Scripts::ScriptRuntime>& Runtime() const { return m_runtime; }
    const std::shared_ptr<Yelt::Yelt>& Player() const { return m_player; }
    const std::shared_ptr<Yelt::FollowCamera>& Follow() const { return m_followCamera; }
    const std::shared_ptr<Level::LevelView>& LevelViewOf() const { return m_levelView; }
    const std::shared_ptr<Hud::HudView>& Hud() const { return m_hud; }
    const std::shared_ptr<ILevelObjectViews>& ObjectViews() const { return m_objectViews; }
    const std::shared_ptr<Menu::PauseMenu>& Pause() const { return m_pauseMenu; }
    const std::shared_ptr<Level::LevelLight>& Light() const { return m_levelLight; }
    const std::shared_ptr<Level::LevelData>& LevelOf() const { return m_level; }
    const std::optional<std::pair<std::int32_t, float>>& PendingEnd() const { return m_pendingEnd; }
    std::int32_t Result() const { return m_result; }
    std::int32_t FrameCounter() const { return m_frameCounter; }

    // The state names of the status lines ("" above 25).
    static std::string StateName(std::int32_t state);
    std::string StatusLine() const;

private:
    void Build(Flow::LoadProgress& progress);
    void InstallHooks();
    void Step(Engine::Platform::Input& input, float dt);
    // The frame's blended camera view: the free camera, the scope, a cutscene or the follow camera.
    CameraView FrameView();
    void Draw(CameraView& view, float dt);
    void DrawObjects(const std::string& cameraArena, Vector3 eye, Vector3 forward);
    Hud::HudState BuildHudState();
    void SetBackground();
    Engine::Render::Colour BackgroundColour() const;
    bool RenderTo(const CameraView& view, const std::optional<std::string>& file);
    std::int32_t SavePromptFrame(Engine::Platform::Input& input, float dt, const std::string* capture);
    std::int32_t PauseFrame(Engine::Platform::Input& input, float dt, const std::string* capture);
    // The clock of a picture asked for on the command line: the level's time and the time spent
    // paused, so that a picture taken with the pause menu open is still taken.
    float CaptureTime() const { return m_levelTime + m_pausedTime; }
    std::optional<std::int32_t> StrikeFrame(Engine::Platform::Input& input, float dt, const std::string* capture);
    void Commands(Engine::Platform::Input& input);
    void TypeLetters(const std::string& typed);
    void BetaTeleport(std::int32_t digit);
    void ScriptedInputs(Engine::Platform::Input& input);
    void OneSecondActions();
    std::optional<std::string> FrameCaptureFile();
    std::optional<std::int32_t> FinishCapture();
    void TraceLines(const CameraView& view);
    void ProfileLines();
    // The profile's twister and rope lines.
    void TwisterAndRopeLines();
    // One step of the player, with the input's sniper flag following its sniper mode.
    void StepPlayer(Engine::Platform::Input& input);
    // The air strike's used flag back into the run state and the level's statistics.
    void HandBackStrikeFlag();
    // Draws a bullet hole's stamped copy of a texture in place of the original.
    void ShowStampedTexture(const Formats::Texture& copy);
    void RestoreLookMode();
    std::shared_ptr<Objects::QorObject> ObjectUnder(const Collision::Solids::ISurface* surface) const;
    void Say(const std::string& line) const;

    Menu::Ui& m_ui;
    ViewerOptions m_options;
    Flow::GameState& m_state;
    Engine::Render::Renderer& m_renderer;
    Engine::Audio::AudioEngine& m_audio;
    std::shared_ptr<Level::IRenderTarget> m_target;
    std::shared_ptr<ILevelStateText> m_stateText;
    std::shared_ptr<Level::LevelData> m_level;
    std::shared_ptr<Level::TriangleGroups> m_groups;
    std::shared_ptr<Level::MaterialResolver> m_resolver;
    std::shared_ptr<Level::LevelView> m_levelView;
    std::shared_ptr<Audio::SoundBank> m_soundBank;
    std::shared_ptr<Audio::SoundMixer> m_mixer;
    std::shared_ptr<Formats::Cmi> m_scriptFile;
    // The level scripts' file relative to the data folder: a script whose damaged code the tick
    // cannot decode names it.
    std::string m_scriptFileName;
    std::shared_ptr<Audio::LevelMusic> m_music;
    std::shared_ptr<Collision::ArenaSpace> m_arenaSpace;
    std::shared_ptr<Formats::Bni> m_sprites;
    std::shared_ptr<Yelt::Yelt> m_player;
    std::shared_ptr<Scripts::ScriptRuntime> m_runtime;
    std::shared_ptr<Hud::HudView> m_hud;
    std::shared_ptr<ILevelObjectViews> m_objectViews;
    std::unordered_map<std::string, Level::PaletteSet> m_paletteSets;
    std::vector<Hud::ItemPair> m_hudItems;
    std::shared_ptr<SniperTest> m_sniperTest;
    std::shared_ptr<RideTest> m_rideTest;
    std::shared_ptr<SoakTest> m_soakTest;
    std::shared_ptr<Menu::SavePrompt> m_savePrompt;
    std::shared_ptr<Yelt::FollowCamera> m_followCamera;
    std::shared_ptr<CutsceneCamera> m_cutsceneCamera;
    std::shared_ptr<FreeCamera> m_freeCamera;
    std::shared_ptr<Menu::PauseMenu> m_pauseMenu;
    std::shared_ptr<const Formats::BetaDemo> m_betaDemo;
    bool m_captureMode = false;
    std::shared_ptr<FrameBlend> m_frameBlend;
    std::int32_t m_blendEnabled = 1;
    bool m_flying = false;
    // Level time is the step count times the step: summing the float steps drifts (after 1,200
    // steps it stays just below 20 s, so a 20 s wait ended a frame late).
    std::int64_t m_levelSteps = 0;
    float m_levelTime = 0;
    float m_backlog = 0;
    float m_strikeTime = 0;
    float m_pausedTime = 0;
    std::int32_t m_frameCounter = 0;
    std::shared_ptr<Flow::Cheats> m_cheats;
    std::int32_t m_result = 0;
    std::optional<std::pair<std::int32_t, float>> m_pendingEnd;
    std::shared_ptr<DevTools::LevelCommands> m_levelCommands;
    std::shared_ptr<Level::LevelLight> m_levelLight;
    std::shared_ptr<ViewerLightSource> m_lightSource;
    ModsReport m_modsReport;
    std::unordered_map<std::string, float> m_cameraPitch;
    std::shared_ptr<Mods::ModImages> m_modImages;
    bool m_betaTeleportDone = false;
    bool m_oneSecondDone = false;
};

} // namespace Qor::Game
