/*
 * Checks how model records are decoded into parts, triangles, materials, boxes and points. The
 * tests build a fixture, usually the two-part one from MultiPartModel, write it to bytes and
 * compare what Model::Read returns with the fixture. They cover the layouts with and without part
 * names, and the one read without a flag word. The rest feeds in bad data: corners outside the
 * vertices are kept and marked, while cut records and impossible counts must fail as out of range.
 */
#include "formats/geometry/Model.h"

#include "fixtures/Expectations.h"
#include "tools/authoring/geometry/ModelWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::ModelFixture;
using Authoring::ModelPartFixture;
using Authoring::TriangleFixture;

// A unit square split along the diagonal 0-2. The second triangle has a negative material and
// negative flags, so a reader that drops the sign is caught.
ModelPartFixture Quad(const std::string& name) {
    ModelPartFixture part;
    part.Name = name;
    part.Origin = Vector3(1, 2, 3);
    part.Vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    part.Triangles = {
        TriangleFixture{0, 1, 2, 1, {0.0f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f}, 0x7777},
        TriangleFixture{0, 2, 3, -3, {0.25f, 0.0f, 0.5f, 0.0f, 0.75f, 0.0f}, -1},
    };
    // Stored as minimum and maximum for each axis in turn, so this reads back as Min (-1, -2, -3)
    // and Max (1, 2, 3).
    part.Box = {-1, 1, -2, 2, -3, 3};
    return part;
}

ModelFixture MultiPartModel() {
    ModelFixture fixture;
    fixture.FlagWord = 1;
    fixture.MultiPart = true;
    // The second name is longer than the 10 bytes a name may take, so it comes back cut to
    // "ABCDEFGHIJ", without a terminator to stop at.
    fixture.Materials = {"STONE", "ABCDEFGHIJKLMNOP"};
    fixture.Parts = {Quad("BODY"), Quad("HEAD")};
    fixture.Box = {-10, 10, -20, 20, -30, 30};
    fixture.Points = {{5, 6, 7}, {8, 9, 10}};
    return fixture;
}

TEST(ModelTests, MultiPartRecordDecodesEveryField) {
    auto bytes = Authoring::ModelBytes(MultiPartModel());
    auto model = Model::Read("GUARD", bytes, 0);
    EXPECT_EQ(model->Name, "GUARD");
    EXPECT_EQ(model->Materials, (std::vector<std::string>{"STONE", "ABCDEFGHIJ"}));
    ASSERT_EQ(model->Parts.size(), 2u);
    const Model::Part& body = *model->Parts[0];
    EXPECT_EQ(body.Name, "BODY");
    EXPECT_EQ(model->Parts[1]->Name, "HEAD");
    EXPECT_EQ(body.Origin, Vector3(1, 2, 3));
    EXPECT_EQ(body.Vertices.size(), 4u);
    EXPECT_EQ(body.Vertices[2], Vector3(1, 1, 0));
    // Three entries for each triangle: corner c of triangle t is at 3 * t + c. TexCoords follows
    // the same order, so its entry 5 is the last corner of the second triangle.
    EXPECT_EQ(body.Indices, (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(body.TriangleMaterials, (std::vector<std::int32_t>{1, -3}));
    ASSERT_EQ(body.TexCoords.size(), 6u);
    EXPECT_EQ(body.TexCoords[1], (TexCoord{1.0f, 0.5f}));
    EXPECT_EQ(body.TexCoords[5], (TexCoord{0.75f, 0.0f}));
    EXPECT_EQ(body.Bounds.Min, Vector3(-1, -2, -3));
    EXPECT_EQ(body.Bounds.Max, Vector3(1, 2, 3));
    EXPECT_EQ(model->Bounds.Min, Vector3(-10, -20, -30));
    EXPECT_EQ(model->Bounds.Max, Vector3(10, 20, 30));
    EXPECT_EQ(model->Points, (std::vector<Vector3>{{5, 6, 7}, {8, 9, 10}}));
    EXPECT_FALSE(body.IsTriangleMarked(0));
    // This triangle has material -3, which does not mark it; its corners 0, 2 and 3 all lie within
    // the four vertices.
    EXPECT_FALSE(body.IsTriangleMarked(1));
}

TEST(ModelTests, SinglePartRecordHasOneUnnamedPart) {
    ModelFixture fixture = MultiPartModel();
    fixture.FlagWord = 0;
    // The fixture still holds two named parts with origins and boxes. This layout gives back one
    // part, with its name, origin and box at their defaults.
    fixture.MultiPart = false;
    auto bytes = Authoring::ModelBytes(fixture);
    auto model = Model::Read("HEADS", bytes, 0);
    ASSERT_EQ(model->Parts.size(), 1u);
    const Model::Part& part = *model->Parts[0];
    EXPECT_EQ(part.Name, "");
    EXPECT_EQ(part.Origin, Vector3());
    EXPECT_EQ(part.Bounds, Box{});
    EXPECT_EQ(part.Vertices.size(), 4u);
    // The points come after the part data, so reading both shows that the reader took exactly the
    // bytes of this layout.
    EXPECT_EQ(model->Points.size(), 2u);
}

TEST(ModelTests, StatedLayoutReadsNoFlagWord) {
    ModelFixture fixture = MultiPartModel();
    // Without the flag word the record begins with the material count, and the final argument of
    // Read has to state the multi-part layout.
    fixture.FlagWord.reset();
    auto bytes = Authoring::ModelBytes(fixture);
    auto model = Model::Read("STREAM", bytes, 0, true);
    EXPECT_EQ(model->Parts.size(), 2u);
    EXPECT_EQ(model->Materials.size(), 2u);
    // Without the stated layout the material count (2) is taken as the flag word.
    Tests::ExpectReadOutOfRange([&] { (void)Model::Read("STREAM", bytes, 0); });
}

TEST(ModelTests, RecordAtAnOffsetInsideLargerData) {
    Authoring::ByteWriter w;
    // An odd start means that no field is aligned in memory, and the bytes after the record must
    // not disturb the read.
    w.Zeros(7);
    Authoring::WriteModel(w, MultiPartModel());
    w.Zeros(5);
    auto bytes = w.Take();
    auto model = Model::Read("X", bytes, 7);
    EXPECT_EQ(model->Parts.size(), 2u);
}

TEST(ModelTests, EmptyModelReads) {
    ModelFixture fixture;
    fixture.FlagWord = 0;
    auto bytes = Authoring::ModelBytes(fixture);
    auto model = Model::Read("EMPTY", bytes, 0);
    // A single-part record yields its one part even when the fixture has none, so Parts[0] exists
    // with empty lists.
    ASSERT_EQ(model->Parts.size(), 1u);
    EXPECT_TRUE(model->Parts[0]->Vertices.empty());
    EXPECT_EQ(model->Parts[0]->TriangleCount(), 0);
    EXPECT_TRUE(model->Materials.empty());
    EXPECT_TRUE(model->Points.empty());
}

TEST(ModelTests, CornersOutsideTheVertexListAreKeptAndMarked) {
    ModelFixture fixture = MultiPartModel();
    // The quad has vertices 0 to 3, so 4 is the first invalid corner. The added triangles become
    // numbers 2 and 3, with their corners from Indices[6] and Indices[9] on.
    fixture.Parts[0].Triangles.push_back(TriangleFixture{0, 4, 1, 0, {}, 0});  // one past the end
    fixture.Parts[0].Triangles.push_back(TriangleFixture{static_cast<std::int16_t>(0xFFFF), 1, 2, 0, {}, 0});
    auto bytes = Authoring::ModelBytes(fixture);
    auto model = Model::Read("BAD", bytes, 0);
    const Model::Part& part = *model->Parts[0];
    ASSERT_EQ(part.TriangleCount(), 4);
    EXPECT_EQ(part.Indices[7], 4);
    EXPECT_EQ(part.Indices[9], -1);  // sign-extended, not 65535
    EXPECT_FALSE(part.IsTriangleMarked(1));
    EXPECT_TRUE(part.IsTriangleMarked(2));
    EXPECT_TRUE(part.IsTriangleMarked(3));
}

TEST(ModelTests, PartVerticesAreIndependentCopies) {
    auto bytes = Authoring::ModelBytes(MultiPartModel());
    auto model = Model::Read("GUARD", bytes, 0);
    auto copies = model->GetPartVertices();
    ASSERT_EQ(copies.size(), 2u);
    // The copies are there for callers to change, as when moving vertices; the write must not
    // reach the model, which may be shared.
    copies[0][0] = Vector3(99, 99, 99);
    EXPECT_EQ(model->Parts[0]->Vertices[0], Vector3(0, 0, 0));
}

TEST(ModelTests, EveryCutFailsOutOfRange) {
    auto bytes = Authoring::ModelBytes(MultiPartModel());
    Tests::ExpectEveryCutOutOfRange(bytes, [](const std::vector<std::uint8_t>& cut) { (void)Model::Read("M", cut, 0); });
}

// Counts that are negative or cannot fit in the data fail before anything is sized by them.
TEST(ModelTests, ImpossibleCountsFailOutOfRange) {
    struct Case {
        const char* what;
        std::size_t at;  // position of the count in the single-part record below
    };
    // flag, material count, vertex count, triangle count; box; point count.
    auto build = [] {
        Authoring::ByteWriter w;
        // The offsets in the cases below follow from this order: the flag at 0, three counts at 4,
        // 8 and 12, the box from 16 to 39 and the point count at 40. Inserting a field here means
        // moving them.
        w.I32(0).I32(0).I32(0).I32(0).Zeros(24).I32(0);
        return w.Take();
    };
    for (Case c : {Case{"materials", 4}, Case{"vertices", 8}, Case{"triangles", 12}, Case{"points", 40}}) {
        // These cover the sign and the size: 0x10000000 vertices of 12 bytes would need 3 GiB,
        // which turns negative in a signed 32-bit size.
        for (std::int32_t count : {-1, INT32_MIN, INT32_MAX, 0x10000000}) {
            auto bytes = build();
            Authoring::ByteWriter patch;
            patch.Append(bytes);
            // Only one count is changed and the others stay 0, so a failure can come from no other
            // field.
            patch.Patch32(c.at, count);
            auto data = patch.Take();
            Tests::ExpectReadOutOfRange([&] { (void)Model::Read("M", data, 0); }, c.what);
        }
    }
    Authoring::ByteWriter parts;
    // Flag 1 selects the multi-part layout, where a part count follows the materials; here it is
    // -5.
    parts.I32(1).I32(0).I32(-5);
    auto data = parts.Take();
    Tests::ExpectReadOutOfRange([&] { (void)Model::Read("M", data, 0); }, "parts");
}

} // namespace
} // namespace Qor::Formats
