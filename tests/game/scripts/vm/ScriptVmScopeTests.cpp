// Variable and flag scopes, value reading, comparisons and the random choice of targets.

#include "tests/game/scripts/vm/VmRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Scripts {
namespace {

using Formats::Scripts::Operand;
using Formats::Scripts::OperandList;
using Formats::Scripts::VariableRef;
using TestRig::ScriptAssembler;
using TestRig::SetVar;
using TestRig::VmRig;

// Checks where script reads and writes land, how a condition list is judged and which target a
// random pick gives. Scope tests run a short assembled script through Step or call the machine's
// accessors directly, then look at the global, arena, own and partner stores, so a value in the
// wrong one shows. Comparison tests need no rig, since those functions are static. Pick tests keep
// a second generator with the rig's seed and advance it draw for draw, so one draw too many or too
// few throws later comparisons off.
ScriptAssembler Empty() {
    ScriptAssembler a;
    a.Label("start").EndFrame();
    return a;
}

TEST(ScriptVmScopes, VariableScopesReachTheirBanks) {
    struct Case {
        std::int32_t Scope;
        bool WithPartner;
        // "global", "arena", "own", "partner" or "scratch".
        std::string Bank;
    };
    // With a partner linked, 3, 4 and 255 all reach it. Scope 3 without a partner must still
    // accept the write, which then lands in none of the four stores.
    const std::vector<Case> cases = {
        {0, false, "global"}, {1, false, "arena"},   {2, false, "own"},      {3, true, "partner"},
        {4, true, "partner"}, {255, true, "partner"}, {3, false, "scratch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scope);
        ScriptAssembler a;
        a.Label("start");
        SetVar(a, static_cast<std::uint8_t>(c.Scope), 1, 5.5f).EndFrame();
        VmRig rig(a);
        ScriptObject object = rig.ObjectAt("start");
        auto partner = std::make_shared<ScriptObject>();
        if (c.WithPartner) {
            object.Linked = partner;
        }

        rig.Vm.Step(object);

        const std::array<float, 4> written{0, 5.5f, 0, 0};
        const std::array<float, 4> untouched{};
        EXPECT_EQ(rig.Runtime.GlobalVariables, c.Bank == "global" ? written : untouched);
        EXPECT_EQ(rig.Runtime.GetArenaState("ARENA1")->Variables, c.Bank == "arena" ? written : untouched);
        EXPECT_EQ(object.Variables, c.Bank == "own" ? written : untouched);
        EXPECT_EQ(partner->Variables, c.Bank == "partner" ? written : untouched);
        // Reading back through the same scope gives 5.5 in the real banks. Scratch gives 0
        // although 5.5 was just written, because a value must not survive there from one access to
        // the next.
        EXPECT_EQ(rig.Vm.ReadValue(object, VariableRef{c.Scope, 1}), c.Bank == "scratch" ? 0.0f : 5.5f);
    }
}

TEST(ScriptVmScopes, ArenaBankIsSharedByTheArenasObjectsAndCreatedOnFirstUse) {
    VmRig rig(Empty());
    ScriptObject first = rig.ObjectAt("start");
    ScriptObject second = rig.ObjectAt("start");
    ScriptObject elsewhere = rig.ObjectAt("start");
    elsewhere.Arena = "ARENA2";
    EXPECT_TRUE(rig.Runtime.Arenas.empty());

    // What GetVariables returns must refer to the bank itself; with a copy the 3 would be lost and
    // the second object would read 0.
    rig.Vm.GetVariables(first, 1)[2] = 3;
    rig.Vm.SetFlags(first, 1, 0x40);

    EXPECT_EQ(rig.Vm.GetVariables(second, 1)[2], 3.0f);
    EXPECT_EQ(rig.Vm.GetFlags(second, 1), 0x40);
    EXPECT_EQ(rig.Vm.GetVariables(elsewhere, 1)[2], 0.0f);
    EXPECT_EQ(rig.Vm.GetFlags(elsewhere, 1), 0);
    // Three objects leave two arena states: the first two share one, and merely reading for ARENA2
    // was enough to create the other.
    EXPECT_EQ(rig.Runtime.Arenas.size(), 2u);
}

TEST(ScriptVmScopes, IndexesOutsideTheBankReadEntryZeroButVariableOpcodesClamp) {
    ScriptAssembler a;
    a.Label("set7");
    SetVar(a, 2, 7, 9);
    // Index 9 is clamped to 3, where the value 4 meets the condition and the jump is taken.
    // Falling back to entry 0, as ReadValue does, would compare 1 with 4 and go on to EndFrame.
    a.Label("if9").Op(67).U8(2).U8(9).Cond(5, 4).Goto("yes");
    a.EndFrame();
    a.Label("yes").EndFrame();
    VmRig rig(a);
    ScriptObject object = rig.ObjectAt("set7");
    object.Variables = {1, 2, 3, 4};

    EXPECT_EQ(rig.Vm.ReadValue(object, VariableRef{2, 7}), 1.0f);
    EXPECT_EQ(rig.Vm.ReadValue(object, VariableRef{2, 9}), 1.0f);
    EXPECT_EQ(rig.Vm.ReadValue(object, VariableRef{2, 3}), 4.0f);
    EXPECT_EQ(rig.Execute(object, "if9"), rig.At("yes"));

    rig.Execute(object, "set7");
    EXPECT_EQ(object.Variables, (std::array<float, 4>{1, 2, 3, 9}));
}

TEST(ScriptVmScopes, PartnerScopeWithoutPartnerWritesOnlyTheZeroedScratchBank) {
    VmRig rig(Empty());
    ScriptObject object = rig.ObjectAt("start");

    rig.Vm.GetVariables(object, 3)[0] = 8;

    EXPECT_EQ(rig.Vm.ReadValue(object, VariableRef{3, 0}), 0.0f);
    EXPECT_EQ(rig.Vm.ReadValue(object, VariableRef{6, 0}), 0.0f);
    EXPECT_EQ(object.Variables, (std::array<float, 4>{}));
    EXPECT_EQ(rig.Runtime.GlobalVariables, (std::array<float, 4>{}));
}

TEST(ScriptVmScopes, ValueOperandsThatAreNoVariableReadAsFloats) {
    VmRig rig(Empty());
    ScriptObject object = rig.ObjectAt("start");
    EXPECT_EQ(rig.Vm.ReadValue(object, Operand(2.5f)), 2.5f);
    EXPECT_EQ(rig.Vm.ReadValue(object, Operand(7)), 7.0f);
    EXPECT_EQ(rig.Vm.ReadValue(object, Operand("text")), 0.0f);
}

TEST(ScriptVmScopes, FlagScopesReachTheirWords) {
    struct Case {
        std::int32_t Scope;
        bool Door;
        bool WithPartner;
        // "global", "arena", "own", "door", "partner" or "none".
        std::string Word;
    };
    // Scope 5 means the door word if the object is a door and nothing otherwise, even with a
    // partner linked, while 3, 4, 6 and 200 reach the partner.
    const std::vector<Case> cases = {
        {0, false, false, "global"}, {1, false, false, "arena"},   {2, false, false, "own"},
        {5, true, false, "door"},    {5, false, true, "none"},     {3, false, true, "partner"},
        {4, false, true, "partner"}, {6, false, true, "partner"},  {200, false, true, "partner"},
        {3, false, false, "none"},   {4, false, false, "none"},    {6, false, false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scope);
        // Sets bit 33 (bit 1), then tests it with a jump.
        ScriptAssembler a;
        // The bit number wraps at 32: 33 becomes 1, so the word gains 1 << 1 = 2, and the test of
        // bit 1 finds it.
        a.Label("start").Op(68).U8(static_cast<std::uint8_t>(c.Scope)).U8(33);
        a.Op(71).U8(static_cast<std::uint8_t>(c.Scope)).U8(1).Goto("set");
        a.EndFrame();
        a.Label("set").EndFrame();
        VmRig rig(a);
        ScriptObject object = rig.ObjectAt("start");
        object.Flags = c.Door ? 0x100000u : 0u;
        // A bit already set shows that the door word is added to, not replaced: 8 | 2 = 10.
        object.DoorState = 8;
        auto partner = std::make_shared<ScriptObject>();
        if (c.WithPartner) {
            object.Linked = partner;
        }

        rig.Vm.Step(object);

        EXPECT_EQ(rig.Runtime.GlobalFlags, c.Word == "global" ? 2 : 0);
        EXPECT_EQ(rig.Runtime.GetArenaState("ARENA1")->Flags, c.Word == "arena" ? 2 : 0);
        EXPECT_EQ(object.ScriptFlags, c.Word == "own" ? 2 : 0);
        EXPECT_EQ(object.DoorState, c.Word == "door" ? 10 : 8);
        EXPECT_EQ(partner->ScriptFlags, c.Word == "partner" ? 2 : 0);
        // A taken goto moves Restart to its target, so Restart tells whether the flag read back as
        // set. Where no word holds the flag, the read gives 0 and Restart stays.
        EXPECT_EQ(object.Restart, c.Word == "none" ? rig.At("start") : rig.At("set"));
    }
}

TEST(ScriptVmScopes, DoorScopeOfAnObjectThatIsNoDoorReadsZero) {
    VmRig rig(Empty());
    ScriptObject object = rig.ObjectAt("start");
    object.DoorState = 0x48;
    EXPECT_EQ(rig.Vm.GetFlags(object, 5), 0);
    object.Flags = 0x100000;
    EXPECT_EQ(rig.Vm.GetFlags(object, 5), 0x48);
}

TEST(ScriptVmCompare, CodesOfTheConditionList) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float X;
        OperandList Cond;
        bool Expected;
    };
    // Codes 1 and 2 are strict. Codes 3 and 4 allow a margin of just under 0.05: against 1.0, 1.04
    // passes code 3 and 1.05 does not. Code 7 includes both ends. Code 8 is no plain negation of
    // 7, since it holds at the lower end and is false for NaN. A missing second bound counts as 0,
    // so with 1.0 alone code 7 asks for 1 <= x <= 0 and cannot hold, while code 8 holds for any
    // number. Codes 0 and 9 give false.
    const std::vector<Case> cases = {
        {0.5f, {1, 1.0f}, true},          {1.0f, {1, 1.0f}, false},         {1.5f, {2, 1.0f}, true},
        {1.0f, {2, 1.0f}, false},         {1.04f, {3, 1.0f}, true},         {1.05f, {3, 1.0f}, false},
        {0.96f, {4, 1.0f}, true},         {0.95f, {4, 1.0f}, false},        {1.04f, {5, 1.0f}, true},
        {0.96f, {5, 1.0f}, true},         {1.06f, {5, 1.0f}, false},        {1.06f, {6, 1.0f}, true},
        {1.0f, {6, 1.0f}, false},         {1.0f, {7, 1.0f, 2.0f}, true},    {2.0f, {7, 1.0f, 2.0f}, true},
        {2.5f, {7, 1.0f, 2.0f}, false},   {0.5f, {7, 1.0f}, false},         {1.0f, {7, 1.0f}, false},
        {1.0f, {8, 1.0f, 2.0f}, true},    {1.5f, {8, 1.0f, 2.0f}, false},   {3.0f, {8, 1.0f, 2.0f}, true},
        {-1e30f, {8, 1.0f}, true},        {1e30f, {8, 1.0f}, true},         {0.5f, {8, 1.0f}, true},
        {1.0f, {0, 1.0f}, false},         {1.0f, {9, 5.0f}, false},         {3.0f, {2, 2}, true},
        {nan, {1, 1.0f}, false},          {nan, {2, 1.0f}, false},          {nan, {6, 1.0f}, false},
        {nan, {8, 1.0f, 2.0f}, false},    {nan, {8, 1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X << " code " << c.Cond[0].AsInt32() << " a " << c.Cond[1].AsSingle());
        EXPECT_EQ(ScriptVm::Compare(c.X, c.Cond), c.Expected);
        // CompareWith takes both bounds, so a missing one is filled with the 0 that Compare
        // assumes; otherwise the two could disagree on the short lists.
        const Operand b = c.Cond.size() >= 3 ? c.Cond[2] : Operand(0.0f);
        EXPECT_EQ(ScriptVm::CompareWith(c.X, c.Cond[0], c.Cond[1], b), c.Expected);
    }
}

TEST(ScriptVmCompare, ConditionListShorterThanTwoItemsThrowsVector) {
    try {
        ScriptVm::Compare(1.0f, OperandList{1});
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "vector");
    }
}

OperandList Weighted(const std::vector<std::pair<std::int32_t, std::int32_t>>& groups) {
    OperandList list;
    for (const auto& [weight, target] : groups) {
        list.emplace_back(OperandList{weight, target});
    }
    return list;
}

TEST(ScriptVmPick, WeightedPickFollowsTheGeneratorsDraws) {
    VmRig rig(Empty(), 1234);
    Qor::Random twin(1234);
    const OperandList list = Weighted({{3, 100}, {1, 200}});
    std::int32_t picks[2] = {0, 0};
    for (int i = 0; i < 400; ++i) {
        // The weights 3 and 1 add up to 4, so draws 0, 1 and 2 fall to target 100 and draw 3 to
        // 200. The twin draws once per pick to stay level.
        const std::int32_t r = twin.Next(4);
        const std::int32_t picked = rig.Vm.PickWeighted(list);
        ASSERT_EQ(picked, r <= 2 ? 100 : 200) << "draw " << i;
        ++picks[picked == 100 ? 0 : 1];
    }
    EXPECT_GT(picks[0], picks[1] * 2);
    EXPECT_GT(picks[1], 0);
}

TEST(ScriptVmPick, WeightedPickWithoutWeightGivesZeroAfterOneDraw) {
    VmRig rig(Empty(), 5);
    Qor::Random twin(5);
    // A zero total and an empty list both give 0 yet still use up a draw, which the twin has to
    // match before the final comparison.
    EXPECT_EQ(rig.Vm.PickWeighted(Weighted({{0, 100}, {0, 200}})), 0);
    EXPECT_EQ(rig.Vm.PickWeighted({}), 0);
    // A single weight of 1 draws Next(1) and picks its group.
    EXPECT_EQ(rig.Vm.PickWeighted(Weighted({{0, 100}, {1, 200}})), 200);
    twin.Next(1);
    twin.Next(1);
    twin.Next(1);
    EXPECT_EQ(rig.Runtime.Random.Next(), twin.Next());
}

TEST(ScriptVmPick, EvenPickDrawsEachOfThreeTargetsAThirdOfTheTime) {
    VmRig rig(Empty(), 77);
    Qor::Random twin(77);
    const OperandList list{OperandList{10}, OperandList{20}, OperandList{30}};
    std::int32_t counts[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        // Draw 0 means 10, 1 means 20 and 2 means 30, which gives the targets equal shares.
        const std::int32_t expected = (twin.Next(3) + 1) * 10;
        const std::int32_t picked = rig.Vm.PickTarget(list);
        ASSERT_EQ(picked, expected) << "draw " << i;
        ++counts[picked / 10 - 1];
    }
    for (std::int32_t count : counts) {
        EXPECT_NEAR(count, 1000, 100);
    }
    // An empty list picks nothing and draws nothing.
    EXPECT_EQ(rig.Vm.PickTarget({}), 0);
    // An empty list must leave the generator alone here, unlike the weighted pick, which draws
    // even for nothing.
    EXPECT_EQ(rig.Runtime.Random.Next(), twin.Next());
}

TEST(ScriptVmPick, GroupsShorterThanTheyMustBeThrowVector) {
    VmRig rig(Empty());
    // In the third case the first group is complete and holds all the weight, yet the empty group
    // behind it still throws. The fourth has its weight and fails on the missing target.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"even pick, empty group", [&] { rig.Vm.PickTarget(OperandList{OperandList{}}); }},
        {"even pick, group not a list", [&] { rig.Vm.PickTarget(OperandList{Operand(5)}); }},
        {"weighted pick, empty group", [&] { rig.Vm.PickWeighted(OperandList{OperandList{1, 100}, OperandList{}}); }},
        {"weighted pick, group without target", [&] { rig.Vm.PickWeighted(OperandList{OperandList{1}}); }},
    };
    for (const auto& [name, pick] : cases) {
        SCOPED_TRACE(name);
        try {
            pick();
            // FAIL would return from the test and skip the remaining cases; this records the miss
            // and goes on.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "vector");
        }
    }
}

} // namespace
} // namespace Qor::Game::Scripts
