/*
 * Checks a scoped copy that fills a caller's scratch list from a source list, shares ownership of
 * the items while it lives and empties the scratch list when destroyed. Weak pointers observe the
 * items' lifetimes without prolonging them.
 */
#include "game/scripts/ObjectListCopy.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

struct Item {
    int Value = 0;
};

using List = std::vector<std::shared_ptr<Item>>;

TEST(ObjectListCopyTests, ItemsRemovedFromTheSourceLiveUntilTheCopyGoes) {
    List source{std::make_shared<Item>(), std::make_shared<Item>()};
    const std::weak_ptr<Item> first = source.front();
    List scratch;
    {
        const ObjectListCopy<Item> copy(scratch, source);
        // From here on the scratch list holds the only owners, so the item expires as soon as the
        // scope ends.
        source.clear();
        ASSERT_EQ(copy.Items().size(), 2u);
        EXPECT_FALSE(first.expired());
    }
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(scratch.empty());
}

TEST(ObjectListCopyTests, AScopeLeftByAnExceptionEmptiesTheScratchList) {
    List source{std::make_shared<Item>()};
    const std::weak_ptr<Item> item = source.front();
    List scratch;
    try {
        const ObjectListCopy<Item> copy(scratch, source);
        source.clear();
        // Thrown while the copy is alive, so stack unwinding has to run its destructor.
        throw std::runtime_error("damaged script");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(scratch.empty());
    EXPECT_TRUE(item.expired());
}

TEST(ObjectListCopyTests, ACopyReplacesWhatTheScratchListHeld) {
    List scratch{std::make_shared<Item>()};
    const List source{std::make_shared<Item>(Item{7})};
    const ObjectListCopy<Item> copy(scratch, source);
    ASSERT_EQ(copy.Items().size(), 1u);
    // One item with value 7 shows that the old item, whose value is 0, was replaced and not kept
    // beside it.
    EXPECT_EQ(copy.Items().front()->Value, 7);
}

} // namespace
} // namespace Qor::Game::Scripts
