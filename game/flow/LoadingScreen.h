#pragma once
// The picture shown while a level loads: the level's loading picture with the "LOAD_MSG" text and
// a progress bar, drawn on the menu canvas and presented each time it is asked. A level without
// a picture (or the beta demo without its screen picture) shows empty frames.

#include "engine/render/Colour.h"
#include "game/run/ScreenFactory.h"
#include "game/hud/FontView.h"
#include "game/views/RendererTarget.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Game::Menu {
class PalettedImage;
class Ui;
} // namespace Qor::Game::Menu

namespace Qor::Game::Flow {

class LoadingScreen final : public ILoadingScreen {
public:
    // Reads the level's picture; a missing one (or one of 768 bytes or fewer) is no error.
    LoadingScreen(Menu::Ui& ui, std::int32_t level);

    // Draws and presents one frame with the bar filled to the fraction (clamped to 0-1). The
    // renderer's view settings, which a level under construction has already made, are the same
    // afterwards.
    void Draw(float fraction) override;
    // The same, saving the frame's picture to the capture path when one is given.
    void Draw(float fraction, const std::string* capture);

    bool Loaded() const { return m_loaded; }

private:
    void Present(const std::string* capture);

    Menu::Ui& m_ui;
    Level::RendererTarget m_target;
    bool m_loaded = false;
    std::shared_ptr<Menu::PalettedImage> m_picture;
    std::shared_ptr<const Hud::FontView> m_font;
    Engine::Render::Colour m_barColour;
    Engine::Render::Colour m_frameColour;
};

} // namespace Qor::Game::Flow
