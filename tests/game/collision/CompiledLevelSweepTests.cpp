// Box sweeps through the quick walk, which leaves out the nodes and subtrees whose triangles the
// swept box cannot touch, against the plain walk over every node the box reaches (testing every
// triangle): the same triangle, node and end point, and the same contacts in the same order, to
// the bit. On compiled levels, and on one of them spoiled in the ways the queries must bear.

#include "game/collision/Bsp.h"

#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Qor::Game::Collision {
namespace {

using Arena = Formats::Arena;

// Box half extents: a small thing, the player, a wandering crate, a vehicle.
constexpr Vector3 Boxes[] = {{0.25f, 0.25f, 0.5f}, {0.6f, 0.6f, 2.5f}, {1, 1, 2}, {3, 2, 4}};
constexpr float HeadOnFactor = 0.75f;
constexpr int ChainLength = 30;

enum class Size { Small, LevelSized };

struct CompiledArena {
    Authoring::LevelLayout Layout;
    std::shared_ptr<const Arena> TheArena;

    static const CompiledArena& Of(Size size) {
        static std::map<Size, CompiledArena> made;
        auto found = made.find(size);
        if (found == made.end()) {
            Authoring::LevelLayout layout = Authoring::LevelLayouts::RoomsOnStoreys(
                size == Size::Small ? Authoring::LevelLayouts::SmallSized(5) : Authoring::LevelLayouts::LevelSized(7));
            auto arena = Authoring::LevelCompiler::Compile(layout.Description).Arena;
            found = made.emplace(size, CompiledArena{std::move(layout), std::move(arena)}).first;
        }
        return found->second;
    }
};

// What a sweep gives back, contacts included.
struct Outcome {
    std::int32_t Triangle = -1;
    std::int32_t Node = -1;
    Vector3 End;
    std::vector<Bsp::Contact> Contacts;
};

std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

bool SameBits(Vector3 a, Vector3 b) {
    return Bits(a.X) == Bits(b.X) && Bits(a.Y) == Bits(b.Y) && Bits(a.Z) == Bits(b.Z);
}

bool Same(const Bsp::Contact& a, const Bsp::Contact& b) {
    return a.Node == b.Node && a.Triangle == b.Triangle && SameBits(a.Point, b.Point) && a.Stopped == b.Stopped;
}

bool Same(const Outcome& a, const Outcome& b) {
    if (a.Triangle != b.Triangle || a.Node != b.Node || !SameBits(a.End, b.End) || a.Contacts.size() != b.Contacts.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.Contacts.size(); ++k) {
        if (!Same(a.Contacts[k], b.Contacts[k])) {
            return false;
        }
    }
    return true;
}

std::string Text(Vector3 v) {
    std::ostringstream out;
    out.precision(9);
    out << "(" << v.X << ", " << v.Y << ", " << v.Z << ")";
    return out.str();
}

std::string Text(const Outcome& o) {
    std::ostringstream out;
    out << "triangle " << o.Triangle << " node " << o.Node << " end " << Text(o.End) << " contacts";
    for (const Bsp::Contact& c : o.Contacts) {
        out << " [" << c.Node << " " << c.Triangle << " " << Text(c.Point) << (c.Stopped ? " stop]" : " slide]");
    }
    return out.str();
}

Outcome SweepOf(Bsp& tree, Vector3 start, Vector3 end, Vector3 box, int passes) {
    Outcome outcome;
    outcome.Triangle = tree.Sweep(start, end, box, passes, HeadOnFactor, outcome.End, outcome.Node,
                                  [&outcome](Bsp::Contact contact) { outcome.Contacts.push_back(contact); });
    return outcome;
}

// The quick and the plain walk over one arena and one set of live flags.
struct TreePair {
    std::vector<std::int32_t> Flags;
    Bsp Quick;
    Bsp Plain;

    explicit TreePair(const std::shared_ptr<const Arena>& arena)
        : Flags(arena->TriangleFlags), Quick(arena, &Flags), Plain(arena, &Flags, Bsp::Search::EveryTriangle) {}
};

struct Tally {
    int Sweeps = 0;
    int Contacts = 0;
};

// Sweeps both walks and expects the same; returns the quick walk's outcome.
Outcome Compare(TreePair& trees, Vector3 start, Vector3 end, Vector3 box, int passes, Tally& tally) {
    const Outcome quick = SweepOf(trees.Quick, start, end, box, passes);
    const Outcome plain = SweepOf(trees.Plain, start, end, box, passes);
    EXPECT_TRUE(Same(quick, plain)) << "sweep " << Text(start) << " to " << Text(end) << " box " << Text(box) << " passes "
                                    << passes << "\n quick: " << Text(quick) << "\n plain: " << Text(plain);
    ++tally.Sweeps;
    tally.Contacts += quick.Contacts.empty() ? 0 : 1;
    return quick;
}

// The moves the game makes, from the floor spots of the layout.
enum class Move {
    // Chains of short steps with gravity, each from where the last ended: resting on floors,
    // sliding along walls, walking off edges and down stairs.
    Wander,
    // From above a spot down onto the floor, drifting sideways.
    Fall,
    // Long level moves from just above a floor, into the walls of the room and beyond.
    IntoWalls,
    // Long moves down and away, over steps and room edges.
    Descend,
    // Short moves, level or a little down, from resting exactly on the floor.
    Rest,
};

float Between(Random& random, float lo, float hi) {
    return lo + (hi - lo) * random.NextSingle();
}

Vector3 SpotOf(const Authoring::LevelLayout& layout, Random& random) {
    return layout.Spots[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(layout.Spots.size())))];
}

Vector3 Heading(Random& random, float length) {
    const float yaw = Between(random, 0, 6.2831853f);
    return {std::cos(yaw) * length, std::sin(yaw) * length, 0};
}

// Sweeps the move from a spot; a wander runs a chain.
void SweepMove(TreePair& trees, const Authoring::LevelLayout& layout, Move move, Vector3 box, int passes, Random& random,
               Tally& tally) {
    const Vector3 spot = SpotOf(layout, random);
    switch (move) {
    case Move::Wander: {
        Vector3 at = spot + Vector3{0, 0, box.Z + 0.05f};
        float yaw = Between(random, 0, 6.2831853f);
        for (int step = 0; step < ChainLength; ++step) {
            yaw += Between(random, -0.6f, 0.6f);
            const float speed = Between(random, 0.05f, 0.6f);
            const Vector3 to = at + Vector3{std::cos(yaw) * speed, std::sin(yaw) * speed, -0.3f};
            at = Compare(trees, at, to, box, passes, tally).End;
        }
        return;
    }
    case Move::Fall: {
        const Vector3 start = spot + Vector3{0, 0, box.Z + Between(random, 0.5f, 6)};
        Compare(trees, start, start + Heading(random, Between(random, 0, 3)) + Vector3{0, 0, -Between(random, 2, 10)}, box,
                passes, tally);
        return;
    }
    case Move::IntoWalls: {
        const Vector3 start = spot + Vector3{0, 0, box.Z + 0.02f};
        Compare(trees, start, start + Heading(random, Between(random, 5, 40)), box, passes, tally);
        return;
    }
    case Move::Descend: {
        const Vector3 start = spot + Vector3{0, 0, box.Z + 0.5f};
        Compare(trees, start, start + Heading(random, Between(random, 4, 12)) + Vector3{0, 0, -Between(random, 2, 8)}, box,
                passes, tally);
        return;
    }
    case Move::Rest: {
        const Vector3 start = spot + Vector3{0, 0, box.Z};
        Compare(trees, start, start + Heading(random, Between(random, 0.01f, 2)) + Vector3{0, 0, -Between(random, 0, 0.3f)},
                box, passes, tally);
        return;
    }
    }
}

const char* NameOf(Move move) {
    switch (move) {
    case Move::Wander: return "Wander";
    case Move::Fall: return "Fall";
    case Move::IntoWalls: return "IntoWalls";
    case Move::Descend: return "Descend";
    case Move::Rest: return "Rest";
    }
    return "?";
}

struct LevelRow {
    Size Level;
    Move Kind;
    int Passes;
    int Starts;
};

std::string RowName(const testing::TestParamInfo<LevelRow>& info) {
    std::ostringstream name;
    name << (info.param.Level == Size::Small ? "Small" : "LevelSized") << NameOf(info.param.Kind) << info.param.Passes
         << "Passes";
    return name.str();
}

class QuickSweeps : public testing::TestWithParam<LevelRow> {};

TEST_P(QuickSweeps, GiveWhatThePlainWalkGives) {
    const LevelRow row = GetParam();
    const CompiledArena& level = CompiledArena::Of(row.Level);
    TreePair trees(level.TheArena);
    Random random(1000 + static_cast<int>(row.Kind) * 10 + row.Passes);
    Tally tally;
    for (int k = 0; k < row.Starts; ++k) {
        SweepMove(trees, level.Layout, row.Kind, Boxes[k % std::size(Boxes)], row.Passes, random, tally);
    }
    // The moves must meet the level often enough to mean something.
    EXPECT_GT(tally.Contacts, tally.Sweeps / 10) << tally.Contacts << " contacts in " << tally.Sweeps << " sweeps";
}

std::vector<LevelRow> LevelRows() {
    std::vector<LevelRow> rows;
    for (Size level : {Size::Small, Size::LevelSized}) {
        for (int passes : {0, 2, 4}) {
            rows.push_back({level, Move::Wander, passes, 40});
            for (Move kind : {Move::Fall, Move::IntoWalls, Move::Descend, Move::Rest}) {
                rows.push_back({level, kind, passes, 800});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(CompiledLevels, QuickSweeps, testing::ValuesIn(LevelRows()), RowName);

// Spoilt copies of the small level: what a tree may hold that a sound compile never makes.
enum class Spoil {
    // Every node's plane moved off its triangles.
    PlanesOffTheirTriangles,
    // Normals three times too long, planes unchanged.
    LongNormals,
    // Normals a fifth of unit length: small parts drop out of the triangle test.
    ShortNormals,
    // Every seventh node's normal too short for any axis to count: its triangles always touch.
    NormalsWithoutAnAxis,
    // A node whose plane offset is not a number, one whose normal is not, and a corner that is
    // not one.
    NotANumber,
    // A few missing children pointing at nodes elsewhere in the tree, so subtrees are shared.
    SharedSubtrees,
    // Every fifth triangle marked unusable, every third not solid in the live flags.
    MarkedAndNotSolid,
};

std::shared_ptr<const Arena> Spoilt(Spoil spoil) {
    auto arena = std::make_shared<Arena>(*CompiledArena::Of(Size::Small).TheArena);
    const auto nodes = static_cast<std::int32_t>(arena->Nodes.size());
    int shared = 0;
    for (std::int32_t i = 0; i < nodes; ++i) {
        Arena::Node& node = arena->Nodes[static_cast<std::size_t>(i)];
        switch (spoil) {
        case Spoil::PlanesOffTheirTriangles: node.D += 0.3f; break;
        case Spoil::LongNormals:
            node.Normal = node.Normal * 3;
            node.D *= 3;
            break;
        case Spoil::ShortNormals:
            node.Normal = node.Normal * 0.2f;
            node.D *= 0.2f;
            break;
        case Spoil::NormalsWithoutAnAxis:
            if (i % 7 == 3) {
                node.Normal = node.Normal * 0.05f;
                node.D *= 0.05f;
            }
            break;
        case Spoil::NotANumber:
            if (i == nodes / 2) {
                node.D = std::numeric_limits<float>::quiet_NaN();
            }
            if (i == nodes / 3) {
                node.Normal.X = std::numeric_limits<float>::quiet_NaN();
            }
            break;
        case Spoil::SharedSubtrees:
            // A few only: every link can double the walks below it.
            if (node.FrontChild() < 0 && i + 5 < nodes && i % 9 == 0 && shared++ < 4) {
                node.Front = i + 5;
                node.FrontMarked = false;
            }
            break;
        case Spoil::MarkedAndNotSolid: break;
        }
    }
    if (spoil == Spoil::NotANumber) {
        arena->Vertices[arena->Vertices.size() / 3].Y = std::numeric_limits<float>::quiet_NaN();
    }
    if (spoil == Spoil::MarkedAndNotSolid) {
        for (std::size_t t = 0; t < arena->MarkedTriangles.size(); t += 5) {
            arena->MarkedTriangles[t] = 1;
        }
    }
    return arena;
}

struct SpoilRow {
    Spoil Kind;
    int Passes;
};

class QuickSweepsOnSpoiltTrees : public testing::TestWithParam<SpoilRow> {};

TEST_P(QuickSweepsOnSpoiltTrees, GiveWhatThePlainWalkGives) {
    const SpoilRow row = GetParam();
    const CompiledArena& level = CompiledArena::Of(Size::Small);
    TreePair trees(Spoilt(row.Kind));
    if (row.Kind == Spoil::MarkedAndNotSolid) {
        for (std::size_t t = 0; t < trees.Flags.size(); t += 3) {
            trees.Flags[t] |= static_cast<std::int32_t>(Bsp::NotSolid);
        }
    }
    Random random(2000 + static_cast<int>(row.Kind) * 10 + row.Passes);
    Tally tally;
    for (int k = 0; k < 200; ++k) {
        const Vector3 box = Boxes[k % std::size(Boxes)];
        for (Move kind : {Move::Fall, Move::IntoWalls, Move::Descend, Move::Rest}) {
            SweepMove(trees, level.Layout, kind, box, row.Passes, random, tally);
        }
        if (k % 20 == 0) {
            SweepMove(trees, level.Layout, Move::Wander, box, row.Passes, random, tally);
            // Standing still, sunk into the floor: with a normal that is not a number the plain
            // walk still tests triangles.
            const Vector3 sunk = SpotOf(level.Layout, random) + Vector3{0, 0, box.Z * 0.5f};
            Compare(trees, sunk, sunk, box, row.Passes, tally);
        }
    }
    EXPECT_GT(tally.Contacts, 0);
}

std::vector<SpoilRow> SpoilRows() {
    std::vector<SpoilRow> rows;
    for (Spoil kind : {Spoil::PlanesOffTheirTriangles, Spoil::LongNormals, Spoil::ShortNormals, Spoil::NormalsWithoutAnAxis,
                       Spoil::NotANumber, Spoil::SharedSubtrees, Spoil::MarkedAndNotSolid}) {
        for (int passes : {0, 4}) {
            rows.push_back({kind, passes});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Spoilt, QuickSweepsOnSpoiltTrees, testing::ValuesIn(SpoilRows()),
                         [](const testing::TestParamInfo<SpoilRow>& info) {
                             return "Kind" + std::to_string(static_cast<int>(info.param.Kind)) + "Passes" +
                                    std::to_string(info.param.Passes);
                         });

// Odd inputs: a box that does not move, boxes and points that are not finite numbers, a box of
// no size; the quick walk must not leave out what the plain walk then finds.
struct OddRow {
    const char* Name;
    Vector3 Start;
    Vector3 Move;
    Vector3 Box;
};

class QuickSweepsOfOddInputs : public testing::TestWithParam<OddRow> {};

TEST_P(QuickSweepsOfOddInputs, GiveWhatThePlainWalkGives) {
    const OddRow row = GetParam();
    const CompiledArena& level = CompiledArena::Of(Size::Small);
    TreePair trees(level.TheArena);
    Tally tally;
    const Vector3 start = level.Layout.Spots.front() + row.Start;
    for (int passes : {0, 4}) {
        Compare(trees, start, start + row.Move, row.Box, passes, tally);
    }
}

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(Odd, QuickSweepsOfOddInputs,
                         testing::Values(OddRow{"StandingStill", {0, 0, 2.5f}, {0, 0, 0}, {0.6f, 0.6f, 2.5f}},
                                         OddRow{"StandingInTheFloor", {0, 0, 1}, {0, 0, 0}, {0.6f, 0.6f, 2.5f}},
                                         OddRow{"APoint", {0, 0, 1}, {3, 1, -4}, {0, 0, 0}},
                                         OddRow{"NegativeExtents", {0, 0, 3}, {2, 1, -5}, {-0.6f, -0.6f, -2.5f}},
                                         OddRow{"InfiniteBox", {0, 0, 3}, {2, 1, -5}, {Infinity, 1, 1}},
                                         OddRow{"NotANumberBox", {0, 0, 3}, {2, 1, -5}, {NaN, 1, 1}},
                                         OddRow{"InfiniteMove", {0, 0, 3}, {Infinity, 0, -1}, {1, 1, 1}},
                                         OddRow{"NotANumberMove", {0, 0, 3}, {NaN, 0, -1}, {1, 1, 1}},
                                         OddRow{"HugeMove", {0, 0, 3}, {1e30f, 3e29f, -1e30f}, {1, 1, 1}}),
                         [](const testing::TestParamInfo<OddRow>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Game::Collision
