/*
 * Checks the generated tube: a window of at most 32 slots that Advance moves forward one segment
 * at a time, with segment n stored in slot n & 31. The shape depends on the stream index, the
 * difficulty and the random draws, so several tests count draws or replay a seed. Rings of 16
 * points are joined by 32 wall planes per segment, and the contact, containment and mesh queries
 * read those same arrays. The newest segment has a ring but no walls until the next ring exists.
 */
#include "game/stream/StreamTube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Qor::Game::Stream {
namespace {

std::shared_ptr<WatcomRandom> Seed(std::uint32_t seed) { return std::make_shared<WatcomRandom>(seed); }

// How many draws take a generator from one state to another.
int DrawsBetween(std::uint32_t from, std::uint32_t to) {
    // A generator seeded with a saved state continues from it, so the replay leaves the tube's own
    // generator alone. The state is compared before drawing, so equal states give 0.
    WatcomRandom random(from);
    for (int draws = 0; draws < 1000; ++draws) {
        if (random.State() == to) {
            return draws;
        }
        random.Next();
    }
    return -1;
}

TEST(StreamTube, GeneratorAndLimits) {
    WatcomRandom random(1);
    EXPECT_EQ(random.Next(), 16838);
    EXPECT_EQ(random.Next(), 5758);
    EXPECT_EQ(random.Next(), 10113);
    StreamTube tube(0, 0, 0, Seed(1));
    // The two colour draws come first; the blend has moved the offsets on since.
    EXPECT_EQ(16838 & 63, 6);
    EXPECT_EQ(5758 & 63, 62);

    struct Limits {
        float Turn[3];
        float RadiusMin;
        float RadiusMax[3];
    };
    // Rows go by stream index and the inner lists by difficulty. RadiusMin is a single number
    // because difficulty does not change it.
    const Limits table[5] = {{{6, 8, 10}, 10, {17, 17, 13}},
                             {{7, 9, 11}, 10, {17, 16, 13}},
                             {{8, 10, 12}, 9, {16, 15, 12}},
                             {{9, 11, 13}, 9, {16, 14, 12}},
                             {{10, 12, 14}, 8, {15, 13, 11}}};
    for (int index = 0; index < 5; ++index) {
        for (int difficulty = 0; difficulty < 3; ++difficulty) {
            StreamTube limits(index, difficulty, 0, Seed(7));
            EXPECT_EQ(limits.Turn, table[index].Turn[difficulty]) << index << " " << difficulty;
            EXPECT_EQ(limits.RadiusMin, table[index].RadiusMin) << index;
            EXPECT_EQ(limits.RadiusMax, table[index].RadiusMax[difficulty]) << index << " " << difficulty;
        }
    }
    // Out-of-range difficulty and index are clamped into the tables.
    StreamTube clamped(9, -3, 0, Seed(7));
    EXPECT_EQ(clamped.Turn, 10);
    EXPECT_EQ(clamped.RadiusMax, 15);

    // Fixes the direction of rotation: a quarter turn gives +1 in the second entry, and the
    // opposite direction would give -1.
    Matrix3 quarter = RotationAboutAxis({0, 0, 1}, 90);
    EXPECT_NEAR(quarter[0], 0, 1e-6);
    EXPECT_NEAR(quarter[1], 1, 1e-6);
    EXPECT_NEAR(quarter[2], 0, 1e-6);
}

TEST(StreamTube, ColourOffsetsStartFromTheFirstTwoDraws) {
    auto random = Seed(1);
    StreamTube tube(0, 0, 0, random);
    // Segment 0's walls were made with blend 0: colour = triangle(j + 1) + colourA (6).
    for (int j = 0; j < 16; ++j) {
        // The triangle rises and then mirrors: j = 14 gives 15, j = 15 gives ~16 & 31 = 15 again.
        // With the offset 6 both colours are 21.
        int triangle = ((j + 1) & 16 ? ~(j + 1) : (j + 1)) & 31;
        EXPECT_EQ(tube.ColourAt(0, j), (triangle + 6) & 63) << j;
    }
    EXPECT_EQ(tube.ColourAt(0, 16), 0);
}

TEST(StreamTube, Geometry) {
    StreamTube tube(3, 2, 0, Seed(5));
    // Fifty advances go past the 32 slots, so the checks below also cover slots that have been
    // overwritten.
    for (int i = 0; i < 50; ++i) {
        tube.Advance();
    }
    StreamTube fresh(3, 2, 0, Seed(5));
    EXPECT_EQ(fresh.Axes[0], Identity3);
    EXPECT_EQ(fresh.Centres[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(fresh.Centres[1], (Vector3{0, 10, 0}));

    for (const StreamTube* t : {&fresh, &tube}) {
        for (std::int32_t segment = t->First; segment < t->Next; ++segment) {
            const int slot = segment & 31;
            const Vector3 centre = t->Centres[static_cast<std::size_t>(slot)];
            const Matrix3& axes = t->Axes[static_cast<std::size_t>(slot)];
            const auto& ring = t->Rings[static_cast<std::size_t>(slot)];
            ASSERT_EQ(ring.size(), 16u);
            // Ring points 0 and 4 are a quarter turn apart: the first has no part along axis 0,
            // the other none along axis 2. This ties the point numbering to the segment's axes.
            EXPECT_NEAR(Vector3::Dot(ring[0] - centre, Row(axes, 0)), 0, 1e-4);
            EXPECT_NEAR(Vector3::Dot(ring[4] - centre, Row(axes, 2)), 0, 1e-4);
            for (const Vector3& point : ring) {
                const float distance = Vector3::Distance(point, centre);
                // Each point's radius may vary by a tenth beyond the limits, so the bounds are 0.9
                // and 1.1 times them.
                EXPECT_GE(distance, 0.9f * t->RadiusMin - 1e-4f);
                EXPECT_LT(distance, 1.1f * t->RadiusMax);
                EXPECT_NEAR(Vector3::Dot(point - centre, Row(axes, 1)), 0, 1e-3); // no forward part
            }
            if (segment > t->Next - 2) {
                continue; // the newest segment has no walls yet
            }
            const auto& next = t->Rings[static_cast<std::size_t>((segment + 1) & 31)];
            const auto& normals = t->WallNormals[static_cast<std::size_t>(slot)];
            const auto& distances = t->WallDistances[static_cast<std::size_t>(slot)];
            for (int j = 0; j < 16; ++j) {
                // The mask joins point 15 back to point 0 and closes the ring.
                const int j1 = (j + 1) & 15;
                // A wall piece is a quad cut along the diagonal from ring[j] to next[j1]. Its two
                // triangles need not be coplanar, so each has its own plane.
                const Vector3 corners[2][3] = {{ring[j], next[j1], ring[j1]}, {ring[j], next[j], next[j1]}};
                const Vector3 plane[2] = {normals[j].first, normals[j].second};
                for (int k = 0; k < 2; ++k) {
                    // Normals are stored in pairs but distances in one flat list, so plane k of
                    // wall j is at 2 * j + k.
                    const float d = distances[2 * j + k];
                    EXPECT_NEAR(plane[k].Length(), 1, 1e-5);
                    for (const Vector3& corner : corners[k]) {
                        EXPECT_NEAR(Vector3::Dot(plane[k], corner) + d, 0, 2e-3);
                    }
                    // Normals point into the tube, so the centre must lie on the positive side of
                    // every plane. WallPenetration depends on that sign.
                    EXPECT_GT(Vector3::Dot(plane[k], t->CentreAt(segment + 0.5f)) + d, 0) << segment << " " << j;
                }
            }
        }
    }
}

TEST(StreamTube, WallContactAtTheMargin) {
    StreamTube tube(0, 1, 0, Seed(3));
    // A plane z = -5 facing up as segment 0's first plane: a point exactly the margin above it is
    // a contact, with nothing to shrink.
    tube.SetPlane(0, 0, {0, 0, -5}, {1, 0, -5}, {0, 1, -5});
    // The point is 1.5 above the plane, exactly the margin, so the result is 0. At z = 0 the
    // distance is 5 and the result is -1, which means no contact; callers must not treat 0 as a
    // miss.
    EXPECT_EQ(tube.WallPenetration({0, 0, -3.5f}, 0.5f, 1.5f), 0.0f);
    EXPECT_EQ(tube.WallPenetration({0, 0, 0}, 0.5f, 1.5f), -1.0f);

    // Real walls: shrinking the offsets by the returned fraction puts a point at the margin.
    StreamTube real(2, 1, 0, Seed(11));
    const Vector3 up = Row(real.Axes[5], 2);
    for (float depth : {0.5f, 2.0f, 3.0f}) {
        const float t = 5.5f;
        const Vector3 centre = real.CentreAt(t);
        // Thirty units is outside every wall here, as the radius is at most 1.1 * 15 = 16.5.
        Vector3 point = centre + up * 30.0f;
        float fraction = real.WallPenetration(point, t, depth);
        ASSERT_GE(fraction, 0) << depth;
        // The fraction says how much of the offset from the centre to take away, not how far to
        // move.
        Vector3 back = centre + (point - centre) * (1 - fraction);
        const auto& normals = real.WallNormals[5];
        const auto& distances = real.WallDistances[5];
        // NaN makes the final comparison fail if the loop finds no plane.
        float nearest = std::numeric_limits<float>::quiet_NaN();
        for (int plane = 0; plane < 32; ++plane) {
            const Vector3 n = plane % 2 == 0 ? normals[plane / 2].first : normals[plane / 2].second;
            // The first plane in index order that is within the margin decides, even if a later
            // one is deeper, so the loop has to stop at it.
            if (Vector3::Dot(n, point) + distances[plane] - depth <= 0) { // the plane that decided
                nearest = Vector3::Dot(n, back) + distances[plane];
                break;
            }
        }
        EXPECT_NEAR(nearest, depth, 1e-3) << depth;
    }
}

TEST(StreamTube, PelmarTubeEndsOnce) {
    auto random = Seed(9);
    StreamTube tube(2, 1, 1, random);
    tube.TakeSpawns(); // the lights of the first 31 segments
    int endMarkers = 0;
    // From segment 31 it takes 156 advances to reach the end at 187. The remaining ones check that
    // further calls change nothing.
    for (int step = 0; step < 220; ++step) {
        const std::int32_t next = tube.Next;
        const float rates[3] = {tube.RateZ, tube.RateX, tube.RateY};
        const std::uint32_t before = random->State();
        tube.Advance();
        for (const Spawn& spawn : tube.TakeSpawns()) {
            if (spawn.Kind == 1) {
                ++endMarkers;
                EXPECT_EQ(spawn.T, 184);
                EXPECT_EQ(spawn.Size, 36);
            } else {
                EXPECT_EQ(spawn.T, static_cast<float>(next - 1));
            }
        }
        // At the end Advance must also leave the generator alone, because other users of it would
        // otherwise get different numbers.
        if (next >= 187) {
            EXPECT_EQ(tube.Next, 187);
            EXPECT_EQ(random->State(), before);
            continue;
        }
        const bool calm = tube.Next >= 169;
        const int draws = DrawsBetween(before, random->State());
        const int blend = tube.Blend == 0 ? 1 : 0; // the blend ran out and drew a new offset
        const int rateDraws = calm ? 0 : 3;
        // A segment costs 34 or 38 draws, plus one when the blend has run out and three for the
        // turn rates before the calm stretch. An ordinary segment therefore takes 37 or 41.
        EXPECT_TRUE(draws == 33 + 1 + blend + rateDraws || draws == 33 + 5 + blend + rateDraws)
            << "segment " << next << " draws " << draws;
        if (calm) {
            const float now[3] = {tube.RateZ, tube.RateX, tube.RateY};
            for (int r = 0; r < 3; ++r) {
                // In the calm stretch each rate shrinks by 1 towards 0 without changing sign past
                // it: 2.5 becomes 1.5, then 0.5, then 0.
                EXPECT_EQ(std::fabs(now[r]), std::max(std::fabs(rates[r]) - 1.0f, 0.0f)) << next;
            }
        }
    }
    EXPECT_EQ(endMarkers, 1);
}

TEST(StreamTube, Queries) {
    StreamTube tube(1, 1, 0, Seed(4));
    // 2147483648 is one more than a 32-bit signed integer can hold, so it must be rejected and not
    // wrap to a valid segment.
    EXPECT_FALSE(tube.Contains(2147483648.0f));
    EXPECT_TRUE(tube.Contains(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(tube.Contains(30.5f));
    EXPECT_FALSE(tube.Contains(31.0f));
    EXPECT_FALSE(tube.Contains(-0.5f));
    tube.Advance();
    // NaN behaves like segment 0: contained while the window starts there, and no longer once it
    // has moved on.
    EXPECT_FALSE(tube.Contains(std::numeric_limits<float>::quiet_NaN()));

    const std::int32_t segment = tube.First + 10;
    std::vector<TubeVertex> inside;
    tube.SegmentMesh(segment, tube.CentreAt(segment + 0.5f), inside);
    // 16 walls of two triangles with three vertices each make 96. Seen from far to the side,
    // triangles facing away are left out.
    EXPECT_EQ(inside.size(), 96u);
    std::vector<TubeVertex> outside;
    tube.SegmentMesh(segment, tube.CentreAt(segment + 0.5f) + Row(tube.Axes[segment & 31], 0) * 100.0f, outside);
    EXPECT_LT(outside.size(), 96u);

    std::vector<TubeVertex> last;
    const std::int32_t lastDrawable = tube.Next - 2;
    // The farthest segment comes first so that nearer translucent walls blend over it. It is Next
    // - 2, since the newest one has no walls.
    EXPECT_EQ(tube.SegmentsBackToFront().front(), lastDrawable);
    EXPECT_EQ(tube.SegmentsBackToFront().back(), tube.First);
    tube.SegmentMesh(lastDrawable, tube.CentreAt(lastDrawable + 0.5f), last);
    ASSERT_EQ(last.size(), 96u);
    EXPECT_EQ(last[1].Fade, 5); // the far ring's vertex of the first triangle
    EXPECT_EQ(last[1].Colour, 0);
    EXPECT_EQ(last[0].Fade, 5); // near ring 29 segments in: min(28 / 5, 5)

    const std::uint8_t alphas[6] = {90, 85, 80, 60, 40, 15};
    for (int fade = 0; fade < 6; ++fade) {
        // The alpha goes into the top byte above a fixed colour: fade 0 has alpha 90, or 0x5A,
        // which gives 0x5A5ACEDE. Higher fades are more transparent.
        EXPECT_EQ(tube.VertexColour({{}, 0, fade}), 0x5ACEDEu | (static_cast<std::uint32_t>(alphas[fade]) << 24));
    }
}

TEST(StreamTube, OneExtraDrawChangesEveryLaterRing) {
    auto first = Seed(21);
    auto second = Seed(21);
    StreamTube a(0, 1, 0, first);
    StreamTube b(0, 1, 0, second);
    // Both tubes are identical up to here. One draw shifts everything that b generates afterwards.
    second->Next();
    for (int i = 0; i < 40; ++i) {
        a.Advance();
        b.Advance();
        // Next - 1 is the segment just added, so each pass compares new rings and not ones made
        // before the extra draw.
        EXPECT_NE(a.Rings[static_cast<std::size_t>((a.Next - 1) & 31)], b.Rings[static_cast<std::size_t>((b.Next - 1) & 31)]);
    }
}

} // namespace
} // namespace Qor::Game::Stream
