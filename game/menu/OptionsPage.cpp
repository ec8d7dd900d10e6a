// The options root page of the row engine: one row per options page, then Back. Leaving a page
// builds the root again with the cursor on that page's row.

#include "game/menu/MenuItems.h"
#include "game/menu/Ui.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Qor::Game::Menu {
namespace {

constexpr std::int32_t MusicBus = 1;
constexpr float MusicGain = 1.0f;

struct RootEntry {
    std::string_view Label;
    void (MenuItems::*Page)(std::function<void()>);
};

// The root's pages in order; Touch follows Gamepad when the options offer it.
std::vector<RootEntry> RootTable(bool withTouch) {
    std::vector<RootEntry> table{
        {"Display", &MenuItems::ShowDisplay},
        {"Graphics", &MenuItems::ShowGraphics},
        {"3D Stereo", &MenuItems::ShowStereo},
        {"Audio", &MenuItems::ShowAudio},
        {"Keyboard & mouse", &MenuItems::ShowControls},
        {"Gamepad", &MenuItems::ShowGamepad},
        {"Game", &MenuItems::ShowGame},
        {"Mods", &MenuItems::ShowMods},
    };
    if (withTouch) {
        const auto gamepad = std::find_if(table.begin(), table.end(),
                                          [](const RootEntry& entry) { return entry.Label == "Gamepad"; });
        table.insert(gamepad + 1, {"Touch", &MenuItems::ShowTouch});
    }
    return table;
}

} // namespace

void MenuItems::ShowOptions(std::function<void()> back) {
    Clear();
    const std::vector<RootEntry> table = RootTable(HasTouchPage());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto position = static_cast<std::int32_t>(i);
        const auto page = table[i].Page;
        AddButton(std::string(table[i].Label), [this, back, position, page] {
            (this->*page)([this, back, position] {
                ShowOptions(back);
                SelectFrom(position);
            });
        });
    }
    // The music plays on from page to page until Reset stops it.
    if (MusicVoice == 0) {
        MusicVoice = m_ui.PlaySound(OptionsMusic, MusicBus, MusicGain);
    }
    AddBack(std::move(back));
}

} // namespace Qor::Game::Menu
