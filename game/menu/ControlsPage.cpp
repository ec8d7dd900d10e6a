// The Keyboard & mouse and Gamepad pages of the row engine, with the binding capture they start.
// The two pages differ only in the values of a BindingPage; one builder makes both.

#include "engine/platform/Input.h"
#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"
#include "game/menu/OptionSteps.h"
#include "game/menu/Ui.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;
using Flow::Settings;

// What tells the two binding pages apart.
struct BindingPage {
    std::string_view SensitivityLabel;
    std::string_view InvertLabel;
    std::string_view ResetLabel;
    // Pointers to members let the same row code read and write whichever setting the page names.
    float Settings::*Sensitivity;
    bool Settings::*Invert;
    Settings::Bindings Settings::*Map;
    const std::vector<Settings::ActionLabel>& (*Labels)();
    MenuItems::CaptureKind Kind;
};

// Both pages live at namespace scope because the rows' callbacks keep references to them long
// after the builder has returned.
const BindingPage KeyboardPage{.SensitivityLabel = "Mouse sensitivity",
                               .InvertLabel = "Invert mouse",
                               .ResetLabel = "Default keys",
                               .Sensitivity = &Settings::MouseSensitivity,
                               .Invert = &Settings::InvertMouse,
                               .Map = &Settings::KeyBindings,
                               .Labels = &Settings::ActionLabels,
                               .Kind = MenuItems::CaptureKind::Keyboard};
const BindingPage GamepadPage{.SensitivityLabel = "Look sensitivity",
                              .InvertLabel = "Invert look",
                              .ResetLabel = "Default buttons",
                              .Sensitivity = &Settings::PadSensitivity,
                              .Invert = &Settings::InvertPad,
                              .Map = &Settings::PadBindings,
                              .Labels = &Settings::ButtonActionLabels,
                              .Kind = MenuItems::CaptureKind::Gamepad};

// The label that the page's list pairs with the action.
std::string_view ActionLabel(MenuItems::CaptureKind kind, Action action) {
    // Both functions return references, so labels refers to the chosen list without copying it.
    const auto& labels = kind == MenuItems::CaptureKind::Keyboard ? Settings::ActionLabels()
                                                                  : Settings::ButtonActionLabels();
    const auto found =
        std::find_if(labels.begin(), labels.end(), [action](const auto& entry) { return entry.first == action; });
    // An action the list lacks gets an empty label instead of an error.
    return found == labels.end() ? std::string_view() : std::string_view(found->second);
}

// The rows of a binding page up to its reset row; rebuild makes the page again with its back action.
void AddBindingRows(MenuItems& items, Ui& ui, const BindingPage& page, const std::function<void()>& rebuild) {
    // The callbacks below hold this reference, so the settings object has to outlive the rows.
    Settings& settings = ui.GetSettings();
    items.AddOption(
        [&settings, &page] { return fmt::format("{}: {:.2f}", page.SensitivityLabel, settings.*page.Sensitivity); },
        [&settings, &page](std::int32_t step) {
            settings.*page.Sensitivity = MenuItems::StepSensitivity(settings.*page.Sensitivity, step);
        });
    items.AddOption(
        [&settings, &page] {
            return fmt::format("{}: {}", page.InvertLabel, MenuItems::OnOffText(settings.*page.Invert));
        },
        // Every step toggles, whatever its direction.
        [&settings, &page](std::int32_t) { settings.*page.Invert = !(settings.*page.Invert); });
    for (const auto& [action, label] : page.Labels()) {
        // The row is added without an action because its action needs a handle to the row, which
        // exists only once it is in the list.
        items.AddButton(page.Kind == MenuItems::CaptureKind::Keyboard ? items.KeyBindingLabel(action, label)
                                                                      : items.PadBindingLabel(action, label),
                        nullptr);
        // A weak pointer, because the row owns its action: a shared pointer captured there would
        // form a cycle and keep the row alive after the page is cleared.
        const std::weak_ptr<MenuItems::Entry> weakRow = items.Rows().back();
        items.Rows().back()->Action = [&items, &page, weakRow, action = action] {
            // StartCapture writes the row's label at once, so lock has to succeed here; it does as
            // long as something still holds the row.
            items.StartCapture(page.Kind, action, weakRow.lock());
        };
    }
    items.AddButton(std::string(page.ResetLabel), [&ui, &settings, &page, rebuild] {
        // The map is replaced and saved before the rebuild, so the page's labels are made anew
        // only after the reset.
        settings.*page.Map = Settings::Bindings();
        ui.SaveSettings();
        rebuild();
    });
}

} // namespace

void MenuItems::ShowControls(std::function<void()> back) {
    Clear();
    // The rebuild callback copies back before the next statement moves it away. In the opposite
    // order, the page rebuilt after a reset would have an empty back action.
    AddBindingRows(*this, m_ui, KeyboardPage, [this, back] { ShowControls(back); });
    AddBack(std::move(back));
}

void MenuItems::ShowGamepad(std::function<void()> back) {
    Clear();
    AddBindingRows(*this, m_ui, GamepadPage, [this, back] { ShowGamepad(back); });
    AddBack(std::move(back));
}

float MenuItems::StepSensitivity(float value, std::int32_t step) {
    // An unlisted value steps from 1.0, the fourth entry.
    return OptionSteps::StepInList<float>(SensitivitySteps, value, step, 3);
}

std::string MenuItems::OnOffText(bool flag) {
    return flag ? "On" : "Off";
}

std::string MenuItems::KeyBindingLabel(Action action, std::string_view label) const {
    return fmt::format("{}: {}", label, m_ui.GetInput().KeyNamesFor(action));
}

std::string MenuItems::PadBindingLabel(Action action, std::string_view label) const {
    return fmt::format("{}: {}", label, m_ui.GetInput().PadNamesFor(action));
}

// Turns the row's label into a prompt and records what is being bound; Capture finishes the job on
// later calls. Binding shares ownership of the row, so its label can still be written if the list
// has dropped it meanwhile.
void MenuItems::StartCapture(CaptureKind kind, Action action, const EntryPtr& row) {
    Binding.Capturing = true;
    Binding.Kind = kind;
    Binding.Action = action;
    Binding.Row = row;
    Binding.FirstFrameSeen = false;
    const std::string_view label = ActionLabel(kind, action);
    row->Label = kind == CaptureKind::Keyboard ? fmt::format("{}: press a key...", label)
                                               : fmt::format("{}: press a button...", label);
}

void MenuItems::Capture(const Engine::Platform::Input& input) {
    // The first call is ignored because the press that chose the row may still be reported in that
    // frame. Without this, choosing a row with a key would bind that same key at once.
    if (!Binding.FirstFrameSeen) {
        Binding.FirstFrameSeen = true;
        return;
    }
    if (Binding.Kind == CaptureKind::Gamepad) {
        CapturePad(input, Binding.Action);
        return;
    }
    // Nothing was pressed, so the capture goes on waiting and the prompt stays.
    if (input.LastInputName.empty()) {
        return;
    }
    // The Back key cancels: bindings and the settings file are left alone, and the call below
    // replaces the prompt with the binding's label.
    if (!input.WasMenuKeyPressed(MenuKey::Back)) {
        Settings::Rebind(m_ui.GetSettings().KeyBindings, Binding.Action, input.LastInputName);
        m_ui.SaveSettings();
    }
    // The label is made after any rebinding and saving, and so asks the input for the action's key
    // names at that point.
    EndCapture(KeyBindingLabel(Binding.Action, ActionLabel(CaptureKind::Keyboard, Binding.Action)));
}

void MenuItems::CapturePad(const Engine::Platform::Input& input, Action action) {
    // A pad button takes precedence over other input reported in the same frame.
    if (!input.LastPadButtonName.empty()) {
        // The settings are changed and saved only if the input accepts the button. A refusal still
        // ends the capture, with the stored bindings unchanged.
        if (m_ui.GetInput().BindPadButton(action, input.LastPadButtonName)) {
            Settings::Rebind(m_ui.GetSettings().PadBindings, action, input.LastPadButtonName);
            m_ui.SaveSettings();
        }
    } else if (input.LastInputName.empty()) {
        // Neither kind of input has arrived, so the capture stays open. Input named only in
        // LastInputName falls through instead and ends the capture without binding anything, which
        // gives a way out without a pad.
        return;
    }
    EndCapture(PadBindingLabel(action, ActionLabel(CaptureKind::Gamepad, action)));
}

void MenuItems::EndCapture(std::string label) {
    if (Binding.Row) {
        Binding.Row->Label = std::move(label);
    }
    // Clearing Capturing marks the capture as over, and dropping the row gives up the share of it
    // that StartCapture took.
    Binding.Capturing = false;
    Binding.Row = nullptr;
}

} // namespace Qor::Game::Menu
