// Ray casts through the quick walk, which leaves out the subtrees and planes a segment cannot
// hit, against the plain walk over every node the segment reaches (testing every triangle), on
// copies of a compiled level spoilt in the ways that decide what the quick walk may leave out:
// triangles off their planes and subtrees on the wrong side of them (how far a subtree reaches
// over its parent's plane), normals of other lengths (the room for rounding of a plane's
// distance), values that are not numbers, and subtrees reached by more than one way. The same
// triangle and the same hit point, to the bit.

#include "game/collision/Bsp.h"

#include "runtime/math/Random.h"
#include "tools/authoring/level/LevelCompiler.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace Qor::Game::Collision {
namespace {

using Arena = Formats::Arena;

struct SmallLevel {
    Authoring::LevelLayout Layout = Authoring::LevelLayouts::RoomsOnStoreys(Authoring::LevelLayouts::SmallSized(9));
    std::shared_ptr<const Arena> Compiled = Authoring::LevelCompiler::Compile(Layout.Description).Arena;

    static const SmallLevel& Get() {
        static const SmallLevel level;
        return level;
    }
};

enum class Spoil {
    // Every node's plane moved off its triangles, every other one the other way.
    PlanesOffTheirTriangles,
    // Every third node's children swapped: whole subtrees lie behind the side they hang on.
    SubtreesOnTheWrongSide,
    // Normals four times too long, planes unchanged.
    LongNormals,
    // One node's normal a thousand times too long, the rest unit length.
    OneHugeNormal,
    // Normals a fifth of unit length.
    ShortNormals,
    // A node whose plane offset is not a number and one whose normal is not.
    NotANumber,
    // Leaves' missing front children pointing further down the tree, so subtrees are shared.
    SharedSubtrees,
    // A run of nodes whose two children are both the next node.
    ListTree,
};

std::shared_ptr<const Arena> Spoilt(Spoil spoil) {
    auto arena = std::make_shared<Arena>(*SmallLevel::Get().Compiled);
    const auto nodes = static_cast<std::int32_t>(arena->Nodes.size());
    int shared = 0;
    for (std::int32_t i = 0; i < nodes; ++i) {
        Arena::Node& node = arena->Nodes[static_cast<std::size_t>(i)];
        switch (spoil) {
        case Spoil::PlanesOffTheirTriangles: node.D += i % 2 == 0 ? 0.4f : -0.4f; break;
        case Spoil::SubtreesOnTheWrongSide:
            if (i % 3 == 1) {
                std::swap(node.Front, node.Back);
                std::swap(node.FrontMarked, node.BackMarked);
            }
            break;
        case Spoil::LongNormals:
            node.Normal = node.Normal * 4;
            node.D *= 4;
            break;
        case Spoil::OneHugeNormal:
            if (i == nodes / 4) {
                node.Normal = node.Normal * 1000;
                node.D *= 1000;
            }
            break;
        case Spoil::ShortNormals:
            node.Normal = node.Normal * 0.2f;
            node.D *= 0.2f;
            break;
        case Spoil::NotANumber:
            if (i == nodes / 2) {
                node.D = std::numeric_limits<float>::quiet_NaN();
            }
            if (i == nodes / 3) {
                node.Normal.Y = std::numeric_limits<float>::quiet_NaN();
            }
            break;
        case Spoil::SharedSubtrees:
            if (node.FrontChild() < 0 && i + 3 < nodes && i % 5 == 0 && shared++ < 6) {
                node.Front = i + 3;
                node.FrontMarked = false;
            }
            break;
        case Spoil::ListTree:
            if (i >= nodes / 2 && i < nodes / 2 + 12 && i + 1 < nodes) {
                node.Front = i + 1;
                node.Back = i + 1;
                node.FrontMarked = false;
                node.BackMarked = false;
            }
            break;
        }
    }
    return arena;
}

struct Segment {
    Vector3 From;
    Vector3 To;
};

// A spot of the level moved within half a unit on its floor.
Vector3 NearSpot(Random& random) {
    const auto& spots = SmallLevel::Get().Layout.Spots;
    const Vector3 spot = spots[static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(spots.size())))];
    return spot + Vector3{random.NextSingle() - 0.5f, random.NextSingle() - 0.5f, 0};
}

// Sight lines between spots, rays down from above a spot, and rays from a spot every way.
Segment MakeSegment(int kind, Random& random) {
    const Vector3 a = NearSpot(random);
    switch (kind) {
    case 0: return {a + Vector3{0, 0, 1 + 5 * random.NextSingle()}, NearSpot(random) + Vector3{0, 0, 1 + 5 * random.NextSingle()}};
    case 1: return {a + Vector3{0, 0, 2}, a - Vector3{0, 0, 50}};
    default: {
        const Vector3 way{random.NextSingle() - 0.5f, random.NextSingle() - 0.5f, random.NextSingle() - 0.5f};
        return {a + Vector3{0, 0, 3}, a + Vector3{0, 0, 3} + way * 60};
    }
    }
}

struct SpoilRow {
    const char* Name;
    Spoil Kind;
};

class QuickRaysOnSpoiltTrees : public testing::TestWithParam<SpoilRow> {};

TEST_P(QuickRaysOnSpoiltTrees, FindWhatThePlainWalkFinds) {
    const std::shared_ptr<const Arena> arena = Spoilt(GetParam().Kind);
    Bsp quick(arena);
    Bsp plain(arena, nullptr, Bsp::Search::EveryTriangle);
    Random random(61 + static_cast<int>(GetParam().Kind));
    int hits = 0;
    constexpr int RaysPerKind = 3000;
    for (int kind = 0; kind < 3; ++kind) {
        for (const int mode : {Bsp::AllSurfaces, Bsp::FloorMode}) {
            for (int i = 0; i < RaysPerKind; ++i) {
                const Segment segment = MakeSegment(kind, random);
                Vector3 hit;
                Vector3 expectedHit;
                const std::int32_t expected = plain.RayCast(segment.From, segment.To, mode, expectedHit, 0);
                ASSERT_EQ(quick.RayCast(segment.From, segment.To, mode, hit, 0), expected)
                    << "kind " << kind << ", mode " << mode << ", ray " << i << " from (" << segment.From.X << ", "
                    << segment.From.Y << ", " << segment.From.Z << ") to (" << segment.To.X << ", " << segment.To.Y
                    << ", " << segment.To.Z << ")";
                ASSERT_EQ(hit, expectedHit) << "kind " << kind << ", mode " << mode << ", ray " << i;
                hits += expected >= 0 ? 1 : 0;
            }
        }
    }
    // The spoilt trees still stand in the rays' way.
    EXPECT_GT(hits, RaysPerKind);
}

INSTANTIATE_TEST_SUITE_P(Spoilt, QuickRaysOnSpoiltTrees,
                         testing::Values(SpoilRow{"PlanesOffTheirTriangles", Spoil::PlanesOffTheirTriangles},
                                         SpoilRow{"SubtreesOnTheWrongSide", Spoil::SubtreesOnTheWrongSide},
                                         SpoilRow{"LongNormals", Spoil::LongNormals},
                                         SpoilRow{"OneHugeNormal", Spoil::OneHugeNormal},
                                         SpoilRow{"ShortNormals", Spoil::ShortNormals},
                                         SpoilRow{"NotANumber", Spoil::NotANumber},
                                         SpoilRow{"SharedSubtrees", Spoil::SharedSubtrees},
                                         SpoilRow{"ListTree", Spoil::ListTree}),
                         [](const testing::TestParamInfo<SpoilRow>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Game::Collision
