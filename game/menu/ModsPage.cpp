// The Mods page of the row engine.

#include "game/menu/MenuItems.h"

namespace Qor::Game::Menu {

void MenuItems::ShowMods(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

} // namespace Qor::Game::Menu
