/*
 * Turns a pickup's name into a number and applies that number's effect to ammunition, health or
 * the item list. Pickup tries the consumables first, which PickupConsumable applies at once, and
 * then the items, which AddItem stacks or appends. The returned sound doubles as the result, since
 * an empty one means that nothing was taken. The chain gun lives in two places, an entry in slots
 * and the time in super_chain_gun, and TickItem drops the entry when the time runs out.
 */
#include "game/player/Inventory.h"

#include <algorithm>

namespace Qor::Game::Yelt {
namespace {

constexpr std::int32_t Consumables = 12;
// The position is the kind: PickupConsumable's cases and AmmoRounds are keyed by it, so a
// reordered name would get another pickup's effect.
constexpr const char* ConsumableNames[Consumables] = {"SW_HOME", "SW_SGREN", "SW_HGREN", "SW_LGREN",
                                                      "SW_ZIBBO", "SW_H25",   "SW_H50",   "SW_H100",
                                                      "SW_H150",  "SW_H01",   "SW_VOZ",   "ZIBBFLC"};
// The position plus one is the item number. HomingBomb (5), ChainGun (6) and InterItem (2) depend
// on this order.
constexpr const char* ItemNames[] = {"SW_DUMMY", "SW_INTER", "SW_TWIST", "SW_THUMP", "SW_HBOMB",
                                     "SW_GATT",  "SW_KEY",   "SW_SEAL",  "SW_SZIBB"};

constexpr const char* CollectSound = "COLLECT";
constexpr const char* InterSound = "WMIB";
constexpr const char* ZibboSound = "ZIBBO";
constexpr const char* AppleSound = "APPLE";

// Rounds of consumable kinds 0..4 (the kind's weapon slot is kind + 1).
constexpr std::int32_t AmmoRounds[5] = {8, 3, 3, 8, 1};
// Kinds whose rounds are halved on the hardest difficulty.
constexpr std::int32_t HalvedAmmoKinds = 4;
constexpr std::int32_t HardestDifficulty = 2;

// By difficulty column.
constexpr std::int32_t HomingBombCount[3] = {5, 3, 1};
constexpr std::int32_t ChainGunTicks[3] = {400, 200, 100};

constexpr std::int32_t InterItem = 2;
constexpr std::int32_t FullHealth = 100;
// Kinds whose pickup is not announced.
constexpr std::int32_t QuietHealthKind = 9;
constexpr std::int32_t QuietZibboKind = 11;

std::int32_t ConsumableKind(const std::string& name) {
    for (std::int32_t k = 0; k < Consumables; ++k) {
        if (name == ConsumableNames[k]) {
            return k;
        }
    }
    return -1;
}

// Health raised by an amount up to full; a health already full or above stays.
void Heal(std::int32_t& health, std::int32_t amount) {
    // Without this test the min would pull a health of 150 down to 100. Below full, 95 plus 10
    // gives 100.
    if (health < FullHealth) {
        health = std::min(health + amount, FullHealth);
    }
}

} // namespace

const std::unordered_map<std::string, std::int32_t>& Inventory::ItemNumber() {
    static const std::unordered_map<std::string, std::int32_t> numbers = [] {
        std::unordered_map<std::string, std::int32_t> built;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(ItemNames)); ++i) {
            built.emplace(ItemNames[i], i + 1);
        }
        return built;
    }();
    return numbers;
}

bool Inventory::IsPickupName(const std::string& name) {
    return ConsumableKind(name) >= 0 || ItemNumber().contains(name);
}

std::size_t Inventory::Column() const {
    // The level screen sets the difficulty from the settings; anything else reads as the nearest.
    return static_cast<std::size_t>(std::clamp(difficulty, 0, HardestDifficulty));
}

std::string Inventory::Pickup(const std::string& name, std::int32_t& health) {
    const std::int32_t kind = ConsumableKind(name);
    if (kind >= 0) {
        // A consumable is announced before it is applied, even when health is already full; an
        // item is announced only after AddItem has taken it.
        if (kind != QuietHealthKind && kind != QuietZibboKind && on_pickup) {
            on_pickup(name);
        }
        return PickupConsumable(kind, health);
    }
    const auto found = ItemNumber().find(name);
    if (found == ItemNumber().end()) {
        return {};
    }
    std::string sound = AddItem(found->second);
    if (!sound.empty() && on_pickup) {
        on_pickup(name);
    }
    return sound;
}

std::string Inventory::PickupConsumable(std::int32_t kind, std::int32_t& health) {
    if (kind >= 0 && kind <= 4) {
        std::int32_t rounds = AmmoRounds[kind];
        if (kind < HalvedAmmoKinds && Column() == HardestDifficulty) {
            // Whole-number halving turns 8 rounds into 4 and 3 into 1. Kind 4 is left out because
            // its single round would become 0.
            rounds /= 2;
        }
        ammo[static_cast<std::size_t>(kind)] += rounds;
        // Picking up ammunition also makes it the sniper's current round.
        selected_ammo = kind + 1;
        return kind == 4 ? ZibboSound : CollectSound;
    }
    switch (kind) {
    case 5: Heal(health, 10); return AppleSound;
    case 6: Heal(health, 50); return AppleSound;
    // Unlike Heal, this fills up from any lower value, and the next case goes past full to 150;
    // max keeps a higher health as it is.
    case 7: health = std::max(health, FullHealth); return AppleSound;
    case 8: health = std::max(health, 150); return AppleSound;
    case 9: Heal(health, 1); return AppleSound;
    case 10: return CollectSound;
    case 11: return ZibboSound;
    default: return {};
    }
}

std::string Inventory::AddItem(std::int32_t number) {
    // Stacking is tried before the size check, so a full list still accepts more of a bomb or gun
    // it already holds. Other items take a new entry even when the same number is present.
    if (number == HomingBomb || number == ChainGun) {
        const auto existing =
            std::find_if(slots.begin(), slots.end(), [number](const Item& item) { return item.Number == number; });
        if (existing != slots.end()) {
            if (number == ChainGun) {
                super_chain_gun += ChainGunTicks[Column()];
                // The gun's supply is its time, so the count stays 1 and the selection is left
                // alone, while restocked bombs become selected.
                existing->Count = 1;
            } else {
                existing->Count += HomingBombCount[Column()];
                selected = static_cast<std::int32_t>(existing - slots.begin());
            }
            return CollectSound;
        }
    }
    if (slots.size() >= MaxSlots) {
        return {};
    }
    if (number == ChainGun) {
        super_chain_gun += ChainGunTicks[Column()];
        // A new gun is selected only when it is the sole entry; other new items take the
        // selection.
        if (slots.empty()) {
            selected = 0;
        }
        slots.push_back({ChainGun, 1});
    } else {
        // Read before the push, the size is the index the new entry will have.
        selected = static_cast<std::int32_t>(slots.size());
        slots.push_back({number, number == HomingBomb ? HomingBombCount[Column()] : 1});
    }
    return number == InterItem ? InterSound : CollectSound;
}

void Inventory::Assign(std::vector<Item> newSlots, std::int32_t newSelected, std::span<const std::int32_t> newAmmo,
                       std::int32_t newSelectedAmmo, std::int32_t newSuperChainGun) {
    slots = std::move(newSlots);
    // Stored as given; UseSelected clamps it before indexing slots.
    selected = newSelected;
    for (std::size_t i = 0; i < std::min(newAmmo.size(), ammo.size()); ++i) {
        ammo[i] = newAmmo[i];
    }
    selected_ammo = newSelectedAmmo;
    super_chain_gun = newSuperChainGun;
}

void Inventory::Select(std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < slots.size()) {
        selected = index;
    }
}

void Inventory::Cycle(std::int32_t step) {
    if (slots.empty()) {
        return;
    }
    const auto count = static_cast<std::int64_t>(slots.size());
    // The added count keeps the remainder from going negative: with three entries, step -1 from
    // index 0 gives (3 - 1) % 3 = 2. The 64-bit sum cannot overflow.
    selected = static_cast<std::int32_t>((count + (static_cast<std::int64_t>(step) + selected) % count) % count);
}

void Inventory::CountDown(std::int32_t slot) {
    // Slot 0, the plain round, has no counter, so firing it changes nothing here.
    if (slot < 1 || slot > static_cast<std::int32_t>(AmmoSlots)) {
        return;
    }
    std::int32_t& rounds = ammo[static_cast<std::size_t>(slot - 1)];
    rounds = rounds <= 1 ? 0 : rounds - 1;
}

std::int32_t Inventory::NextWeapon(std::int32_t direction) const {
    constexpr std::int32_t Slots = static_cast<std::int32_t>(AmmoSlots) + 1;
    std::int32_t slot = selected_ammo;
    for (std::int32_t candidate = 0; candidate < Slots; ++candidate) {
        // Wraps both ways over six slots: from 0 in direction -1 it gives 5. With a direction of 1
        // or -1 the walk meets slot 0 within six steps, so it ends there at the latest.
        slot = ((slot + direction) % Slots + Slots) % Slots;
        if (slot == 0 || ammo[static_cast<std::size_t>(slot - 1)] > 0) {
            return slot;
        }
    }
    return slot;
}

void Inventory::ClampSelected() {
    // The max is applied last because an empty list makes the upper bound -1, and the result must
    // then be 0.
    selected = std::max(0, std::min(selected, static_cast<std::int32_t>(slots.size()) - 1));
}

void Inventory::UseSelected() {
    if (slots.empty()) {
        return;
    }
    ClampSelected();
    Item& item = slots[static_cast<std::size_t>(selected)];
    if (item.Count < 2) {
        RemoveAt(selected);
    } else {
        --item.Count;
    }
}

void Inventory::RemoveAt(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) {
        return;
    }
    slots.erase(slots.begin() + index);
    // Removing the last of three entries while it is selected moves the selection from 2 to 1.
    ClampSelected();
}

void Inventory::TickItem(std::int32_t ticks) {
    // A gun whose time is not running is left in the list; only the call that brings the time down
    // to zero removes it.
    if (super_chain_gun <= 0) {
        return;
    }
    super_chain_gun -= ticks;
    if (super_chain_gun > 0) {
        return;
    }
    super_chain_gun = 0;
    const auto gun = std::find_if(slots.begin(), slots.end(), [](const Item& item) { return item.Number == ChainGun; });
    if (gun != slots.end()) {
        RemoveAt(static_cast<std::int32_t>(gun - slots.begin()));
    }
}

} // namespace Qor::Game::Yelt
