/*
 * Writes texture tables, arena geometry and whole arena files from fixtures, then checks that the
 * readers in Formats return the same content. The table cases run twice, once as a stand-alone
 * table and once inside an arena, and share ExpectTable. Geometry is tested directly in its
 * release and beta layouts, then again as part of complete files, through ExpectGeometry. The last
 * suite reads several kinds of arena by name and compares their colours, geometry, models,
 * animations and sounds.
 */
#include "tools/authoring/geometry/MtoWriter.h"

#include "formats/geometry/Mto.h"
#include "formats/pictures/Texture.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// A picture of this kind keeps its zero pixels: FLOOR is written as {0, 7} and must come back as
// {0, 7} from an arena too, where kind 0 would turn the 0 into 16.
constexpr std::int32_t kKeepIndexZero = 1;
constexpr std::int32_t kAnimated = 0x10000;
// Includes the kAnimated bit: 0x30000 is 0x10000 | 0x20000.
constexpr std::int32_t kDeltaAnimated = 0x30000;
// An entry of this kind has a number in place of a picture. It reads back among the aliases and
// not among the textures.
constexpr std::int32_t kAlias = -1;

// What a texture entry should read back as: its picture or its alias value.
struct ReadTexture {
    std::string Name;
    std::int32_t FrameCount = 1;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The frames one after another, FrameCount * Width * Height bytes in all: three frames of 2 x
    // 2 make 12.
    Bytes Pixels;
};

// Each entry is expected in exactly one of the two result lists, and both keep the order of
// Entries. RED, WALL, SKY with WALL as the only picture gives the textures {WALL} and the aliases
// {RED, SKY}.
struct TableCase {
    const char* Name;
    std::vector<TextureTableEntry> Entries;
    std::vector<ReadTexture> Textures; // in table order
    std::vector<std::pair<std::string, std::int32_t>> Aliases;
};

void ExpectTable(const Formats::TextureArchive& table, const TableCase& c) {
    // Must come before the loop, which takes one expected texture per table entry and would run
    // past the end of c.Textures if the table held more.
    ASSERT_EQ(table.Textures.Count(), static_cast<std::int32_t>(c.Textures.size()));
    std::size_t i = 0;
    for (const auto& [name, texture] : table.Textures) {
        // Pairs by position and not by name, so a table read in the wrong order fails here.
        const ReadTexture& expected = c.Textures[i++];
        EXPECT_EQ(name, expected.Name);
        EXPECT_EQ(texture->FrameCount, expected.FrameCount) << name;
        EXPECT_EQ(texture->Width, expected.Width) << name;
        EXPECT_EQ(texture->Height, expected.Height) << name;
        EXPECT_EQ(texture->Pixels, expected.Pixels) << name;
    }
    // Copied into a vector so that one comparison covers the number, the order and the values of
    // the aliases.
    std::vector<std::pair<std::string, std::int32_t>> aliases;
    for (const auto& [name, value] : table.Aliases) {
        aliases.emplace_back(name, value);
    }
    EXPECT_EQ(aliases, c.Aliases);
}

class TextureTableRoundTrip : public testing::TestWithParam<TableCase> {};

// Shares its cases with the arena test below, so a new case must read back the same from both
// kinds of file.
TEST_P(TextureTableRoundTrip, MtiReadsBackTheTable) {
    Bytes file = MtiFile(GetParam().Entries);
    ExpectTable(*Formats::TextureArchive::Read(file, 4, 16, false, false), GetParam());
}

// Only the name and the textures are set, so this also reads an arena whose other content is left
// at the fixture's defaults.
TEST_P(TextureTableRoundTrip, ArenaReadsBackItsTable) {
    ArenaFixture arena;
    arena.Name = "ROOM";
    arena.Textures = GetParam().Entries;
    auto mto = Formats::Mto::Read(std::make_shared<const Formats::ByteVector>(MtoFile({arena})));
    ExpectTable(*mto->GetArena("ROOM")->TextureTable, GetParam());
}

// Pixels without index 0, which arenas read as 16 in single pictures of kind 0.
const Bytes kPixels = {1, 2, 3, 4, 5, 6};
// Three 2 x 2 frames: {1, 2, 3, 4}, {9, 2, 3, 8} and {9, 9, 9, 9}. The second changes just the
// first and last pixel, so the delta coding has to carry unchanged pixels over from the frame
// before.
const Bytes kFrames = {1, 2, 3, 4, 9, 2, 3, 8, 9, 9, 9, 9};

// AnimatedFrames and DeltaFrames store the same frames in two ways and expect equal pixels. The
// delta record takes the first frame, {1, 2, 3, 4}, separately, and EncodeDeltaFrames gets 4, the
// pixels in one 2 x 2 frame. In SharedRecord, WALL2 brings no picture of its own; its last 0
// refers to WALL, the entry at index 0.
INSTANTIATE_TEST_SUITE_P(
    Tables, TextureTableRoundTrip,
    testing::Values(
        TableCase{"Empty", {}, {}, {}},
        TableCase{"Pictures",
                  {{"WALL", 0, 0, PictureRecord(3, 2, kPixels)}, {"FLOOR", kKeepIndexZero, 0, PictureRecord(2, 1, {0, 7})}},
                  {{"WALL", 1, 3, 2, kPixels}, {"FLOOR", 1, 2, 1, {0, 7}}},
                  {}},
        TableCase{"AnimatedFrames",
                  {{"WATER", kAnimated, 0, AnimatedRecord(3, 2, 2, kFrames)}},
                  {{"WATER", 3, 2, 2, kFrames}},
                  {}},
        TableCase{"DeltaFrames",
                  {{"LAVA", kDeltaAnimated, 0,
                    DeltaAnimatedRecord(2, 2, {1, 2, 3, 4}, EncodeDeltaFrames(4, kFrames))}},
                  {{"LAVA", 3, 2, 2, kFrames}},
                  {}},
        TableCase{"Aliases",
                  {{"RED", kAlias, 1024, {}}, {"WALL", 0, 0, PictureRecord(3, 2, kPixels)}, {"SKY", kAlias, 7, {}}},
                  {{"WALL", 1, 3, 2, kPixels}},
                  {{"RED", 1024}, {"SKY", 7}}},
        // An entry naming an earlier entry's record reads the same picture under its own name.
        TableCase{"SharedRecord",
                  {{"WALL", 0, 0, PictureRecord(3, 2, kPixels)}, {"WALL2", 0, 0, {}, 0}},
                  {{"WALL", 1, 3, 2, kPixels}, {"WALL2", 1, 3, 2, kPixels}},
                  {}}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.Name); });

// Two quads at right angles, with values set per triangle. Material numbers alternate between 0
// and 1 however many names are passed, so cases with one name or none still write both numbers and
// expect them back unchanged.
GeometryFixture Geometry(std::vector<std::string> materials) {
    GeometryFixture geometry;
    geometry.Materials = std::move(materials);
    AppendQuad(geometry, {Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{4, 4, 0}, Vector3{0, 4, 0}});
    AppendQuad(geometry, {Vector3{0, 0, 0}, Vector3{0, 4, 0}, Vector3{0, 4, 3}, Vector3{0, 0, 3}});
    for (std::size_t t = 0; t < geometry.Triangles.size(); ++t) {
        TriangleFixture& triangle = geometry.Triangles[t];
        triangle.Material = static_cast<std::int16_t>(t % 2);
        triangle.Uv = {0, 0, 64, 0, 64, 64};
        // Gives the triangles different trailers, 0, 256, 512 and so on, which must come back as
        // TriangleFlags in the same order.
        triangle.Trailer = static_cast<std::int32_t>(t << 8);
    }
    // The last four numbers of a node are two pairs of count and start. 2 from 0, then 1 from 2
    // and 1 from 3, split the quads' triangles between the nodes.
    geometry.Nodes = {{{0, 0, 1}, 0, 1, -1, 2, 0, 0, 0}, {{1, 0, 0}, -0.5f, -1, -1, 1, 2, 1, 3}};
    return geometry;
}

// The expected names are passed separately because the beta reader changes their case, so
// geometry.Materials cannot serve for every caller.
void ExpectGeometry(const Formats::Arena& arena, const GeometryFixture& geometry,
                    const std::vector<std::string>& materials) {
    EXPECT_EQ(arena.Materials, materials);
    EXPECT_EQ(arena.Vertices, geometry.Vertices);
    ASSERT_EQ(arena.TriangleCount(), static_cast<std::int32_t>(geometry.Triangles.size()));
    for (std::size_t t = 0; t < geometry.Triangles.size(); ++t) {
        const TriangleFixture& written = geometry.Triangles[t];
        EXPECT_EQ(arena.Indices[t * 3], written.A);
        EXPECT_EQ(arena.Indices[t * 3 + 1], written.B);
        EXPECT_EQ(arena.Indices[t * 3 + 2], written.C);
        EXPECT_EQ(arena.TriangleMaterials[t], written.Material);
        EXPECT_EQ(arena.TriangleFlags[t], written.Trailer);
        // Only the third corner is compared, the one where both coordinates are 64.
        EXPECT_EQ(arena.TexCoords[t * 3 + 2], (Formats::TexCoord{written.Uv[4], written.Uv[5]}));
    }
    ASSERT_EQ(arena.Nodes.size(), geometry.Nodes.size());
    for (std::size_t k = 0; k < geometry.Nodes.size(); ++k) {
        const NodeFixture& written = geometry.Nodes[k];
        const Formats::Arena::Node& node = arena.Nodes[k];
        EXPECT_EQ(node.Normal, written.Normal);
        EXPECT_EQ(node.D, written.D);
        EXPECT_EQ(node.Front, written.Front);
        EXPECT_EQ(node.Back, written.Back);
        EXPECT_EQ(node.First.Count, written.FirstCount);
        EXPECT_EQ(node.First.Start, written.FirstStart);
        EXPECT_EQ(node.Second.Count, written.SecondCount);
        EXPECT_EQ(node.Second.Start, written.SecondStart);
    }
}

struct GeometryCase {
    const char* Name;
    bool Beta;
    std::vector<std::string> Materials;
    std::vector<std::string> ReadMaterials;
};

class GeometryRoundTrip : public testing::TestWithParam<GeometryCase> {};

// The release reader takes a start offset, so 12 zero bytes go in front of the geometry. The beta
// reader takes none, and its data begins at byte 0.
TEST_P(GeometryRoundTrip, ReadsBackTheGeometry) {
    const GeometryCase& c = GetParam();
    GeometryFixture geometry = Geometry(c.Materials);
    ByteWriter w;
    w.Zeros(c.Beta ? 0 : 12);
    WriteGeometry(w, geometry, c.Beta);
    auto arena = c.Beta ? Formats::Arena::CreateBeta("ROOM", w.Data()) : Formats::Arena::Create("ROOM", w.Data(), 12);
    ExpectGeometry(*arena, geometry, c.ReadMaterials);
}

// TEN_CHARSX fills a 10-byte release name field completely and must come back without losing a
// character. The 16-character name in the beta case comes back at full length, changed only to
// capitals.
INSTANTIATE_TEST_SUITE_P(
    Geometry, GeometryRoundTrip,
    testing::Values(GeometryCase{"Release", false, {"STONE", "WOOD"}, {"STONE", "WOOD"}},
                    // One 10-byte name leaves the node count off a multiple of 4: two padding bytes.
                    GeometryCase{"ReleasePadded", false, {"STONE"}, {"STONE"}},
                    GeometryCase{"ReleaseFullNames", false, {"TEN_CHARSX", "NINECHARS"}, {"TEN_CHARSX", "NINECHARS"}},
                    // The beta layout's names are read in capitals.
                    GeometryCase{"Beta", true, {"stone", "Sixteen_Chars_AB"}, {"STONE", "SIXTEEN_CHARS_AB"}},
                    GeometryCase{"BetaNoMaterials", true, {}, {}}),
    [](const testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.Name); });

// One triangle is enough here, since the arena test compares only the materials and the first
// part's vertices. The material name differs from those of the arena geometry, so the two lists
// cannot be confused.
ModelFixture BoxModel() {
    ModelFixture model;
    model.FlagWord = 0;
    model.Materials = {"CRATE"};
    model.Parts = {{"", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {TriangleFixture{0, 1, 2, 0, {}, 0}}, {}}};
    model.Box = {0, 1, 0, 1, 0, 1};
    return model;
}

// One vertex that rests at the origin in frame 0 and moves by (0, 0, 2) at scale 1 in frame 1.
// MtoRoundTrip has these two positions written into its check.
AnimationFixture Bob() {
    AnimationFixture animation;
    animation.FrameCount = 2;
    animation.Motion = {{0, 0, 0}, {0, 0, 1}};
    animation.Parts = {{"PART", 1.0f, KeyedFrames({{0, 0, 0}}, 1, {KeyedBlock{{0, 0, 2}, 0}})}};
    return animation;
}

struct ArenaCase {
    const char* Name;
    std::vector<ArenaFixture> Arenas;
};

class MtoRoundTrip : public testing::TestWithParam<ArenaCase> {};

TEST_P(MtoRoundTrip, ReadsBackEveryArena) {
    const std::vector<ArenaFixture>& arenas = GetParam().Arenas;
    auto mto = Formats::Mto::Read(std::make_shared<const Formats::ByteVector>(MtoFile(arenas)));
    std::vector<std::string> names;
    for (const ArenaFixture& arena : arenas) {
        names.push_back(arena.Name);
    }
    // The names must come back in the order they were written. Arenas are then fetched by name, so
    // the names within a case have to differ.
    ASSERT_EQ(mto->GetArenaNames(), names);
    for (const ArenaFixture& written : arenas) {
        auto arena = mto->GetArena(written.Name);
        SCOPED_TRACE(written.Name);
        Bytes colours = written.Colours;
        // The block is expected at its full 336 bytes, the missing ones being zero. An arena
        // without colours thus expects 336 zeros.
        colours.resize(336, 0);
        EXPECT_EQ(arena->PaletteRgb, colours);
        ExpectGeometry(*arena, written.Geometry, written.Geometry.Materials);
        // Equal counts, together with every written name being found, rule out extra entries. The
        // same pattern is used for animations and sounds below.
        ASSERT_EQ(arena->Models.Count(), static_cast<std::int32_t>(written.Models.size()));
        for (const auto& [name, model] : written.Models) {
            ASSERT_TRUE(arena->Models.ContainsKey(name)) << name;
            EXPECT_EQ(arena->Models.At(name)->Materials, model.Materials);
            EXPECT_EQ(arena->Models.At(name)->Parts.at(0)->Vertices, model.Parts.at(0).Vertices);
        }
        ASSERT_EQ(arena->Animations.Count(), static_cast<std::int32_t>(written.Animations.size()));
        for (const auto& [name, animation] : written.Animations) {
            ASSERT_TRUE(arena->Animations.ContainsKey(name)) << name;
            const Formats::ModelAnimation& read = *arena->Animations.At(name);
            EXPECT_EQ(read.FrameMotion, animation.Motion);
            // Fits Bob only: an animation added to these cases needs a part named "PART" with one
            // vertex and the same two frames, or its own expected values here. The key is lower
            // case because the reader stores part names that way.
            EXPECT_EQ(read.PartFrames(read.PartOffsets.at("part"), 1),
                      (Formats::ModelAnimation::PartFrameList{{{0, 0, 0}}, {{0, 0, 2}}}));
        }
        ASSERT_EQ(arena->Sounds.Count(), static_cast<std::int32_t>(written.Sounds.size()));
        for (const SoundFixture& sound : written.Sounds) {
            ASSERT_TRUE(arena->Sounds.ContainsKey(sound.Name)) << sound.Name;
            EXPECT_EQ(arena->Sounds.At(sound.Name), sound.Data);
        }
    }
}

ArenaFixture Arena(const std::string& name) {
    ArenaFixture arena;
    arena.Name = name;
    arena.Geometry = Geometry({"STONE", "WOOD"});
    // 112 colours of three bytes make up the full 336-byte block, so nothing is padded.
    arena.Colours = GradientRgb(112);
    return arena;
}

ArenaFixture Furnished(const std::string& name) {
    ArenaFixture arena = Arena(name);
    // Not compared by MtoRoundTrip; the contents of an arena's table are checked in
    // ArenaReadsBackItsTable.
    arena.Textures = {{"WALL", 0, 0, PictureRecord(3, 2, kPixels)}};
    arena.Models = {{"CRATE", BoxModel()}, {"CRATE2", BoxModel()}};
    arena.Animations = {{"BOB", Bob()}};
    // Lengths of 3, 0 and 33 bytes: the empty sound must still be present under its name, and HUM
    // must be found after it.
    arena.Sounds = {{"DRIP", {1, 2, 3}}, {"EMPTY", {}}, {"HUM", Bytes(33, 7)}};
    return arena;
}

// Everything but the name stays at its default, so the arena must read back with no triangles,
// models, animations or sounds.
ArenaFixture Bare(const std::string& name) {
    ArenaFixture arena;
    arena.Name = name;
    return arena;
}

// SeveralArenas puts a full arena before two with less content, so a reader that mixed up the
// arenas' positions or carried content over would fail on the counts.
INSTANTIATE_TEST_SUITE_P(Arenas, MtoRoundTrip,
                         testing::Values(ArenaCase{"NoArenas", {}}, ArenaCase{"BareArena", {Bare("VOID")}},
                                         ArenaCase{"GeometryOnly", {Arena("HALL")}},
                                         ArenaCase{"Furnished", {Furnished("ROOM")}},
                                         // A short colour block is padded to its 336 bytes.
                                         ArenaCase{"ShortColours", {[] {
                                                       ArenaFixture arena = Arena("DIM");
                                                       // Expected back as 9, 9, 9 followed by 333 zeros.
                                                       arena.Colours = {9, 9, 9};
                                                       return arena;
                                                   }()}},
                                         ArenaCase{"SeveralArenas", {Furnished("ROOM"), Arena("HALL"), Bare("VOID")}}),
                         [](const testing::TestParamInfo<ArenaCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Authoring
