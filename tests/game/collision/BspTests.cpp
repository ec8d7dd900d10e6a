#include "game/collision/Bsp.h"

#include "bench/BenchArena.h"
#include "runtime/math/Random.h"

#include "CollisionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace Qor::Game::Collision {
namespace {

using Tests::Collision::BoxRoom;
using Tests::Collision::ChainArena;
using Tests::Collision::ChainGeometry;
using Tests::Collision::Face;
using Tests::Collision::Floor;
using Tests::Collision::PlaneFace;
using Tests::Collision::Quad;
using Tests::Collision::ReadArena;
using Tests::Collision::WallFacingMinusX;

constexpr Vector3 PlayerBox{0.6f, 0.6f, 2.5f};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// Room (0, 0, 0) to (40, 30, 12). One ceiling triangle is not solid; after the floor's two
// triangles its node also lists a triangle with a corner outside the vertex list.
std::shared_ptr<Formats::Arena> TestRoom() {
    std::vector<Face> faces = BoxRoom({0, 0, 0}, {40, 30, 12});
    std::rotate(faces.begin(), faces.begin() + 1, faces.end());  // the floor last
    Authoring::GeometryFixture geometry = ChainGeometry(faces);
    geometry.Triangles[0].Trailer = static_cast<std::int32_t>(Bsp::NotSolid);
    Authoring::NodeFixture& floor = geometry.Nodes.back();
    geometry.Triangles.push_back(Authoring::TriangleFixture{0, 1, 30000, 0, {}, 0});
    ++floor.FirstCount;
    ++floor.SecondCount;
    return ReadArena("ROOM", geometry);
}

float DistanceToEdge(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 edge = b - a;
    float t = std::clamp(Vector3::Dot(p - a, edge) / edge.LengthSquared(), 0.0f, 1.0f);
    return Vector3::Distance(p, a + edge * t);
}

// True when the segment crosses the plane of a usable triangle within 1e-4 of one of its edges,
// where the two point-in-triangle tests may round differently.
bool PassesNearEdge(const Formats::Arena& arena, Vector3 from, Vector3 to) {
    for (std::int32_t t = 0; t < arena.TriangleCount(); ++t) {
        if (arena.IsTriangleMarked(t)) {
            continue;
        }
        Vector3 p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = arena.Vertices[static_cast<std::size_t>(arena.Indices[static_cast<std::size_t>(3 * t + k)])];
        }
        Vector3 n = Vector3::Normalize(Vector3::Cross(p[1] - p[0], p[2] - p[0]));
        float sFrom = Vector3::Dot(n, from - p[0]);
        float sTo = Vector3::Dot(n, to - p[0]);
        if (sFrom * sTo >= 0) {
            continue;
        }
        Vector3 point = from + (to - from) * (sFrom / (sFrom - sTo));
        for (int k = 0; k < 3; ++k) {
            if (DistanceToEdge(point, p[k], p[(k + 1) % 3]) < 1e-4f) {
                return true;
            }
        }
    }
    return false;
}

TEST(BspRayCast, RandomSegmentsHitWhatEveryTriangleTestedAloneHits) {
    auto arena = TestRoom();
    Bsp bsp(arena);
    Random random(7);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * random.NextSingle(); };
    int compared = 0;
    int hits[2] = {0, 0};
    for (int k = 0; k < 3000; ++k) {
        Vector3 from{uniform(0.5f, 39.5f), uniform(0.5f, 29.5f), uniform(0.5f, 11.5f)};
        Vector3 to{uniform(-40, 80), uniform(-30, 60), uniform(-24, 36)};
        if (PassesNearEdge(*arena, from, to)) {
            continue;
        }
        ++compared;
        for (int mode : {Bsp::AllSurfaces, Bsp::FloorMode}) {
            Vector3 expectedHit;
            std::int32_t expected = Bench::BruteForceRayCast(*arena, arena->TriangleFlags, from, to,
                                                             mode == Bsp::FloorMode, Bsp::NotSolid, expectedHit);
            Vector3 hit;
            std::int32_t triangle = bsp.RayCast(from, to, mode, hit, 0);
            ASSERT_EQ(triangle, expected) << "segment " << k << " mode " << mode;
            ExpectNear(hit, expectedHit, 1e-3f);
            hits[mode] += triangle >= 0;
        }
    }
    EXPECT_GT(compared, 2900);
    // Most segments leave the room through some face; about a third through floor or ceiling.
    EXPECT_GT(hits[Bsp::AllSurfaces], 2000);
    EXPECT_GT(hits[Bsp::FloorMode], 500);
    EXPECT_LT(hits[Bsp::FloorMode], hits[Bsp::AllSurfaces]);
}

TEST(BspRayCast, SkipsNotSolidTrianglesAndArenaSkipFlagsOnlyWhenAsked) {
    auto arena = ChainArena("BETA", {Floor(0, 0, 10, 10, 0)});
    arena->SkipFlags = 2;
    std::vector<std::int32_t> flags = arena->TriangleFlags;
    Bsp bsp(arena, &flags);
    EXPECT_EQ(bsp.Mask(), Bsp::NotSolid);
    Vector3 from{2, 1, 5};
    Vector3 to{2, 1, -5};
    Vector3 hit;

    EXPECT_EQ(bsp.RayCast(from, to, Bsp::FloorMode, hit, 1), 0);
    ExpectNear(hit, {2, 1, 0});

    flags[0] = 0x02;  // read live from the session's copy
    EXPECT_EQ(bsp.RayCast(from, to, Bsp::FloorMode, hit, 0), 0);
    EXPECT_EQ(bsp.Mask(), Bsp::NotSolid);
    EXPECT_EQ(bsp.RayCast(from, to, Bsp::FloorMode, hit, Bsp::UseArenaMask), -1);
    EXPECT_EQ(bsp.Mask(), Bsp::NotSolid | 2u);
    EXPECT_EQ(hit, to);

    flags[0] = 0x20;
    EXPECT_EQ(bsp.RayCast(from, to, Bsp::AllSurfaces, hit, 0), -1);
    flags[0] = 0x10;  // hidden but solid
    EXPECT_EQ(bsp.RayCast(from, to, Bsp::AllSurfaces, hit, 0), 0);
}

TEST(BspSweepFlags, OnlyTrianglesThatAreNotSolidLetASweepThrough) {
    auto arena = ChainArena("BETA", {Floor(0, 0, 10, 10, 0)});
    arena->SkipFlags = 2;
    std::vector<std::int32_t> flags = arena->TriangleFlags;
    Bsp bsp(arena, &flags);
    // The box around (3, 1) touches only the first triangle of the floor.
    Vector3 end;
    std::int32_t node = -1;
    for (std::int32_t flag : {0x00, 0x02, 0x10}) {
        flags[0] = flag;
        EXPECT_EQ(bsp.Sweep({3, 1, 5}, {3, 1, -5}, PlayerBox, 0, 0, end, node), 0) << flag;
        ExpectNear(end, {3, 1, 2.5f});
    }
    flags[0] = 0x20;
    EXPECT_EQ(bsp.Sweep({3, 1, 5}, {3, 1, -5}, PlayerBox, 0, 0, end, node), -1);
    EXPECT_EQ(end, Vector3(3, 1, -5));
}

TEST(BspRayCast, FloorModeLeavesWallsOutAndPlaneContactIsNoCrossing) {
    auto arena = ChainArena("ROOM", BoxRoom({0, 0, 0}, {40, 30, 12}));
    Bsp bsp(arena);
    Vector3 hit;
    // Only the wall at x = 40 lies on the way.
    EXPECT_EQ(bsp.RayCast({20, 15, 6}, {50, 15, 6}, Bsp::FloorMode, hit, 0), -1);
    EXPECT_EQ(hit, Vector3(50, 15, 6));
    EXPECT_GE(bsp.RayCast({20, 15, 6}, {50, 15, 6}, Bsp::AllSurfaces, hit, 0), 0);
    ExpectNear(hit, {40, 15, 6});
    // Ending on the floor plane, and lying in it, crosses nothing.
    EXPECT_EQ(bsp.RayCast({20, 15, 6}, {20, 15, 0}, Bsp::AllSurfaces, hit, 0), -1);
    EXPECT_EQ(bsp.RayCast({5, 15, 0}, {30, 15, 0}, Bsp::AllSurfaces, hit, 0), -1);
    // Ceilings face down and are found through the second range.
    EXPECT_GE(bsp.RayCast({20, 15, 6}, {20, 15, 20}, Bsp::FloorMode, hit, 0), 0);
    ExpectNear(hit, {20, 15, 12});
}

TEST(BspRayCast, ArenaWithoutNodesHitsNothing) {
    Authoring::GeometryFixture geometry = ChainGeometry({Floor(0, 0, 10, 10, 0)});
    geometry.Nodes.clear();
    Bsp bsp(ReadArena("BARE", geometry));
    Vector3 hit;
    EXPECT_EQ(bsp.RayCast({1, 1, 5}, {1, 1, -5}, Bsp::FloorMode, hit, 0), -1);
    EXPECT_EQ(hit, Vector3(1, 1, -5));
    Vector3 end;
    std::int32_t node = 7;
    EXPECT_EQ(bsp.Sweep({1, 1, 5}, {1, 1, -5}, PlayerBox, 4, 0.75f, end, node), -1);
    EXPECT_EQ(end, Vector3(1, 1, 5));
    EXPECT_EQ(node, -1);
    EXPECT_EQ(bsp.NodeOfTriangle(0), 0);
    EXPECT_FALSE(bsp.TriangleSurface(0, {-1, 5, 0}, {5, 5, 0}));
}

TEST(BspQueries, TheSideOfTheStartChoosesTheRange) {
    // Range 0 of the floor node holds the quad over x 0 to 10, range 1 a triangle over x 20 to 30.
    Authoring::GeometryFixture geometry = ChainGeometry({Floor(0, 0, 10, 10, 0)});
    auto first = static_cast<std::int16_t>(geometry.Vertices.size());
    geometry.Vertices.insert(geometry.Vertices.end(), {{20, 0, 0}, {30, 0, 0}, {20, 10, 0}});
    geometry.Triangles.push_back(Authoring::TriangleFixture{first, static_cast<std::int16_t>(first + 1),
                                                        static_cast<std::int16_t>(first + 2), 0, {}, 0});
    geometry.Nodes[0].SecondStart = 2;
    geometry.Nodes[0].SecondCount = 1;
    Bsp bsp(ReadArena("SIDES", geometry));
    Vector3 end;
    std::int32_t node = -1;
    EXPECT_EQ(bsp.Sweep({3, 1, 5}, {3, 1, -5}, PlayerBox, 0, 0, end, node), 0);
    EXPECT_EQ(bsp.Sweep({3, 1, -5}, {3, 1, 5}, PlayerBox, 0, 0, end, node), -1);
    EXPECT_EQ(bsp.Sweep({22, 2, -5}, {22, 2, 5}, PlayerBox, 0, 0, end, node), 2);
    EXPECT_EQ(bsp.Sweep({22, 2, 5}, {22, 2, -5}, PlayerBox, 0, 0, end, node), -1);
    // Floor mode reads range 0 for a floor from either side; all surfaces fall back on range 1.
    Vector3 hit;
    EXPECT_EQ(bsp.RayCast({3, 1, -5}, {3, 1, 5}, Bsp::FloorMode, hit, 0), 0);
    EXPECT_EQ(bsp.RayCast({22, 2, 5}, {22, 2, -5}, Bsp::FloorMode, hit, 0), -1);
    EXPECT_EQ(bsp.RayCast({22, 2, 5}, {22, 2, -5}, Bsp::AllSurfaces, hit, 0), 2);
}

TEST(BspSweepContacts, TheBoxMustOverlapATriangleWhereItMeetsThePlane) {
    Bsp bsp(ChainArena("FLOOR", {Floor(0, 0, 10, 10, 0)}));
    struct Case {
        Vector3 From;
        Vector3 To;
        std::int32_t Triangle;
        Vector3 End;
    };
    for (const Case& c : {
             // Straight down just beside the floor, and overlapping its edge by 0.1.
             Case{{10.7f, 5, 5}, {10.7f, 5, -5}, -1, {10.7f, 5, -5}},
             Case{{10.5f, 5, 5}, {10.5f, 5, -5}, 0, {10.5f, 5, 2.5f}},
             // Slanting in: beside the floor when its bottom meets the plane, over it when its
             // centre does; the contact point stays where the bottom met the plane.
             Case{{15, 5, 5}, {5, 5, -5}, 0, {12.5f, 5, 2.5f}},
             // Beside the floor at both moments.
             Case{{18, 5, 5}, {12, 5, -5}, -1, {12, 5, -5}},
         }) {
        Vector3 end;
        std::int32_t node = -1;
        EXPECT_EQ(bsp.Sweep(c.From, c.To, PlayerBox, 0, 0, end, node), c.Triangle) << c.From.X;
        ExpectNear(end, c.End);
    }
}

// A floor split over two nodes: the part under the box where its bottom meets the floor plane is
// met first, the part under it where its centre would reach the plane next. That second contact
// lies further along and must not replace the first, or the box sinks through the floor to the
// wall beyond (triangles 0 and 1; the walk meets the chain's faces deepest first).
TEST(BspSweepContacts, AContactWhereTheCentreMeetsThePlaneKeepsANearerOne) {
    Bsp bsp(ChainArena("SPLIT", {WallFacingMinusX(3, -5, 5, -5, 5), Floor(2, -2, 6, 2, 0), Floor(-2, -2, 1.5f, 2, 0)}));
    Vector3 end;
    std::int32_t node = -1;
    const std::int32_t triangle = bsp.Sweep({0, 0, 3.5f}, {4, 0, -0.5f}, PlayerBox, 0, 0, end, node);
    EXPECT_GE(triangle, 4);
    EXPECT_EQ(node, 2);
    ExpectNear(end, {1, 0, 2.5f});
}

// A box resting a hair in front of a tilted plane slides along it, drifting away by less than
// the rounding of the end's distance: the ends say it nears the plane, the movement along the
// normal says it leaves. Where the centre would meet the plane then lies behind the start, and a
// triangle there (far from the box all along the pass) must not stop the box at its start.
struct DriftingAway {
    Vector3 Start;
    Vector3 End;
    // Where the centre meets the plane, behind the start.
    Vector3 Behind;
};

std::optional<DriftingAway> FindDriftingAway(Vector3 normal, float radius) {
    const Vector3 along{0.8f, 0, -0.6f};
    for (int k = 1; k < 64; ++k) {
        float z = -7.5f;
        for (int step = 0; step < k; ++step) {
            z = std::nextafter(z, 0.0f);
        }
        const Vector3 start{10, 0, z};
        for (int j = 1; j < 400; ++j) {
            const Vector3 end = start + along * 2.0f + normal * (static_cast<float>(j) * 1e-8f);
            const float s0 = Vector3::Dot(normal, start);
            const float s1 = Vector3::Dot(normal, end);
            const float g = Vector3::Dot(normal, end - start);
            const float t2 = -s0 / g;
            if (s0 > 0 && s0 < radius && s1 <= s0 && g > 0 && t2 < -3 && t2 > -40) {
                return DriftingAway{start, end, start + (end - start) * t2};
            }
        }
    }
    return std::nullopt;
}

TEST(BspSweepContacts, APlaneMetBehindTheStartNeverStopsTheBox) {
    const Vector3 normal{0.6f, 0, 0.8f};
    const std::optional<DriftingAway> drift = FindDriftingAway(normal, 0.6f * PlayerBox.X + 0.8f * PlayerBox.Z);
    ASSERT_TRUE(drift);
    const Vector3 a = drift->Behind, u{0.8f, 0, -0.6f}, v{0, 1, 0};
    const Face face = PlaneFace(normal, {0, 0, 0}, {{a - u * 0.3f - v * 0.3f, a + u * 0.3f - v * 0.3f, a + v * 0.3f}});
    for (Bsp::Search search : {Bsp::Search::Indexed, Bsp::Search::EveryTriangle}) {
        Bsp bsp(ChainArena("DRIFT", {face}), nullptr, search);
        Vector3 end;
        std::int32_t node = -1;
        EXPECT_EQ(bsp.Sweep(drift->Start, drift->End, PlayerBox, 0, 0, end, node), -1);
        EXPECT_EQ(end, drift->End);
    }
}

TEST(BspQueries, MarkedTrianglesNeverStopARayOrASweep) {
    // The floor node lists only a triangle whose corner lies outside the vertex list.
    Authoring::GeometryFixture geometry = ChainGeometry({Floor(0, 0, 10, 10, 0)});
    geometry.Triangles[0].C = 999;
    geometry.Nodes[0].FirstCount = geometry.Nodes[0].SecondCount = 1;
    auto arena = ReadArena("MARKED", geometry);
    ASSERT_TRUE(arena->IsTriangleMarked(0));
    Bsp bsp(arena);
    Vector3 hit;
    EXPECT_EQ(bsp.RayCast({1, 1, 5}, {1, 1, -5}, Bsp::AllSurfaces, hit, 0), -1);
    Vector3 end;
    std::int32_t node = -1;
    EXPECT_EQ(bsp.Sweep({1, 1, 5}, {1, 1, -5}, PlayerBox, 4, 0.75f, end, node), -1);
    EXPECT_EQ(end, Vector3(1, 1, -5));
    EXPECT_FALSE(bsp.TriangleSurface(0, {-1, 1, 0}, {5, 1, 0}));
}

TEST(BspTree, ChildrenLeadingBackUpThePathAreDropped) {
    // 0 -> front 1 -> front 2 -> front 0 (a loop) and back 2 (itself); 0 -> back 2 again is a
    // second way into a finished node, not a loop.
    Authoring::GeometryFixture geometry = ChainGeometry({Floor(0, 0, 10, 10, 0), Floor(0, 0, 10, 10, 1),
                                                     Floor(0, 0, 10, 10, 2)});
    geometry.Nodes[0].Back = 2;
    geometry.Nodes[2].Front = 0;
    geometry.Nodes[2].Back = 2;
    geometry.Nodes[1].Back = 40;  // outside the tree: marked by the reader
    Bsp bsp(ReadArena("LOOP", geometry));
    EXPECT_EQ(bsp.FrontOf(0), 1);
    EXPECT_EQ(bsp.BackOf(0), 2);
    EXPECT_EQ(bsp.FrontOf(1), 2);
    EXPECT_EQ(bsp.BackOf(1), -1);
    EXPECT_EQ(bsp.FrontOf(2), -1);
    EXPECT_EQ(bsp.BackOf(2), -1);
    Vector3 hit;
    EXPECT_GE(bsp.RayCast({5, 5, 10}, {5, 5, -10}, Bsp::FloorMode, hit, 0), 0);
    ExpectNear(hit, {5, 5, 2});
    EXPECT_EQ(bsp.RayCast({50, 5, 10}, {50, 5, -10}, Bsp::FloorMode, hit, 0), -1);
    Vector3 end;
    std::int32_t node = -1;
    EXPECT_GE(bsp.Sweep({5, 5, 10}, {5, 5, -10}, PlayerBox, 4, 0.75f, end, node), 0);
    EXPECT_EQ(bsp.Sweep({50, 5, 10}, {50, 5, -10}, PlayerBox, 4, 0.75f, end, node), -1);
}

// Forty-eight floors, each node's two children the next one: 2^47 ways down to the last. The
// tree keeps only the first way into each node, and the queries end with the top floor.
TEST(BspTree, SubtreesSharedOverAndOverAreKeptOnce) {
    std::vector<Face> floors;
    for (int z = 0; z < 48; ++z) {
        floors.push_back(Floor(0, 0, 10, 10, static_cast<float>(z)));
    }
    Authoring::GeometryFixture geometry = ChainGeometry(floors);
    for (std::size_t i = 0; i + 1 < geometry.Nodes.size(); ++i) {
        geometry.Nodes[i].Back = static_cast<std::int16_t>(i + 1);
    }
    Bsp bsp(ReadArena("SHARED", geometry));
    std::vector<int> waysIn(48, 0);
    for (std::int32_t i = 0; i < bsp.NodeCount(); ++i) {
        for (std::int32_t child : {bsp.FrontOf(i), bsp.BackOf(i)}) {
            if (child >= 0) {
                ++waysIn[static_cast<std::size_t>(child)];
            }
        }
    }
    for (std::int32_t i = 1; i < 48; ++i) {
        ASSERT_EQ(waysIn[static_cast<std::size_t>(i)], 1) << i;
    }
    Vector3 hit;
    EXPECT_GE(bsp.RayCast({5, 5, 100}, {5, 5, -10}, Bsp::FloorMode, hit, 0), 0);
    ExpectNear(hit, {5, 5, 47});
    Vector3 end;
    std::int32_t node = -1;
    EXPECT_GE(bsp.Sweep({5, 5, 100}, {5, 5, -10}, PlayerBox, 4, 0.75f, end, node), 0);
    EXPECT_EQ(node, 47);
    ExpectNear(end, {5, 5, 47 + PlayerBox.Z}, 0.05f);
}

// A room for sweeps: (0, 0, 0) to (20, 20, 10).
class BspSweep : public ::testing::Test {
protected:
    BspSweep() : bsp_(ChainArena("ROOM", BoxRoom({0, 0, 0}, {20, 20, 10}))) {}

    std::int32_t Sweep(Vector3 from, Vector3 to, int passes, float factor) {
        contacts_.clear();
        return bsp_.Sweep(from, to, PlayerBox, passes, factor, end_, node_,
                          [this](Bsp::Contact contact) { contacts_.push_back(contact); });
    }

    Bsp bsp_;
    Vector3 end_;
    std::int32_t node_ = -1;
    std::vector<Bsp::Contact> contacts_;
};

TEST_F(BspSweep, StandingStillGoesNowhere) {
    EXPECT_EQ(Sweep({10, 10, 5}, {10, 10, 5}, 4, 0.75f), -1);
    EXPECT_EQ(end_, Vector3(10, 10, 5));
    EXPECT_EQ(node_, -1);
    EXPECT_TRUE(contacts_.empty());
}

TEST_F(BspSweep, HeadOnIntoAWallStopsAtTheContact) {
    std::int32_t triangle = Sweep({10, 10, 5}, {25, 10, 5}, 4, 0.75f);
    EXPECT_GE(triangle, 0);
    EXPECT_EQ(node_, 3);  // the wall at x = 20
    ExpectNear(end_, {19.4f, 10, 5});
    ASSERT_EQ(contacts_.size(), 1u);
    EXPECT_TRUE(contacts_[0].Stopped);
    EXPECT_EQ(contacts_[0].Triangle, triangle);
    EXPECT_EQ(contacts_[0].Node, 3);
    ExpectNear(contacts_[0].Point, end_);
}

TEST_F(BspSweep, ABoxWithinItsRadiusOfThePlaneTouchesAtTheStart) {
    EXPECT_GE(Sweep({19.7f, 10, 5}, {20.7f, 10, 5}, 0, 0), 0);
    EXPECT_EQ(end_, Vector3(19.7f, 10, 5));
}

TEST_F(BspSweep, GlancingIntoAWallSlidesAlongIt) {
    // 39.8 degrees from the wall's normal: its square normal part (144) is below 0.75 x 244.
    EXPECT_EQ(Sweep({10, 5, 5}, {22, 15, 5}, 4, 0.75f), -1);
    ExpectNear(end_, {19.39f, 15, 5});
    EXPECT_EQ(node_, -1);
    ASSERT_EQ(contacts_.size(), 1u);
    EXPECT_FALSE(contacts_[0].Stopped);
    ExpectNear(contacts_[0].Point, {19.4f, 5 + 10 * 9.4f / 12, 5});
    // Without passes the same movement stops at the contact.
    EXPECT_GE(Sweep({10, 5, 5}, {22, 15, 5}, 0, 0.75f), 0);
    ExpectNear(end_, {19.4f, 5 + 10 * 9.4f / 12, 5});
    ASSERT_EQ(contacts_.size(), 1u);
    EXPECT_TRUE(contacts_[0].Stopped);
}

TEST_F(BspSweep, ThirtyDegreesFromTheNormalDecidesBetweenStoppingAndSliding) {
    struct Case {
        float Degrees;
        bool Slides;
    };
    for (Case c : {Case{10, false}, Case{25, false}, Case{35, true}, Case{45, true}}) {
        float radians = c.Degrees * 3.14159265f / 180;
        std::int32_t triangle = Sweep({10, 5, 5}, {10 + 20 * std::cos(radians), 5 + 20 * std::sin(radians), 5}, 4, 0.75f);
        ASSERT_FALSE(contacts_.empty()) << c.Degrees;
        EXPECT_EQ(contacts_[0].Node, 3) << c.Degrees;
        EXPECT_EQ(!contacts_[0].Stopped, c.Slides) << c.Degrees;
        EXPECT_EQ(triangle >= 0, !c.Slides) << c.Degrees;
        EXPECT_NEAR(end_.X, c.Slides ? 19.39f : 19.4f, 1e-4f) << c.Degrees;
    }
}

TEST_F(BspSweep, ACornerSlidesAlongBothWalls) {
    // The wall at y = 20 comes first and the box slides along it into the wall at x = 20, then
    // along that one, and ends in the corner.
    EXPECT_EQ(Sweep({15, 15, 5}, {30, 40, 5}, 4, 0.75f), -1);
    ExpectNear(end_, {19.39f, 19.39f, 5});
    ASSERT_EQ(contacts_.size(), 2u);
    EXPECT_EQ(contacts_[0].Node, 5);
    EXPECT_EQ(contacts_[1].Node, 3);
    EXPECT_FALSE(contacts_[0].Stopped);
    EXPECT_FALSE(contacts_[1].Stopped);
}

TEST_F(BspSweep, OnAFloorTheRestOfTheMovementFollowsTheFloor) {
    EXPECT_EQ(Sweep({10, 10, 5}, {14, 10, -1}, 4, 0.75f), -1);
    ExpectNear(end_, {14, 10, 2.51f});
    ASSERT_EQ(contacts_.size(), 1u);
    EXPECT_FALSE(contacts_[0].Stopped);
    EXPECT_EQ(contacts_[0].Node, 0);
    ExpectNear(contacts_[0].Point, {10 + 4 * 2.5f / 6, 10, 2.5f});
}

TEST(BspSweepSlope, ASteepSlopeSlidesSidewaysWithoutClimbing) {
    // A slope rising toward +x: normal (-0.8, 0, 0.6) through (20, 0, 0).
    Vector3 n{-0.8f, 0, 0.6f};
    Face slope = PlaneFace(n, {20, 0, 0}, Quad({10, -20, -7.5f}, {10, 40, -7.5f}, {40, 40, 15}, {40, -20, 15}));
    Bsp bsp(ChainArena("SLOPE", {slope}));
    auto side = [&](Vector3 p) { return Vector3::Dot(n, p) + 16; };
    float radius = 0.8f * 0.6f + 0.6f * 2.5f;
    Vector3 end;
    std::int32_t node = -1;
    std::vector<Bsp::Contact> contacts;
    // Mostly along y, pushing into the slope: its square normal part is under the limit.
    bsp.Sweep({10, 10, 3}, {20, 30, 3}, PlayerBox, 4, 0.75f, end, node,
              [&](Bsp::Contact contact) { contacts.push_back(contact); });
    ASSERT_FALSE(contacts.empty());
    EXPECT_FALSE(contacts[0].Stopped);
    EXPECT_FLOAT_EQ(end.Z, 3);
    EXPECT_GT(end.Y, 29);
    EXPECT_GE(side(end), radius - 1e-3f);
}

TEST(BspLookUps, NodeOfTriangleAndTriangleSurface) {
    // Node 0 holds triangles 0 and 1 in both ranges; node 1 lists triangles 2, 3 in range 1 only.
    Authoring::GeometryFixture geometry = ChainGeometry({Floor(0, 0, 10, 10, 0), Floor(10, 0, 20, 10, 0)});
    geometry.Nodes[1].FirstCount = 0;
    geometry.Triangles.push_back(Authoring::TriangleFixture{0, 1, 2, 0, {}, 0});  // listed by no node
    Bsp bsp(ReadArena("TILES", geometry));
    EXPECT_EQ(bsp.NodeOfTriangle(1), 0);
    EXPECT_EQ(bsp.NodeOfTriangle(3), 1);
    EXPECT_EQ(bsp.NodeOfTriangle(4), 0);
    EXPECT_EQ(bsp.NodeOfTriangle(-1), 0);

    // Triangles 2 (10,0)-(20,0)-(20,10) and 3 (10,0)-(20,10)-(10,10); from (12, 2) to (12, 20)
    // the segment crosses the diagonal at y = 2 and the far edge y = 10: the farther one counts.
    std::optional<Bsp::Surface> surface = bsp.TriangleSurface(2, {12, 2, 0}, {12, 20, 0});
    ASSERT_TRUE(surface);
    ExpectNear(surface->Point, {12, 10, 0});
    ExpectNear(surface->Edge, {-10, 0, 0});
    // A segment that meets no edge.
    EXPECT_FALSE(bsp.TriangleSurface(2, {12, 3, 0}, {13, 3.5f, 0}));
}

TEST(BspLookUps, TriangleSurfaceInterpolatesHeightAlongTheEdge) {
    Face ramp = PlaneFace(Vector3::Normalize({0, -1, 1}), {0, 0, 0}, {{Vector3{0, 0, 0}, {10, 0, 0}, {0, 10, 10}}});
    Bsp bsp(ChainArena("RAMP", {ramp}));
    // Crosses only edge 2, from (0, 10, 10) to (0, 0, 0), at y = 4.
    std::optional<Bsp::Surface> surface = bsp.TriangleSurface(0, {-1, 4, 0}, {1, 4, 0});
    ASSERT_TRUE(surface);
    ExpectNear(surface->Point, {0, 4, 4});
    ExpectNear(surface->Edge, {0, -10, -10});
}

TEST(BspConstruction, RefusesFlagsOfAnotherSize) {
    auto arena = ChainArena("ROOM", {Floor(0, 0, 10, 10, 0)});
    std::vector<std::int32_t> flags(5, 0);
    EXPECT_THROW(Bsp(arena, &flags), ArgumentException);
}

TEST(BenchArena, HasTheAgreedShape) {
    auto arena = Bench::BenchArena::Build();
    EXPECT_EQ(arena->TriangleCount(), 20000);
    EXPECT_EQ(arena->Vertices.size(), 25000u);
    ASSERT_EQ(arena->Nodes.size(), 5000u);
    EXPECT_EQ(arena->Materials, std::vector<std::string>{"FLOOR"});
    Bsp bsp(arena);
    // Depth and order: every node's triangles are 4k to 4k + 3, all facing up along the node's
    // normal (range 0, none in range 1), front subtrees lie higher.
    std::vector<std::pair<std::int32_t, int>> stack{{0, 1}};
    int depth = 0;
    std::vector<float> heights;
    while (!stack.empty()) {
        auto [k, level] = stack.back();
        stack.pop_back();
        depth = std::max(depth, level);
        const Formats::Arena::Node& node = arena->Nodes[static_cast<std::size_t>(k)];
        EXPECT_EQ(node.First.Start, 4 * k);
        EXPECT_EQ(node.First.Count, 4);
        EXPECT_EQ(node.Second.Count, 0);
        heights.push_back(-node.D);
        for (std::int32_t child : {bsp.FrontOf(k), bsp.BackOf(k)}) {
            if (child >= 0) {
                float childHeight = -arena->Nodes[static_cast<std::size_t>(child)].D;
                EXPECT_EQ(childHeight > -node.D, child == bsp.FrontOf(k));
                stack.emplace_back(child, level + 1);
            }
        }
    }
    EXPECT_EQ(depth, 13);
    EXPECT_EQ(heights.size(), 5000u);
    std::sort(heights.begin(), heights.end());
    EXPECT_EQ(std::adjacent_find(heights.begin(), heights.end()), heights.end());
}

TEST(BenchArena, FloorProbesFindTheTileUnderThem) {
    auto arena = Bench::BenchArena::Build();
    Bsp bsp(arena);
    Random random(1);
    for (int k = 0; k < 200; ++k) {
        float x = random.NextSingle() * 1000;
        float y = random.NextSingle() * 500;
        auto i = static_cast<std::int32_t>(x / 10);
        auto j = static_cast<std::int32_t>(y / 10);
        float h = Bench::BenchArena::TileHeight(i, j);
        for (float above : {0.0005f, 100.0f}) {
            Vector3 from{x, y, h + above};
            Vector3 to{x, y, h + above - 200};
            Vector3 hit;
            Vector3 expectedHit;
            std::int32_t triangle = bsp.RayCast(from, to, Bsp::FloorMode, hit, 0);
            std::int32_t expected =
                Bench::BruteForceRayCast(*arena, arena->TriangleFlags, from, to, true, Bsp::NotSolid, expectedHit);
            ASSERT_GE(triangle, 0);
            EXPECT_EQ(triangle / 4, expected / 4);
            EXPECT_NEAR(hit.Z, h, 1e-4f);
        }
    }
}

} // namespace
} // namespace Qor::Game::Collision

namespace Qor::Game::Collision {
namespace {

// The quad from a along du and dv cut into nu x nv tiles of two triangles each, every fifth one
// split into slivers at a third of its width.
std::vector<Tests::Collision::Triangle> Tiled(Vector3 a, Vector3 du, Vector3 dv, int nu, int nv) {
    std::vector<Tests::Collision::Triangle> triangles;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            const Vector3 p = a + du * static_cast<float>(i) + dv * static_cast<float>(j);
            const Vector3 q = p + du;
            const Vector3 r = p + du + dv;
            const Vector3 s = p + dv;
            if ((i + j) % 5 == 0) {
                const Vector3 m = p + du * 0.0001f + dv;
                triangles.insert(triangles.end(), {{p, q, r}, {p, r, m}, {p, m, s}});
            } else {
                triangles.insert(triangles.end(), {{p, q, r}, {p, r, s}});
            }
        }
    }
    return triangles;
}

// Two storeys of a tiled room with a ramp between them: floors, walls, a ceiling, a one-sided
// landing and the ramp, every face with many triangles in its node; some triangles not solid.
std::shared_ptr<Formats::Arena> TiledStoreys() {
    const std::vector<Face> faces = {
        PlaneFace({0, 0, 1}, {0, 0, 0}, Tiled({0, 0, 0}, {2.5f, 0, 0}, {0, 2.5f, 0}, 24, 16)),
        PlaneFace({0, 0, -1}, {0, 0, 24}, Tiled({0, 0, 24}, {0, 2.5f, 0}, {2.5f, 0, 0}, 16, 24)),
        PlaneFace({0, 0, 1}, {0, 0, 12}, Tiled({0, 20, 12}, {2, 0, 0}, {0, 2, 0}, 30, 10)),
        PlaneFace({1, 0, 0}, {0, 0, 0}, Tiled({0, 0, 0}, {0, 0, 3}, {0, 2.5f, 0}, 8, 16)),
        PlaneFace({-1, 0, 0}, {60, 0, 0}, Tiled({60, 0, 0}, {0, 2.5f, 0}, {0, 0, 3}, 16, 8)),
        PlaneFace({0, 1, 0}, {0, 0, 0}, Tiled({0, 0, 0}, {2.5f, 0, 0}, {0, 0, 3}, 24, 8)),
        PlaneFace({0, -1, 0}, {0, 40, 0}, Tiled({0, 40, 0}, {0, 0, 3}, {2.5f, 0, 0}, 8, 24)),
        PlaneFace(Vector3::Normalize({0, -0.6f, 1}), {0, 0, 0}, Tiled({10, 0, 0}, {2, 0, 0}, {0, 2, 1.2f}, 10, 10)),
    };
    auto geometry = ChainGeometry(faces);
    for (std::size_t t = 0; t < geometry.Triangles.size(); t += 7) {
        geometry.Triangles[t].Trailer = static_cast<std::int32_t>(Bsp::NotSolid);
    }
    for (std::size_t t = 3; t < geometry.Triangles.size(); t += 11) {
        geometry.Triangles[t].Trailer = 0x02;
    }
    geometry.Triangles[40].A = 30000; // a corner outside the vertex list
    std::shared_ptr<Formats::Arena> arena = ReadArena("STOREYS", geometry);
    arena->SkipFlags = 2;
    return arena;
}

// Equal to the bit, so that two ends that are not numbers compare equal.
bool SameBits(Vector3 a, Vector3 b) {
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

struct SweepOutcome {
    std::int32_t Triangle = -1;
    Vector3 End;
    std::int32_t Node = -1;
    std::vector<Bsp::Contact> Contacts;

    bool operator==(const SweepOutcome& other) const {
        const auto same = [](const Bsp::Contact& a, const Bsp::Contact& b) {
            return a.Node == b.Node && a.Triangle == b.Triangle && SameBits(a.Point, b.Point) && a.Stopped == b.Stopped;
        };
        return Triangle == other.Triangle && SameBits(End, other.End) && Node == other.Node &&
               std::equal(Contacts.begin(), Contacts.end(), other.Contacts.begin(), other.Contacts.end(), same);
    }
};

SweepOutcome SweepOf(Bsp& bsp, Vector3 start, Vector3 end, Vector3 extents, int passes, float factor) {
    SweepOutcome outcome;
    outcome.Triangle = bsp.Sweep(start, end, extents, passes, factor, outcome.End, outcome.Node,
                                 [&](Bsp::Contact contact) { outcome.Contacts.push_back(contact); });
    return outcome;
}

TEST(BspIndex, RaysAndSweepsFindWhatTestingEveryTriangleFinds) {
    const auto arena = TiledStoreys();
    std::vector<std::int32_t> flags = arena->TriangleFlags;
    Bsp indexed(arena, &flags);
    Bsp everyTriangle(arena, &flags, Bsp::Search::EveryTriangle);
    Random random(82);
    const auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * random.NextSingle(); };
    // Points of the room, a fifth of them on the tile grid, where triangles meet.
    const auto place = [&] {
        Vector3 p{uniform(-2, 62), uniform(-2, 42), uniform(-2, 26)};
        if (random.Next(5) == 0) {
            p = {std::round(p.X / 2.5f) * 2.5f, std::round(p.Y / 2.5f) * 2.5f, std::round(p.Z / 3) * 3};
        }
        return p;
    };
    int rayHits = 0;
    int sweepHits = 0;
    for (int k = 0; k < 4000; ++k) {
        if (k % 500 == 0) {
            flags[static_cast<std::size_t>(random.Next(arena->TriangleCount()))] ^= static_cast<std::int32_t>(Bsp::NotSolid);
        }
        Vector3 from = place();
        Vector3 to = random.Next(3) == 0 ? Vector3{from.X, from.Y, uniform(-5, 30)} : place();
        for (const int mode : {Bsp::AllSurfaces, Bsp::FloorMode}) {
            const int useMask = random.Next(2);
            Vector3 expectedHit;
            Vector3 hit;
            const std::int32_t expected = everyTriangle.RayCast(from, to, mode, expectedHit, useMask);
            ASSERT_EQ(indexed.RayCast(from, to, mode, hit, useMask), expected) << "ray " << k << " mode " << mode;
            ASSERT_EQ(hit, expectedHit) << "ray " << k;
            rayHits += expected >= 0;
        }
        const Vector3 extents = random.Next(4) == 0 ? Vector3{} : Vector3{uniform(0, 3), uniform(0, 3), uniform(0, 3)};
        const int passes = random.Next(5);
        const float factor = random.Next(2) == 0 ? 0.75f : 0.0f;
        const SweepOutcome expected = SweepOf(everyTriangle, from, to, extents, passes, factor);
        ASSERT_EQ(SweepOf(indexed, from, to, extents, passes, factor), expected) << "sweep " << k;
        sweepHits += expected.Triangle >= 0;
    }
    EXPECT_GT(rayHits, 3000) << "most rays hit something";
    EXPECT_GT(sweepHits, 1500);
    for (std::int32_t t = -1; t <= arena->TriangleCount(); ++t) {
        ASSERT_EQ(indexed.NodeOfTriangle(t), everyTriangle.NodeOfTriangle(t)) << t;
    }
}

TEST(BspIndex, PointsAndBoxesThatAreNotNumbersTestEveryTriangle) {
    const auto arena = TiledStoreys();
    Bsp indexed(arena);
    Bsp everyTriangle(arena, nullptr, Bsp::Search::EveryTriangle);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* What;
        Vector3 From;
        Vector3 To;
        Vector3 Extents;
    };
    const std::vector<Case> cases = {
        {"a box of no number", {10, 10, 5}, {10, 10, -5}, {nan, 1, 1}},
        {"an endless box", {10, 10, 5}, {10, 10, -5}, {inf, inf, inf}},
        {"an end of no number", {10, 10, 5}, {nan, 10, -5}, {1, 1, 1}},
        {"an endless end", {10, 10, 5}, {10, inf, -5}, {1, 1, 1}},
        {"far beyond the room", {1e30f, 1e30f, 5}, {1e30f, 1e30f, -5}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Vector3 hit;
        Vector3 expectedHit;
        EXPECT_EQ(indexed.RayCast(c.From, c.To, Bsp::AllSurfaces, hit, 0),
                  everyTriangle.RayCast(c.From, c.To, Bsp::AllSurfaces, expectedHit, 0))
            << c.What;
        EXPECT_EQ(SweepOf(indexed, c.From, c.To, c.Extents, 2, 0.75f), SweepOf(everyTriangle, c.From, c.To, c.Extents, 2, 0.75f))
            << c.What;
    }
}

} // namespace
} // namespace Qor::Game::Collision
