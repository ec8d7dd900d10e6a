/*
 * Checks a set of object pointers: inserting reports whether the pointer was new, and membership
 * goes by address, not by value.
 */
#include "game/scripts/ObjectSet.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

struct Item {
    int Value = 0;
};

// Counts of distinct items, around the table's first size and its growth steps.
class ObjectSetGrowthTests : public testing::TestWithParam<std::size_t> {};

TEST_P(ObjectSetGrowthTests, EveryItemIsAMemberOnceThroughGrowthAndAfterClearing) {
    std::vector<Item> items(GetParam());
    // Equal in value to the inserted items but at other addresses, so none may be found.
    std::vector<Item> others(GetParam());
    ObjectSet<Item> set;
    // The second round refills the cleared set, which shows that no stale entry makes an insert
    // look like a duplicate.
    for (int round = 0; round < 2; ++round) {
        for (const Item& item : items) {
            EXPECT_TRUE(set.insert(&item));
        }
        for (const Item& item : items) {
            EXPECT_FALSE(set.insert(&item)) << "a second insert finds the item";
            EXPECT_TRUE(set.contains(&item));
        }
        for (const Item& other : others) {
            EXPECT_FALSE(set.contains(&other));
        }
        EXPECT_EQ(set.size(), items.size());
        set.clear();
        EXPECT_TRUE(set.empty());
        for (const Item& item : items) {
            EXPECT_FALSE(set.contains(&item)) << "cleared";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ObjectSetGrowthTests, testing::Values(0, 1, 31, 32, 33, 64, 1000));

TEST(ObjectSetTests, TheNullPointerIsNeverAMember) {
    ObjectSet<Item> set;
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_TRUE(set.empty());
    Item item;
    // With a real member stored, a lookup of null must still fail and not match an unused place in
    // the table.
    set.insert(&item);
    EXPECT_FALSE(set.contains(nullptr));
}

} // namespace
} // namespace Qor::Game::Scripts
