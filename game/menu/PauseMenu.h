#pragma once
// The in-level pause menu. Placeholder until the pause menu's own pages are built: it opens on
// its main page, closes on Back and returns the main-menu event on Accept; its save, load and
// exists hooks are those of the level screen.

#include <cstdint>
#include <functional>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Menu {

class Ui;

class PauseMenu {
public:
    struct Hooks {
        std::function<void()> Save;
        std::function<void()> Load;
        std::function<bool()> Exists;
    };

    PauseMenu(Ui& ui, Hooks hooks) : m_ui(ui), m_hooks(std::move(hooks)) {}

    void Open() { m_open = true; }
    bool IsOpen() const { return m_open; }
    // One frame of the open menu; returns an event (0 stay).
    std::int32_t Update(float dt);

private:
    Ui& m_ui;
    Hooks m_hooks;
    bool m_open = false;
};

} // namespace Qor::Game::Menu
