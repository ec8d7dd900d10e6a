// The Touch options page of the row engine and the hosting of the touch-layout editor.

#include "engine/platform/Window.h"
#include "game/run/SettingNames.h"
#include "game/run/Settings.h"
#include "game/hud/TouchView.h"
#include "game/hud/Fonts.h"
#include "game/menu/MenuItems.h"
#include "game/menu/OptionSteps.h"
#include "game/menu/TouchLayoutPage.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::Menu {

using Engine::Platform::TouchSetting;

// The rows hold the settings by reference and write to them at each step, so the settings must
// outlive the page. The mode row appears only on a window with touch controls.
void MenuItems::ShowTouch(std::function<void()> back) {
    Clear();
    Flow::Settings& settings = m_ui.GetSettings();
    if (m_ui.GetWindow().HasTouchControls()) {
        AddOption(
            [&settings] {
                // Auto and Off by their names, any other value as On.
                const auto mode = static_cast<std::int32_t>(settings.TouchControls);
                const std::size_t name = mode == 0 || mode == 1 ? static_cast<std::size_t>(mode) : 2;
                return fmt::format("Touch controls: {}", Flow::SettingNames::AutoOffOn[name]);
            },
            [&settings](std::int32_t step) {
                std::int32_t mode = (static_cast<std::int32_t>(settings.TouchControls) + step) % 3;
                // The remainder keeps the sign, so one step back from 0 gives -1, which becomes 2;
                // one step forward from 2 gives 3 % 3 = 0.
                if (mode < 0) {
                    mode += 3;
                }
                settings.TouchControls = static_cast<TouchSetting>(mode);
            });
    }
    AddOption([&settings] { return fmt::format("Touch opacity: {}%", settings.TouchOpacity); },
              [&settings](std::int32_t step) {
                  settings.TouchOpacity = StepTouchOpacity(settings.TouchOpacity, step);
              });
    // Counted before the button is added, so it is the button's own index, with or without the
    // mode row above it.
    const auto editRow = static_cast<std::int32_t>(Rows().size());
    AddButton("Edit touch layout", [this, back, editRow] {
        // Opening the editor clears these rows, so leaving it builds the page again with the same
        // back action, and only then can the edit row be selected.
        ShowTouchLayout([this, back, editRow] {
            ShowTouch(back);
            SelectFrom(editRow);
        });
    });
    AddBack(std::move(back));
}

void MenuItems::ShowTouchLayout(std::function<void()> back) {
    Clear();
    // A copy, because the same action is moved into the hosted page below.
    BackAction = back;
    // The view and the target it draws on are made at the first opening and reused by later ones.
    if (!TouchControlsView) {
        TouchTarget = std::make_shared<Level::RendererTarget>(m_ui.GetRenderer());
        TouchControlsView = std::make_shared<Hud::TouchView>(*TouchTarget, m_fonts->Small);
    }
    Hosted = std::make_shared<TouchLayoutPage>(m_ui, *TouchControlsView, std::move(back));
}

bool MenuItems::HasTouchPage() const {
    return m_ui.GetWindow().HasTouchControls() || m_ui.StartOnTouchLayout;
}

// Only computes the new value; the opacity row stores it.
std::int32_t MenuItems::StepTouchOpacity(std::int32_t value, std::int32_t step) {
    // An unlisted value counts as 100, the last entry.
    return OptionSteps::StepInList<std::int32_t>(TouchOpacitySteps, value, step, 3);
}

} // namespace Qor::Game::Menu
