#pragma once
// The title screen: the intro splash while the run state asks for it (with the title music
// already playing), then the title movie, whose last picture stays as the backdrop while the
// slideshow cycles over it; over it the rows of the main page, the quit question, the saved
// games, the beta demo's levels and the options tree, and the version text at the bottom right.
// The row actions change the run state for a new game, a loaded game or a beta level and the
// screen returns the event that starts it; once set, that event is returned on every later frame.

#include "game/menu/TimedLine.h"
#include "game/run/IScreen.h"
#include "game/views/RendererTarget.h"
#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Engine::Audio {
class Sound;
}
namespace Qor::Game::Flow {
class GameState;
class SaveGames;
struct SaveGame;
} // namespace Qor::Game::Flow

namespace Qor::Game::Menu {

class Fonts;
class IntroSplash;
class MenuItems;
class PalettedImage;
class Slideshow;
class Ui;
class VideoPlayer;

// The page the first main menu of a run opens on; any other value counts as Main.
enum class MenuPage : std::int32_t {
    Main = 0,
    Options = 1,
    Controls = 2,
    Gamepad = 3,
    BetaLevels = 4,
    TouchLayout = 5,
};

class MainMenu final : public Flow::IScreen {
public:
    // Which of the screen's own pages shows; Other covers the saves, the beta levels and the
    // options tree.
    enum class PageKind : std::int32_t { Main = 0, Quit = 1, Other = 2 };

    // Presents the frame, writing it to the capture path when one is given.
    using Presenter = std::function<void(const std::string* capture)>;

    // The labels of the beta demo's levels by beta level number (1, 3, 6, in that order).
    static const Qor::Dictionary<std::int32_t, std::string>& BetaLevelNames();
    // The program's version text, as the build information gives it.
    static const std::string& VersionText();
    // "Main", "Quit" or "Other".
    static std::string_view PageName(PageKind page);
    // A beta level n is played as level n + this.
    static constexpr std::int32_t BetaLevelBase = 960;
    // The right edge and the baseline of the version text on the canvas.
    static constexpr float VersionRight = 594;
    static constexpr float VersionBaseline = 354;

    // Builds the screen and opens the start page. A missing or damaged "MISC/OPTIONS.BNI" or
    // font archive throws Formats::GameFileException; a missing picture, music or splash entry only leaves
    // that part out. The splash flag of the run state is cleared in every case. Without a
    // presenter frames go to Ui::Present. A line (a start that failed) is shown for a few seconds
    // over the pages, and the intro splash is then left out.
    MainMenu(Ui& ui, Flow::GameState& state, Flow::SaveGames& saves, MenuPage start, Presenter present = {},
             std::string line = {});
    ~MainMenu() override;
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    std::int32_t Update(float dt, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override { return false; }
    // Closes the movie and its sound, stops the options music and clears the page.
    void Leave() override;

    // The page builders.
    void ShowMain();
    void ShowQuit();
    void ShowSaves();
    void ShowBetaLevels();
    void ShowOptions();

    // The row actions.
    void NextLevel();
    void StartNewGame();
    // Nothing happens for a save that is missing, unreadable or of a level that cannot be played.
    void LoadGame(const std::string& name);
    void StartBetaLevel(std::int32_t n);

    // The typed keys of the main and quit pages; only while the rows are active.
    void HandleKeys();
    // The developer shortcut of the first typed character found in its table; false when none is.
    bool DevShortcut(std::string_view typed);
    void DrawVersion() const;
    // "Menu: " and the page's row labels on the console.
    void LogPage() const;
    // "Level: {}" with the chosen position in the play order, counted from 1.
    std::string LevelLabel() const;

    PageKind Page() const { return m_page; }
    std::int32_t LevelIndex() const { return m_levelIndex; }
    std::int32_t Result() const { return m_result; }
    std::int32_t MusicVoice() const { return m_musicVoice; }
    bool VideoStarted() const { return m_videoStarted; }
    const MenuItems& Items() const { return *m_items; }
    MenuItems& Items() { return *m_items; }
    const VideoPlayer& Video() const { return *m_video; }
    const Slideshow& Slides() const { return *m_slideshow; }
    const std::shared_ptr<IntroSplash>& Splash() const { return m_splash; }
    const std::shared_ptr<PalettedImage>& Background() const { return m_background; }
    const TimedLine& Line() const { return m_line; }

private:
    // The save of that name when it reads and its level can be played here; none otherwise.
    std::optional<Flow::SaveGame> ReadPlayable(std::string_view name) const;
    // A level of the play order, or a beta level while the beta demo is found.
    bool IsPlayableLevel(std::int32_t level) const;
    std::int32_t PlayMusic();
    // Sets the event to return unless one is set already.
    void Finish(std::int32_t event);
    void Present(const std::string* capture);

    Ui& m_ui;
    Flow::GameState& m_state;
    Flow::SaveGames& m_saves;
    // The renderer that the fonts and the background are made on; it outlives them.
    Level::RendererTarget m_target;
    std::shared_ptr<Fonts> m_fonts;
    std::shared_ptr<MenuItems> m_items;
    std::shared_ptr<VideoPlayer> m_video;
    std::shared_ptr<Slideshow> m_slideshow;
    std::shared_ptr<IntroSplash> m_splash;
    std::shared_ptr<PalettedImage> m_background;
    std::shared_ptr<const Engine::Audio::Sound> m_music;
    std::int32_t m_musicVoice = 0;
    std::int32_t m_levelIndex = 0;
    // The Level row's position on the main page: after the Continue row when there is one.
    std::int32_t m_levelRow = 1;
    PageKind m_page = PageKind::Main;
    std::int32_t m_result = 0;
    bool m_videoStarted = false;
    Presenter m_present;
    TimedLine m_line;
};

} // namespace Qor::Game::Menu
