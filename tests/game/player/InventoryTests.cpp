/*
 * Checks the player's Inventory: ammunition in five counters, items in a list of at most five
 * entries, and a timer for the chain gun. Pickup takes a name, changes ammunition, health or the
 * item list, and returns the sound to play, or an empty string when nothing was taken. Item
 * pickups end up in the same list that AddItem fills directly in later tests. Ammunition is
 * selected by numbers from 1, with 0 for none, while the item selection is an index from 0 that
 * must stay valid as entries come and go.
 */
#include "game/player/Inventory.h"

#include <gtest/gtest.h>

namespace Qor::Game::Yelt {
namespace {

using Item = Inventory::Item;

// Drops the counts, so a test can compare just which items are held and in what order.
std::vector<std::int32_t> Numbers(const Inventory& inventory) {
    std::vector<std::int32_t> numbers;
    for (const Item& item : inventory.slots) {
        numbers.push_back(item.Number);
    }
    return numbers;
}

TEST(InventoryTests, AmmunitionByDifficulty) {
    struct Case {
        const char* Name;
        std::int32_t Difficulty;
        std::size_t Slot;
        std::int32_t Rounds;
        const char* Sound;
    };
    const Case cases[] = {
        {"SW_HOME", 1, 0, 8, "COLLECT"},  {"SW_HOME", 2, 0, 4, "COLLECT"},  {"SW_SGREN", 2, 1, 1, "COLLECT"},
        {"SW_HGREN", 0, 2, 3, "COLLECT"}, {"SW_LGREN", 2, 3, 4, "COLLECT"}, {"SW_ZIBBO", 2, 4, 1, "ZIBBO"},
    };
    for (const Case& c : cases) {
        Inventory inventory;
        inventory.difficulty = c.Difficulty;
        std::int32_t health = 50;
        EXPECT_EQ(inventory.Pickup(c.Name, health), c.Sound) << c.Name;
        EXPECT_EQ(inventory.ammo[c.Slot], c.Rounds) << c.Name << " on " << c.Difficulty;
        // Slot counts from 0 and the selection from 1, so filling ammo[2] selects 3. Picking up
        // ammunition also switches to it.
        EXPECT_EQ(inventory.selected_ammo, static_cast<std::int32_t>(c.Slot) + 1) << c.Name;
        EXPECT_EQ(health, 50);
    }
}

TEST(InventoryTests, HealthPickupsHaveTheirCaps) {
    struct Case {
        const char* Name;
        std::int32_t Before;
        std::int32_t After;
    };
    // The number in a name is not the amount: SW_H25 turns 50 into 60. The cap limits only the
    // gain, so 120 stays 120 with SW_H25 and is not lowered to 100.
    const Case cases[] = {
        {"SW_H25", 95, 100}, {"SW_H25", 50, 60},   {"SW_H25", 120, 120}, {"SW_H50", 70, 100},
        {"SW_H50", 100, 100}, {"SW_H100", 30, 100}, {"SW_H100", 130, 130}, {"SW_H150", 120, 150},
        {"SW_H150", 200, 200}, {"SW_H01", 99, 100}, {"SW_H01", 100, 100},
    };
    for (const Case& c : cases) {
        Inventory inventory;
        std::int32_t health = c.Before;
        // The sound is returned even when health is already at its cap and nothing changes.
        EXPECT_EQ(inventory.Pickup(c.Name, health), "APPLE");
        EXPECT_EQ(health, c.After) << c.Name << " at " << c.Before;
    }
}

TEST(InventoryTests, PickupsAreAnnouncedExceptTheQuietOnes) {
    Inventory inventory;
    std::vector<std::string> announced;
    inventory.on_pickup = [&announced](const std::string& name) { announced.push_back(name); };
    std::int32_t health = 10;
    for (const char* name : {"SW_H25", "SW_H01", "ZIBBFLC", "SW_VOZ", "SW_KEY", "NOT_A_PICKUP"}) {
        inventory.Pickup(name, health);
    }
    // SW_H01 and ZIBBFLC are real pickups that skip the callback, while the unknown name has no
    // effect at all.
    EXPECT_EQ(announced, (std::vector<std::string>{"SW_H25", "SW_VOZ", "SW_KEY"}));
    EXPECT_EQ(inventory.Pickup("NOT_A_PICKUP", health), "");
    EXPECT_EQ(inventory.Pickup("ZIBBFLC", health), "ZIBBO");
    EXPECT_EQ(inventory.Pickup("SW_VOZ", health), "COLLECT");
    EXPECT_EQ(Numbers(inventory), (std::vector<std::int32_t>{7}));

    // A refused item is not announced.
    for (const char* name : {"SW_DUMMY", "SW_TWIST", "SW_THUMP", "SW_SEAL"}) {
        // With the key from above these four fill the five slots. They are announced themselves,
        // so the record is cleared before the refusal is tried.
        inventory.Pickup(name, health);
    }
    announced.clear();
    EXPECT_EQ(inventory.Pickup("SW_SZIBB", health), "");
    EXPECT_TRUE(announced.empty());
}

TEST(InventoryTests, PickupNamesAreTheCatalogue) {
    for (const char* name : {"SW_HOME", "SW_SGREN", "SW_HGREN", "SW_LGREN", "SW_ZIBBO", "SW_H25", "SW_H50", "SW_H100",
                             "SW_H150", "SW_H01", "SW_VOZ", "ZIBBFLC", "SW_DUMMY", "SW_INTER", "SW_TWIST", "SW_THUMP",
                             "SW_HBOMB", "SW_GATT", "SW_KEY", "SW_SEAL", "SW_SZIBB"}) {
        EXPECT_TRUE(Inventory::IsPickupName(name)) << name;
    }
    // Names must match in full and in case; a longer name that begins with a valid one is refused.
    for (const char* name : {"", "sw_home", "SW_HCOW", "SW_HOMEX"}) {
        EXPECT_FALSE(Inventory::IsPickupName(name)) << name;
    }
    // These are the numbers that AddItem takes and that the slots store.
    EXPECT_EQ(Inventory::ItemNumber().at("SW_DUMMY"), 1);
    EXPECT_EQ(Inventory::ItemNumber().at("SW_GATT"), 6);
    EXPECT_EQ(Inventory::ItemNumber().at("SW_SZIBB"), 9);
}

TEST(InventoryTests, ItemsFillFiveSlotsWhileBombsStillStack) {
    Inventory inventory;
    EXPECT_EQ(inventory.AddItem(5), "COLLECT");
    EXPECT_EQ(inventory.slots.back(), (Item{5, 3}));
    EXPECT_EQ(inventory.AddItem(2), "WMIB");
    EXPECT_EQ(inventory.AddItem(7), "COLLECT");
    EXPECT_EQ(inventory.AddItem(7), "COLLECT");  // keys do not stack
    EXPECT_EQ(inventory.AddItem(1), "COLLECT");
    // Each new item selects itself, so the fifth one leaves index 4 selected.
    EXPECT_EQ(inventory.selected, 4);
    EXPECT_EQ(Numbers(inventory), (std::vector<std::int32_t>{5, 2, 7, 7, 1}));

    // A full list refuses the item with an empty sound and leaves the contents and the selection
    // as they were.
    EXPECT_EQ(inventory.AddItem(3), "");
    EXPECT_EQ(inventory.slots.size(), 5u);
    EXPECT_EQ(inventory.selected, 4);

    // A further bomb stacks onto its entry and selects it.
    EXPECT_EQ(inventory.AddItem(5), "COLLECT");
    EXPECT_EQ(inventory.slots[0], (Item{5, 6}));
    EXPECT_EQ(inventory.selected, 0);

    for (std::int32_t difficulty : {0, 2}) {
        Inventory other;
        other.difficulty = difficulty;
        other.AddItem(5);
        other.AddItem(5);
        // One pickup gives five bombs at difficulty 0 and one at difficulty 2, so two pickups give
        // 10 and 2.
        EXPECT_EQ(other.slots[0].Count, difficulty == 0 ? 10 : 2);
    }
}

TEST(InventoryTests, ChainGunIsTimed) {
    Inventory inventory;
    inventory.AddItem(1);
    inventory.AddItem(6);
    EXPECT_EQ(inventory.super_chain_gun, 200);
    EXPECT_EQ(inventory.selected, 0);  // only an empty list selects it
    inventory.AddItem(7);
    EXPECT_EQ(inventory.selected, 2);

    EXPECT_EQ(inventory.AddItem(6), "COLLECT");  // more time, no second entry
    EXPECT_EQ(inventory.super_chain_gun, 400);
    EXPECT_EQ(Numbers(inventory), (std::vector<std::int32_t>{1, 6, 7}));
    EXPECT_EQ(inventory.slots[1].Count, 1);

    // The timer drops from 400 to 250. The next call takes more than is left, so it stops at 0 and
    // the entry is removed with it.
    inventory.TickItem(150);
    EXPECT_EQ(inventory.super_chain_gun, 250);
    inventory.TickItem(300);
    EXPECT_EQ(inventory.super_chain_gun, 0);
    EXPECT_EQ(Numbers(inventory), (std::vector<std::int32_t>{1, 7}));
    // The key moved from index 2 to 1 when the gun's entry went, so an index of 2 would point past
    // the end.
    EXPECT_EQ(inventory.selected, 1);  // back in range
    // With the timer already at 0, a tick must neither go negative nor remove another entry.
    inventory.TickItem(10);
    EXPECT_EQ(inventory.super_chain_gun, 0);
    EXPECT_EQ(inventory.slots.size(), 2u);

    Inventory first;
    first.AddItem(6);
    EXPECT_EQ(first.selected, 0);
    EXPECT_EQ(first.super_chain_gun, 200);
    // Using up exactly the remaining time also ends the gun, and an empty list has selection 0.
    first.TickItem(200);
    EXPECT_TRUE(first.slots.empty());
    EXPECT_EQ(first.selected, 0);
}

TEST(InventoryTests, SelectionMovesWithinTheList) {
    Inventory inventory;
    inventory.Cycle(1);  // nothing to cycle
    EXPECT_EQ(inventory.selected, 0);
    for (std::int32_t n : {1, 3, 4}) {
        inventory.AddItem(n);
    }
    inventory.Select(0);
    inventory.Cycle(-1);
    EXPECT_EQ(inventory.selected, 2);
    inventory.Cycle(1);
    EXPECT_EQ(inventory.selected, 0);
    // Seven steps back from 0 in a list of three land on 2. The C++ remainder of -7 by 3 is -1, so
    // wrapping has to bring it back into range.
    inventory.Cycle(-7);
    EXPECT_EQ(inventory.selected, 2);
    // Indexes outside the list, here its size and -1, are ignored rather than clamped.
    inventory.Select(3);
    inventory.Select(-1);
    EXPECT_EQ(inventory.selected, 2);
    inventory.Select(1);
    EXPECT_EQ(inventory.selected, 1);
}

TEST(InventoryTests, UsingAndRemovingKeepTheSelectionInRange) {
    Inventory inventory;
    inventory.AddItem(5);  // three bombs
    inventory.AddItem(7);
    inventory.Select(0);
    inventory.UseSelected();
    EXPECT_EQ(inventory.slots[0].Count, 2);
    inventory.UseSelected();
    // The last bomb takes its entry with it, and the key slides down to index 0.
    inventory.UseSelected();
    EXPECT_EQ(Numbers(inventory), (std::vector<std::int32_t>{7}));
    EXPECT_EQ(inventory.selected, 0);

    inventory.Select(0);
    inventory.UseSelected();
    EXPECT_TRUE(inventory.slots.empty());
    EXPECT_EQ(inventory.selected, 0);
    inventory.UseSelected();  // nothing left

    inventory.AddItem(1);
    inventory.AddItem(3);
    EXPECT_EQ(inventory.selected, 1);
    inventory.RemoveAt(1);
    EXPECT_EQ(inventory.selected, 0);
    // An index past the end removes nothing.
    inventory.RemoveAt(5);
    EXPECT_EQ(inventory.slots.size(), 1u);
}

TEST(InventoryTests, WeaponSlotsCountDownAndCycle) {
    Inventory inventory;
    EXPECT_EQ(inventory.NextWeapon(1), 0);  // no ammunition anywhere
    EXPECT_EQ(inventory.NextWeapon(-1), 0);

    inventory.ammo = {0, 2, 0, 1, 0};
    inventory.selected_ammo = 0;
    // Only weapons 2 and 4 have rounds, and empty ones are skipped. NextWeapon reports its choice
    // without storing it: the next line still starts from 0 and so finds 4 going backwards.
    EXPECT_EQ(inventory.NextWeapon(1), 2);
    EXPECT_EQ(inventory.NextWeapon(-1), 4);
    inventory.selected_ammo = 2;
    EXPECT_EQ(inventory.NextWeapon(1), 4);
    inventory.selected_ammo = 4;
    // The cycle passes through 0, no weapon, before it starts again at 2.
    EXPECT_EQ(inventory.NextWeapon(1), 0);

    inventory.CountDown(2);
    EXPECT_EQ(inventory.ammo[1], 1);
    inventory.CountDown(2);
    inventory.CountDown(2);
    EXPECT_EQ(inventory.ammo[1], 0);
    // A count below zero is brought up to 0 rather than lowered further.
    inventory.ammo[0] = -3;
    inventory.CountDown(1);
    EXPECT_EQ(inventory.ammo[0], 0);
    // Weapon numbers outside 1 to 5 are ignored; 0 would otherwise index before the array.
    inventory.CountDown(0);
    inventory.CountDown(6);
    EXPECT_EQ(inventory.ammo, (std::array<std::int32_t, 5>{0, 0, 0, 1, 0}));
}

TEST(InventoryTests, AssignReplacesTheSavedState) {
    Inventory inventory;
    inventory.ammo = {1, 2, 3, 4, 5};
    const std::int32_t saved[] = {9, 8};
    // The saved ammunition has only two values, so those replace the first two counters and the
    // other three keep 3, 4 and 5. The item list is replaced as a whole.
    inventory.Assign({{5, 4}, {6, 1}}, 1, saved, 3, 77);
    EXPECT_EQ(inventory.slots, (std::vector<Item>{{5, 4}, {6, 1}}));
    EXPECT_EQ(inventory.selected, 1);
    EXPECT_EQ(inventory.ammo, (std::array<std::int32_t, 5>{9, 8, 3, 4, 5}));
    EXPECT_EQ(inventory.selected_ammo, 3);
    EXPECT_EQ(inventory.super_chain_gun, 77);
}

} // namespace
} // namespace Qor::Game::Yelt
