// Debris: the cap of flying pieces, placement at rest, bounces, the splitting of shattered
// triangles and their flight, the reuse of spare pieces, trail puffs, broken model parts and the
// order of the random draws. Callbacks are bound by hand to a box room's collision tree.

#include "BehaviourWorld.h"

#include "fixtures/ObjectModels.h"
#include "game/objects/QorObject.h"
#include "game/scripts/behaviours/Debris.h"
#include "runtime/math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Qor::Tests::Behaviours {
namespace {

using Game::Objects::QorObject;
using Game::Scripts::Debris;
using Game::Scripts::RayHit;
using Game::Scripts::ToRadians;

// The z speed a piece loses per tick, in units per tick. At 30 ticks a second this is about 64
// units per second squared.
constexpr float Gravity = 0.071111f;

struct DebrisRig {
    // The generator is shared with the debris, so a test can compare its next draw with that of a
    // fresh generator and learn how many draws were used.
    explicit DebrisRig(std::int32_t seed = 3) : random(std::make_shared<Random>(seed)) {
        debris = std::make_shared<Debris>(random);
        debris->raycast = world.RayCallback();
    }
    // Declared first and therefore destroyed last, so the world outlives the debris that holds its
    // ray callback.
    ArenaWorld world;
    std::shared_ptr<Random> random;
    std::shared_ptr<Debris> debris;
};

void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
    // Near 50 neighbouring floats lie about 4e-6 apart, so this tolerance admits only a few
    // rounding steps.
    EXPECT_NEAR(actual.X, expected.X, 1e-5f) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-5f) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-5f) << what;
}

TEST(DebrisTest, SpawningStopsAtSixHundredFlyingPieces) {
    DebrisRig rig;
    // The arguments after the point are the count, the size, the palette base and span, the speed
    // factor and the mode. Flying and spare pieces together make 600, so 590 in flight leave 10 in
    // the pool.
    rig.debris->Spawn("ROOM", {50, 50, 20}, 590, 1, 48, 16, 1, 0);
    ASSERT_EQ(rig.debris->pieces.size(), 590u);
    EXPECT_EQ(rig.debris->pool.size(), 10u);
    // Sixteen are asked for but only 10 spares exist; the request is cut short instead of being
    // refused.
    rig.debris->Spawn("ROOM", {50, 50, 20}, 16, 1, 48, 16, 1, 0);
    EXPECT_EQ(rig.debris->pieces.size(), 600u);
    EXPECT_TRUE(rig.debris->pool.empty());
    rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 1, 48, 16, 1, 0);
    EXPECT_EQ(rig.debris->pieces.size(), 600u);

    // One piece expiring this tick admits one new piece from the next spawn on.
    for (const Debris::PiecePtr& piece : rig.debris->pieces) {
        // Equal lifetimes well above one tick make sure that piece 123 alone expires in the update
        // below.
        piece->lifetime = 50;
    }
    rig.debris->pieces[123]->lifetime = 1;
    rig.debris->Update(1);
    EXPECT_EQ(rig.debris->pieces.size(), 599u);
    rig.debris->Spawn("ROOM", {50, 50, 20}, 5, 1, 48, 16, 1, 0);
    EXPECT_EQ(rig.debris->pieces.size(), 600u);

    // Nothing for a count of 0 or less, and no draws either.
    DebrisRig other;
    other.debris->Spawn("ROOM", {}, 0, 1, 48, 16, 1, 0);
    other.debris->Spawn("ROOM", {}, -4, 1, 48, 16, 1, 0);
    EXPECT_TRUE(other.debris->pieces.empty());
    // An untouched generator still yields the first number of its seed, which shows that the two
    // calls above drew nothing.
    EXPECT_EQ(other.random->Next(), Random(3).Next());
}

TEST(DebrisTest, ATetrahedronTakesItsDrawsInOrder) {
    // The first draws of Next(32768) of a generator seeded with 1.
    const float d[] = {8148,  3628,  15303, 25283, 21545, 14181, 11602, 30928, 3318,  21051, 938,   8127, 10489,
                       32432, 22351, 21459, 9264,  20163, 23076, 22996, 31122, 3060,  5272,  12516, 26147};
    DebrisRig rig(1);
    rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 2.0f, 48, 16, 1.5f, 0);
    ASSERT_EQ(rig.debris->pieces.size(), 1u);
    const Debris::Piece& piece = *rig.debris->pieces.front();
    EXPECT_EQ(piece.arena, "ROOM");
    EXPECT_EQ(piece.paletteBase, 48);
    EXPECT_EQ(piece.paletteSpan, 16);

    // The first draw scales the whole piece to between 0.5 and 1.5 times the size. Here 8148 gives
    // about 0.749, and times 2 that is 1.497.
    const float o = ((d[0] - 16384) / 32768 + 1) * 2.0f;
    // Each coordinate of a corner is shifted by at most 0.32768 before scaling, so the corners
    // stay near their base places at distances of 0.5 along the axes.
    auto j = [&](int k) { return (d[k] - 16384) * 0.00002f; };
    const Vector3 c0 = Vector3{j(1), j(2), j(3) + 0.5f} * o;
    const Vector3 c1 = Vector3{j(4) + 0.5f, j(5), j(6) - 0.5f} * o;
    const Vector3 c2 = Vector3{j(7) - 0.5f, j(8) + 0.5f, j(9) - 0.5f} * o;
    const Vector3 c3 = Vector3{j(10) - 0.5f, j(11) - 0.5f, j(12) - 0.5f} * o;
    // Four faces of three corners each, stored without an index list. Every edge is shared by two
    // faces that run along it in opposite directions, so the winding is consistent; swapping two
    // corners of one face would turn it inside out.
    const std::vector<Vector3> corners = {c0, c2, c1, c0, c3, c2, c0, c1, c3, c1, c2, c3};
    ASSERT_EQ(piece.corners.size(), 12u);
    for (std::size_t k = 0; k < 12; ++k) {
        ExpectNear(piece.corners[k], corners[k], "corner");
    }
    // A tetrahedron is coloured from the palette range checked above, so its texture data must be
    // empty.
    EXPECT_TRUE(piece.textureIndices.empty());
    EXPECT_TRUE(piece.texelCoordinates.empty());
    EXPECT_FALSE(piece.textureNames);

    // Draws 13 to 15 place the piece within 1 unit sideways and half a unit vertically. The 32432
    // for x, for example, gives 50.98.
    ExpectNear(piece.position,
               Vector3{50 + (d[13] - 16384) / 16384, 50 + (d[14] - 16384) / 16384, 20 + (d[15] - 16384) / 32768},
               "offset");
    // Sideways speeds lie within 1 either way, but z is centred on 2048 and runs from -0.125 to
    // almost 1.875, so most pieces start upwards. The speed factor of 1.5 then applies to all
    // three axes.
    ExpectNear(piece.velocity,
               Vector3{(d[16] - 16384) / 16384, (d[17] - 16384) / 16384, (d[18] - 2048) / 16384} * 1.5f, "velocity");
    // The spin is centred on 16834.
    const float step = 28.0f / 32768.0f;
    // The draws are taken as yaw, pitch and roll, in degrees. The step turns a draw into roughly
    // -14.4 to 13.6 degrees, so the range is not quite symmetric.
    const Quaternion spin = Quaternion::CreateFromYawPitchRoll(
        ToRadians((d[19] - 16834) * step), ToRadians((d[20] - 16834) * step), ToRadians((d[21] - 16834) * step));
    EXPECT_NEAR(piece.spin.X, spin.X, 1e-6f);
    EXPECT_NEAR(piece.spin.Y, spin.Y, 1e-6f);
    EXPECT_NEAR(piece.spin.Z, spin.Z, 1e-6f);
    EXPECT_NEAR(piece.spin.W, spin.W, 1e-6f);
    // The shift leaves 0 to 63, so lifetimes run from 60 to 123 ticks; 5272 gives 10 and thus 70.
    EXPECT_EQ(piece.lifetime, (static_cast<int>(d[22]) >> 9) + 60);
    // Next(4) of 12516 is 1: no trail and no further draw for it.
    EXPECT_EQ(piece.trailInterval, 0);
    // Finding draw 24 next proves that the piece used exactly the 24 draws before it. An extra or
    // missing draw would shift the results of everything spawned later from the same generator.
    EXPECT_EQ(rig.random->Next(32768), static_cast<int>(d[24]));
    EXPECT_EQ(piece.rotation, Quaternion::Identity());
    EXPECT_FALSE(piece.hasPrevious);
}

TEST(DebrisTest, ModeOnePlacesAPieceExactlyAtRestAndItThenFalls) {
    DebrisRig rig;
    rig.debris->raycast = nullptr;
    // This mode leaves out the random offset and the starting velocity, which lets other tests set
    // up an exact flight by hand.
    rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
    const Debris::Piece& piece = *rig.debris->pieces.front();
    EXPECT_EQ(piece.position, (Vector3{50, 50, 20}));
    EXPECT_EQ(piece.velocity, Vector3::Zero());
    rig.debris->Update(1);
    // The move uses the speed from before gravity is added, so the first update changes only the
    // velocity and the fall shows one tick later.
    EXPECT_EQ(piece.position, (Vector3{50, 50, 20}));
    EXPECT_FLOAT_EQ(piece.velocity.Z, -Gravity);
    rig.debris->Update(1);
    EXPECT_FLOAT_EQ(piece.position.Z, 20 - Gravity);
    EXPECT_TRUE(piece.hasPrevious);
    // The previous position is the one before the latest move, not the spawn point as such; here
    // the two agree because the first update did not move the piece.
    EXPECT_EQ(piece.previousPosition, (Vector3{50, 50, 20}));
}

// A bounce leaves a piece on the surface it struck, so the next ray can report that same surface
// at its start. Ignoring hits within 0.001 lets the piece leave instead of bouncing again and
// losing more of its life.
TEST(DebrisTest, AHitAtThePiecesOwnPositionPassesThrough) {
    struct Case {
        const char* what;
        float hitAlong;  // distance of the reported hit from the start
        bool bounces;
    };
    const Case cases[] = {
        {"at the start", 0, false},
        {"within 0.001", 0.0009f, false},
        {"0.002 on", 0.002f, true},
        {"halfway", 0.5f, true},
    };
    for (const Case& c : cases) {
        DebrisRig rig;
        rig.debris->raycast = [&](const std::string&, Vector3 from, Vector3) {
            return std::optional<RayHit>(RayHit{from + Vector3{c.hitAlong, 0, 0}, {-1, 0, 0}, "ROOM", 0});
        };
        rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
        Debris::Piece& piece = *rig.debris->pieces.front();
        piece.velocity = {1, 0, 0.5f};
        piece.lifetime = 100;
        rig.debris->Update(1);
        if (c.bounces) {
            // The piece stops at the hit point for this tick and does not use up the rest of its
            // move.
            EXPECT_FLOAT_EQ(piece.position.X, 50 + c.hitAlong) << c.what;
            EXPECT_EQ(piece.position.Z, 20.0f) << c.what;
            // The speed into the surface is reversed and cut to 0.4 of its size, while the speed
            // along the surface, z here, is kept.
            EXPECT_FLOAT_EQ(piece.velocity.X, -0.4f) << c.what;
            EXPECT_EQ(piece.velocity.Z, 0.5f) << c.what;  // no gravity on the tick of a bounce
            // A bounce costs 20 ticks on top of the usual one: 100 - 1 - 20 = 79.
            EXPECT_EQ(piece.lifetime, 79) << c.what;
        } else {
            // The ignored hit changes nothing: the whole move is made and gravity is added as in
            // free flight.
            EXPECT_EQ(piece.position, (Vector3{51, 50, 20.5f})) << c.what;
            EXPECT_EQ(piece.velocity.X, 1.0f) << c.what;
            EXPECT_FLOAT_EQ(piece.velocity.Z, 0.5f - Gravity) << c.what;
            EXPECT_EQ(piece.lifetime, 99) << c.what;
        }
    }
}

TEST(DebrisTest, PiecesBounceOffTheRoomsFloorAndLoseTwentyTicks) {
    DebrisRig rig;
    rig.debris->Spawn("ROOM", {50, 50, 0.5f}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
    Debris::Piece& piece = *rig.debris->pieces.front();
    piece.velocity = {0.25f, 0, -1};
    piece.lifetime = 50;
    rig.debris->Update(1);
    EXPECT_NEAR(piece.position.Z, 0, 1e-5f);
    // The floor is met halfway through the move, so x advances by half of 0.25.
    EXPECT_FLOAT_EQ(piece.position.X, 50.125f);
    EXPECT_FLOAT_EQ(piece.velocity.Z, 0.4f);
    EXPECT_EQ(piece.velocity.X, 0.25f);
    EXPECT_EQ(piece.lifetime, 29);
}

// One group of the given triangles, texel coordinates equal to the corners' x and y.
Debris::GroupSource GroupOf(std::vector<std::array<Vector3, 3>> triangles) {
    // The returned callback outlives the parameter, so it takes the triangles over and owns them.
    return [triangles = std::move(triangles)](const std::string& arena, std::int32_t group) {
        std::optional<Debris::Group> found;
        // The source knows one arena and one group; other requests get an empty optional, which
        // callers must treat as nothing to shatter.
        if (arena != "ROOM" || group != 4) {
            return found;
        }
        found.emplace();
        found->textureNames = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"WALL", "DOOR"});
        for (const auto& corners : triangles) {
            Debris::Group::Triangle t;
            t.corners = corners;
            for (int k = 0; k < 3; ++k) {
                t.texelCoordinates[static_cast<std::size_t>(k)] = {corners[static_cast<std::size_t>(k)].X,
                                                                   corners[static_cast<std::size_t>(k)].Y};
            }
            // Material 1 refers to DOOR, the second name. A piece that lost its index and fell
            // back to 0 would show WALL.
            t.material = 1;
            found->triangles.push_back(t);
        }
        return found;
    };
}

TEST(DebrisTest, ShatteredTrianglesSplitAtTheirLongestEdgeUntilSmallEnough) {
    struct Case {
        const char* what;
        std::array<Vector3, 3> triangle;
        float size;
        std::vector<Vector3> centroids;
    };
    // A triangle is kept once its area is at most a quarter of the size. The unit right triangle
    // has area 0.5, so size 2 keeps it whole, while size 1 allows 0.25 and cuts it once. The cut
    // runs from the middle of the longest edge to the opposite corner: (0.5, 0.5) in the second
    // case, which leaves two halves of exactly 0.25.
    const Case cases[] = {
        {"small: one piece at the centroid", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 2, {{1 / 3.0f, 1 / 3.0f, 0}}},
        {"split at the longest edge, p1 to p2", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, 1,
         {{0.5f, 1 / 6.0f, 0}, {1 / 6.0f, 0.5f, 0}}},
        {"equal edges: the earlier one, p0 to p1", {{{0, 0, 0}, {0.5f, 3, 0}, {1, 0, 0}}}, 4,
         {{1.25f / 3, 0.5f, 0}, {1.75f / 3, 1.5f, 0}}},
        {"p2 to p0 longest", {{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}}, 3, {{4 / 3.0f, 1 / 3.0f, 0}, {2 / 3.0f, 1 / 3.0f, 0}}},
    };
    for (const Case& c : cases) {
        DebrisRig rig;
        rig.debris->groupTriangles = GroupOf({c.triangle});
        // The arguments after the group are the lifetime in seconds, the size limit, the speed,
        // the centre and the direction. An empty direction makes pieces fly away from the centre.
        rig.debris->ShatterGroup("ROOM", 4, 2, c.size, 1, {0, 0, -10}, {});
        ASSERT_EQ(rig.debris->pieces.size(), c.centroids.size()) << c.what;
        for (std::size_t i = 0; i < c.centroids.size(); ++i) {
            const Debris::Piece& piece = *rig.debris->pieces[i];
            ExpectNear(piece.position, c.centroids[i], c.what);
            ASSERT_EQ(piece.corners.size(), 3u);
            // Corners are stored relative to the centroid, which becomes the position, so they
            // must add up to zero.
            ExpectNear(piece.corners[0] + piece.corners[1] + piece.corners[2], Vector3::Zero(), c.what);
            // Texel coordinates follow the corners (they equal the corners' x and y here).
            for (std::size_t k = 0; k < 3; ++k) {
                const Vector3 corner = piece.corners[k] + piece.position;
                EXPECT_NEAR(piece.texelCoordinates[k].X, corner.X, 1e-5f) << c.what;
                EXPECT_NEAR(piece.texelCoordinates[k].Y, corner.Y, 1e-5f) << c.what;
            }
            EXPECT_EQ(piece.textureIndices, std::vector<std::int32_t>{1});
            EXPECT_EQ((*piece.textureNames)[1], "DOOR");
            EXPECT_EQ(piece.trailInterval, 0);
        }
    }
}

TEST(DebrisTest, ALargeTriangleEndsInPiecesThatCoverItAndAreAllSmall) {
    DebrisRig rig;
    // The cross product of the two edges from the origin is (0, -20, 70), so the area is about
    // 36.4.
    rig.debris->groupTriangles = GroupOf({{{{0, 0, 0}, {10, 0, 0}, {3, 7, 2}}}});
    const float size = 1.5f;
    rig.debris->ShatterGroup("ROOM", 4, 2, size, 1, {0, 0, 0}, {0, 0, 1});
    // Each cut at a midpoint halves the area, and the limit is 1.5 / 4 = 0.375. Six rounds leave
    // 0.569 and seven leave 0.284, so 128 pieces come out. Staying under 600 matters, since the
    // cap on flying pieces would otherwise leave holes in the area summed below.
    ASSERT_GT(rig.debris->pieces.size(), 30u);
    ASSERT_LT(rig.debris->pieces.size(), 600u);
    float area = 0;
    for (const Debris::PiecePtr& piece : rig.debris->pieces) {
        const Vector3 a = piece->corners[0];
        const Vector3 b = piece->corners[1];
        const Vector3 c = piece->corners[2];
        const float cross = Vector3::Cross(b - a, b - c).LengthSquared();
        // The cross product is twice the area, so its squared length may be at most (size / 2)².
        EXPECT_LE(cross, size * size * 0.25f);
        area += std::sqrt(cross) / 2;
    }
    const float whole = Vector3::Cross(Vector3{10, 0, 0}, Vector3{3, 7, 2}).Length() / 2;
    // An equal total area shows that the cuts lost no part of the triangle and covered none twice,
    // apart from rounding.
    EXPECT_NEAR(area, whole, whole * 1e-4f);

    // A group the callback does not know, or no callback at all, shatters nothing.
    rig.debris->pieces.clear();
    rig.debris->ShatterGroup("ROOM", 5, 2, size, 1, {}, {});
    rig.debris->ShatterGroup("OTHER", 4, 2, size, 1, {}, {});
    rig.debris->groupTriangles = nullptr;
    rig.debris->ShatterGroup("ROOM", 4, 2, size, 1, {}, {});
    EXPECT_TRUE(rig.debris->pieces.empty());
}

TEST(DebrisTest, ShatteredPiecesFlyFromTheCentreOrAlongTheDirectionWithFalloff) {
    // Two small triangles: one with its centroid at the centre (1, 1, 0), one whose centroid
    // lies 3 units further along x.
    const std::vector<std::array<Vector3, 3>> triangles = {
        {{{0.5f, 0.5f, 0}, {1.5f, 0.5f, 0}, {1, 2, 0}}},
        {{{3.5f, 0.5f, 0}, {4.5f, 0.5f, 0}, {4, 2, 0}}},
    };
    const Vector3 centre{1, 1, 0};
    // The box reaches from (0.5, 0.5, 0) to (4.5, 2, 0): the radius² is 3.5² + 1².
    const float radiusSquared = 3.5f * 3.5f + 1;
    // Speed falls off with the squared distance over the squared radius: 1 - 9 / 13.25 is about
    // 0.32 for the piece 3 units out.
    const float far = 1 - 9 / radiusSquared;

    DebrisRig out;
    out.debris->groupTriangles = GroupOf(triangles);
    out.debris->ShatterGroup("ROOM", 4, 0.25f, 10, 6, centre, {});
    ASSERT_EQ(out.debris->pieces.size(), 2u);
    // A piece at the centre has no direction away from it, and normalising a zero vector would be
    // useless, so up is used instead.
    ExpectNear(out.debris->pieces[0]->velocity, {0, 0, 6}, "at the centre: straight up");
    ExpectNear(out.debris->pieces[1]->velocity, {far * 6, 0, 0}, "away from the centre");
    EXPECT_EQ(out.debris->pieces[0]->lifetime, 8);  // 7.5 ticks, halves to even
    EXPECT_EQ(out.debris->pieces[0]->arena, "ROOM");

    DebrisRig along;
    along.debris->groupTriangles = GroupOf(triangles);
    // The direction has length 2 on purpose of the check: if it were not normalised, the speeds
    // would come out doubled.
    along.debris->ShatterGroup("ROOM", 4, 0.75f, 10, 6, centre, {0, 0, -2});
    ASSERT_EQ(along.debris->pieces.size(), 2u);
    ExpectNear(along.debris->pieces[0]->velocity, {0, 0, -6}, "along the direction, made unit");
    ExpectNear(along.debris->pieces[1]->velocity, {0, 0, -6 * far}, "along the direction, with falloff");
    EXPECT_EQ(along.debris->pieces[1]->lifetime, 22);  // 22.5 ticks

    // A spin scaled by the falloff: none at the edge of the radius.
    Random expected(3);
    const float step = 0.000854492f;
    // The draws are separate statements because C++ leaves the evaluation order of function
    // arguments open, and yaw, pitch and roll could otherwise swap numbers.
    const float yaw = (static_cast<float>(expected.Next(32768)) - 16834) * step;
    const float pitch = (static_cast<float>(expected.Next(32768)) - 16834) * step;
    const float roll = (static_cast<float>(expected.Next(32768)) - 16834) * step;
    const Quaternion spin = Quaternion::CreateFromYawPitchRoll(ToRadians(yaw), ToRadians(pitch), ToRadians(roll));
    // Piece 0 lies at the centre, where the falloff is 1, so its spin is unscaled.
    EXPECT_NEAR(along.debris->pieces[0]->spin.X, spin.X, 1e-6f);
    EXPECT_NEAR(along.debris->pieces[0]->spin.W, spin.W, 1e-6f);
}

TEST(DebrisTest, TheMostRecentlyFreedPieceIsReusedFirstAndReset) {
    DebrisRig rig;
    rig.debris->Spawn("ROOM", {50, 50, 20}, 2, 1, 48, 16, 1, 0);
    Debris::PiecePtr first = rig.debris->pieces[0];
    Debris::PiecePtr second = rig.debris->pieces[1];
    // Lifetimes one tick apart fix the order in which the two pieces return to the pool: first,
    // then second.
    first->lifetime = 1;
    second->lifetime = 2;
    rig.debris->Update(1);
    rig.debris->Update(1);
    EXPECT_TRUE(rig.debris->pieces.empty());
    // The pool works as a stack: freed pieces go on at the back and new ones are taken from there.
    EXPECT_EQ(rig.debris->pool.back(), second);
    EXPECT_EQ(rig.debris->pool.size(), 600u);

    rig.debris->groupTriangles = GroupOf({{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}});
    rig.debris->ShatterGroup("ROOM", 4, 1, 4, 1, {}, {});
    ASSERT_EQ(rig.debris->pieces.size(), 1u);
    // The same object comes back, so whatever its earlier flight left behind has to be cleared, as
    // the checks below require.
    EXPECT_EQ(rig.debris->pieces[0], second);
    EXPECT_FALSE(second->hasPrevious);
    EXPECT_EQ(second->rotation, Quaternion::Identity());
    EXPECT_EQ(second->paletteBase, 0);
    EXPECT_EQ(second->corners.size(), 3u);
    EXPECT_EQ(second->trailCounter, 0);
    // The reverse direction: a spare piece becomes a tetrahedron and must carry no texture names.
    rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 1, 48, 16, 1, 0);
    EXPECT_EQ(rig.debris->pieces[1], first);
    EXPECT_EQ(first->corners.size(), 12u);
    EXPECT_FALSE(first->textureNames);
}

TEST(DebrisTest, TrailPuffsComeEveryIntervalAndNeverFromSmallTetrahedra) {
    DebrisRig rig;
    std::vector<Vector3> puffs;
    rig.debris->emitTrail = [&](const std::string& arena, Vector3 point) {
        EXPECT_EQ(arena, "ROOM");
        puffs.push_back(point);
    };
    rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
    Debris::Piece& piece = *rig.debris->pieces.front();
    piece.trailInterval = 2;
    piece.lifetime = 100;
    for (int tick = 1; tick <= 6; ++tick) {
        rig.debris->Update(1);
        // The counter runs up to the interval and starts again, so an interval of 2 gives puffs on
        // ticks 2, 4 and 6.
        EXPECT_EQ(puffs.size(), static_cast<std::size_t>(tick / 2)) << tick;
        if (tick % 2 == 0) {
            // The puff is placed after the piece has moved, at its new position.
            EXPECT_EQ(puffs.back(), piece.position);
        }
    }

    // Scaled below 1 (size 0.5 scales 0.25 to 0.75) a tetrahedron never smokes; at size 2 (1 to
    // 3) about one in four does.
    DebrisRig many;
    many.debris->Spawn("ROOM", {50, 50, 20}, 200, 0.5f, 48, 16, 1, 0);
    for (const Debris::PiecePtr& p : many.debris->pieces) {
        EXPECT_EQ(p->trailInterval, 0);
    }
    many.debris->pieces.clear();
    many.debris->Spawn("ROOM", {50, 50, 20}, 200, 2, 48, 16, 1, 0);
    const auto smoking = std::count_if(many.debris->pieces.begin(), many.debris->pieces.end(),
                                       [](const Debris::PiecePtr& p) { return p->trailInterval != 0; });
    // One in four of 200 is 50; the wide limits leave room for chance.
    EXPECT_GT(smoking, 25);
    EXPECT_LT(smoking, 75);
    for (const Debris::PiecePtr& p : many.debris->pieces) {
        EXPECT_TRUE(p->trailInterval >= 0 && p->trailInterval <= 2);
    }
}

TEST(DebrisTest, FanLiftSetsTheVerticalSpeedInUnitsPerSecond) {
    DebrisRig rig;
    rig.debris->raycast = nullptr;
    std::vector<float> asked;
    rig.debris->fanLift = [&](const std::string& arena, Vector3 point, float vz, float step) {
        EXPECT_EQ(arena, "ROOM");
        // The callback sees the speed after gravity, converted from units per tick to units per
        // second.
        asked.push_back(vz);
        EXPECT_FLOAT_EQ(step, 1 / 30.0f);
        return point.Z > 19.5f ? 12.0f : std::numeric_limits<float>::quiet_NaN();
    };
    rig.debris->Spawn("ROOM", {50, 50, 20}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
    Debris::Piece& piece = *rig.debris->pieces.front();
    rig.debris->Update(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FLOAT_EQ(asked[0], -Gravity * 30);
    // The returned 12 units per second replace the speed and are converted back: 12 / 30 = 0.4 per
    // tick.
    EXPECT_FLOAT_EQ(piece.velocity.Z, 0.4f);
    // Below 19.5 the callback answers NaN, which stands for no lift and must not reach the
    // velocity.
    piece.position.Z = 10;
    piece.velocity.Z = -1;
    rig.debris->Update(1);
    EXPECT_FLOAT_EQ(piece.velocity.Z, -1 - Gravity);  // NaN: no fan there
}

TEST(DebrisTest, BrokenModelPartsFlyOneEachExceptHiddenOnes) {
    DebrisRig rig;
    auto model = ModelOf("CRATE", {BoxPart("LID", {0, 0, 1}, {1, 1, 2}), BoxPart("BODY", {0, 0, 0}, {1, 1, 1}),
                                    BoxPart("FOOT", {0, 0, -1}, {1, 1, 0})});
    auto broken = ModelOf("CRATED", {BoxPart("LID", {0, 0, 1}, {1, 1, 2}), BoxPart("BODY", {0, 0, 0}, {2, 1, 1}),
                                      BoxPart("FOOT", {0, 0, -1}, {1, 1, 0}), BoxPart("CHIP", {0, 0, 0}, {1, 1, 1})});
    auto object = std::make_shared<QorObject>();
    object->Arena = "ROOM";
    object->Model = model;
    object->Position = {50, 50, 10};
    // One unit behind along x, so the object's last move is (1, 0, 0).
    object->PreviousPosition = {49, 50, 10};
    object->Yaw = 90;
    object->Roll = 0;
    object->Pitch = 45;  // not applied
    object->Scale = 3;   // not applied
    // Bit 2 is FOOT, the third part of the object's own model. The broken model's parts are
    // matched to it by name.
    object->HiddenParts = QorObject::PartBit(2);
    rig.debris->SpawnParts(*object, *broken);
    // LID, BODY and CHIP (the object's model has no part of that name); FOOT is hidden.
    ASSERT_EQ(rig.debris->pieces.size(), 3u);
    const Debris::Piece& body = *rig.debris->pieces[1];
    EXPECT_EQ(body.arena, "ROOM");
    // The pieces share one list of names; comparing the pointers checks that no copies are made.
    EXPECT_EQ(body.textureNames, rig.debris->pieces[0]->textureNames);
    EXPECT_EQ((*body.textureNames)[0], "STONE");
    // A box has 12 triangles, so 36 corners with a texel coordinate each and one texture index per
    // triangle.
    ASSERT_EQ(body.corners.size(), 36u);
    ASSERT_EQ(body.texelCoordinates.size(), 36u);
    EXPECT_EQ(body.textureIndices.size(), 12u);
    // Corner 0 of triangle 1 is vertex 1 of the part, (2, 0, 0), turned by the yaw of 90.
    ExpectNear(body.corners[3], Vector3::Transform({2, 0, 0}, Matrix4x4::CreateRotationZ(ToRadians(90))), "yaw");
    // Checking against plain numbers too fixes the sense of the turn: a yaw of 90 takes +x to +y.
    ExpectNear(body.corners[3], {0, 2, 0}, "yaw");
    // The piece starts 2 above the object, without the random offset a tetrahedron gets.
    EXPECT_EQ(body.position, (Vector3{50, 50, 12}));
    // The last move is added to the random velocity: sideways draws lie within ±1.
    EXPECT_GT(body.velocity.X, -0.0001f);
    EXPECT_LT(body.velocity.X, 2.0001f);
    EXPECT_GE(body.lifetime, 60);
    EXPECT_LE(body.lifetime, 123);
}

TEST(DebrisTest, WithoutCallbacksPiecesFlyFreely) {
    DebrisRig rig;
    rig.debris->raycast = nullptr;
    rig.debris->Spawn("ROOM", {50, 50, 0.2f}, 1, 0.5f, 48, 16, 1, Debris::PlaceAtRest);
    Debris::Piece& piece = *rig.debris->pieces.front();
    piece.velocity = {0, 0, -1};
    // Asks for a puff on each tick although no trail callback is set, so the update has to skip
    // it.
    piece.trailInterval = 1;
    rig.debris->Update(1);
    EXPECT_FLOAT_EQ(piece.position.Z, -0.8f);  // through the floor
    EXPECT_TRUE(rig.debris->AnyInArena("ROOM"));
    EXPECT_FALSE(rig.debris->AnyInArena("OTHER"));
}

} // namespace
} // namespace Qor::Tests::Behaviours
