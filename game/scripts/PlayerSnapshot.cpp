/*
 * Converts the player, with its scope and inventory, to JSON and back. Both directions use the
 * same keys, and loading reads them with at(), so a missing key throws. LoadPlayerState writes
 * fields as it reads them, so a failure partway leaves the player partly loaded, while the
 * inventory is replaced only once all its values have been read.
 */
#include "game/scripts/PlayerSnapshot.h"

#include "game/player/Inventory.h"
#include "game/player/Scope.h"
#include "game/scripts/SnapshotValues.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Qor::Game::Scripts {

namespace {

namespace Values = SnapshotValues;
using Json = nlohmann::json;
using Yelt::Inventory;

// Slots are written in order as [Number, Count], because "selected" is an index into that list.
Json SaveInventory(const Inventory& inventory) {
    Json slots = Json::array();
    for (const Inventory::Item& item : inventory.slots) {
        slots.push_back(Json::array({item.Number, item.Count}));
    }
    return {
        {"slots", slots},
        {"selected", inventory.selected},
        {"ammo", inventory.ammo},
        {"selected_ammo", inventory.selected_ammo},
        {"super_chain_gun", inventory.super_chain_gun},
    };
}

// A null "slots" or "ammo" reads as an empty list.
void LoadInventory(Inventory& inventory, const Json& value) {
    // Both lists are built in locals, so a bad element throws before the inventory changes.
    std::vector<Inventory::Item> slots;
    for (const Json* element : Values::ListValues(value.at("slots"))) {
        Values::RequireLength(*element, 2, "slots");
        slots.push_back({Values::RequireInt(element->at(0)), Values::RequireInt(element->at(1))});
    }
    std::vector<std::int32_t> ammo;
    for (const Json* element : Values::ListValues(value.at("ammo"))) {
        ammo.push_back(Values::RequireInt(*element));
    }
    const std::int32_t selected = Values::RequireInt(value.at("selected"));
    const std::int32_t selectedAmmo = Values::RequireInt(value.at("selected_ammo"));
    const std::int32_t chainGun = Values::RequireInt(value.at("super_chain_gun"));

    // Surplus slots are cut from the end before the last index is worked out, so that the
    // selection is limited to slots that are kept.
    if (slots.size() > Inventory::MaxSlots) {
        slots.resize(Inventory::MaxSlots);
    }
    // The size is raised to at least 1 before subtracting, as an unsigned 0 - 1 would wrap around.
    // No slots give 0, three slots give 2, and a saved selection of 7 is then pulled back to 2.
    const auto lastSlot = static_cast<std::int32_t>(std::max<std::size_t>(slots.size(), 1) - 1);
    inventory.Assign(std::move(slots), std::clamp(selected, 0, lastSlot), ammo,
                     std::clamp(selectedAmmo, 0, static_cast<std::int32_t>(Inventory::AmmoSlots)), chainGun);
}

} // namespace

Json SavePlayerState(const Yelt::Yelt& player) {
    return {
        {"position", Values::PlainVector(player.position)},
        {"yaw", Values::PlainNumber(player.yaw)},
        {"health", player.health},
        {"invulnerable", Values::PlainNumber(player.invulnerable)},
        {"clip_rounds", player.scope->chamber},
        {"clip_time", Values::PlainNumber(player.scope->reload_timer)},
        {"inventory", SaveInventory(*player.inventory)},
    };
}

// The player must already have its scope and inventory, since both are filled in place and not
// created here.
void LoadPlayerState(Yelt::Yelt& player, const Json& value) {
    const Vector3 position = Values::RequireNumberVector(value.at("position"), "position");
    const float yaw = Values::RequireNumber(value.at("yaw"));
    // Position and yaw are both read before this call, so an unreadable one throws before the
    // player is moved.
    player.PlaceAt(position, yaw);
    player.health = Values::RequireInt(value.at("health"));
    player.invulnerable = Values::RequireNumber(value.at("invulnerable"));
    player.scope->chamber = Values::RequireInt(value.at("clip_rounds"));
    player.scope->reload_timer = Values::RequireNumber(value.at("clip_time"));
    LoadInventory(*player.inventory, Values::RequireObject(value.at("inventory")));
}

} // namespace Qor::Game::Scripts
