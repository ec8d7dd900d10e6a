/*
 * Checks how animation records are read and then turned into vertex positions for a model. A test
 * fills a fixture, lets the authoring writer turn it into bytes, reads them back with Read or
 * ReadBeta, and calls Pose with a model where frames matter. Reading covers the header, the
 * motion, the points and the names and offsets of the part entries; the coded vertex frames are
 * decoded only by Pose or PartFrames, so damage inside them shows up there. Expected positions are
 * worked out by hand or with Plus, using scales that floats hold exactly, so exact comparison
 * works.
 */
#include "formats/geometry/ModelAnimation.h"

#include "fixtures/Expectations.h"
#include "tools/authoring/geometry/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Qor::Formats {
namespace {

using Authoring::AnimationPartFixture;
using Authoring::AnimationFixture;
using Authoring::KeyedBlock;
using Frames = std::vector<std::vector<Vector3>>;

// The coordinates differ on each axis, so a transform that mixes up rows, columns or signs gives a
// visibly wrong position.
const std::vector<Vector3> kRest = {{1, 2, 3}, {-4, 5, 8}};
// Shares no vertex with kRest, so a part posed by an entry can be told from one left at rest.
const std::vector<Vector3> kFrame0 = {{10, 20, 30}, {0, 0, 0}};

// A model with the parts "body" and "legs", each of two vertices.
std::shared_ptr<const Model> TwoPartModel() {
    Authoring::ModelFixture fixture;
    fixture.MultiPart = true;
    fixture.FlagWord = 1;
    Authoring::ModelPartFixture body;
    body.Name = "body";
    body.Vertices = kRest;
    Authoring::ModelPartFixture legs = body;
    legs.Name = "legs";
    legs.Vertices = {{7, 7, 7}, {8, 8, 8}};
    fixture.Parts = {body, legs};
    // The buffer is static so that the bytes given to Read stay in place after the return. The
    // next call overwrites them.
    static std::vector<std::uint8_t> bytes;
    bytes = Authoring::ModelBytes(fixture);
    return Model::Read("MAN", bytes, 0);
}

std::shared_ptr<const ByteVector> Share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const ByteVector>(std::move(bytes));
}

// The X of each motion vector is its frame index, so a skipped or swapped frame shows in the
// comparison. With 0 frames the motion list stays empty.
AnimationFixture BaseFixture(std::int32_t frames) {
    AnimationFixture fixture;
    fixture.FrameCount = frames;
    for (std::int32_t i = 0; i < frames; ++i) {
        fixture.Motion.emplace_back(static_cast<float>(i), 0.0f, 1.0f);
    }
    return fixture;
}

// One delta step: the signed byte times the entry's scale, added to the position. With scale 0.5,
// a delta of 2 moves 10 to 11 and a delta of -128 moves a coordinate by -64.
Vector3 Plus(Vector3 p, std::int8_t dx, std::int8_t dy, std::int8_t dz, float scale) {
    return Vector3(p.X + dx * scale, p.Y + dy * scale, p.Z + dz * scale);
}

// A pose is indexed by frame, then part, then vertex. Part 0 is "body" in TwoPartModel, and at()
// throws if a frame has no parts.
Frames BodyFrames(const ModelAnimation::PoseFrames& pose) {
    Frames frames;
    for (const auto& frame : pose) {
        frames.push_back(frame.at(0));
    }
    return frames;
}

TEST(ModelAnimationTests, ReleaseHeaderMotionAndPoints) {
    AnimationFixture fixture = BaseFixture(3);
    fixture.FramesPerSecond = 12.5f;
    // The outer index is the point and the inner one the frame: two points over three frames, so
    // PointFrames[1][2] is the second point in the last frame.
    fixture.Points = {{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {{4, 4, 4}, {5, 5, 5}, {6, 6, 6}}};
    // The entry is written as "Body" and must be found under "body", because names are folded to
    // lower case when the offsets are stored.
    fixture.Parts = {AnimationPartFixture{"Body", 0.5f, Authoring::KeyedFrames(kFrame0, 9, {})}};
    auto data = Share(Authoring::AnimationBytes(fixture));
    auto animation = ModelAnimation::Read("WALK", data, 0);
    EXPECT_EQ(animation->Name, "WALK");
    EXPECT_EQ(animation->Layout, ModelAnimation::ReleaseLayout);
    EXPECT_EQ(animation->FramesPerSecond, 12.5f);
    EXPECT_EQ(animation->FrameCount, 3);
    EXPECT_EQ(animation->FrameMotion, (std::vector<Vector3>{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}));
    ASSERT_EQ(animation->PointFrames.size(), 2u);
    EXPECT_EQ(animation->PointFrames[1][2], Vector3(6, 6, 6));
    EXPECT_EQ(animation->Data, data);  // shared, not copied
    ASSERT_EQ(animation->PartOffsets.size(), 1u);
    EXPECT_TRUE(animation->PartOffsets.contains("body"));
    // One matching name is enough, and the names asked for are compared without regard to case.
    EXPECT_TRUE(animation->HasAnyPart({"arm", "BODY"}));
    EXPECT_FALSE(animation->HasAnyPart({"arm", "legs"}));
}

// Frame 0 as stored; a block at each key; frames between keys repeat; an unreachable key (9)
// ends the changes. Upper-case entry names pose lower-case model parts; "legs" has no entry.
TEST(ModelAnimationTests, KeyedDeltaFramesFollowTheKeys) {
    const float scale = 0.5f;
    std::vector<std::int8_t> d2 = {2, -4, 6, 1, 1, 1};
    // -128 is the lowest signed byte; read as unsigned it would move the vertex by +64 instead of
    // -64.
    std::vector<std::int8_t> d4 = {-8, 0, 2, 0, 0, -128};
    AnimationFixture fixture = BaseFixture(6);
    // The key of a block stands before it: 2 belongs to d2, the 4 stored with d2 belongs to d4,
    // and the 9 after d4 lies beyond the six frames.
    fixture.Parts = {AnimationPartFixture{"BODY", scale, Authoring::KeyedFrames(kFrame0, 2, {KeyedBlock{d2, 4}, KeyedBlock{d4, 9}})}};
    auto data = Share(Authoring::AnimationBytes(fixture));
    auto model = TwoPartModel();
    auto pose = ModelAnimation::Read("A", data, 0)->Pose(*model);

    // Vertex 0 goes from (10, 20, 30) to (11, 18, 33) here and to (7, 18, 34) at frame 4. The
    // second block adds to the positions left by the first, not to frame 0.
    std::vector<Vector3> f2 = {Plus(kFrame0[0], 2, -4, 6, scale), Plus(kFrame0[1], 1, 1, 1, scale)};
    std::vector<Vector3> f4 = {Plus(f2[0], -8, 0, 2, scale), Plus(f2[1], 0, 0, -128, scale)};
    EXPECT_EQ(BodyFrames(pose), (Frames{kFrame0, kFrame0, f2, f2, f4, f4}));
    // A part without an entry still has its place in each frame, holding its rest vertices, so
    // part indices in the pose match those of the model.
    for (const auto& frame : pose) {
        ASSERT_EQ(frame.size(), 2u);
        EXPECT_EQ(frame[1], model->Parts[1]->Vertices);
    }
}

TEST(ModelAnimationTests, KeysThatAreNeverReachedEndTheChanges) {
    std::vector<std::int8_t> d = {1, 1, 1, 1, 1, 1};
    struct Case {
        std::int16_t first;
        std::int16_t next;
        std::vector<int> changedFrom;  // frame index from which positions differ, per change
    };
    // Frame 0 is stored outright, so a first key of 0 is already passed, as is a next key equal to
    // the current frame. A key of -1 is never met, and 4 equals the frame count, one past the last
    // frame. Only {2, 3} reaches both blocks.
    for (Case c : {Case{0, 0, {}}, Case{-1, 2, {}}, Case{4, 1, {}}, Case{1, 1, {1}}, Case{2, 3, {2, 3}}}) {
        AnimationFixture fixture = BaseFixture(4);
        fixture.Parts = {AnimationPartFixture{"body", 1.0f, Authoring::KeyedFrames(kFrame0, c.first, {KeyedBlock{d, c.next}, KeyedBlock{d, 0}})}};
        auto data = Share(Authoring::AnimationBytes(fixture));
        auto frames = BodyFrames(ModelAnimation::Read("A", data, 0)->Pose(*TwoPartModel()));
        ASSERT_EQ(frames.size(), 4u);
        // Carried from frame to frame, so a change stays in force afterwards. For {2, 3}, vertex 0
        // is (10, 20, 30) up to frame 1, (11, 21, 31) at frame 2 and (12, 22, 32) at frame 3.
        std::vector<Vector3> expected = kFrame0;
        for (int i = 0; i < 4; ++i) {
            for (int change : c.changedFrom) {
                if (change == i) {
                    expected = {Plus(expected[0], 1, 1, 1, 1.0f), Plus(expected[1], 1, 1, 1, 1.0f)};
                }
            }
            EXPECT_EQ(frames[static_cast<std::size_t>(i)], expected) << "first key " << c.first << " frame " << i;
        }
    }
}

// Scale +0 and -0 select the transform coding; frame 0 is the first matrix applied to the rest
// positions, not the rest positions themselves.
TEST(ModelAnimationTests, TransformFramesApplyFixedPointMatrices) {
    // Three rows of four: three rotation factors, then the translation. For rest vertex (1, 2, 3)
    // the rows give X = 2 + 256/128 = 4, Y = -1 - 512/128 = -5 and Z = 2 * 3 = 6.
    std::array<std::int16_t, 12> turn = {0, 1, 0, 256, -1, 0, 0, -512, 0, 0, 2, 0};
    std::array<std::int16_t, 12> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 128};
    // The two zeros compare equal as floats but differ in the sign bit, so choosing the coding by
    // raw bits would treat -0 as a delta scale.
    for (float zero : {0.0f, -0.0f}) {
        AnimationFixture fixture = BaseFixture(2);
        // R = 15: rotation factor 1; T = 8: translation factor 1/128.
        fixture.Parts = {AnimationPartFixture{"body", zero, Authoring::TransformFrames(15, 8, kRest, {turn, identity})}};
        auto data = Share(Authoring::AnimationBytes(fixture));
        auto frames = BodyFrames(ModelAnimation::Read("A", data, 0)->Pose(*TwoPartModel()));
        std::vector<Vector3> f0 = {{2 + 2, -1 - 4, 6}, {5 + 2, 4 - 4, 16}};
        // Each matrix starts again from the rest positions: Z is 3 + 128/128 = 4. Applied on top
        // of frame 0 it would give 7.
        std::vector<Vector3> f1 = {{1, 2, 4}, {-4, 5, 9}};
        EXPECT_EQ(frames, (Frames{f0, f1})) << "scale " << zero;
    }
}

TEST(ModelAnimationTests, TransformShiftFactors) {
    struct Case {
        std::uint8_t r, t;
        float x;  // of rest (1, 2, 3) through m11 = 1, tx = 1
    };
    // Up to 15, a shift s gives the factor 2^(s - 15): 15 gives 1, 14 gives 0.5 and 0 gives
    // 1/32768. Shifts above 15 must still give X = 2, the same result as 15 and 15.
    for (Case c : {Case{15, 15, 2.0f}, Case{0, 0, 1.0f / 32768 + 1.0f / 32768}, Case{14, 0, 0.5f + 1.0f / 32768},
                   Case{16, 200, 2.0f}}) {
        AnimationFixture fixture = BaseFixture(1);
        // Only the X factor and the X translation are set, so with a rest X of 1 the result is
        // simply the sum of the two shift factors.
        std::array<std::int16_t, 12> m = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
        fixture.Parts = {AnimationPartFixture{"body", 0.0f, Authoring::TransformFrames(c.r, c.t, kRest, {m})}};
        auto data = Share(Authoring::AnimationBytes(fixture));
        auto frames = BodyFrames(ModelAnimation::Read("A", data, 0)->Pose(*TwoPartModel()));
        EXPECT_EQ(frames.at(0).at(0).X, c.x) << int(c.r) << " " << int(c.t);
        EXPECT_TRUE(std::isfinite(frames[0][1].X));
    }
}

// The beta layout: no rate, offsets from the record start, 24 skipped bytes per frame, and every
// entry delta coded (frame after frame).
TEST(ModelAnimationTests, BetaLayoutDeltaFrames) {
    const float scale = 0.25f;
    std::vector<std::int8_t> d1 = {4, 8, -12, 0, 0, 4};
    std::vector<std::int8_t> d2 = {-4, 0, 0, 1, 2, 3};
    AnimationFixture fixture = BaseFixture(3);
    fixture.Beta = true;
    fixture.Points = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    // There are no keys here: each frame after frame 0 has its own block, so three frames need two
    // blocks.
    fixture.Parts = {AnimationPartFixture{"Body", scale, Authoring::DeltaFrames(kFrame0, {d1, d2})}};
    Authoring::ByteWriter w;
    w.Zeros(16);  // the record need not start at 0
    Authoring::WriteAnimation(w, fixture);
    auto data = Share(w.Take());
    // The start must match the zeros written above, since the part offsets count from the record
    // start and not from the start of the data.
    auto animation = ModelAnimation::ReadBeta("B", data, 16);
    EXPECT_EQ(animation->Layout, ModelAnimation::BetaLayout);
    // With no rate stored in this layout, the reader reports 1.
    EXPECT_EQ(animation->FramesPerSecond, 1.0f);
    ASSERT_EQ(animation->PointFrames.size(), 1u);
    EXPECT_EQ(animation->PointFrames[0][2], Vector3(7, 8, 9));
    // With scale 0.25, vertex 0 moves to (11, 22, 27) and then to (10, 22, 27), each block
    // building on the frame before it.
    std::vector<Vector3> f1 = {Plus(kFrame0[0], 4, 8, -12, scale), Plus(kFrame0[1], 0, 0, 4, scale)};
    std::vector<Vector3> f2 = {Plus(f1[0], -4, 0, 0, scale), Plus(f1[1], 1, 2, 3, scale)};
    EXPECT_EQ(BodyFrames(animation->Pose(*TwoPartModel())), (Frames{kFrame0, f1, f2}));
}

TEST(ModelAnimationTests, SinglePartModelIsPosedOnlyByAnUnnamedEntry) {
    Authoring::ModelFixture single;
    single.FlagWord = 0;
    Authoring::ModelPartFixture part;
    part.Vertices = kRest;
    single.Parts = {part};
    auto modelBytes = Authoring::ModelBytes(single);
    auto model = Model::Read("HEAD", modelBytes, 0);
    // "head" equals the model's name apart from case, yet it must not match: entries are compared
    // with part names, never with the name of the model.
    for (const char* entryName : {"", "head"}) {
        AnimationFixture fixture = BaseFixture(2);
        fixture.Parts = {AnimationPartFixture{entryName, 1.0f, Authoring::KeyedFrames(kFrame0, 0, {})}};
        auto data = Share(Authoring::AnimationBytes(fixture));
        auto pose = ModelAnimation::Read("A", data, 0)->Pose(*model);
        // The pose has a full set of frames even when no entry matches a part.
        ASSERT_EQ(pose.size(), 2u);
        const auto& expected = std::string(entryName).empty() ? kFrame0 : kRest;
        EXPECT_EQ(pose[1][0], expected) << "entry '" << entryName << "'";
    }
}

TEST(ModelAnimationTests, RepeatedEntryNamesKeepTheLaterEntry) {
    AnimationFixture fixture = BaseFixture(1);
    std::vector<Vector3> other = {{5, 5, 5}, {6, 6, 6}};
    // The two names differ only in case, so they fold to the same key and the second entry
    // replaces the first.
    fixture.Parts = {AnimationPartFixture{"body", 1.0f, Authoring::KeyedFrames(kFrame0, 0, {})},
                  AnimationPartFixture{"BODY", 1.0f, Authoring::KeyedFrames(other, 0, {})}};
    auto data = Share(Authoring::AnimationBytes(fixture));
    auto pose = ModelAnimation::Read("A", data, 0)->Pose(*TwoPartModel());
    EXPECT_EQ(pose.at(0).at(0), other);
}

TEST(ModelAnimationTests, NoFramesPosesToNothing) {
    AnimationFixture fixture = BaseFixture(0);
    // The entry is present although there are no frames, so its offset can still be looked up
    // below.
    fixture.Parts = {AnimationPartFixture{"body", 1.0f, Authoring::KeyedFrames(kFrame0, 0, {})}};
    auto data = Share(Authoring::AnimationBytes(fixture));
    auto animation = ModelAnimation::Read("A", data, 0);
    EXPECT_TRUE(animation->FrameMotion.empty());
    EXPECT_TRUE(animation->Pose(*TwoPartModel()).empty());
    // The delta codings read and yield frame 0 before they look at the frame count.
    auto frames = animation->PartFrames(animation->PartOffsets.at("body"), 2);
    // PartFrames can thus return more frames than FrameCount states, while Pose returns none; a
    // caller must not take the size of one for the other.
    EXPECT_EQ(frames, (Frames{kFrame0}));
}

// Every shortened copy of an animation fails when it is read or, for the coded frames, posed;
// except a cut inside the last entry's name, which reads the name clipped at the end of the data.
TEST(ModelAnimationTests, EveryCutFailsOutOfRange) {
    std::vector<std::int8_t> d = {1, 2, 3, 4, 5, 6};
    std::array<std::int16_t, 12> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    AnimationFixture keyed = BaseFixture(3);
    keyed.Points = {{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}};
    keyed.Parts = {AnimationPartFixture{"legs", 0.0f, Authoring::TransformFrames(15, 15, kRest, {m, m, m})},
                   AnimationPartFixture{"body", 1.0f, Authoring::KeyedFrames(kFrame0, 1, {KeyedBlock{d, 2}, KeyedBlock{d, 7}})}};
    AnimationFixture beta = keyed;
    beta.Beta = true;
    // Two blocks for frames 1 and 2, so decoding has to run to the end of the coded data.
    beta.Parts = {AnimationPartFixture{"body", 1.0f, Authoring::DeltaFrames(kFrame0, {d, d})}};
    auto model = TwoPartModel();
    auto keyedBytes = Authoring::AnimationBytes(keyed);
    auto betaBytes = Authoring::AnimationBytes(beta);
    // The last entry ("body") holds its 12-byte name, 4 bytes, the scale and its coded frames.
    auto lastName = [](const std::vector<std::uint8_t>& bytes, const AnimationFixture& fixture) {
        // 20 is 12 + 4 + 4 for the name, the skipped bytes and the scale. Counting back from the
        // end works only while this entry is the last thing in the data.
        return bytes.size() - (20 + fixture.Parts.back().Coded.size());
    };
    auto inLastName = [&](const std::vector<std::uint8_t>& bytes, const AnimationFixture& fixture) {
        std::size_t name = lastName(bytes, fixture);
        // Cuts that keep 0 to 3 letters of "body" leave a name that matches no part, so Pose never
        // looks for its frames. With all 4 letters the name matches again and reading the scale
        // fails. The position is captured by value because the returned lambda outlives this call.
        return [name](std::size_t length) { return length >= name && length < name + 4; };
    };
    // Posing is part of the check, since a cut inside the coded frames gets through Read
    // unnoticed.
    Tests::ExpectEveryCutOutOfRange(keyedBytes, [&](const std::vector<std::uint8_t>& cut) {
        (void)ModelAnimation::Read("A", Share(cut), 0)->Pose(*model);
    }, inLastName(keyedBytes, keyed));
    Tests::ExpectEveryCutOutOfRange(betaBytes, [&](const std::vector<std::uint8_t>& cut) {
        (void)ModelAnimation::ReadBeta("A", Share(cut), 0)->Pose(*model);
    }, inLastName(betaBytes, beta));

    std::size_t name = lastName(keyedBytes, keyed);
    // Keeping two letters turns "body" into "bo", so the body part finds no entry and stays at
    // rest.
    auto clipped = ModelAnimation::Read("A", Share({keyedBytes.begin(), keyedBytes.begin() + static_cast<std::ptrdiff_t>(name + 2)}), 0);
    EXPECT_TRUE(clipped->PartOffsets.contains("bo"));
    EXPECT_EQ(clipped->Pose(*model).at(0).at(0), kRest);
}

TEST(ModelAnimationTests, ImpossibleCountsAndOffsetsFailOutOfRange) {
    // Nothing is posed here, so these values have to be rejected by Read itself.
    auto read = [](std::vector<std::uint8_t> bytes) { (void)ModelAnimation::Read("A", Share(std::move(bytes)), 0); };
    // The callers append the part offsets, if any, and then the point count, which is a valid 0
    // unless it is the value under test.
    auto header = [](std::int32_t parts, std::int32_t frames) {
        Authoring::ByteWriter w;
        w.F32(10).I32(parts).I32(frames);
        return w;
    };
    Tests::ExpectReadOutOfRange([&] { read(header(0, -1).I32(0).Take()); }, "negative frames");
    // At 12 bytes for each motion vector this is 3 * 2^32 bytes, which 32-bit arithmetic would
    // wrap to 0 and let pass.
    Tests::ExpectReadOutOfRange([&] { read(header(0, 0x40000000).I32(0).Take()); }, "huge frames");
    Tests::ExpectReadOutOfRange([&] { read(header(-3, 0).I32(0).Take()); }, "negative parts");
    Tests::ExpectReadOutOfRange([&] { read(header(0, 0).I32(-1).Take()); }, "negative points");
    // With no frames the points take up no data, so a check on the total size alone would accept
    // any number of them. The count itself has to be limited.
    Tests::ExpectReadOutOfRange([&] { read(header(0, 0).I32(INT32_MAX).Take()); }, "huge points, no frames");
    Tests::ExpectReadOutOfRange([&] { read(header(1, 0).I32(INT32_MAX).I32(0).Take()); }, "part offset past the end");
    Tests::ExpectReadOutOfRange([&] { read(header(1, 0).I32(-100).I32(0).Take()); }, "negative part offset");
}

} // namespace
} // namespace Qor::Formats
