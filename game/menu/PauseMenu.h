#pragma once
// The menu the level screen and the fall screen open over their own picture on the Back menu key.
// It is no screen of its own: the host keeps drawing its frame and, while the menu is open, runs
// one menu frame after queueing its picture and before rendering. The menu dims the host's
// picture, shows Resume, the quick-save rows (only with the host's hooks), Options, Main menu and
// Quit with the row engine, reaches every option page through the options root, draws a hint line
// with the quick-save keys, and hands the player's choice back as a result code.

#include "game/run/Event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Menu {

class Fonts;
class MenuItems;
class Ui;

// The host's quick save: save and load the running game, and whether a quick save is there to load.
struct QuickSaveHooks {
    std::function<void()> Save;
    std::function<void()> Load;
    std::function<bool()> Exists;
};

// The player's choice; the values are the game events of the same meaning, so a host returns a
// non-zero result as its own event.
enum class PauseResult : std::int32_t {
    None = static_cast<std::int32_t>(Flow::Event::None),
    Quit = static_cast<std::int32_t>(Flow::Event::Quit),
    MainMenu = static_cast<std::int32_t>(Flow::Event::MainMenu),
};

class PauseMenu {
public:
    // Makes the menu's own fonts from the menu archive (with its system palette and the shared
    // mod images) and a row engine that plays its push sound at half gain. Without hooks there
    // are no quick-save rows.
    explicit PauseMenu(Ui& ui, std::optional<QuickSaveHooks> hooks = std::nullopt);
    ~PauseMenu();
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // Shows the main page. The host calls it when Back was pressed while the menu was closed.
    void Open();
    bool IsOpen() const { return m_open; }
    // One frame of the open menu: Back on the main page closes it silently; otherwise the rows
    // take the input, the whole canvas is dimmed to 0.4 and the rows and the hint are drawn over
    // it. Returns the result, which stays once Main menu or Quit set it.
    PauseResult Update(float dt);
    // The main page: Resume, Quick save and Quick load (dimmed while there is nothing to load;
    // only with hooks), Options, Main menu and Quit, logged with its hint line.
    void ShowMain();
    // "Quick save: {}   Quick load: {}" with the input's key names of the two actions.
    static std::string QuickHintText(const Engine::Platform::Input& input);

    const MenuItems& Rows() const { return *m_rows; }
    bool OptionsOpen() const { return m_optionsOpen; }

private:
    // The hint line, centred at the foot of the canvas; not on the option pages and not on a
    // window with touch controls.
    void DrawQuickHint() const;
    void AddQuick();
    // Closes the menu; the quick rows run their hook after this.
    void Close();

    Ui& m_ui;
    std::shared_ptr<Fonts> m_fonts;
    std::shared_ptr<MenuItems> m_rows;
    std::optional<QuickSaveHooks> m_hooks;
    PauseResult m_result = PauseResult::None;
    bool m_optionsOpen = false;
    bool m_open = false;
};

} // namespace Qor::Game::Menu
