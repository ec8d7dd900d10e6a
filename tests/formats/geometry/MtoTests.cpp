/*
 * Checks the arena container: listing its entries, decoding an arena on request, caching it and
 * adding arenas built in memory. Hall and Yard describe two arenas that differ in padding,
 * contents and bad indices, and TwoArenas writes them to one file and opens it. Mto::Read only
 * takes in the list of entries; GetArena decodes an arena the first time it is asked for and then
 * returns the cached one. The last tests cut and corrupt the whole file and decode all they can
 * reach, expecting either a result or an out-of-range failure.
 */
#include "formats/geometry/Mto.h"

#include "formats/pictures/Texture.h"
#include "runtime/io/File.h"

#include "fixtures/Expectations.h"
#include "tools/authoring/geometry/MtoWriter.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

namespace Qor::Formats {
namespace {

using Authoring::ArenaFixture;
using Authoring::NodeFixture;
using Authoring::TriangleFixture;

// Arenas are decoded after Mto::Read has returned, so the bytes are handed over with shared
// ownership instead of as a reference to a local.
std::shared_ptr<const ByteVector> Share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const ByteVector>(std::move(bytes));
}

Authoring::ModelFixture Crate() {
    Authoring::ModelFixture model;
    model.FlagWord = 0;
    model.Materials = {"CRATE"};
    Authoring::ModelPartFixture part;
    part.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    part.Triangles = {TriangleFixture{0, 1, 2, 0, {}, 0}};
    model.Parts = {part};
    model.Points = {{0, 0, 2}};
    return model;
}

// The first part is named before it is copied, and the copy is then renamed. Both parts have the
// same three vertices, so only their names decide which one an animation moves.
Authoring::ModelFixture Door() {
    Authoring::ModelFixture model = Crate();
    model.FlagWord = 1;
    model.MultiPart = true;
    model.Parts[0].Name = "LEAF";
    // Adding an element of the vector to itself is allowed by the standard, even when the vector
    // has to grow.
    model.Parts.push_back(model.Parts[0]);
    model.Parts[1].Name = "FRAME";
    return model;
}

Authoring::AnimationFixture Swing() {
    Authoring::AnimationFixture animation;
    animation.FrameCount = 2;
    animation.Motion = {{0, 0, 0}, {1, 0, 0}};
    // Three positions, to match the three vertices of the door's parts. The block at key 1 then
    // moves each vertex by 1 along a different axis.
    std::vector<Vector3> frame0 = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    animation.Parts = {Authoring::AnimationPartFixture{"leaf", 1.0f,
                                                Authoring::KeyedFrames(frame0, 1, {Authoring::KeyedBlock{{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0}})}};
    return animation;
}

// Three materials of 10 bytes: 30 name bytes, so 2 padding bytes follow. Node 1 has a front child
// outside the tree and two ranges that reach outside the triangles; triangle 2 has a corner of
// 0xFFFF (-1), outside the vertices.
ArenaFixture Hall() {
    ArenaFixture arena;
    arena.Name = "HALL";
    // STONE carries a picture of two pixels. SKY has none, and its 12 comes back as an alias.
    arena.Textures = {
        Authoring::TextureTableEntry{"STONE", 0, 0, Authoring::PictureRecord(2, 1, {0, 3})},
        Authoring::TextureTableEntry{"SKY", -1, 12, {}},
    };
    for (int i = 0; i < 336; ++i) {
        // The product wraps at 256, so neighbouring bytes differ and a shifted read would show;
        // the last one is 335 * 7 = 2345, stored as 41.
        arena.Colours.push_back(static_cast<std::uint8_t>(i * 7));
    }
    arena.Geometry.Materials = {"STONE", "WOOD", "GLASSPANE1"};
    // After the plane come the front and back child, then two ranges, each given as count before
    // start. Node 0 thus has 2 triangles from 0 and an empty range at 5; node 1 has 3 from 1 and 1
    // from -2.
    arena.Geometry.Nodes = {
        NodeFixture{{0, 0, 1}, -1.5f, 1, -1, 2, 0, 0, 5},
        NodeFixture{{1, 0, 0}, 2.0f, 7, 0, 3, 1, 1, -2},
    };
    arena.Geometry.Triangles = {
        TriangleFixture{0, 1, 2, 0, {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}, 0x10},
        TriangleFixture{1, 2, 3, -3, {0.5f, 0.5f, 1.0f, 0.5f, 0.5f, 1.0f}, 0},
        TriangleFixture{static_cast<std::int16_t>(0xFFFF), 2, 3, 2, {}, -1},
    };
    arena.Geometry.Vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 1}};
    arena.Animations = {{"SWING", Swing()}};
    arena.Models = {{"CRATE", Crate()}, {"DOOR", Door()}};
    // CREAK.WAV occurs twice with different bytes, to show which of the two is kept.
    arena.Sounds = {Authoring::SoundFixture{"CREAK.WAV", {1, 2, 3}}, Authoring::SoundFixture{"BANG.WAV", {4}},
                    Authoring::SoundFixture{"CREAK.WAV", {5, 6}}};
    return arena;
}

// Two materials (20 bytes): no padding.
ArenaFixture Yard() {
    ArenaFixture arena;
    arena.Name = "YARD";
    arena.Geometry.Materials = {"GRASS", "MUD"};
    // A leaf with no children, whose first range is the arena's single triangle.
    arena.Geometry.Nodes = {NodeFixture{{0, 1, 0}, 0, -1, -1, 1, 0, 0, 0}};
    arena.Geometry.Triangles = {TriangleFixture{0, 1, 2, 1, {}, 3}};
    arena.Geometry.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    arena.Sounds = {Authoring::SoundFixture{"WIND.WAV", {9, 9, 9, 9}}};
    return arena;
}

// Each call builds a new container with an empty cache, so no test sees arenas decoded by another.
std::shared_ptr<Mto> TwoArenas() {
    return Mto::Read(Share(Authoring::MtoFile({Hall(), Yard()})));
}

TEST(MtoTests, EntriesAreListedWithoutDecoding) {
    auto mto = TwoArenas();
    EXPECT_EQ(mto->GetArenaNames(), (std::vector<std::string>{"HALL", "YARD"}));
    EXPECT_TRUE(mto->Contains("YARD"));
    // Names are compared exactly here, unlike the part names of animations.
    EXPECT_FALSE(mto->Contains("yard"));
    // Asking for names must not decode an arena, or opening a file would cost as much as loading
    // all of it.
    EXPECT_TRUE(mto->ArenaCache.empty());
}

TEST(MtoTests, ArenaGeometryAfterPaddedMaterialNames) {
    auto mto = TwoArenas();
    auto hall = mto->GetArena("HALL");
    EXPECT_EQ(hall->Name, "HALL");
    EXPECT_EQ(hall->Materials, (std::vector<std::string>{"STONE", "WOOD", "GLASSPANE1"}));
    ASSERT_EQ(hall->Nodes.size(), 2u);
    // The nodes come after the material names, so if the 2 padding bytes were not skipped, every
    // value below would be read from the wrong place. YARD covers the opposite case, where
    // skipping any would be wrong.
    const Arena::Node& root = hall->Nodes[0];
    EXPECT_EQ(root.Normal, Vector3(0, 0, 1));
    EXPECT_EQ(root.D, -1.5f);
    EXPECT_EQ(root.Front, 1);
    EXPECT_EQ(root.Back, -1);
    EXPECT_EQ(root.FrontChild(), 1);
    EXPECT_EQ(root.BackChild(), -1);
    EXPECT_EQ(root.First.Start, 0);
    EXPECT_EQ(root.First.Count, 2);
    EXPECT_FALSE(root.First.Marked);
    // Begin and End form a half-open range: start 0 with count 2 covers triangles 0 and 1.
    EXPECT_EQ(root.First.Begin, 0);
    EXPECT_EQ(root.First.End, 2);
    // A count of 0 is valid whatever its start.
    EXPECT_EQ(root.Second.Start, 5);
    EXPECT_FALSE(root.Second.Marked);
    // Only emptiness is checked, since the position of an empty range means nothing.
    EXPECT_EQ(root.Second.Begin, root.Second.End);

    ASSERT_EQ(hall->TriangleCount(), 3);
    EXPECT_EQ(hall->Indices, (std::vector<std::int32_t>{0, 1, 2, 1, 2, 3, -1, 2, 3}));
    EXPECT_EQ(hall->TriangleMaterials, (std::vector<std::int32_t>{0, -3, 2}));
    EXPECT_EQ(hall->TriangleFlags, (std::vector<std::int32_t>{0x10, 0, -1}));
    ASSERT_EQ(hall->TexCoords.size(), 9u);
    // Entry 4 is corner 1 of triangle 1, as each triangle has three entries.
    EXPECT_EQ(hall->TexCoords[4], (TexCoord{1.0f, 0.5f}));
    EXPECT_EQ(hall->Vertices, (std::vector<Vector3>{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 1}}));
    EXPECT_EQ(hall->SkipFlags, 0u);

    auto yard = mto->GetArena("YARD");
    EXPECT_EQ(yard->Materials, (std::vector<std::string>{"GRASS", "MUD"}));
    ASSERT_EQ(yard->Nodes.size(), 1u);
    EXPECT_EQ(yard->Nodes[0].Normal, Vector3(0, 1, 0));
    EXPECT_EQ(yard->Nodes[0].First.End, 1);
    EXPECT_EQ(yard->TriangleFlags, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(yard->Vertices.size(), 3u);
}

// Stored values stay as read; the marks make every user see a child as none and a range clipped.
TEST(MtoTests, OutOfRangeIndicesAreKeptAndMarked) {
    // The container is a temporary that is released at the end of this statement, so the arena has
    // to remain usable without it.
    auto hall = TwoArenas()->GetArena("HALL");
    const Arena::Node& node = hall->Nodes[1];
    EXPECT_EQ(node.Front, 7);
    // Child 7 does not exist in a tree of two nodes. Code that walks the tree has to use
    // FrontChild and BackChild, which turn such a value into -1, and not the stored fields.
    EXPECT_TRUE(node.FrontMarked);
    EXPECT_EQ(node.FrontChild(), -1);
    EXPECT_EQ(node.Back, 0);
    EXPECT_FALSE(node.BackMarked);
    EXPECT_EQ(node.BackChild(), 0);
    EXPECT_EQ(node.First.Start, 1);
    EXPECT_EQ(node.First.Count, 3);
    // Start 1 with count 3 would end at 4, but there are only three triangles, so the usable range
    // is 1 to 3. Loops should run over Begin and End, not Start and Count.
    EXPECT_TRUE(node.First.Marked);
    EXPECT_EQ(node.First.Begin, 1);
    EXPECT_EQ(node.First.End, 3);
    EXPECT_EQ(node.Second.Start, -2);
    EXPECT_TRUE(node.Second.Marked);
    // Start -2 with count 1 lies wholly before the first triangle, so nothing remains after
    // clipping.
    EXPECT_EQ(node.Second.Begin, 0);
    EXPECT_EQ(node.Second.End, 0);
    EXPECT_FALSE(hall->IsTriangleMarked(0));
    EXPECT_FALSE(hall->IsTriangleMarked(1));
    EXPECT_TRUE(hall->IsTriangleMarked(2));
}

TEST(MtoTests, ColoursAndTextureTable) {
    auto hall = TwoArenas()->GetArena("HALL");
    ASSERT_EQ(hall->PaletteRgb.size(), 336u);
    EXPECT_EQ(hall->PaletteRgb[0], 0);
    EXPECT_EQ(hall->PaletteRgb[335], static_cast<std::uint8_t>(335 * 7));
    ASSERT_TRUE(hall->TextureTable->Textures.ContainsKey("STONE"));
    // Arena tables remap index 0 of pictures whose kind has bit 0 clear.
    EXPECT_EQ(hall->TextureTable->Textures.At("STONE")->Pixels, (ByteVector{16, 3}));
    EXPECT_EQ(hall->TextureTable->Aliases.At("SKY"), 12);
}

TEST(MtoTests, ObjectBlockModelsAnimationsAndSounds) {
    auto hall = TwoArenas()->GetArena("HALL");
    ASSERT_EQ(hall->Models.Count(), 2);
    const Model& crate = *hall->Models.At("CRATE");
    EXPECT_EQ(crate.Name, "CRATE");
    EXPECT_EQ(crate.Parts.size(), 1u);
    EXPECT_EQ(crate.Points, (std::vector<Vector3>{{0, 0, 2}}));
    const Model& door = *hall->Models.At("DOOR");
    ASSERT_EQ(door.Parts.size(), 2u);
    EXPECT_EQ(door.Parts[1]->Name, "FRAME");

    ASSERT_EQ(hall->Animations.Count(), 1);
    const ModelAnimation& swing = *hall->Animations.At("SWING");
    EXPECT_EQ(swing.FrameCount, 2);
    // The animation's "leaf" entry matches the part "LEAF" despite the case. "FRAME" has no entry
    // and keeps its own vertices.
    auto pose = swing.Pose(door);
    ASSERT_EQ(pose.size(), 2u);
    // Frame 0 is (5, 5, 5), (6, 6, 6), (7, 7, 7); the key at frame 1 adds 1 to X, Y and Z of the
    // first, second and third vertex.
    EXPECT_EQ(pose[1][0], (std::vector<Vector3>{{6, 5, 5}, {6, 7, 6}, {7, 7, 8}}));
    EXPECT_EQ(pose[1][1], door.Parts[1]->Vertices);

    std::vector<std::string> names;
    for (const auto& [name, bytes] : hall->Sounds) {
        names.push_back(name);
    }
    // The repeated sound keeps the place of its first entry but takes the bytes of its last, so
    // CREAK.WAV is listed first and holds {5, 6}.
    EXPECT_EQ(names, (std::vector<std::string>{"CREAK.WAV", "BANG.WAV"}));
    EXPECT_EQ(hall->Sounds.At("CREAK.WAV"), (ByteVector{5, 6}));
    EXPECT_EQ(hall->Sounds.At("BANG.WAV"), (ByteVector{4}));

    auto yard = TwoArenas()->GetArena("YARD");
    // An arena without models or animations has empty tables, and its sounds must still be found
    // after them.
    EXPECT_EQ(yard->Models.Count(), 0);
    EXPECT_EQ(yard->Animations.Count(), 0);
    EXPECT_EQ(yard->Sounds.At("WIND.WAV"), (ByteVector{9, 9, 9, 9}));
}

TEST(MtoTests, LookupsAreExactAndCached) {
    auto mto = TwoArenas();
    // Written out instead of using EXPECT_THROW because the message text is checked as well.
    try {
        (void)mto->GetArena("hall");
        ADD_FAILURE() << "no exception";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Sequence contains no matching element");
    }
    auto first = mto->GetArena("HALL");
    // The same object is returned, so a change made through one handle is seen by all holders.
    EXPECT_EQ(mto->GetArena("HALL"), first);
    // The failed lookup of "hall" has left nothing in the cache.
    EXPECT_EQ(mto->ArenaCache.size(), 1u);
}

TEST(MtoTests, RepeatedEntryNamesUseTheFirst) {
    ArenaFixture second = Yard();
    second.Name = "HALL";
    auto mto = Mto::Read(Share(Authoring::MtoFile({Hall(), second})));
    EXPECT_EQ(mto->GetArenaNames(), (std::vector<std::string>{"HALL", "HALL"}));
    // Three materials identify the first arena, as the second has two. Sounds and animation
    // entries go the other way and keep the later one.
    EXPECT_EQ(mto->GetArena("HALL")->Materials.size(), 3u);
}

TEST(MtoTests, AddedArenasReplaceCachedOnes) {
    auto mto = TwoArenas();
    // Fetching YARD first puts it in the cache, so the test fails if Add leaves the cached arena
    // in place.
    auto original = mto->GetArena("YARD");
    auto replacement = std::make_shared<Arena>();
    replacement->Name = "YARD";
    mto->Add(replacement);
    EXPECT_EQ(mto->GetArena("YARD"), replacement);
    // Add appends the name even when it is already listed, so the names are not unique.
    EXPECT_EQ(mto->GetArenaNames(), (std::vector<std::string>{"HALL", "YARD", "YARD"}));

    // A container that was never given a file can serve added arenas alone.
    Mto built;
    auto beta = std::make_shared<Arena>();
    beta->Name = "B1";
    built.Add(beta);
    EXPECT_TRUE(built.Contains("B1"));
    EXPECT_EQ(built.GetArena("B1"), beta);
}

TEST(MtoTests, GeometryOnlyArenas) {
    Authoring::GeometryFixture geometry = Hall().Geometry;
    geometry.Materials = {"stone", "Wood"};  // beta: 16-byte names, never padded
    Authoring::ByteWriter beta;
    Authoring::WriteGeometry(beta, geometry, true);
    auto betaArena = Arena::CreateBeta("B", beta.Take());
    // The beta reader turns names into upper case, so "stone" and "Wood" are found under the same
    // spelling as release names.
    EXPECT_EQ(betaArena->Materials, (std::vector<std::string>{"STONE", "WOOD"}));
    ASSERT_EQ(betaArena->Nodes.size(), 2u);
    EXPECT_EQ(betaArena->Nodes[1].Normal, Vector3(1, 0, 0));
    EXPECT_EQ(betaArena->TriangleFlags, (std::vector<std::int32_t>{0x10, 0, -1}));
    EXPECT_EQ(betaArena->Vertices.size(), 4u);
    EXPECT_TRUE(betaArena->Nodes[1].FrontMarked);
    // The texture table exists but is empty, so code can look into it without a null check.
    EXPECT_EQ(betaArena->TextureTable->Textures.Count(), 0);
    EXPECT_TRUE(betaArena->PaletteRgb.empty());

    Authoring::ByteWriter release;
    release.Zeros(6);
    Authoring::WriteGeometry(release, Hall().Geometry, false);
    auto bytes = release.Take();
    // Geometry can start anywhere in larger data; the 6 must match the zeros written before it.
    auto arena = Arena::Create("S", bytes, 6);
    EXPECT_EQ(arena->Name, "S");
    EXPECT_EQ(arena->Materials.size(), 3u);
    EXPECT_EQ(arena->Nodes[1].Second.Start, -2);
    EXPECT_EQ(arena->Indices[6], -1);
    EXPECT_EQ(arena->Models.Count(), 0);
}

TEST(MtoTests, LoadReadsAWholeFile) {
    std::string path = testing::TempDir() + "/mto_load.mto";
    File::WriteAllBytes(path, Authoring::MtoFile({Yard()}));
    EXPECT_EQ(Mto::Load(path)->GetArena("YARD")->Vertices.size(), 3u);
    // Deleting the file also sets up the next check, where loading a path that no longer exists
    // must throw.
    File::Delete(path);
    EXPECT_THROW((void)Mto::Load(path), FileNotFoundException);
}

// Decodes every arena of a file and poses its animations on its models.
void DecodeAll(const ByteVector& bytes) {
    // Posing every animation on every model also pairs animations with models they were not made
    // for, and it is what gets the coded frames read at all.
    auto mto = Mto::Read(Share(bytes));
    for (const std::string& name : mto->GetArenaNames()) {
        auto arena = mto->GetArena(name);
        for (const auto& [_, animation] : arena->Animations) {
            for (const auto& [__, model] : arena->Models) {
                (void)animation->Pose(*model);
            }
        }
    }
}

TEST(MtoTests, EveryCutFailsOutOfRangeAndIsNotCached) {
    auto file = Authoring::MtoFile({Hall(), Yard()});
    // Opening alone would miss cuts inside an arena, so every arena has to be decoded and posed.
    Tests::ExpectEveryCutOutOfRange(file, [](const ByteVector& cut) { DecodeAll(cut); });

    // A failed arena is not cached: the next request reads it again (and fails again).
    ByteVector cut(file.begin(), file.end() - 1);
    // Opening must still succeed here: the entry list is complete, and the missing last byte is
    // noticed only when YARD is decoded.
    auto mto = Mto::Read(Share(cut));
    Tests::ExpectReadOutOfRange([&] { (void)mto->GetArena("YARD"); });
    EXPECT_FALSE(mto->ArenaCache.contains("YARD"));
    Tests::ExpectReadOutOfRange([&] { (void)mto->GetArena("YARD"); });
}

// Every byte of the file changed in turn: each copy decodes or fails out of range, and nothing
// ever reads outside the data.
TEST(MtoTests, CorruptBytesFailOutOfRangeOrDecode) {
    auto file = Authoring::MtoFile({Hall(), Yard()});
    // As the top byte of a 32-bit number, 0xFF and 0x80 make it negative and 0x7F makes it huge,
    // so counts and offsets are tried on both sides of their range.
    for (std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0x7F}, std::uint8_t{0x80}}) {
        for (std::size_t i = 0; i < file.size(); ++i) {
            ByteVector corrupt = file;
            corrupt[i] = value;
            // Only std::out_of_range is accepted. Anything else, such as a failed allocation for a
            // huge count, escapes and fails the test.
            try {
                DecodeAll(corrupt);
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), Messages::OutOfRange);
            }
        }
    }
}

TEST(MtoTests, ImpossibleCountsFailOutOfRange) {
    for (std::int32_t count : {-1, INT32_MIN, 0x7FFFFFFF, 0x01000000}) {
        Authoring::ByteWriter w;
        w.Append(Authoring::MtoFile({Yard()}));
        // Only the count at byte 20 of an otherwise intact file is changed.
        w.Patch32(20, count);
        auto bytes = w.Take();
        // The failure has to come from opening the file, before any arena is requested.
        Tests::ExpectReadOutOfRange([&] { (void)Mto::Read(Share(bytes)); }, std::to_string(count));
    }
}

} // namespace
} // namespace Qor::Formats
