#pragma once
// The HUD's text: the renderer's bitmap font, made and drawn through the views' render interface.

#include "engine/render/BitmapFont.h"

namespace Qor::Game::Hud {

using FontView = Engine::Render::BitmapFont;

} // namespace Qor::Game::Hud
