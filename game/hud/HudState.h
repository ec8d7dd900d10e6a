#pragma once
// What the level screen gives the HUD to draw each frame, built anew from the player, the
// inventory, the runtime and the bomber ride just before the HUD is drawn.

#include "game/hud/BomberMark.h"
#include "game/player/Inventory.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Qor::Game::Hud {

// One carried item as the inventory holds it: its kind (Number) and how many there are.
using ItemPair = Yelt::Inventory::Item;

struct HudState {
    std::int32_t Health = 0;
    float RedFlash = 0;   // the hurt flash, 0 none to 255 full
    float WhiteFlash = 0; // explosions near the player, teleports
    bool Dead = false;
    std::span<const ItemPair> Items; // in inventory order; the level screen owns the storage
    std::int32_t Selected = 0;
    std::int32_t SpecialCount = 0; // shown for an item of kind 6 instead of its own count
    std::int32_t BarValue = 0;     // health and maximum of the scripted object whose bar shows;
    std::int32_t BarMax = 0;       // both 0 for none
    std::optional<BomberMark> Bomber; // while a bomber ride runs and is not finished or locked
    float TimeFraction = 1;           // countdown left over its total, 0 to 1; 1 without one
};

} // namespace Qor::Game::Hud
