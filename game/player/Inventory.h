#pragma once
// The player's inventory and the item catalogue behind it: a pickup's name becomes sniper
// ammunition, health or an entry of the item list (at most five entries), by difficulty.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Yelt {

class Inventory {
public:
    struct Item {
        std::int32_t Number = 0;
        std::int32_t Count = 0;

        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr std::size_t MaxSlots = 5;
    static constexpr std::size_t AmmoSlots = 5;
    static constexpr std::int32_t HomingBomb = 5;   // SW_HBOMB: stacks
    static constexpr std::int32_t ChainGun = 6;     // SW_GATT: timed

    // 0, 1 or 2 from the most generous; selects a column of the tables.
    std::int32_t difficulty = 1;
    // Index of the selected entry of slots.
    std::int32_t selected = 0;
    // The sniper weapon slot in use: 0 the plain round, 1..5 the ammunition kinds.
    std::int32_t selected_ammo = 0;
    // Ticks left of the super chain gun.
    std::int32_t super_chain_gun = 0;
    // Told the name of each pickup that has an effect.
    std::function<void(const std::string&)> on_pickup;
    std::vector<Item> slots;
    // Rounds of weapon slots 1..5.
    std::array<std::int32_t, AmmoSlots> ammo{};

    // Item numbers by pickup name, 1 "SW_DUMMY" to 9 "SW_SZIBB".
    static const std::unordered_map<std::string, std::int32_t>& ItemNumber();
    // True for the names of consumables and of items.
    static bool IsPickupName(const std::string& name);

    // Applies a pickup by name and returns the sound to play, empty for none (and for a name
    // that is no pickup). health is the player's, changed in place.
    std::string Pickup(const std::string& name, std::int32_t& health);
    // Applies consumable kind 0..11; returns its sound.
    std::string PickupConsumable(std::int32_t kind, std::int32_t& health);
    // Adds (or stacks) an item; returns its sound, empty when the list is full.
    std::string AddItem(std::int32_t number);

    // Replaces the state with a saved one; ammunition beyond the given values keeps its value.
    void Assign(std::vector<Item> newSlots, std::int32_t newSelected, std::span<const std::int32_t> newAmmo,
                std::int32_t newSelectedAmmo, std::int32_t newSuperChainGun);
    void Select(std::int32_t index);
    void Cycle(std::int32_t step);
    // One round fewer in weapon slot 1..5, never below 0.
    void CountDown(std::int32_t slot);
    // The next weapon slot in the direction that is the plain round or has ammunition.
    std::int32_t NextWeapon(std::int32_t direction) const;
    // Uses one of the selected entry, removing it when it was the last.
    void UseSelected();
    void RemoveAt(std::int32_t index);
    // Runs the super chain gun's time down; when it ends its entry goes.
    void TickItem(std::int32_t ticks);

private:
    std::size_t Column() const;
    void ClampSelected();
};

} // namespace Qor::Game::Yelt
