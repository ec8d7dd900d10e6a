#pragma once
// The game object: everything that lives for a whole run, the screen switch with its table of
// events, the level flow between screens and the frame loop. The devices, the menu services' screens
// and the developer tools come in behind interfaces (GameParts), so that the flow runs in tests
// with doubles; the program builds the real ones.

#include "engine/platform/Input.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/ResourceMark.h"
#include "game/flow/DevToolsLinks.h"
#include "game/flow/GameDevices.h"
#include "game/flow/GameOptions.h"
#include "game/run/GameState.h"
#include "game/run/IScreen.h"
#include "game/flow/PaceFrame.h"
#include "game/run/SaveGames.h"
#include "game/run/ScreenFactory.h"
#include "game/run/Settings.h"
#include "game/flow/GameServices.h"
#include "game/hdtextures/HdOptions.h"
#include "runtime/io/Directory.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Formats {
class QorData;
}
namespace Qor::Game::DevTools {
class DevUi;
}

namespace Qor::Game::Flow {

struct RunDevices;

// Makes the next screen; called only once the previous one has been released. May return none.
using ScreenMaker = std::function<std::shared_ptr<IScreen>()>;

// What the game is built with. Every part but the soak driver and the performance log is needed.
struct GameParts {
    std::unique_ptr<IGameWindow> Window;
    std::unique_ptr<IGameRenderer> Renderer;
    std::unique_ptr<IGameAudio> Audio;
    std::unique_ptr<Flow::Settings> Settings;
    std::unique_ptr<IScreenFactory> Screens;
    std::optional<SaveGames> SavedGames;
    std::shared_ptr<IDevSession> Session;
    std::shared_ptr<IDevConsole> DevUi;
    std::shared_ptr<IGameCommands> Commands;
    std::shared_ptr<ISoakKeys> SoakDriver;
    std::shared_ptr<IPerfLog> PerfRecorder;
    std::shared_ptr<IDevOverlay> DevUiView;
    std::shared_ptr<ISystemReport> Report;
    // A monotonic clock in nanoseconds (the frame timestamps, the load time).
    std::function<std::int64_t()> Nanoseconds;
    // The steady millisecond clock (the stream ride's seed).
    std::function<std::int64_t()> Milliseconds;
    // Sleeps out the rest of a paced frame.
    FrameDelay Delay;
};

class Game {
public:
    // The clocks and the delay default to the real ones when empty.
    Game(GameOptions options, GameParts parts);
    // A program run: the user folder, the log, the saved games and the settings, then the window,
    // the renderer and the audio engine with the command line's overrides, the menu services and
    // the developer tools, in that fixed order. The device failures are not caught.
    Game(std::shared_ptr<const Formats::QorData> data, GameOptions options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The frame loop: the first screen, then one frame after another until no screen is left,
    // the window quits or a capture run has taken its last picture.
    void Run();

    // The first event of the run from the command line.
    std::int32_t FirstEvent();
    // Moves the run on for a screen's event; clears FirstScreen whatever the event.
    void Handle(std::int32_t event);
    // Replaces the current screen with what the maker returns.
    void SetScreen(const ScreenMaker& make);
    // SetScreen for the start of what ("the briefing", "level 3"): a game file that is missing or
    // damaged is reported as "Could not start {what}: {}" and the main menu opens with the line;
    // when the main menu itself cannot start, the run ends with ExitCode 1. Nothing is saved.
    void StartScreen(const ScreenMaker& make, std::string_view what);

    // The level flow: play the run state's level, take the end of a level (finished or ended),
    // the death of the player, the stream ride with a health, and what follows the ride.
    void Play();
    void LevelOver(bool ended);
    void PlayerDied();
    void ShowStream(std::int32_t health);
    void AfterStream();

    // Reports the display state when it differs from the last report.
    void ReportStatus();

    // The fixed step of a capture run.
    float FixedStep() const;

    // Whether a program may write into a folder (Directory::IsWritable probes it).
    using WritableTest = std::function<bool(std::string_view folder)>;
    // The program's folder when it is writable, else the roaming "qor-sdl" folder, created. Into a
    // program folder without "settings.cfg", the older local folder's settings and saves are copied
    // once, never over a file; a failed copy is reported and start-up goes on.
    static std::string FindUserFolder(const WritableTest& isWritable = Qor::Directory::IsWritable);
    // Creates the user folder, installs the log ring and opens "qor.log" in it; false after "No log
    // file in {}: {}" for an I/O failure.
    static bool OpenLog(const std::string& userFolder);
    // The backend of the --gpu option when it names one, else the settings' after a line saying so.
    static Engine::Render::GpuBackend ResolveGpuBackend(const GameOptions& options, const Flow::Settings& settings);
    // Only the named mods on, for this run; a name no installed mod has is reported.
    void ApplyModFilter(const std::vector<std::string>& names);
    // The start-up banner, the GPU line and the look line.
    void PrintBanner(const Flow::Settings& settings);
    // The HD-textures job for the user folder, with the upscaler source of its settings.
    static int UpscaleTextures(const std::shared_ptr<const Formats::QorData>& data,
                               const HdTextures::HdOptions& options);
    // The status lines of the developer overlay: the current screen's, or "loading" between screens.
    std::vector<std::string> OverlayStatus();

    GameOptions Options;
    std::unique_ptr<IGameWindow> Window;
    std::unique_ptr<IGameRenderer> Renderer;
    std::unique_ptr<IGameAudio> Audio;
    Engine::Platform::Input Input;
    std::unique_ptr<Flow::Settings> Settings;
    std::unique_ptr<IScreenFactory> Screens;
    std::shared_ptr<GameState> RunState;
    std::optional<SaveGames> SavedGames;
    Engine::Render::ResourceMark ResourceMark;
    std::shared_ptr<IDevSession> Session;
    std::shared_ptr<IDevConsole> DevUi;
    bool TextInputOn = false;
    std::int32_t LastConsoleState = -1;
    std::int32_t LastTextEntry = -1;
    std::shared_ptr<IGameCommands> Commands;
    std::shared_ptr<ISoakKeys> SoakDriver;
    bool SoakMenus = false;
    std::shared_ptr<IScreen> CurrentScreen;
    // What the current screen is, as the line of a screen that cannot go on names it ("level 3").
    std::string CurrentScreenName;
    bool FirstScreen = true;
    bool LevelTakesScreenshot = false;
    std::shared_ptr<ILevelScreen> LevelSession;
    std::shared_ptr<IPerfLog> PerfRecorder;
    std::shared_ptr<IDevOverlay> DevUiView;
    std::shared_ptr<ISystemReport> Report;
    std::optional<DisplayStatus> LastStatus;
    // The program's exit code once the run has ended: 1 when the main menu could not start.
    std::int32_t ExitCode = 0;
    // A program run's own: the user folder, the real devices and menu services behind the links, the
    // command registry and the views the overlay callback draws.
    std::string UserFolder;
    std::unique_ptr<RunDevices> Devices;
    std::shared_ptr<ICommandRegistry> Registry;
    std::shared_ptr<IOverlayViews> OverlayViews;

private:
    static std::int64_t SteadyNanoseconds();
    // The construction's steps from the overrides of the settings to the overlay callback.
    void ApplyOverrides();
    void BuildMenuServices(std::shared_ptr<const Formats::QorData> data);
    // The console's parts; returns the developer keys that the overlay views draw the console of.
    std::shared_ptr<DevTools::DevUi> BuildDevTools();
    void InstallOverlay(const std::shared_ptr<DevTools::DevUi>& devUi);
    // Play's loading screen and level session, which may fail on a game file.
    void PlayLevel();
    // Reports a start that failed on a game file and opens the main menu with the line.
    void StartFailed(std::string_view what, const std::exception& failure);
    // The screen makers of the event table; the main menu's shows the line when there is one.
    ScreenMaker MainMenuMaker(std::string line = {});
    ScreenMaker StatisticsMaker(std::optional<std::int32_t> phase);
    ScreenMaker StreamMaker(std::int32_t health);
    // The options of a level or fall screen: the command line's for the run's first screen only.
    ViewerOptions ScreenViewerOptions() const;
    // The stream ride's seed: 1 for a ride the command line starts, else the clock.
    std::int32_t StreamSeed() const;
    // One frame of the loop; false when the loop ends.
    bool Frame();
    void RouteConsoleTap();
    void UpdateTextInput();
    void SetTextInputOn(bool on);

    std::function<std::int64_t()> m_nanoseconds;
    std::function<std::int64_t()> m_milliseconds;
    FrameDelay m_delay;
    // Whether this game opened the log file, which its end closes.
    bool m_logOpen = false;
    // The loop's state while Run runs.
    bool m_capture = false;
    float m_fixedStep = 0;
    std::int64_t m_frameTimestamp = 0;
    float m_clock = 0;
    std::uint32_t m_frameCounter = 0;
};

} // namespace Qor::Game::Flow
