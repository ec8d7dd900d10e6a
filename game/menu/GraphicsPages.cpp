// The Graphics, 3D Stereo, Audio and Game options pages of the row engine.

#include "game/menu/MenuItems.h"

namespace Qor::Game::Menu {

void MenuItems::ShowGraphics(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

void MenuItems::ShowStereo(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

void MenuItems::ShowAudio(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

void MenuItems::ShowGame(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

} // namespace Qor::Game::Menu
