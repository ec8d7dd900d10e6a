/*
 * Compiles small level descriptions and checks the resulting arenas: how many triangles there are,
 * which way they face, their flags, texture coordinates and tree. The tables of cases each fill a
 * fresh LevelDescription, pass it to LevelCompiler::Compile and walk the triangles through the
 * helpers for corners, facing and centroid. Facing is judged by the sign of a dot product with a
 * point inside the solid. The later tests cover doors, groups, refused input and a large layout
 * that must compile to the same bytes twice.
 */
#include "tools/authoring/level/LevelCompiler.h"

#include "formats/beta/BetaDemo.h"
#include "runtime/core/Exceptions.h"
#include "tools/authoring/level/BspCheck.h"
#include "tools/authoring/level/LevelLayouts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

namespace Qor::Authoring {
namespace {

using Formats::Arena;

// Indices holds three entries per triangle, so corner 1 of triangle 2 is entry 3 * 2 + 1 = 7, and
// that entry picks the vertex.
Vector3 Corner(const Arena& arena, std::int32_t t, int k) {
    return arena.Vertices[static_cast<std::size_t>(arena.Indices[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)])];
}

// The triangle's facing as the game's level view takes it, cross(C - A, B - A): the side drawn,
// twice its area long.
Vector3 Facing(const Arena& arena, std::int32_t t) {
    const Vector3 a = Corner(arena, t, 0);
    // With A (0, 0, 0), B (0, 1, 0) and C (1, 0, 0) this is (1, 0, 0) x (0, 1, 0) = (0, 0, 1):
    // corners that run clockwise seen from above face up. Swapping B and C turns the facing round.
    return Vector3::Cross(Corner(arena, t, 2) - a, Corner(arena, t, 1) - a);
}

Vector3 Centroid(const Arena& arena, std::int32_t t) {
    return (Corner(arena, t, 0) + Corner(arena, t, 1) + Corner(arena, t, 2)) * (1.0f / 3);
}

// The summed area of the triangles lying in the plane x = value.
float AreaInPlaneX(const Arena& arena, float value) {
    float area = 0;
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        // The comparison is exact, so a corner that rounding moved off the plane would drop its
        // triangle from the sum. Triangles of both facings are added.
        if (Corner(arena, t, 0).X == value && Corner(arena, t, 1).X == value && Corner(arena, t, 2).X == value) {
            area += Facing(arena, t).Length() / 2;
        }
    }
    return area;
}

// Any turns the facing test off, for shapes such as two joined rooms where no single centre
// serves.
enum class Faces { Inward, Outward, Any };

struct CompileCase {
    std::string Name;
    std::function<void(LevelDescription&)> Make;
    // Counted in the compiled arena, so an extra cut made while building the tree changes it as
    // well.
    std::int32_t Triangles;
    // Every triangle faces toward (inward) or away from (outward) this point.
    Faces Facing;
    // Has to lie strictly inside the solid. The ramp takes (7, 2, 0.5) because the middle of its
    // box, (5, 2, 1), lies on the slope itself and would give a dot product of 0. TurnedRamp turns
    // the same offset of 2 from the middle by 135 degrees, which gives -1.41421 in x and +1.41421
    // in y.
    Vector3 Centre;
};

class LevelCompilerCases : public testing::TestWithParam<CompileCase> {};

TEST_P(LevelCompilerCases, MakesTheTrianglesFacingThePlayersSpaceWithACheckedTree) {
    const CompileCase& c = GetParam();
    LevelDescription level;
    level.AddMaterial("STONE");
    // Runs after STONE is added, so the cases can name it as material 0.
    c.Make(level);
    const CompiledLevel compiled = LevelCompiler::Compile(level);
    const Arena& arena = *compiled.Arena;

    EXPECT_EQ(arena.TriangleCount(), c.Triangles);
    const BspCheckResult check = BspCheck::Check(arena);
    EXPECT_TRUE(check.Passed()) << check.Describe();
    EXPECT_EQ(Formats::BetaDemo::CountBadNodes(arena), 0);
    for (std::int32_t t = 0; t < arena.TriangleCount() && c.Facing != Faces::Any; ++t) {
        // For BoxRoom's floor the centroid has z = 0 and the centre z = 2.5, so an upward facing
        // gives a positive product, which means inward.
        const float toward = Vector3::Dot(Facing(arena, t), c.Centre - Centroid(arena, t));
        EXPECT_EQ(toward > 0, c.Facing == Faces::Inward) << "triangle " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Solids, LevelCompilerCases,
    testing::Values(
        CompileCase{"BoxRoom", [](LevelDescription& l) { l.AddRoom({0, 0, 0}, {10, 8, 5}, 0, 0, 0); }, 12,
                    Faces::Inward, {5, 4, 2.5f}},
        CompileCase{"Crate", [](LevelDescription& l) { l.AddBox({1, 1, 0}, {3, 3, 2}, 0); }, 12, Faces::Outward,
                    {2, 2, 1}},
        CompileCase{"CrateWithoutBottom",
                    [](LevelDescription& l) { l.AddBox({1, 1, 0}, {3, 3, 2}, 0).Without(BoxFace::Bottom); }, 10,
                    Faces::Outward, {2, 2, 1}},
        CompileCase{"TurnedCrate", [](LevelDescription& l) { l.AddBox({1, 1, 0}, {3, 3, 2}, 0).Yaw = 30; }, 12,
                    Faces::Outward, {2, 2, 1}},
        // East end, slope (two each) and two side triangles; no bottom, no west end.
        CompileCase{"Ramp", [](LevelDescription& l) { l.AddRamp({0, 0, 0}, {10, 4, 2}, 0); }, 6, Faces::Outward,
                    {7, 2, 0.5f}},
        CompileCase{"TurnedRamp", [](LevelDescription& l) { l.AddRamp({0, 0, 0}, {10, 4, 2}, 0, 135); }, 6,
                    Faces::Outward, {5 - 1.41421f, 2 + 1.41421f, 0.5f}},
        // 4 x 4 panels on the floor and ceiling, 4 x 2 on each wall.
        CompileCase{"PanelledRoom",
                    [](LevelDescription& l) {
                        // 10 / 2.5 = 4 and 5 / 2.5 = 2, so floor and ceiling give 2 * 16
                        // rectangles and the walls 4 * 8. That is 64 rectangles, or 128 triangles.
                        l.PanelSize = 2.5f;
                        l.AddRoom({0, 0, 0}, {10, 10, 5}, 0, 0, 0);
                    },
                    128, Faces::Inward, {5, 5, 2.5f}},
        // Three boxes of 10 triangles.
        CompileCase{"Stairs",
                    [](LevelDescription& l) {
                        l.AddStairs({0, 0, 0}, StairDirection::North, 3, 1, 0.5f, 2, 0);
                    },
                    30, Faces::Any, {}},
        // Each of the two walls at x = 10 keeps three rectangles around the door.
        CompileCase{"DoorBetweenRooms",
                    [](LevelDescription& l) {
                        // Two plain rooms have 24 triangles. The two walls at x = 10 lose 2 each
                        // and get 6 each instead: 24 - 4 + 12 = 32. The door stands on the floor,
                        // so nothing is left below it.
                        l.AddRoom({0, 0, 0}, {10, 10, 5}, 0, 0, 0);
                        l.AddRoom({10, 0, 0}, {20, 10, 5}, 0, 0, 0);
                        l.AddOpening({9.5f, 4, 0}, {10.5f, 6, 3});
                    },
                    32, Faces::Any, {}},
        // The ceiling below and the floor above keep four rectangles around the well each.
        CompileCase{"StairWell",
                    [](LevelDescription& l) {
                        // The well touches no edge of the ceiling or floor it cuts, so each of
                        // them trades 2 triangles for 8: 24 - 4 + 16 = 36.
                        l.AddRoom({0, 0, 0}, {10, 10, 5}, 0, 0, 0);
                        l.AddRoom({0, 0, 5}, {10, 10, 10}, 0, 0, 0);
                        l.AddOpening({2, 2, 4.5f}, {4, 4, 5.5f});
                    },
                    36, Faces::Any, {}},
        // The crate beside the door is not cut.
        CompileCase{"OpeningsLeaveOutwardSolids",
                    [](LevelDescription& l) {
                        // The opening overlaps the half of this crate from x = 9.5 to 10, yet all
                        // 12 triangles must remain.
                        l.AddBox({9, 4, 0}, {10, 6, 1}, 0);
                        l.AddOpening({9.5f, 4, 0}, {10.5f, 6, 3});
                    },
                    12, Faces::Outward, {9.5f, 5, 0.5f}}),
    [](const testing::TestParamInfo<CompileCase>& info) { return info.param.Name; });

struct DrawnSideCase {
    std::string Name;
    float PanelSize;
    bool Room;
    bool Crate;
    float CrateYaw;
};

class DrawnSideCases : public testing::TestWithParam<DrawnSideCase> {};

// The side the game draws and groups planes by is the player's: into a room, out of a crate,
// also for the parts the tree cuts from them.
TEST_P(DrawnSideCases, EveryTriangleIsDrawnOnThePlayersSide) {
    const DrawnSideCase& c = GetParam();
    // Both solids are convex and these are their middles, so each lies behind or before all faces
    // of its solid alike. That stays true for any piece cut from a face, and turning the crate
    // about its middle does not move the point.
    const Vector3 roomCentre{5, 4, 2.5f};
    const Vector3 crateCentre{4.5f, 4, 1};
    LevelDescription level;
    level.AddMaterial("STONE");
    level.PanelSize = c.PanelSize;
    if (c.Room) {
        level.AddRoom({0, 0, 0}, {10, 8, 5}, 0, 0, 0);
    }
    if (c.Crate) {
        Solid& crate = level.AddBox({3, 3, 0}, {6, 5, 2}, 0);
        crate.Yaw = c.CrateYaw;
        // The group marks the crate's triangles: its id goes into the top byte of their flags,
        // while the room has no group and keeps 0 there.
        crate.Group = "CRATE";
    }
    const CompiledLevel compiled = LevelCompiler::Compile(level);
    const Arena& arena = *compiled.Arena;
    // Without triangles the loop below would pass having tested nothing.
    ASSERT_GT(arena.TriangleCount(), 0);

    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        const Vector3 a = Corner(arena, t, 0);
        const Vector3 drawn = Vector3::Cross(Corner(arena, t, 2) - a, Corner(arena, t, 1) - a);
        const bool ofCrate = (arena.TriangleFlags[static_cast<std::size_t>(t)] >> 24) != 0;
        const Vector3 inside = (ofCrate ? crateCentre : roomCentre) - Centroid(arena, t);
        const float toward = Vector3::Dot(drawn, inside);
        // Both comparisons are strict, so a triangle without area, or one whose plane holds the
        // centre, fails on either side.
        if (ofCrate) {
            EXPECT_LT(toward, 0) << "crate triangle " << t;
        } else {
            EXPECT_GT(toward, 0) << "room triangle " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Solids, DrawnSideCases,
    testing::Values(DrawnSideCase{"BoxRoom", 0, true, false, 0}, DrawnSideCase{"Crate", 0, false, true, 0},
                    DrawnSideCase{"PanelledRoom", 2.5f, true, false, 0},
                    DrawnSideCase{"TurnedCrate", 0, false, true, 30},
                    // The crate's planes cut the room's panels and the room's its sides.
                    DrawnSideCase{"RoomCutAroundATurnedCrate", 2.5f, true, true, 30}),
    [](const testing::TestParamInfo<DrawnSideCase>& info) { return info.param.Name; });

TEST(LevelCompiler, ADoorRemovesItsAreaFromBothWallsAndBothFacingsStayApart) {
    LevelDescription level;
    level.AddMaterial("STONE");
    level.AddRoom({0, 0, 0}, {10, 10, 5}, 0, 0, 0);
    level.AddRoom({10, 0, 0}, {20, 10, 5}, 0, 0, 0);
    level.AddOpening({9.5f, 4, 0}, {10.5f, 6, 3});
    const CompiledLevel compiled = LevelCompiler::Compile(level);
    const Arena& arena = *compiled.Arena;

    // Two walls of 10 x 5 less the 2 x 3 door each.
    EXPECT_FLOAT_EQ(AreaInPlaneX(arena, 10), 2 * (50 - 6));
    // The shared plane is one node holding the west room's wall in one range, the east room's in
    // the other.
    std::int32_t shared = 0;
    for (const Arena::Node& node : arena.Nodes) {
        // A node's plane is Normal * p + D = 0, so x = 10 is stored as normal X 1 with D -10, or
        // as -1 with 10. The product is 10 in both cases, so the test does not depend on which way
        // the normal points.
        if (std::fabs(node.Normal.X) == 1 && node.D * -node.Normal.X == 10) {
            ++shared;
            // Three rectangles remain around the door in each wall, two triangles each.
            EXPECT_EQ(node.First.Count, 6);
            EXPECT_EQ(node.Second.Count, 6);
        }
    }
    // A second node in this plane would mean that the two facings had been split between nodes.
    EXPECT_EQ(shared, 1);
}

TEST(LevelCompiler, FlagsCarryTheSolidsBitsAndGroupIdsInOrderOfFirstUse) {
    LevelDescription level;
    level.AddMaterial("STONE");
    level.AddBox({0, 0, 0}, {1, 1, 1}, 0).Group = "DOOR";
    Solid& lift = level.AddBox({5, 0, 0}, {6, 1, 1}, 0);
    lift.Group = "LIFT";
    lift.Flags = LevelFlags::NotSolid;
    Solid& second = level.AddBox({10, 0, 0}, {11, 1, 1}, 0);
    second.Group = "DOOR";
    second.Flags = LevelFlags::Hidden;
    level.AddBox({15, 0, 0}, {16, 1, 1}, 0);
    const CompiledLevel compiled = LevelCompiler::Compile(level);
    const Arena& arena = *compiled.Arena;

    // Ids are the place in this list plus one, as 0 means no group. The third box names DOOR again
    // and gets id 1 once more.
    EXPECT_EQ(compiled.Groups, (std::vector<std::string>{"DOOR", "LIFT"}));
    ASSERT_EQ(arena.TriangleCount(), 48);
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        // The boxes stand 5 apart along x, so the centroid alone tells which one a triangle came
        // from: 0 to 1, 5 to 6, 10 to 11 or 15 to 16.
        const float x = Centroid(arena, t).X;
        // The bits are written as numbers, so a changed value of NotSolid or Hidden fails the test
        // even though the names still match.
        const std::int32_t expected = x < 2 ? (1 << 24) : x < 7 ? (2 << 24) | 0x20 : x < 12 ? (1 << 24) | 0x02 : 0;
        EXPECT_EQ(arena.TriangleFlags[static_cast<std::size_t>(t)], expected) << "triangle " << t;
    }
}

TEST(LevelCompiler, TextureCoordinatesAreWorldPositionsInTexelsAcrossTheFacesMainAxis) {
    LevelDescription level;
    level.AddMaterial("FLOOR", 16);
    level.AddMaterial("WALL", 8);
    level.AddRoom({0, 0, 0}, {4, 6, 3}, 0, 1, 1);
    const CompiledLevel compiled = LevelCompiler::Compile(level);
    const Arena& arena = *compiled.Arena;

    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        const Vector3 facing = Facing(arena, t);
        for (int k = 0; k < 3; ++k) {
            const Vector3 p = Corner(arena, t, k);
            // Texture coordinates are stored per triangle corner, in step with Indices, and not
            // per vertex. A vertex where floor and wall meet can therefore have different ones on
            // each.
            const Formats::TexCoord uv = arena.TexCoords[3 * static_cast<std::size_t>(t) + static_cast<std::size_t>(k)];
            if (facing.Z > 0) {
                EXPECT_EQ(arena.TriangleMaterials[static_cast<std::size_t>(t)], 0);
                // The floor's material has 16 texels per unit, so the corner (4, 6, 0) gets (64,
                // 96).
                EXPECT_EQ(uv, (Formats::TexCoord{p.X * 16, p.Y * 16}));
            } else if (facing.X != 0) {
                // The walls have 8 per unit, and the second coordinate grows as z falls: the
                // corner (4, 6, 3) gets (48, -24).
                EXPECT_EQ(uv, (Formats::TexCoord{p.Y * 8, -p.Z * 8}));
            } else if (facing.Y != 0) {
                EXPECT_EQ(uv, (Formats::TexCoord{p.X * 8, -p.Z * 8}));
            }
        }
    }
}

TEST(LevelCompiler, RefusesDescriptionsItCannotCompileNamingTheSolid) {
    struct Case {
        std::string Name;
        std::function<void(LevelDescription&)> Make;
        std::string Message;
    };
    const Case cases[] = {
        {"unknown material", [](LevelDescription& l) { l.AddBox({0, 0, 0}, {1, 1, 1}, 3); },
         "Solid 0 of level \"LEVEL\" names material 3, which is not one of its 1."},
        {"no volume", [](LevelDescription& l) { l.AddBox({0, 0, 0}, {1, 1, 0}, 0); },
         "Solid 0 of level \"LEVEL\" has corners that do not span a volume."},
        {"too many groups",
         [](LevelDescription& l) {
             // The id has one byte and 0 is taken, which leaves 1 to 255. Solids 0 to 254 use
             // those up, so solid 255 is the first to be refused.
             for (int i = 0; i < 256; ++i) {
                 l.AddBox({0, 0, 0}, {1, 1, 1}, 0).Group = std::to_string(i);
             }
         },
         "Level \"LEVEL\" names more than 255 groups (solid 255, group \"255\")."},
    };
    for (const Case& c : cases) {
        LevelDescription level;
        level.AddMaterial("STONE");
        c.Make(level);
        try {
            LevelCompiler::Compile(level);
            // Reached when Compile returns without throwing. An exception of another type is not
            // caught below and fails the test through the framework.
            ADD_FAILURE() << c.Name << ": compiled";
        } catch (const ArgumentException& e) {
            // The whole message is compared. The cases set no name, so the LEVEL in it is what a
            // new description carries.
            EXPECT_EQ(std::string(e.what()), c.Message) << c.Name;
        }
    }
}

// The bytes of every list of the arena, in order.
std::string ArenaBytes(const Arena& arena) {
    std::string bytes;
    auto add = [&bytes](const auto& list) {
        // Takes the elements as they lie in memory. The list[0] inside sizeof is not evaluated, so
        // an empty list is fine and adds nothing.
        bytes.append(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(list[0]));
    };
    add(arena.Vertices);
    add(arena.Indices);
    add(arena.TriangleMaterials);
    add(arena.TexCoords);
    add(arena.TriangleFlags);
    for (const Arena::Node& node : arena.Nodes) {
        // Nodes are written field by field, which keeps padding bytes out. The bit patterns of the
        // floats also tell 0 from -0, which a comparison by value would not.
        for (float f : {node.Normal.X, node.Normal.Y, node.Normal.Z, node.D}) {
            bytes += std::to_string(std::bit_cast<std::uint32_t>(f)) + ",";
        }
        bytes += fmt::format("{},{},{},{},{},{};", node.Front, node.Back, node.First.Start, node.First.Count,
                             node.Second.Start, node.Second.Count);
    }
    return bytes;
}

TEST(LevelCompiler, ALevelSizedLayoutPassesBothTreeChecksAndCompilesToTheSameBytesTwice) {
    const LevelLayout layout = LevelLayouts::RoomsOnStoreys(LevelLayouts::LevelSized(7));
    const CompiledLevel first = LevelCompiler::Compile(layout.Description);
    // Compiles the very same description again, so a difference in the bytes can come from the
    // compiler alone and not from the layout's generator.
    const CompiledLevel second = LevelCompiler::Compile(layout.Description);
    const Arena& arena = *first.Arena;

    EXPECT_GE(arena.TriangleCount(), 20000);
    EXPECT_LE(arena.TriangleCount(), 30000);
    const BspCheckResult check = BspCheck::Check(arena);
    EXPECT_TRUE(check.Passed()) << check.Describe();
    EXPECT_EQ(Formats::BetaDemo::CountBadNodes(arena), 0);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two long strings of raw bytes.
    EXPECT_TRUE(ArenaBytes(arena) == ArenaBytes(*second.Arena));
}

} // namespace
} // namespace Qor::Authoring
