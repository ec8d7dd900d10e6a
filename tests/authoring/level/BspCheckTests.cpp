/*
 * Runs BspCheck on trees that hold and on trees damaged in one chosen way, and looks at what it
 * reports. A small level is compiled afresh for each fault, the fault's function damages that
 * arena, and the check must then fail with a text holding the expected words. The other tests swap
 * the ranges of a whole tree to go past the limit on listed faults, and put the benchmark's arena
 * through the same check.
 */
#include "tools/authoring/level/BspCheck.h"

#include "bench/BenchArena.h"
#include "tools/authoring/level/LevelCompiler.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Qor::Authoring {
namespace {

using Formats::Arena;

// Two rooms joined by a door, with a crate in one: walls shared in both facings.
std::shared_ptr<Arena> TwoRooms() {
    LevelDescription level;
    level.AddMaterial("STONE");
    level.AddRoom({0, 0, 0}, {10, 10, 5}, 0, 0, 0);
    level.AddRoom({10, 0, 0}, {20, 10, 5}, 0, 0, 0);
    // Reaches half a unit to each side of x = 10, so it cuts the walls of both rooms there.
    level.AddOpening({9.5f, 4, 0}, {10.5f, 6, 3});
    level.AddBox({2, 2, 0}, {4, 4, 2}, 0).Yaw = 20;
    return LevelCompiler::Compile(level).Arena;
}

// The first node whose two ranges both hold triangles.
Arena::Node& NodeWithBothRanges(Arena& arena) {
    for (Arena::Node& node : arena.Nodes) {
        if (node.First.Count > 0 && node.Second.Count > 0) {
            return node;
        }
    }
    // In TwoRooms the plane x = 10 supplies such a node; a level without one cannot be used for
    // the swapped ranges.
    throw std::logic_error("no node holds both facings");
}

void SetRange(Arena::TriangleRange& range, std::int32_t start, std::int32_t count, const Arena& arena) {
    range.Start = start;
    range.Count = count;
    range.Clip(arena.TriangleCount());
}

struct Fault {
    std::string Name;
    std::function<void(Arena&)> Break;
    // A part of the report's text, since one kind of damage can raise several faults at once.
    std::string Expected;
};

TEST(BspCheck, PassesACompiledArenaAndNamesEachKindOfFault) {
    // The intact arena has to pass first, or the failures below would not show that the damage
    // caused them.
    ASSERT_TRUE(BspCheck::Check(*TwoRooms()).Passed()) << BspCheck::Check(*TwoRooms()).Describe();
    const Fault faults[] = {
        {"ranges swapped",
         [](Arena& a) {
             // The swap leaves each triangle in its plane and listed once, so its facing is the
             // one thing wrong.
             Arena::Node& node = NodeWithBothRanges(a);
             std::swap(node.First, node.Second);
         },
         "faces against its normal but is in range 0"},
        {"corner moved off the plane",
         [](Arena& a) {
             // Triangle 0 belongs to the root node, so moving its first corner 0.01 along the
             // root's normal takes it off its own plane.
             Vector3& corner = a.Vertices[static_cast<std::size_t>(a.Indices[0])];
             corner = corner + a.Nodes[0].Normal * 0.01f;
         },
         "triangle 0 lies up to"},
        {"range reaching into the next node's",
         [](Arena& a) { SetRange(a.Nodes[0].First, a.Nodes[0].First.Start, a.Nodes[0].First.Count + 1, a); },
         "is listed 2 times"},
        {"triangle left out", [](Arena& a) { SetRange(a.Nodes[0].First, a.Nodes[0].First.Start + 1, a.Nodes[0].First.Count - 1, a); },
         "triangle 0 is listed 0 times"},
        {"children swapped", [](Arena& a) { std::swap(a.Nodes[0].Front, a.Nodes[0].Back); }, "side of node 0"},
        {"child back to the root", [](Arena& a) { a.Nodes[1].Front = 0; }, "node 0 is reached more than once"},
        {"child outside the tree", [](Arena& a) { a.Nodes[1].Back = 9999; }, "has a child 9999 outside the tree"},
        {"range outside the triangles", [](Arena& a) { SetRange(a.Nodes[0].Second, a.TriangleCount(), 2, a); },
         "outside the triangles"},
    };
    for (const Fault& fault : faults) {
        // Break changes the arena in place, so a shared one would gather the faults of earlier
        // cases.
        std::shared_ptr<Arena> arena = TwoRooms();
        fault.Break(*arena);
        const BspCheckResult result = BspCheck::Check(*arena);
        EXPECT_FALSE(result.Passed()) << fault.Name;
        EXPECT_NE(result.Describe().find(fault.Expected), std::string::npos) << fault.Name << ":\n" << result.Describe();
    }
}

TEST(BspCheck, ListsAtMostTwentyFaultsAndCountsTheRest) {
    std::shared_ptr<Arena> arena = TwoRooms();
    for (Arena::Node& node : arena->Nodes) {
        std::swap(node.First, node.Second);
    }
    const BspCheckResult result = BspCheck::Check(*arena);
    EXPECT_EQ(result.Faults.size(), BspCheckResult::MaxFaults);
    // Each triangle now faces against its range and counts as one fault: with 50 triangles, 20
    // would be listed and the text would say "and 30 more".
    EXPECT_EQ(result.FaultCount, arena->TriangleCount());
    EXPECT_NE(result.Describe().find(fmt::format("and {} more", arena->TriangleCount() - 20)), std::string::npos);
}

TEST(BspCheck, PassesTheBenchmarksTiledArena) {
    const BspCheckResult result = BspCheck::Check(*Bench::BenchArena::Build(20, 10));
    EXPECT_TRUE(result.Passed()) << result.Describe();
}

} // namespace
} // namespace Qor::Authoring
