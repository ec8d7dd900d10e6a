// The Keyboard & mouse and Gamepad pages of the row engine, with the binding capture they start.

#include "engine/platform/Input.h"
#include "game/menu/MenuItems.h"
#include "game/menu/Ui.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::Menu {

void MenuItems::ShowControls(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

void MenuItems::ShowGamepad(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

float MenuItems::StepSensitivity(float value, std::int32_t step) {
    const auto found = std::find(SensitivitySteps.begin(), SensitivitySteps.end(), value);
    const auto count = static_cast<std::int32_t>(SensitivitySteps.size());
    const std::int32_t index = found == SensitivitySteps.end() ? 3 : static_cast<std::int32_t>(found - SensitivitySteps.begin());
    std::int32_t next = (index + step) % count;
    if (next < 0) {
        next += count;
    }
    return SensitivitySteps[static_cast<std::size_t>(next)];
}

std::string MenuItems::OnOffText(bool flag) {
    return flag ? "On" : "Off";
}

std::string MenuItems::KeyBindingLabel(Engine::Platform::Action action, std::string_view label) const {
    return fmt::format("{}: {}", label, m_ui.GetInput().KeyNamesFor(action));
}

std::string MenuItems::PadBindingLabel(Engine::Platform::Action action, std::string_view label) const {
    return fmt::format("{}: {}", label, m_ui.GetInput().PadNamesFor(action));
}

void MenuItems::StartCapture(CaptureKind, Engine::Platform::Action, const EntryPtr&) {}

void MenuItems::CapturePad(const Engine::Platform::Input&, Engine::Platform::Action) {}

} // namespace Qor::Game::Menu
