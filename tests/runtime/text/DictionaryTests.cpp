/*
 * Checks Dictionary through its public calls, with as much attention to enumeration order as to
 * lookup. Additions fill positions in order, a removal frees its position, and the next addition
 * takes the most recently freed one before the array is extended. Most order checks build a
 * three-entry dictionary with MakeAbc, change it, and compare the list that Keys returns, so a
 * wrong position shows up as a wrong sequence. Other tests cover missing and duplicate keys,
 * ownership of stored values, copies, and a key type with its own hash.
 */
#include "runtime/text/Dictionary.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace {

using StringDictionary = Dictionary<std::string, std::string>;

// Keeps the iteration order instead of sorting, so comparing the result checks positions as well
// as contents.
std::vector<std::string> Keys(const StringDictionary& dictionary) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : dictionary) {
        keys.push_back(key);
    }
    return keys;
}

// Returns a fresh dictionary with "a", "b" and "c" at positions 0, 1 and 2; the expected sequences
// in the tests rely on that layout.
StringDictionary MakeAbc() {
    StringDictionary dictionary;
    dictionary.Add("a", "1");
    dictionary.Add("b", "2");
    dictionary.Add("c", "3");
    return dictionary;
}

TEST(DictionaryTests, EnumeratesInAdditionOrderReusingTheLastFreedPositionFirst) {
    StringDictionary dictionary = MakeAbc();
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"a", "b", "c"}));

    std::string removed;
    ASSERT_TRUE(dictionary.Remove("b", removed));
    EXPECT_EQ(removed, "2");
    dictionary.Add("d", "4");
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"a", "d", "c"}));

    StringDictionary other = MakeAbc();
    // Position 0 is freed first and position 2 second, so "x" goes into 2 and "y" into 0, which
    // gives y, b, x.
    ASSERT_TRUE(other.Remove("a"));
    ASSERT_TRUE(other.Remove("c"));
    other.Add("x", "");
    other.Add("y", "");
    EXPECT_EQ(Keys(other), (std::vector<std::string>{"y", "b", "x"}));
    // A third addition grows the array again.
    other.Add("z", "");
    EXPECT_EQ(Keys(other), (std::vector<std::string>{"y", "b", "x", "z"}));
}

TEST(DictionaryTests, FreeListIsLastFreedFirstOverManyRemovals) {
    Dictionary<std::int32_t, std::int32_t> dictionary;
    for (std::int32_t i = 0; i < 6; ++i) {
        dictionary.Add(i, i * 10);
    }
    for (const std::int32_t key : {1, 4, 2}) {
        ASSERT_TRUE(dictionary.Remove(key));
    }
    // Freed positions 1, 4, 2 are taken again as 2, 4, 1.
    dictionary.Add(100, 0);
    dictionary.Add(101, 0);
    dictionary.Add(102, 0);
    std::vector<std::int32_t> keys;
    for (const auto& [key, value] : dictionary) {
        keys.push_back(key);
    }
    // 100 sits at position 2, 101 at 4 and 102 at 1, while keys 0, 3 and 5 have not moved. Six
    // additions, three removals and three additions leave a count of 6.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0, 102, 100, 3, 101, 5}));
    EXPECT_EQ(dictionary.Count(), 6);
}

TEST(DictionaryTests, GetOrAddAddsADefaultValueOnceAndAssignmentKeepsThePosition) {
    StringDictionary dictionary = MakeAbc();
    std::string& added = dictionary.GetOrAdd("new");
    EXPECT_EQ(added, "");
    EXPECT_TRUE(dictionary.ContainsKey("new"));
    added = "value";
    // Comparing addresses shows that the second call finds the stored value instead of making
    // another. Nothing is added since the first call, so the reference still refers to the same
    // entry.
    EXPECT_EQ(&dictionary.GetOrAdd("new"), &added);
    EXPECT_EQ(dictionary.At("new"), "value");

    // Writing through the returned reference changes the value only; "a" stays first and the count
    // does not grow for it.
    dictionary.GetOrAdd("a") = "replaced";
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"a", "b", "c", "new"}));
    EXPECT_EQ(dictionary.At("a"), "replaced");
    EXPECT_EQ(dictionary.Count(), 4);
}

TEST(DictionaryTests, AddOfAPresentKeyThrowsInvalidArgumentAndChangesNothing) {
    StringDictionary dictionary = MakeAbc();
    try {
        // Handlers are tried in order, so ArgumentException has to come before
        // std::invalid_argument; placed after it, a type derived from the standard one would be
        // caught there and go unnoticed. FAIL returns from the test, so the checks below run only
        // after the expected exception.
        dictionary.Add("b", "other");
        FAIL() << "no exception";
    } catch (const ArgumentException&) {
        FAIL() << "must be the standard exception, not the library's ArgumentException";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "An item with the same key has already been added.");
    }
    EXPECT_EQ(dictionary.At("b"), "2");
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(DictionaryTests, MissingKeys) {
    StringDictionary dictionary = MakeAbc();
    try {
        dictionary.At("missing");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "The given key was not present in the dictionary.");
    }
    // The const reference selects the const forms of At and Find, which the mutable object would
    // not use.
    const StringDictionary& constant = dictionary;
    EXPECT_THROW(constant.At("missing"), std::out_of_range);

    // A recognisable starting value shows that a failed lookup does not write to its output
    // argument.
    std::string out = "unchanged";
    EXPECT_FALSE(dictionary.TryGetValue("missing", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(dictionary.TryGetValue("c", out));
    EXPECT_EQ(out, "3");
    EXPECT_EQ(constant.Find("missing"), nullptr);
    ASSERT_NE(constant.Find("c"), nullptr);
    EXPECT_EQ(*constant.Find("c"), "3");
    // Equal addresses mean that Find and At both lead to the stored value, not to copies of it.
    EXPECT_EQ(constant.Find("c"), &constant.At("c"));

    // A failed removal leaves the free list alone: the next addition still appends.
    EXPECT_FALSE(dictionary.Remove("missing", out));
    EXPECT_EQ(out, "3");
    dictionary.Add("d", "4");
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(DictionaryTests, RemovingTheOnlyKeyEmptiesItAndTheNextAdditionReusesPositionZero) {
    StringDictionary dictionary;
    dictionary.Add("only", "1");
    ASSERT_TRUE(dictionary.Remove("only"));
    // The freed position still lies inside the used range, so begin has to step over it to compare
    // equal to end.
    EXPECT_EQ(dictionary.begin(), dictionary.end());
    EXPECT_EQ(dictionary.Count(), 0);
    EXPECT_FALSE(dictionary.ContainsKey("only"));
    EXPECT_FALSE(dictionary.Remove("only"));

    dictionary.Add("next", "2");
    ASSERT_NE(dictionary.begin(), dictionary.end());
    EXPECT_EQ(dictionary.begin()->first, "next");
    EXPECT_EQ(std::next(dictionary.begin()), dictionary.end());
    // Re-adding a removed key works like any new key.
    dictionary.Add("only", "3");
    EXPECT_EQ(Keys(dictionary), (std::vector<std::string>{"next", "only"}));
}

TEST(DictionaryTests, KeysAreCaseSensitive) {
    StringDictionary dictionary;
    dictionary.Add("Level", "1");
    dictionary.Add("LEVEL", "2");
    dictionary.Add("level", "3");
    EXPECT_EQ(dictionary.Count(), 3);
    EXPECT_EQ(dictionary.At("LEVEL"), "2");
    EXPECT_FALSE(dictionary.ContainsKey("leveL"));
}

TEST(DictionaryTests, EnumerationCanChangeValuesAndRemoveMovesSharedValuesOut) {
    Dictionary<std::int32_t, std::shared_ptr<std::int32_t>> dictionary;
    auto shared = std::make_shared<std::int32_t>(7);
    dictionary.Add(1, shared);
    dictionary.Add(2, std::make_shared<std::int32_t>(8));
    // The binding is by value, yet the assignment has to reach the dictionary, so what the
    // iterator yields must refer to the stored value. The results are 7 + 1 = 8 and 8 + 2 = 10.
    for (auto [key, value] : dictionary) {
        value = std::make_shared<std::int32_t>(*value + key);
    }
    EXPECT_EQ(*dictionary.At(1), 8);
    EXPECT_EQ(*dictionary.At(2), 10);

    // The loop replaced the stored pointer, so this puts the original back. Its two owners are now
    // the local variable and the dictionary.
    dictionary.At(1) = shared;
    EXPECT_EQ(shared.use_count(), 2);
    std::shared_ptr<std::int32_t> out;
    ASSERT_TRUE(dictionary.Remove(1, out));
    // The value was moved out and the freed entry holds nothing.
    EXPECT_EQ(out, shared);
    // The owners are now the local variable and out. A copy left behind in the freed entry would
    // make the count 3.
    EXPECT_EQ(shared.use_count(), 2);
}

TEST(DictionaryTests, CopiesAreIndependent) {
    StringDictionary original = MakeAbc();
    StringDictionary copy = original;
    // Frees position 0 in the copy alone, and "z" then takes it. Shared storage or a shared free
    // list would disturb the original's a, b, c.
    copy.Remove("a");
    copy.Add("z", "26");
    EXPECT_EQ(Keys(original), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Keys(copy), (std::vector<std::string>{"z", "b", "c"}));
}

// The defaulted equality compares both members, so keys with the same Name and different Number
// are distinct.
struct NameAndNumber {
    std::string Name;
    std::int32_t Number = 0;
    bool operator==(const NameAndNumber&) const = default;
};

// Mixes the same two members that equality compares, so equal keys get equal hashes, as a hash
// lookup requires. The unsigned multiplication may wrap around, which is well defined.
struct NameAndNumberHash {
    std::size_t operator()(const NameAndNumber& key) const {
        return std::hash<std::string>{}(key.Name) * 31 + std::hash<std::int32_t>{}(key.Number);
    }
};

TEST(DictionaryTests, CompositeKeysWithTheirOwnHash) {
    Dictionary<NameAndNumber, std::int32_t, NameAndNumberHash> dictionary;
    dictionary.Add({"door", 1}, 10);
    dictionary.Add({"door", 2}, 20);
    EXPECT_EQ(dictionary.At({"door", 2}), 20);
    EXPECT_FALSE(dictionary.ContainsKey({"door", 3}));
    EXPECT_THROW(dictionary.Add({"door", 1}, 0), std::invalid_argument);
}

} // namespace
} // namespace Qor
