/*
 * Builds model and animation records from fixtures with known values, reads them back through the
 * readers in Formats and compares the results with what went in. Part, Model and Animation make
 * the input, while Moved and Transformed work out the expected animation frames on their own,
 * without the writer. Both parameterised tests put filler bytes in front of the record and pass
 * the reader its start, so offsets counted from the start of the buffer would show up as failures.
 * The case tables pair each fixture with its expected result, and the two must be changed
 * together.
 */
#include "tools/authoring/geometry/ModelWriter.h"

#include "formats/geometry/Model.h"
#include "formats/geometry/ModelAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// The six floats come in pairs per axis, while the box takes one corner after the other: {-1, 1,
// -2, 2, -3, 3} becomes (-1, -2, -3) and (1, 2, 3).
Formats::Box BoxOf(const BoxFloats& f) {
    return {{f[0], f[2], f[4]}, {f[1], f[3], f[5]}};
}

// The six texture values count up from uv, so a swapped or shifted coordinate cannot pass
// unnoticed. The trailing 0x5A5A is written but not compared by ExpectPart.
TriangleFixture Triangle(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t material, float uv) {
    return {a, b, c, material, {uv, uv + 1, uv + 2, uv + 3, uv + 4, uv + 5}, 0x5A5A};
}

// Lays the triangles out as a strip, which needs two more vertices than triangles: with triangles
// = 2 there are 4 vertices and the index triples (0, 1, 2) and (1, 2, 3). With 0 triangles the
// part still has 2 vertices. Callers give parts a different x, so that origins, vertices and boxes
// cannot be mixed up between them.
ModelPartFixture Part(const std::string& name, float x, std::size_t triangles) {
    ModelPartFixture part{name, {x, 1, 2}, {}, {}, {x, x + 1, 0, 1, 0, 2}};
    for (std::size_t i = 0; i < triangles + 2; ++i) {
        part.Vertices.push_back({x + static_cast<float>(i), static_cast<float>(i % 2), 0.5f});
    }
    for (std::size_t i = 0; i < triangles; ++i) {
        // Material numbers alternate between 0 and 1, matching the two default names in Model. A
        // case without names still writes these numbers and expects them back.
        auto k = static_cast<std::int16_t>(i);
        part.Triangles.push_back(Triangle(k, static_cast<std::int16_t>(k + 1), static_cast<std::int16_t>(k + 2),
                                          static_cast<std::int16_t>(k % 2), static_cast<float>(i)));
    }
    return part;
}

// Pass named = false for a single-part model: such a part reads back with an empty name, a default
// origin and a default box, whatever the fixture holds.
void ExpectPart(const Formats::Model::Part& read, const ModelPartFixture& part, bool named) {
    EXPECT_EQ(read.Name, named ? part.Name : "");
    EXPECT_EQ(read.Origin, named ? part.Origin : Vector3());
    EXPECT_EQ(read.Vertices, part.Vertices);
    EXPECT_EQ(read.Bounds, named ? BoxOf(part.Box) : Formats::Box());
    // The loop below indexes the arrays that were read, so the count must match first. A failed
    // ASSERT leaves this function only; the caller goes on with its next part.
    ASSERT_EQ(read.TriangleCount(), static_cast<std::int32_t>(part.Triangles.size()));
    for (std::size_t t = 0; t < part.Triangles.size(); ++t) {
        const TriangleFixture& written = part.Triangles[t];
        EXPECT_EQ(read.Indices[t * 3], written.A);
        EXPECT_EQ(read.Indices[t * 3 + 1], written.B);
        EXPECT_EQ(read.Indices[t * 3 + 2], written.C);
        EXPECT_EQ(read.TriangleMaterials[t], written.Material);
        for (std::size_t k = 0; k < 3; ++k) {
            // Corner k takes the pair at 2k and 2k + 1: values 1 to 6 give (1, 2), (3, 4) and (5,
            // 6).
            EXPECT_EQ(read.TexCoords[t * 3 + k], (Formats::TexCoord{written.Uv[k * 2], written.Uv[k * 2 + 1]}));
        }
    }
}

struct ModelCase {
    const char* Name;
    ModelFixture Model;
    std::optional<bool> ToldMultiPart; // what the reader is told; none: it reads the flag word
    std::vector<std::string> Materials; // as read: names cut to 10 characters
};

class ModelRoundTrip : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelRoundTrip, ReadsBackTheModel) {
    const ModelCase& c = GetParam();
    // The record starts after 8 filler bytes, and the reader is told so by the 8 below.
    Formats::ByteVector bytes(8, 0xEE);
    Bytes record = ModelBytes(c.Model);
    bytes.insert(bytes.end(), record.begin(), record.end());
    auto model = Formats::Model::Read("MODEL", bytes, 8, c.ToldMultiPart);
    EXPECT_EQ(model->Materials, c.Materials);
    EXPECT_EQ(model->Bounds, BoxOf(c.Model.Box));
    EXPECT_EQ(model->Points, c.Model.Points);
    // A single-part model reads back as one part even when the fixture has none. EmptySinglePart
    // relies on this and compares that part with an empty ModelPartFixture.
    std::size_t parts = c.Model.MultiPart ? c.Model.Parts.size() : 1;
    ASSERT_EQ(model->Parts.size(), parts);
    for (std::size_t i = 0; i < parts; ++i) {
        ExpectPart(*model->Parts[i], c.Model.Parts.empty() ? ModelPartFixture{} : c.Model.Parts[i],
                   c.Model.MultiPart);
    }
}

// Leave flag empty only together with a ToldMultiPart value in the case, since the reader then has
// no flag word to learn the layout from. Where a flag is given, the cases use 0 for single-part
// and 1 for multi-part models.
ModelFixture Model(std::optional<std::int32_t> flag, bool multiPart, std::vector<ModelPartFixture> parts,
                   std::vector<std::string> materials = {"STONE", "WOOD"}, std::vector<Vector3> points = {}) {
    return {flag, multiPart, std::move(materials), std::move(parts), {-1, 1, -2, 2, -3, 3}, std::move(points)};
}

// The layout is covered both ways, read from the flag word and told by the caller.
// LongMaterialNames shows the cut at 10 characters: the 16-character name loses its last six,
// while TEN_CHARSX fits exactly and stays whole. NoParts differs from EmptySinglePart: a
// multi-part model without parts reads back with no part at all.
INSTANTIATE_TEST_SUITE_P(
    Models, ModelRoundTrip,
    testing::Values(
        ModelCase{"EmptySinglePart", Model(0, false, {}, {}), std::nullopt, {}},
        ModelCase{"SinglePartWithFlag", Model(0, false, {Part("", 0, 3)}, {"STONE", "WOOD"}, {{1, 2, 3}}), std::nullopt,
                  {"STONE", "WOOD"}},
        ModelCase{"SinglePartToldLayout", Model(std::nullopt, false, {Part("", 4, 2)}), false, {"STONE", "WOOD"}},
        ModelCase{"MultiPartWithFlag", Model(1, true, {Part("BODY", 0, 2), Part("ARM", 5, 1), Part("EMPTY", 9, 0)}),
                  std::nullopt, {"STONE", "WOOD"}},
        ModelCase{"MultiPartToldLayout", Model(std::nullopt, true, {Part("HEAD", 1, 4)}), true, {"STONE", "WOOD"}},
        ModelCase{"NoParts", Model(1, true, {}), std::nullopt, {"STONE", "WOOD"}},
        ModelCase{"LongMaterialNames", Model(0, false, {Part("", 0, 1)}, {"SIXTEEN_CHARS_AB", "TEN_CHARSX"}),
                  std::nullopt, {"SIXTEEN_CH", "TEN_CHARSX"}},
        ModelCase{"ManyPoints", Model(1, true, {Part("P", 0, 1)}, {}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, -1}}),
                  std::nullopt, {}}),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.Name); });

// The frames an animation part should decode to.
using FrameList = std::vector<std::vector<Vector3>>;

// PartFrames follows the order of Animation.Parts and needs one list per part. VertexCount goes to
// the reader for every part, so all parts of a case must have the same number of vertices.
struct AnimationCase {
    const char* Name;
    AnimationFixture Animation;
    std::vector<FrameList> PartFrames; // per part entry
    std::int32_t VertexCount = 0;
};

// Picks the reader by the fixture's own Beta flag, the record starting after 12 filler bytes in
// both layouts.
std::shared_ptr<const Formats::ModelAnimation> ReadAnimation(const AnimationFixture& animation) {
    auto bytes = std::make_shared<Formats::ByteVector>(12, 0xEE);
    Bytes record = AnimationBytes(animation);
    bytes->insert(bytes->end(), record.begin(), record.end());
    return animation.Beta ? Formats::ModelAnimation::ReadBeta("ANIM", bytes, 12)
                          : Formats::ModelAnimation::Read("ANIM", bytes, 12);
}

class AnimationRoundTrip : public testing::TestWithParam<AnimationCase> {};

TEST_P(AnimationRoundTrip, ReadsBackTheAnimation) {
    const AnimationCase& c = GetParam();
    auto read = ReadAnimation(c.Animation);
    EXPECT_EQ(read->Layout, c.Animation.Beta ? Formats::ModelAnimation::BetaLayout : Formats::ModelAnimation::ReleaseLayout);
    // The frame rate is compared for the release layout only.
    if (!c.Animation.Beta) {
        EXPECT_EQ(read->FramesPerSecond, c.Animation.FramesPerSecond);
    }
    EXPECT_EQ(read->FrameCount, c.Animation.FrameCount);
    EXPECT_EQ(read->FrameMotion, c.Animation.Motion);
    EXPECT_EQ(read->PointFrames, c.Animation.Points);
    ASSERT_EQ(read->PartOffsets.size(), c.Animation.Parts.size());
    for (std::size_t i = 0; i < c.Animation.Parts.size(); ++i) {
        // PartOffsets is keyed by lower-case names: a part written as "Body" is looked up as
        // "body". The cast to unsigned char is needed because std::tolower is undefined for
        // negative values other than EOF.
        std::string name = c.Animation.Parts[i].Name;
        for (char& ch : name) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        ASSERT_TRUE(read->PartOffsets.contains(name)) << name;
        EXPECT_EQ(read->PartFrames(read->PartOffsets.at(name), c.VertexCount), c.PartFrames[i]) << name;
    }
}

// Three vertices, hence the VertexCount of 3 in the cases built on it. Changing it also affects
// Deltas, which has one triple per vertex.
const std::vector<Vector3> kFrame0 = {{0, 0, 0}, {4, 0, 0}, {0, 8, 2}};

// Motion and the two point tracks get values that depend on frame and track, so exchanged frames
// or tracks fail the comparison. With 0 frames, Motion is empty and both tracks exist but hold
// nothing.
AnimationFixture Animation(bool beta, std::int32_t frames, std::vector<AnimationPartFixture> parts) {
    AnimationFixture animation{beta, 12.5f, frames, std::move(parts), {}, {}};
    for (std::int32_t i = 0; i < frames; ++i) {
        animation.Motion.push_back({static_cast<float>(i), 0, -static_cast<float>(i)});
    }
    for (int p = 0; p < 2; ++p) {
        animation.Points.emplace_back();
        for (std::int32_t i = 0; i < frames; ++i) {
            animation.Points.back().push_back({static_cast<float>(p), static_cast<float>(i), 1});
        }
    }
    return animation;
}

// Deltas of the vertices of kFrame0: vertex v moves by (v + 1, -1, 2) units.
std::vector<std::int8_t> Deltas() {
    return {1, -1, 2, 2, -1, 2, 3, -1, 2};
}

// Moves add up, and a frame not in movedAt repeats the one before it. With 5 frames, movedAt {2,
// 4} and scale 0.5, vertex 0 is at (0, 0, 0) in frames 0 and 1, (0.5, -0.5, 1) in 2 and 3, and (1,
// -1, 2) in 4. The scales used are powers of two, so the sums are exact and can be compared with
// equality.
FrameList Moved(std::size_t frames, const std::vector<std::size_t>& movedAt, float scale) {
    FrameList list;
    std::vector<Vector3> positions = kFrame0;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::find(movedAt.begin(), movedAt.end(), i) != movedAt.end()) {
            for (std::size_t v = 0; v < positions.size(); ++v) {
                positions[v] += Vector3(static_cast<float>(v + 1), -1, 2) * scale;
            }
        }
        list.push_back(positions);
    }
    return list;
}

// Transform frames with both shifts 15: each frame is rest x the matrix plus its translation.
const std::array<std::int16_t, 12> kIdentityMoved = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30};
// Three rows of three matrix values and a translation: x and y change places and z becomes 2z - 1,
// so (0, 8, 2) turns into (8, 0, 3).
const std::array<std::int16_t, 12> kSwapXY = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, -1};

// Both frames start from the rest positions in kFrame0, not from each other, unlike the deltas in
// Moved. Keep the formulas in step with kIdentityMoved and kSwapXY.
FrameList Transformed() {
    std::vector<Vector3> moved;
    std::vector<Vector3> swapped;
    for (const Vector3& p : kFrame0) {
        moved.push_back(p + Vector3(10, 20, 30));
        swapped.push_back({p.Y, p.X, 2 * p.Z - 1});
    }
    return {moved, swapped};
}

// In the keyed cases the number before the blocks is the first frame that moves, and the number in
// a block is the frame of the next one, with 0 or -1 in the last. KeyedSkippingFrames thus goes 2,
// 4, end, which matches movedAt {2, 4}. The beta cases have no frame numbers: two deltas give
// frames 1 and 2. Transform parts carry scale 0, and their expected frames do not depend on it.
INSTANTIATE_TEST_SUITE_P(
    Animations, AnimationRoundTrip,
    testing::Values(
        // Without frames the delta codings still give frame 0.
        AnimationCase{"NoFrames", Animation(false, 0, {{"BODY", 0.5f, KeyedFrames(kFrame0, 0, {})}}),
                      {FrameList{kFrame0}}, 3},
        AnimationCase{"NoParts", Animation(false, 3, {}), {}, 0},
        AnimationCase{"KeyedEveryFrame",
                      Animation(false, 3, {{"Body", 0.25f, KeyedFrames(kFrame0, 1, {{Deltas(), 2}, {Deltas(), 0}})}}),
                      {Moved(3, {1, 2}, 0.25f)}, 3},
        AnimationCase{"KeyedSkippingFrames",
                      Animation(false, 5, {{"ARM", 0.5f, KeyedFrames(kFrame0, 2, {{Deltas(), 4}, {Deltas(), -1}})}}),
                      {Moved(5, {2, 4}, 0.5f)}, 3},
        AnimationCase{"Transforms",
                      Animation(false, 2, {{"LEG", 0.0f, TransformFrames(15, 15, kFrame0, {kIdentityMoved, kSwapXY})}}),
                      {Transformed()}, 3},
        AnimationCase{"TwoParts",
                      Animation(false, 2,
                                {{"A", 1.0f, KeyedFrames(kFrame0, 1, {{Deltas(), 0}})},
                                 {"B", 0.0f, TransformFrames(15, 15, kFrame0, {kIdentityMoved, kSwapXY})}}),
                      {Moved(2, {1}, 1.0f), Transformed()}, 3},
        AnimationCase{"BetaNoFrames", Animation(true, 0, {{"BODY", 0.5f, DeltaFrames(kFrame0, {})}}),
                      {FrameList{kFrame0}}, 3},
        AnimationCase{"BetaDeltas", Animation(true, 3, {{"BODY", 0.5f, DeltaFrames(kFrame0, {Deltas(), Deltas()})}}),
                      {Moved(3, {1, 2}, 0.5f)}, 3}),
    [](const testing::TestParamInfo<AnimationCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Authoring
