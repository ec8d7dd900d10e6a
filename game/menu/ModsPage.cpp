// The Mods page of the row engine: an On/Off row per installed mod, read again from the mods
// folder every time the page is built.

#include "game/run/Settings.h"
#include "game/menu/MenuItems.h"
#include "game/menu/Ui.h"
#include "game/mods/ModCatalog.h"

#include <fmt/format.h>

namespace Qor::Game::Menu {
namespace {

// Longer names are shown cut to this many bytes, without an ellipsis.
constexpr std::size_t ShownNameBytes = 24;

std::string ShownName(const std::string& name) {
    return name.size() > ShownNameBytes ? name.substr(0, ShownNameBytes) : name;
}

} // namespace

void MenuItems::ShowMods(std::function<void()> back) {
    Clear();
    m_ui.ReloadMods();
    Flow::Settings& settings = m_ui.GetSettings();
    AddTitle("Mods: enhanced look");
    if (!m_ui.Mods || m_ui.Mods->Mods.empty()) {
        AddText("No mods in mods/");
    } else {
        for (const Mods::ModInfo& info : m_ui.Mods->Mods) {
            AddOption(
                [&settings, key = info.Key, shown = ShownName(info.Name)] {
                    return fmt::format("{}: {}", shown, settings.ModValue(key) != 0 ? "Off" : "On");
                },
                // Every step toggles, whatever its direction.
                [&settings, key = info.Key](std::int32_t) {
                    settings.Mods[key] = settings.ModValue(key) == 0 ? Flow::ModState::Off : Flow::ModState::On;
                });
        }
    }
    AddButton("Make HD textures", [this, back] { ShowHdJob([this, back] { ShowMods(back); }); });
    if (m_ui.ImportHook) {
        AddButton("Import from folder", [this, back] {
            const std::function<void()> hook = m_ui.ImportHook;
            hook();
            ShowMods(back);
        });
    }
    AddBack(std::move(back));
}

} // namespace Qor::Game::Menu
