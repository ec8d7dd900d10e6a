/*
 * Writes a synthetic beta level to disk and checks what BetaDemo makes of it, from the level set
 * and arenas to textures, sounds, sprites and scripts. The level is written anew for each fixture
 * test, and a test reaches its edge case by overwriting single files before it loads. Many
 * expected values come from the builder that wrote the files, so a change there moves both sides.
 * Missing optional files leave empty parts, while damaged binary data must end in
 * std::out_of_range. The node count and the projectile patch are also tested on objects built in
 * memory.
 */
#include "formats/geometry/Arena.h"
#include "formats/beta/BetaDemo.h"
#include "formats/pictures/Bni.h"
#include "formats/levels/Cmi.h"
#include "formats/geometry/Mto.h"
#include "formats/media/Sni.h"
#include "formats/pictures/Texture.h"
#include "formats/geometry/TextureArchive.h"

#include "runtime/core/Exceptions.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/Expect.h"
#include "tools/authoring/io/ByteWriter.h"
#include "fixtures/Damage.h"
#include "tools/authoring/media/SniWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace Qor::Formats {
namespace {

using Names = std::vector<std::string>;

// GoogleTest constructs this class anew for each test, so a test may overwrite or damage level
// files without affecting the next one.
class BetaLevelTests : public ::testing::Test {
protected:
    BetaLevelTests() { beta.SyntheticLevel(); }

    const std::string& Root() const { return beta.Root(); }

    Tests::BetaFolderBuilder beta;
};

// The comparison is exact, without a tolerance: the loader is expected to pass coordinates through
// unscaled.
void ExpectPoint(const Vector3& p, float x, float y, float z) {
    EXPECT_EQ(p.X, x);
    EXPECT_EQ(p.Y, y);
    EXPECT_EQ(p.Z, z);
}

ByteVector PixelsOf(const TextureArchive& archive, const std::string& name) {
    return archive.Textures.At(name)->Pixels;
}

// The arena's geometry as the BSP file's fixture wrote it.
void ExpectGeometry(const Arena& arena, const Authoring::GeometryFixture& g, const Names& materials) {
    EXPECT_EQ(arena.Materials, materials);
    // The counts are asserted before the loops, since the loops index both sides by the fixture's
    // size.
    ASSERT_EQ(arena.Nodes.size(), g.Nodes.size());
    for (std::size_t i = 0; i < g.Nodes.size(); ++i) {
        EXPECT_EQ(arena.Nodes[i].Front, g.Nodes[i].Front);
        EXPECT_EQ(arena.Nodes[i].Back, g.Nodes[i].Back);
        EXPECT_EQ(arena.Nodes[i].First.Start, g.Nodes[i].FirstStart);
        EXPECT_EQ(arena.Nodes[i].First.Count, g.Nodes[i].FirstCount);
    }
    ASSERT_EQ(arena.TriangleCount(), static_cast<std::int32_t>(g.Triangles.size()));
    for (std::size_t t = 0; t < g.Triangles.size(); ++t) {
        // Indices is flat with three corners to a triangle, so corner C of triangle 1 is element
        // 5. Checking the last corner catches a record read out of step.
        EXPECT_EQ(arena.Indices[t * 3 + 2], g.Triangles[t].C);
        EXPECT_EQ(arena.TriangleMaterials[t], g.Triangles[t].Material);
        EXPECT_EQ(arena.TriangleFlags[t], g.Triangles[t].Trailer);
    }
    ASSERT_EQ(arena.Vertices.size(), g.Vertices.size());
    // The last vertex alone is compared, because a wrong stride or start would show there.
    ExpectPoint(arena.Vertices.back(), g.Vertices.back().X, g.Vertices.back().Y, g.Vertices.back().Z);
}

TEST_F(BetaLevelTests, LevelSetDescribesStartSkyColoursAndEveryListedArena) {
    auto dti = BetaDemo::LoadLevelSet(Root(), 1);
    EXPECT_EQ(dti->StartArena, 0);
    ExpectPoint(dti->StartPosition, 10, 20, 30);
    EXPECT_EQ(dti->StartYaw, 90.0f);
    EXPECT_EQ(dti->TopColour, 5);
    EXPECT_EQ(dti->BottomColour, 6);
    EXPECT_EQ(dti->HorizonRow, 100);
    using Colour = std::array<std::int32_t, 4>;
    EXPECT_EQ(dti->SpecialColours,
              (std::vector<Colour>{{255, 128, 0, 300}, {1, 2, 3, 4}, {10, 20, 30, 0}, {7, 7, 7, 7}}));

    // The level palette: level 1's triplets, entry 0 black.
    EXPECT_EQ(dti->Palette->Colours, Palette::FromRgb(Tests::BetaFolderBuilder::LevelRgb())->Colours);

    // The sky: the first 1000 pixels from the 1000-byte background picture, the rest 0.
    ASSERT_TRUE(dti->Sky);
    EXPECT_EQ(dti->Sky->Name, "SKY");
    EXPECT_EQ(dti->Sky->Width, 1804);
    EXPECT_EQ(dti->Sky->Height, 360);
    EXPECT_EQ(dti->Sky->FrameCount, 1);
    ASSERT_EQ(dti->Sky->Pixels.size(), 1804u * 360u);
    EXPECT_EQ(dti->Sky->Pixels[0], 1);
    // The picture's bytes run as i % 200 + 1, so pixel 999 is 200. They are never 0, which lets
    // the next check tell the picture from the zero fill that starts at pixel 1000.
    EXPECT_EQ(dti->Sky->Pixels[999], 999 % 200 + 1);
    EXPECT_TRUE(std::all_of(dti->Sky->Pixels.begin() + 1000, dti->Sky->Pixels.end(), [](auto p) { return p == 0; }));
    // The mirror sky is the same texture object as the sky, not a second copy.
    EXPECT_EQ(dti->MirrorSky, dti->Sky);
    // The panorama wraps after 1800 columns although the picture is 1804 wide.
    EXPECT_EQ(dti->WrapWidth, 1800);
    EXPECT_EQ(dti->PanoramaOffset, 0);

    // Every arena of the list, collision ones and the one without a BSP file included.
    ASSERT_EQ(dti->ArenaInfos.size(), 5u);
    Names names;
    for (const Dti::ArenaInfo& info : dti->ArenaInfos) {
        names.push_back(info.Name);
        EXPECT_EQ(info.CameraPitch, 4.0f) << info.Name;
    }
    // The order must be that of the arena list, because spots refer to arenas by their index in
    // it.
    EXPECT_EQ(names, (Names{"ROOM1", "CAVE", "C2", "HALL", "LAB2"}));
    const auto& room = *dti->ArenaInfos[0].Spots;
    ASSERT_EQ(room.size(), 6u);
    EXPECT_EQ(room[0].Kind, 6);
    ExpectPoint(room[0].Point, 10, 5, 0);
    ExpectPoint(room[0].Point2, 20, 6, 8);
    EXPECT_EQ(room[1].Kind, 1);
    // The arena's name in the text file has become a zero-based index, so the fifth arena is 4.
    EXPECT_EQ(room[1].Number, 4) << "LAB2 is the fifth arena of the list";
    EXPECT_EQ(room[5].Kind, 103);
    // Arenas without spots still have a list to dereference, an empty one and not a null.
    for (std::size_t i = 1; i < dti->ArenaInfos.size(); ++i) {
        EXPECT_TRUE(dti->ArenaInfos[i].Spots->empty()) << dti->ArenaInfos[i].Name;
    }
}

TEST_F(BetaLevelTests, TheBackgroundOfLevelThreeIsTranslatedFromLevelOnesColours) {
    // Level 1: index 1 red, index 2 green. Level 3: a darker red at 3, a nearer red at 7, green at 9.
    Authoring::Bytes level1(768, 0), level3(768, 128);
    auto set = [](Authoring::Bytes& rgb, std::size_t i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Three bytes to a colour: entry 7 occupies bytes 21 to 23.
        rgb[i * 3] = r;
        rgb[i * 3 + 1] = g;
        rgb[i * 3 + 2] = b;
    };
    set(level1, 1, 255, 0, 0);
    set(level1, 2, 0, 255, 0);
    set(level3, 3, 200, 0, 0);
    set(level3, 7, 250, 5, 0);
    set(level3, 9, 0, 250, 0);
    // Level 3 and level 6 get the same palette and the same picture bytes, so a difference between
    // their skies can only come from the translation.
    beta.LevelFile(1, "l1_pal.lbp", level1).LevelFile(3, "l3_pal.lbp", level3).MinimalLevel(3).MinimalLevel(6);
    beta.File("traverse/screens/back_3.lbb", {0, 1, 2, 1}).File("traverse/screens/back_6.lbb", {0, 1, 2, 1});
    beta.LevelFile(6, "l6_pal.lbp", level3);

    auto three = BetaDemo::LoadLevelSet(Root(), 3);
    // Red (255, 0, 0) is nearer to entry 7, with squared distance 25 + 25 = 50, than to entry 3
    // with 55 * 55 = 3025. Green goes to entry 9. Index 0 stays 0 although the file stores grey
    // there, and the fifth pixel is fill beyond the four-byte picture.
    EXPECT_EQ(ByteVector(three->Sky->Pixels.begin(), three->Sky->Pixels.begin() + 5), (ByteVector{0, 7, 9, 7, 0}));
    auto six = BetaDemo::LoadLevelSet(Root(), 6);
    // Level 6 keeps its indices as they are in the file.
    EXPECT_EQ(ByteVector(six->Sky->Pixels.begin(), six->Sky->Pixels.begin() + 5), (ByteVector{0, 1, 2, 1, 0}));
    EXPECT_TRUE(three->ArenaInfos.empty());
}

TEST_F(BetaLevelTests, ArenasComeFromBspFilesWithTheirTexturesAndColours) {
    auto mto = BetaDemo::LoadArenas(Root(), 1);
    EXPECT_EQ(mto->GetArenaNames(), (Names{"ROOM1", "LAB2"})) << "no collision arenas, nothing without a BSP file";
    // The arenas come from separate files, so there is no archive to expose. Bytes is still set,
    // to an empty vector, and can be dereferenced.
    ASSERT_TRUE(mto->Bytes);
    EXPECT_TRUE(mto->Bytes->empty());
    EXPECT_FALSE(mto->Contains("HALL"));

    auto room = mto->GetArena("ROOM1");
    EXPECT_EQ(room->Name, "ROOM1");
    ExpectGeometry(*room, Tests::BetaFolderBuilder::RoomGeometry(), {"STONE", "MOSS"});
    EXPECT_EQ(room->SkipFlags, 2u);
    Authoring::Bytes rgb = Tests::BetaFolderBuilder::ArenaRgb();
    // Bytes 192 up to 528 are 336 bytes, which is 112 colours: entries 64 to 175 of the arena's
    // colour file.
    EXPECT_EQ(room->PaletteRgb, ByteVector(rgb.begin() + 192, rgb.begin() + 528));
    ASSERT_TRUE(room->TextureTable);
    // The stored pixel 0 has become 16 by the projectile patch, while BOLTS below keeps its 0
    // because the name must match in full.
    EXPECT_EQ(PixelsOf(*room->TextureTable, "BOLT"), (ByteVector{16, 5})) << "a one-frame BOLT";
    EXPECT_EQ(PixelsOf(*room->TextureTable, "BOLTS"), (ByteVector{0, 5}));

    auto lab = mto->GetArena("LAB2");
    // A full palette takes 256 * 3 = 768 bytes. A file one byte short is dropped as a whole, and
    // the arena still loads.
    EXPECT_TRUE(lab->PaletteRgb.empty()) << "a colour file of 767 bytes";
    const auto& bolt = lab->TextureTable->Textures.At("BOLT");
    EXPECT_EQ(bolt->FrameCount, 2);
    EXPECT_EQ(bolt->Pixels, (ByteVector{0, 0})) << "an animated BOLT is left alone";
}

TEST_F(BetaLevelTests, AnArenaWithoutATextureTableKeepsAnEmptyOne) {
    // The rewritten index names LAB2 alone, so ROOM1 has a BSP file but no textures. Its table
    // must be empty and not null, as callers dereference it.
    beta.ArenaTextures(1, {{"lab2", {}}});
    auto room = BetaDemo::LoadArenas(Root(), 1)->GetArena("ROOM1");
    ASSERT_TRUE(room->TextureTable);
    EXPECT_EQ(room->TextureTable->Textures.Count(), 0);
    EXPECT_EQ(room->TextureTable->Aliases.Count(), 0);
}

TEST_F(BetaLevelTests, CollisionArenasAreTheNamesBeginningWithC) {
    // Only the first letter decides, so LABC is an ordinary arena, and the empty name must be
    // answered without reading a first letter.
    const std::vector<std::pair<std::string, bool>> names = {
        {"C2", true}, {"CAVE", true}, {"C", true}, {"ROOM1", false}, {"", false}, {"LABC", false}};
    for (const auto& [name, collision] : names) {
        EXPECT_EQ(BetaDemo::IsCollisionArenaName(name), collision) << name;
    }

    auto arenas = BetaDemo::LoadCollisionArenas(Root(), 1);
    // HALL, LAB2 and ROOM1 are left out, and the two that remain keep the order of the arena list.
    ASSERT_EQ(arenas.size(), 2u);
    EXPECT_EQ(arenas[0]->Name, "CAVE");
    EXPECT_EQ(arenas[1]->Name, "C2");
    for (const auto& arena : arenas) {
        ExpectGeometry(*arena, Tests::BetaFolderBuilder::CollisionGeometry(), {"ROCK"});
        EXPECT_EQ(arena->SkipFlags, 2u);
        // A collision arena is geometry only: palette, textures and models stay empty, but the
        // texture table exists.
        EXPECT_TRUE(arena->PaletteRgb.empty());
        EXPECT_EQ(arena->TextureTable->Textures.Count(), 0);
        EXPECT_EQ(arena->Models.Count(), 0);
    }
}

// Three outcomes are kept apart: a missing or empty file and a refused name give no arena, whereas
// a file that is present but cut short throws.
TEST_F(BetaLevelTests, MissingEmptyAndDamagedBspFiles) {
    EXPECT_FALSE(BetaDemo::ReadBsp(Root(), 1, "HALL"));
    beta.LevelFile(1, "arenas/hall.bsp", {});
    EXPECT_FALSE(BetaDemo::ReadBsp(Root(), 1, "HALL")) << "an empty file is no arena";
    // Followed literally, this name leads back to the existing ROOM1 file, so the empty result
    // comes from the name rule and not from a missing file.
    EXPECT_FALSE(BetaDemo::ReadBsp(Root(), 1, "../LEVEL1/ARENAS/ROOM1")) << "a name leaving the arena folder";

    Authoring::ByteWriter w;
    Authoring::WriteGeometry(w, Tests::BetaFolderBuilder::RoomGeometry(), true);
    Authoring::Bytes whole = w.Take();
    // One byte less is enough to fail, which shows that the reader needs the file to its very end.
    beta.LevelFile(1, "arenas/hall.bsp", Authoring::Bytes(whole.begin(), whole.end() - 1));
    Tests::ExpectOutOfRange([&] { BetaDemo::ReadBsp(Root(), 1, "HALL"); }, Messages::OutOfRange);
}

TEST_F(BetaLevelTests, ADamagedTextureIndexFailsTheArenas) {
    Authoring::ByteWriter w;
    w.I32(-1); // 4294967295 entries
    beta.LevelFile(1, "level1o.mto", w.Take());
    Tests::ExpectOutOfRange([&] { BetaDemo::LoadArenas(Root(), 1); }, Messages::OutOfRange);

    // Here the count is right and the offset is wrong: 1000 lies far past the end of a file that
    // holds a single index entry.
    Authoring::ByteWriter offset;
    offset.I32(1).Name("room1", 8).I32(1000);
    beta.LevelFile(1, "level1o.mto", offset.Take());
    Tests::ExpectOutOfRange([&] { BetaDemo::LoadArenas(Root(), 1); }, Messages::OutOfRange);
}

TEST_F(BetaLevelTests, TruncatedOrDamagedBinaryFilesFailOnlyOutOfRange) {
    const std::vector<std::string> files = {"level1o.mto", "level1s.mti", "arenas/room1.bsp"};
    // Both loaders run for each damaged file, whichever of them reads it. Loading may succeed or
    // throw std::out_of_range, but another exception fails the test.
    auto loadAll = [&] {
        Tests::ExpectOnlyOutOfRange([&] { BetaDemo::LoadArenas(Root(), 1); });
        Tests::ExpectOnlyOutOfRange([&] { BetaDemo::LoadTextures(Root(), 1); });
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Authoring::Bytes whole = BetaDemo::ReadBytes(Root(), "TRAVERSE/LEVEL1/" + file);
        // An empty original would give nothing to cut or damage, and the test would pass without
        // testing.
        ASSERT_FALSE(whole.empty());
        auto check = [&](const Authoring::Bytes& bytes) {
            beta.LevelFile(1, file, bytes);
            loadAll();
        };
        Tests::ForEachTruncation(whole, check);
        Tests::ForEachDamage(whole, whole.size(), 100, 96, check);
        // The whole file is put back, so that the next file is damaged on its own and its failures
        // are not hidden by this one.
        beta.LevelFile(1, file, whole);
    }
}

// An arena of two triangles over four vertices: triangle 0 in the plane z = 0, triangle 1 with
// its last corner at the given height; one node per given node.
Arena PlaneArena(float lift, const std::vector<Arena::Node>& nodes) {
    Arena arena;
    arena.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, lift}};
    // The triangles share corners 1 and 2. Only corner 3 is lifted, and it belongs to triangle 1
    // alone, so triangle 0 lies in the plane for any lift.
    arena.Indices = {0, 1, 2, 1, 2, 3};
    arena.TriangleMaterials = {0, 0};
    arena.TriangleFlags = {0, 0};
    arena.MarkedTriangles = {0, 0};
    arena.Nodes = nodes;
    return arena;
}

// With the normal along Z and D at 0, a vertex's distance from the plane is its Z, so the lift of
// PlaneArena is the very distance under test. A child of -1 means none, and the second range keeps
// its default.
Arena::Node PlaneNode(std::int32_t start, std::int32_t count, std::int32_t front = -1, std::int32_t back = -1) {
    Arena::Node node;
    node.Normal = {0, 0, 1};
    node.D = 0;
    node.Front = front;
    node.Back = back;
    node.First.Start = start;
    node.First.Count = count;
    return node;
}

TEST_F(BetaLevelTests, BadNodeCount) {
    auto room = BetaDemo::LoadArenas(Root(), 1)->GetArena("ROOM1");
    // The loaded room must have no bad node, which ties the hand-made cases below to geometry that
    // went through the reader.
    EXPECT_EQ(BetaDemo::CountBadNodes(*room), 0);

    struct Case {
        std::string What;
        float Lift;
        Arena::Node Node;
        bool Bad;
    };
    // The first range is left empty, so a fault can only be found through the second one.
    auto second = [](std::int32_t start, std::int32_t count) {
        Arena::Node node = PlaneNode(0, 0);
        node.Second.Start = start;
        node.Second.Count = count;
        return node;
    };
    // A node is bad when a corner of its triangles lies more than 0.1 from its plane on either
    // side, when a range leaves the triangle list or when a child index is out of bounds. With two
    // triangles, start 1 and count 2 reach past the end. With two nodes, child 1 is good and child
    // 2 is not. A NaN distance compares false with the limit and so passes.
    const std::vector<Case> cases = {
        {"both triangles in the plane", 0.0f, PlaneNode(0, 2), false},
        {"a corner 0.1 off the plane", 0.1f, PlaneNode(0, 2), false},
        {"a corner 0.11 off the plane", 0.11f, PlaneNode(0, 2), true},
        {"a corner 0.11 below the plane", -0.11f, PlaneNode(0, 2), true},
        {"a corner at NaN is not farther than 0.1", std::numeric_limits<float>::quiet_NaN(), PlaneNode(0, 2), false},
        {"the stray triangle outside the range", 5.0f, PlaneNode(0, 1), false},
        {"the second range is tested too", 0.5f, second(1, 1), true},
        {"a range starting below 0", 0.0f, PlaneNode(-1, 1), true},
        {"a range past the last triangle", 0.0f, PlaneNode(1, 2), true},
        {"an empty range is not tested", 0.0f, PlaneNode(-7, 0), false},
        {"front none, back the last node", 0.0f, PlaneNode(0, 1, -1, 1), false},
        {"front below -1", 0.0f, PlaneNode(0, 1, -2, -1), true},
        {"back at the node count", 0.0f, PlaneNode(0, 1, -1, 2), true},
    };
    for (const Case& c : cases) {
        // The case's node, and a good second node so that child 1 exists.
        Arena arena = PlaneArena(c.Lift, {c.Node, PlaneNode(0, 1)});
        EXPECT_EQ(BetaDemo::CountBadNodes(arena), c.Bad ? 1 : 0) << c.What;
    }

    // Nodes 0 and 1 cover the lifted triangle 1. Node 2 covers the flat triangle 0 but names child
    // 5 of three nodes, so all three are bad.
    Arena offPlane = PlaneArena(1.0f, {PlaneNode(0, 2), PlaneNode(1, 1), PlaneNode(0, 1, 5, -1)});
    EXPECT_EQ(BetaDemo::CountBadNodes(offPlane), 3) << "the nodes are counted, not the faults";

    Arena missingCorner = PlaneArena(0.0f, {PlaneNode(1, 1)});
    // Element 5 is the last corner of triangle 1. Vertex 9 does not exist among the four, and that
    // counts as a bad node instead of throwing.
    missingCorner.Indices[5] = 9;
    EXPECT_EQ(BetaDemo::CountBadNodes(missingCorner), 1) << "a corner outside the vertex list lies on no plane";

    Arena shortIndices = PlaneArena(0.0f, {PlaneNode(1, 1)});
    // Triangle 1 needs elements 3 to 5 and only element 3 is left. Unlike a bad vertex number, a
    // missing index does throw, and with the text of the vector access instead of
    // Messages::OutOfRange.
    shortIndices.Indices.resize(4);
    Tests::ExpectOutOfRange([&] { BetaDemo::CountBadNodes(shortIndices); }, "vector");
}

TEST_F(BetaLevelTests, TexturesOfTheLevelArchiveAndTheLooseFiles) {
    auto archive = BetaDemo::LoadTextures(Root(), 1);
    Names names;
    for (const auto& [name, texture] : archive->Textures) {
        names.push_back(name);
    }
    // The archive's own textures and the loose files end up in one table, and the order is part of
    // the expectation.
    EXPECT_EQ(names, (Names{"TRAIL", "BULLET", "SL_BIG"}));
    EXPECT_EQ(PixelsOf(*archive, "TRAIL"), (ByteVector{3})) << "the archive's own TRAIL wins over TRAIL.LBA";
    // The level archive goes through the same patch as the arena tables, so BULLET's pixel 0 reads
    // 16.
    EXPECT_EQ(PixelsOf(*archive, "BULLET"), (ByteVector{16, 1}));
    const auto& slime = archive->Textures.At("SL_BIG");
    EXPECT_EQ(slime->Name, "SL_BIG");
    EXPECT_EQ(slime->FrameCount, 2);
    EXPECT_EQ(slime->Width, 2);
    // Two frames, each two pixels wide and one high, are stored one after the other.
    EXPECT_EQ(slime->Pixels, (ByteVector{1, 2, 3, 4}));
    EXPECT_EQ(archive->Aliases.At("WATER"), 7);
}

TEST_F(BetaLevelTests, ProjectilePatchTouchesOnlySingleFrameBoltAndBullet) {
    TextureArchive archive;
    auto picture = [](const char* name, std::int32_t frames, ByteVector pixels) {
        auto t = std::make_shared<Texture>();
        t->Name = name;
        t->Width = 1;
        t->Height = 1;
        t->FrameCount = frames;
        t->Pixels = std::move(pixels);
        return t;
    };
    // There are more pixels than the 1 by 1 size calls for, which shows that the patch goes over
    // the whole pixel vector: the last 0 becomes 16 as well.
    auto bolt = picture("BOLT", 1, {0, 3, 0});
    archive.Textures.Add("BOLT", bolt);
    archive.Textures.Add("BULLET", picture("BULLET", 1, {0}));
    archive.Textures.Add("BOLTS", picture("BOLTS", 1, {0}));
    archive.Textures.Add("bolt", picture("bolt", 1, {0}));
    archive.Textures.Add("SLIME", picture("SLIME", 1, {0}));
    BetaDemo::PatchProjectileTextures(archive);
    EXPECT_EQ(PixelsOf(archive, "BOLT"), (ByteVector{16, 3, 16}));
    // The patch puts an altered copy into the archive. The texture may be held elsewhere too, and
    // those holders must keep the old pixels.
    EXPECT_EQ(bolt->Pixels, (ByteVector{0, 3, 0})) << "the shared original is not changed";
    EXPECT_EQ(PixelsOf(archive, "BULLET"), ByteVector{16});
    // Names are matched with their case, so the lower-case bolt is left alone.
    for (const char* name : {"BOLTS", "bolt", "SLIME"}) {
        EXPECT_EQ(PixelsOf(archive, name), ByteVector{0}) << name;
    }
}

TEST_F(BetaLevelTests, SoundsSpritesAndScripts) {
    auto sounds = BetaDemo::LoadSounds(Root(), 1);
    ASSERT_EQ(sounds.size(), 1u) << "only TRAVERSE.SNI is present";
    ASSERT_EQ(sounds[0]->Entries().size(), 1u);
    EXPECT_EQ(sounds[0]->Entries()[0].Name, "DING");

    // A level's own sound file adds to the common one and does not replace it.
    beta.LevelFile(1, "level1o.sni", Authoring::BuildSni({{"boom", 0, 0, {1}}}, 4));
    EXPECT_EQ(BetaDemo::LoadSounds(Root(), 1).size(), 2u);

    auto sprites = Bni::FromBytes(std::make_shared<const ByteVector>(
        Authoring::BniFile({{"K_STILL", {9}}, {"K_RUN", {8, 8}}, {"YELT", {7}}})));
    // A loose file replaces a sprite of the same name, as K_STILL goes from 9 to 1, 2, 3, 4, or
    // adds a new one such as SC_STAT. A name without a file changes nothing: K_RUN stays and
    // SC_BSTAT does not appear.
    BetaDemo::AddSprites(Root(), sprites);
    EXPECT_EQ(sprites->GetBytes("K_STILL"), (ByteVector{1, 2, 3, 4}));
    EXPECT_EQ(sprites->GetBytes("K_RUN"), (ByteVector{8, 8})) << "no K_RUN.ABB: the release sprite stays";
    EXPECT_EQ(sprites->GetBytes("SC_STAT"), (ByteVector{5, 6}));
    EXPECT_FALSE(sprites->Contains("SC_BSTAT"));

    auto cmi = BetaDemo::LoadCmi(Root(), 1);
    // The layout marks the script as a beta one, so that later code can tell which form of script
    // it holds.
    EXPECT_EQ(cmi->Layout, Cmi::BetaLayout);
    EXPECT_EQ(cmi->MusicTracks.At("HALL"), "TUNE");
    EXPECT_EQ(cmi->AmbienceSounds.At("HALL"), "WIND");
}

// Uses its own builder without the synthetic level, so that only the files of MinimalLevel exist.
TEST(BetaLevelMissingTests, AMissingLevelFailsOnlyWhereNothingCanBeRead) {
    Tests::BetaFolderBuilder beta;
    beta.MinimalLevel(1);
    // Set file and arena list present, everything else missing.
    auto dti = BetaDemo::LoadLevelSet(beta.Root(), 1);
    EXPECT_EQ(dti->Palette->Colours, Palette{}.Colours);
    // Without a background picture the sky still has its full size of 1804 * 360 pixels, all 0, so
    // code that draws it needs no special case.
    EXPECT_EQ(dti->Sky->Pixels, ByteVector(1804u * 360u, 0));
    EXPECT_TRUE(BetaDemo::LoadArenas(beta.Root(), 1)->GetArenaNames().empty());
    EXPECT_TRUE(BetaDemo::LoadCollisionArenas(beta.Root(), 1).empty());
    EXPECT_TRUE(BetaDemo::LoadSounds(beta.Root(), 1).empty());
    // Textures and scripts have no empty stand-by: their missing main file reads as no bytes, and
    // the reader then throws.
    Tests::ExpectOutOfRange([&] { BetaDemo::LoadTextures(beta.Root(), 1); }, Messages::OutOfRange);
    Tests::ExpectOutOfRange([&] { BetaDemo::LoadCmi(beta.Root(), 1); }, Messages::OutOfRange);

    // Without the text files the text rules fail.
    Tests::ExpectOutOfRange([&] { BetaDemo::LoadLevelSet(beta.Root(), 3); }, "vector");
    Tests::ExpectOutOfRange([&] { BetaDemo::LoadArenas(beta.Root(), 3); }, "vector");
}

} // namespace
} // namespace Qor::Formats
