#pragma once
// A second view drawn into a rectangle of the screen (a sniper scope, a model on a menu page).

#include "engine/render/DrawItem.h"
#include "engine/render/Rect.h"
#include "engine/render/View.h"

#include <cstdint>
#include <vector>

namespace Qor::Engine::Render {

struct OverlayLayer {
    Render::View View;
    Render::Rect Rect; // canvas units
    // 0 draws the main draw list again from View, sky included; 1 draws only the own list.
    std::int32_t OwnList = 0;
    // 0 drawn before the 2D overlay, 1 after it.
    std::int32_t AfterOverlay = 0;
    std::vector<DrawItem> DrawList;
};

} // namespace Qor::Engine::Render
