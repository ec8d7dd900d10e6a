/*
 * Checks how a script operand is read as a type it may not hold. Number reads convert between
 * integer and float and give 0 for other kinds of value, and list reads give an empty list. Only
 * the vector read can fail, when fewer than three items remain from its start index.
 */
#include "formats/scripts/Operand.h"

#include "fixtures/Expect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Qor::Formats::Scripts {
namespace {

using L = OperandList;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Converting a float outside the integer's range is undefined in C++, so limits and NaN have to be
// handled before the cast. The largest float below 2^31 is 2^31 - 128, which must still convert
// exactly.
TEST(OperandTests, AsInt32TruncatesAndSaturatesFloats) {
    struct Case {
        const char* Name;
        Operand Value;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {"integer", Operand(std::int32_t{-7}), -7},
        {"float toward zero", Operand(2.9f), 2},
        {"negative float toward zero", Operand(-2.9f), -2},
        {"NaN", Operand(kNaN), 0},
        {"exactly -2^31", Operand(-2147483648.0f), INT32_MIN},
        {"below -2^31", Operand(-1e10f), INT32_MIN},
        {"negative infinity", Operand(-kInfinity), INT32_MIN},
        {"exactly 2^31", Operand(2147483648.0f), INT32_MAX},
        {"above 2^31", Operand(1e10f), INT32_MAX},
        {"largest float below 2^31", Operand(2147483520.0f), 2147483520},
        {"string", Operand("12"), 0},
        {"none", Operand(), 0},
        {"variable", Operand(VariableRef{2, 5}), 0},
        {"list", Operand(L{1, 2}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Value.AsInt32(), c.Expected) << c.Name;
    }
}

TEST(OperandTests, AsSingleReadsIntegersAndFloatsOnly) {
    EXPECT_EQ(Operand(1.5f).AsSingle(), 1.5f);
    EXPECT_EQ(Operand(std::int32_t{-3}).AsSingle(), -3.0f);
    // 2^24 + 1 has no exact float and rounds to 2^24.
    EXPECT_EQ(Operand(std::int32_t{16777217}).AsSingle(), 16777216.0f) << "converted to the nearest float";
    EXPECT_EQ(Operand("4").AsSingle(), 0.0f);
    EXPECT_EQ(Operand(Action{ActionMode::Goto, 8, 0, 0}).AsSingle(), 0.0f);
    EXPECT_EQ(Operand().AsSingle(), 0.0f);
}

TEST(OperandTests, AsListGivesOneSharedEmptyListForOtherValues) {
    const Operand list(L{1, "A"});
    EXPECT_EQ(list.AsList(), (L{1, "A"}));
    // The operand is a temporary that is gone after this statement. The reference stays valid
    // because it names the shared empty list and not a part of the operand.
    const OperandList& fromInt = Operand(std::int32_t{3}).AsList();
    const OperandList& fromNone = Operand().AsList();
    EXPECT_TRUE(fromInt.empty());
    EXPECT_EQ(&fromInt, &fromNone);
}

TEST(OperandTests, Vector3AtTakesThreeItemsThroughAsSingle) {
    const L list{std::int32_t{9}, 1.0f, std::int32_t{2}, 3.5f, "X"};
    const Vector3 first = Operand::Vector3At(list, 0);
    EXPECT_EQ(first.X, 9.0f);
    EXPECT_EQ(first.Y, 1.0f);
    EXPECT_EQ(first.Z, 2.0f);
    // With five items, 2 is the last start that leaves three; starting at 3 would need an item at
    // index 5.
    const Vector3 last = Operand::Vector3At(list, 2);
    EXPECT_EQ(last.X, 2.0f);
    EXPECT_EQ(last.Y, 3.5f);
    EXPECT_EQ(last.Z, 0.0f) << "a string item reads as 0";
    Tests::ExpectOutOfRange([&] { Operand::Vector3At(list, 3); }, "vector");
    Tests::ExpectOutOfRange([] { Operand::Vector3At(L{}, 0); }, "vector");
}

} // namespace
} // namespace Qor::Formats::Scripts
