#pragma once
// The touch-layout editor as a page hosted by the row engine: it feeds the editor the window's
// geometry and each frame's menu keys, pointer and Back, draws the controls, the handle, the look
// area, the toolbar and the hint over the dimmed screen, saves the edited layout into the settings
// on Done and runs its back action when the editor closes.

#include "game/menu/HostedPage.h"
#include "game/menu/TouchEditor.h"

#include <functional>
#include <memory>
#include <string>

namespace Qor::Game::Hud {
class TouchView;
}

namespace Qor::Game::Menu {

class Ui;

class TouchLayoutPage : public HostedPage {
public:
    // The editor starts from the settings' touch layout, laid out for the current window.
    TouchLayoutPage(Ui& ui, Hud::TouchView& view, std::function<void()> back);

    void Update() override;
    void Draw() override;
    // The settings' layout becomes the edited one, saved and handed to the window.
    void Save();

    const TouchEditor& Editor() const { return *m_editor; }

private:
    void LayoutForWindow();
    void DrawLookArea();
    std::string HintText() const;

    Ui& m_ui;
    Hud::TouchView& m_view;
    std::shared_ptr<TouchEditor> m_editor;
    std::function<void()> m_back;
    bool m_promptAnnounced = false;
};

} // namespace Qor::Game::Menu
