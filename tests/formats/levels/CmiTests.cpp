/*
 * Builds small CMI containers byte by byte and checks what Cmi makes of them. A container starts
 * with a header of 20 bytes in the release layout or 4 in the beta one, followed by four name
 * tables: object scripts, templates, spawn scripts and arenas. Stored offsets count from byte 4,
 * so the tests subtract 4 when they patch a position in, and the reader adds it back. Beta paths
 * are also converted into a longer record appended to the bytes, with a map from old to new
 * positions that the script decoder uses. Models and animations are read on request and then
 * shared.
 */
#include "formats/levels/Cmi.h"
#include "formats/scripts/PathTargets.h"
#include "formats/scripts/ScriptDecoder.h"

#include "tools/authoring/io/ByteWriter.h"
#include "tools/authoring/geometry/ModelWriter.h"
#include "fixtures/TempFolder.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <cstring>

#include <fmt/format.h>

namespace Qor::Formats {
namespace {

using Authoring::ByteWriter;

struct Entry {
    std::string Name;
    std::int32_t Offset;
};

// Writes a 32-bit count, then for each entry a length byte, the name and its offset. The length
// byte limits names to 255 characters. Offsets are written as given, so callers either pass final
// values or patch the bytes afterwards.
void Table(ByteWriter& w, const std::vector<Entry>& entries) {
    w.I32(static_cast<std::int32_t>(entries.size()));
    for (const Entry& e : entries) {
        w.U8(static_cast<std::uint8_t>(e.Name.size())).Text(e.Name).I32(e.Offset);
    }
}

void Prefixed(ByteWriter& w, std::string_view text) {
    w.U8(static_cast<std::uint8_t>(text.size())).Text(text);
}

// Drops the names and keeps the values in table order, so one comparison checks both the order and
// the converted offsets.
std::vector<std::int32_t> Ints(const Cmi::NameTable& table) {
    std::vector<std::int32_t> values;
    for (const auto& [name, value] : table) {
        values.push_back(value);
    }
    return values;
}

TEST(CmiTests, ReleaseTablesEntryPointsAndArenaRecords) {
    ByteWriter w;
    w.Zeros(20);
    // A repeated name, a zero offset and two ordinary offsets in one table. Zero means there is no
    // script, and must stay 0 instead of becoming 4.
    Table(w, {{"HALL$GUARD_1", 96}, {"HALL$DOOR", 0}, {"HALL$GUARD_1", 200}, {"HALL$LIFT", 16}});
    Table(w, {{"GUARD", 0}});
    Table(w, {{"HALL$GUARD", 300}});
    // Arena table: offsets patched once the records' places are known.
    w.I32(2);
    w.U8(4).Text("HALL");
    std::size_t hallOffset = w.Reserve32();
    w.U8(4).Text("YARD");
    std::size_t yardOffset = w.Reserve32();
    std::size_t hallRecord = w.Size();
    // A release arena record is two strings and a script offset. Only the second string is kept,
    // as the music track; the beta layout takes its music from the first string and its ambience
    // from the second.
    Prefixed(w, "dropped");
    Prefixed(w, "MUSIC1");
    w.I32(400);
    std::size_t yardRecord = w.Size();
    Prefixed(w, "x");
    Prefixed(w, "");
    w.I32(0);
    w.Patch32(hallOffset, static_cast<std::int32_t>(hallRecord) - 4);
    w.Patch32(yardOffset, static_cast<std::int32_t>(yardRecord) - 4);
    Cmi cmi(std::make_shared<const ByteVector>(w.Take()), Cmi::ReleaseLayout);

    EXPECT_EQ(cmi.ObjectScripts.Count(), 3);
    // The second HALL$GUARD_1 replaces the value but keeps the first place: 200 + 4 = 204 leads,
    // then the untouched 0, then 16 + 4 = 20.
    EXPECT_EQ(Ints(cmi.ObjectScripts), (std::vector<std::int32_t>{204, 0, 20}));
    EXPECT_EQ(cmi.Templates.At("GUARD"), 0);
    EXPECT_EQ(cmi.SpawnScripts.At("HALL$GUARD"), 304);
    EXPECT_EQ(cmi.ArenaScripts.At("HALL"), 404);
    EXPECT_EQ(cmi.ArenaScripts.At("YARD"), 0);
    EXPECT_EQ(cmi.MusicTracks.At("HALL"), "MUSIC1");
    EXPECT_EQ(cmi.MusicTracks.At("YARD"), "");
    EXPECT_EQ(cmi.AmbienceSounds.Count(), 0);
    // Entry points are gathered while the tables are read, so they still include 100 from the
    // GUARD_1 entry that was later replaced. Zero offsets are left out, and the order follows the
    // file: object scripts, spawn scripts, arena scripts.
    EXPECT_EQ(cmi.EntryPoints, (std::vector<std::int32_t>{100, 204, 20, 304, 404}));
    // A template with offset 0 and a name that isn't in the table both give null rather than an
    // error.
    EXPECT_EQ(cmi.Model("GUARD"), nullptr);
    EXPECT_EQ(cmi.Model("NOBODY"), nullptr);
    EXPECT_FALSE(cmi.ObjectScripts.ContainsKey("hall$door")) << "names are case-sensitive";

    auto decoder = Scripts::ScriptDecoder::Create(cmi.Bytes, cmi.Layout, {});
    EXPECT_EQ(decoder->Mode(), Scripts::ScriptDecoder::ReleaseMode);
    auto fromCmi = Scripts::ScriptDecoder::Create(cmi);
    EXPECT_EQ(fromCmi->Mode(), Scripts::ScriptDecoder::ReleaseMode);
    EXPECT_EQ(fromCmi->Bytes(), cmi.Bytes) << "the decoder shares the container's bytes";
    EXPECT_TRUE(fromCmi->BetaEntries().empty());
}

TEST(CmiTests, TruncatedFilesFailWithTheOutOfRangeText) {
    ByteWriter w;
    w.Zeros(20);
    // The file is 20 + 12 + 3 * 4 = 44 bytes and ends with the last table's count. No byte is
    // spare, so each shorter prefix cuts into something the reader needs.
    Table(w, {{"A$B", 0}});
    Table(w, {});
    Table(w, {});
    Table(w, {});
    std::vector<std::uint8_t> whole = w.Take();
    EXPECT_NO_THROW(Cmi(std::make_shared<const ByteVector>(whole), Cmi::ReleaseLayout));
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        auto bytes = std::make_shared<const ByteVector>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        try {
            Cmi cmi(bytes, Cmi::ReleaseLayout);
            ADD_FAILURE() << "cut at " << cut << " read";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Specified argument was out of the range of valid values.");
        }
    }
    // A count far beyond the bytes left fails before anything is read for it.
    ByteWriter huge;
    huge.Zeros(20).I32(-1);
    EXPECT_THROW(Cmi(std::make_shared<const ByteVector>(huge.Take()), Cmi::ReleaseLayout), std::out_of_range);
    EXPECT_THROW(Cmi::ReadBeta(std::make_shared<const ByteVector>(), Scripts::FindPathTargets), std::out_of_range);
}

TEST(CmiTests, LoadReadsTheFileAndReportsAMissingOne) {
    Tests::TempFolder folder;
    ByteWriter w;
    w.Zeros(20);
    // Four empty tables after the header make the smallest valid container, 36 bytes long.
    for (int t = 0; t < 4; ++t) {
        Table(w, {});
    }
    std::string path = Path::Combine(folder.Path(), "LEVEL1.CMI");
    File::WriteAllBytes(path, w.Take());
    EXPECT_EQ(Cmi::Load(path)->EntryPoints.size(), 0u);
    EXPECT_THROW(Cmi::Load(Path::Combine(folder.Path(), "NONE.CMI")), FileNotFoundException);
}

TEST(CmiTests, BetaPathRecordFromSteps) {
    ByteWriter w;
    // The count covers the vectors that follow: a start point and two steps, each step relative to
    // the point before it.
    w.I32(3).Vec3(10, 10, 10).Vec3(1, 0, 0).Vec3(0, 2, 0);
    auto bytes = w.Take();
    ByteVector record = Cmi::ReadBetaPath(bytes, 0);
    // Three vectors give four points, because the path is closed by returning to the start. Each
    // point takes 40 bytes, an index and three vectors, so the record is 4 + 4 * 40 = 164 bytes.
    ASSERT_EQ(record.size(), 164u);
    BinaryReader r(record);
    EXPECT_EQ(r.ReadInt32(), 4);
    const Vector3 expected[] = {{10, 10, 10}, {11, 10, 10}, {11, 12, 10}, {10, 10, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.ReadInt32(), i);
        EXPECT_EQ(r.ReadVector3(), expected[i]);
        Vector3 incoming = r.ReadVector3();
        Vector3 outgoing = r.ReadVector3();
        // The vectors into and out of a point are differences between neighbours. The first point
        // has nothing before it and the last nothing after it, so those two are zero even though
        // the path closes.
        EXPECT_EQ(incoming, i == 0 ? Vector3() : expected[i] - expected[i - 1]);
        EXPECT_EQ(outgoing, i == 3 ? Vector3() : expected[i + 1] - expected[i]);
    }
    ByteWriter empty;
    // A negative count with no data behind it still gives a closed path of two points, 4 + 2 * 40
    // = 84 bytes. The reader must not fetch a start point here, because the bytes end after the
    // count.
    empty.I32(-4);
    auto none = empty.Take();
    ByteVector closed = Cmi::ReadBetaPath(none, 0);
    EXPECT_EQ(closed.size(), 84u);
    EXPECT_EQ(Bytes::Int32At(closed, 0), 2);
    // A count that runs past the end fails before anything is sized by it.
    ByteWriter longer;
    longer.I32(1000000).Vec3(0, 0, 0);
    auto cut = longer.Take();
    EXPECT_THROW(Cmi::ReadBetaPath(cut, 0), std::out_of_range);
}

TEST(CmiTests, BetaLayoutUpperCasesNamesAndConvertsPaths) {
    // Script at S: follow path P (twice, by two entry points), end of frame.
    ByteWriter w;
    w.I32(0);
    Table(w, {{"hall$guard", 0}, {"HALL$GUARD", 0}});
    Table(w, {});
    Table(w, {});
    w.I32(1).U8(4).Text("hall");
    std::size_t hallOffset = w.Reserve32();
    std::size_t hallRecord = w.Size();
    Prefixed(w, "tune");
    Prefixed(w, "wind");
    std::size_t script = w.Size();
    std::size_t pathOperand = script + 1;
    // Byte 2 is the follow-path instruction, its operand is filled in once the path's position is
    // known, and 255 ends the frame.
    w.U8(2).I32(0).U8(255);
    std::size_t path = w.Size();
    w.I32(2).Vec3(1, 2, 3).Vec3(1, 1, 1);
    w.Patch32(hallOffset, static_cast<std::int32_t>(hallRecord) - 4);
    w.Patch32(pathOperand, static_cast<std::int32_t>(path) - 4);
    // Point both object scripts at the same code.
    std::vector<std::uint8_t> bytes = w.Take();
    // Table hands back no places to patch, so they are counted by hand: header 4, count 4, length
    // byte 1 and a name of 10 put the first offset at 19. The second follows after 4 + 1 + 10 more
    // bytes, at 34. Changing the names or the header moves both.
    std::size_t firstOffset = 4 + 4 + 1 + 10;
    std::size_t secondOffset = firstOffset + 4 + 1 + 10;
    std::int32_t stored = static_cast<std::int32_t>(script) - 4;
    std::memcpy(bytes.data() + firstOffset, &stored, 4);
    std::memcpy(bytes.data() + secondOffset, &stored, 4);
    std::size_t originalSize = bytes.size();

    auto cmi = Cmi::ReadBeta(std::make_shared<const ByteVector>(bytes), Scripts::FindPathTargets);
    EXPECT_EQ(cmi->Layout, Cmi::BetaLayout);
    EXPECT_EQ(cmi->ObjectScripts.Count(), 1) << "names differing only in case become one";
    EXPECT_EQ(cmi->ObjectScripts.At("HALL$GUARD"), static_cast<std::int32_t>(script));
    // The names merge into one script, but both table entries still count as entry points.
    EXPECT_EQ(cmi->EntryPoints.size(), 2u);
    EXPECT_EQ(cmi->ArenaScripts.At("HALL"), 0);
    EXPECT_EQ(cmi->MusicTracks.At("HALL"), "TUNE");
    EXPECT_EQ(cmi->AmbienceSounds.At("HALL"), "WIND");
    ASSERT_EQ(cmi->PathPositions.Count(), 1);
    EXPECT_EQ(cmi->PathPositions.At(static_cast<std::int32_t>(path)), static_cast<std::int32_t>(originalSize));
    // Both entry points lead to the same path, yet it is converted once. Two vectors become three
    // points, so 4 + 40 * 3 = 124 bytes are appended, and the original bytes keep their positions.
    EXPECT_EQ(cmi->Bytes->size(), originalSize + 4 + 40 * 3);

    std::unordered_map<std::int32_t, std::int32_t> map;
    for (const auto& [from, to] : cmi->PathPositions) {
        map.emplace(from, to);
    }
    auto decoder = Scripts::ScriptDecoder::Create(cmi->Bytes, cmi->Layout, map);
    auto follow = decoder->DecodeAt(static_cast<std::int32_t>(script));
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->Id, 302);
    // The script's own operand still names the old path; the decoder looks it up in the map and
    // returns the position of the appended record.
    EXPECT_EQ(follow->Operands[0].Int(), static_cast<std::int32_t>(originalSize));

    auto fromCmi = Scripts::ScriptDecoder::Create(*cmi);
    EXPECT_EQ(fromCmi->Mode(), Scripts::ScriptDecoder::BetaMode);
    EXPECT_EQ(fromCmi->BetaEntries(), map);
    auto redirected = fromCmi->DecodeAt(static_cast<std::int32_t>(script));
    ASSERT_TRUE(redirected);
    EXPECT_EQ(redirected->Operands[0].Int(), static_cast<std::int32_t>(originalSize));
}

TEST(CmiTests, ModelsAndAnimationsAreReadOnceAndShared) {
    ByteWriter w;
    w.Zeros(20);
    Table(w, {});
    w.I32(2).U8(5).Text("GUARD");
    std::size_t guardOffset = w.Reserve32();
    // This offset lies far past the end, yet the constructor below succeeds, because a model is
    // read only when it is asked for.
    w.U8(3).Text("BAD").I32(100000);
    Table(w, {});
    Table(w, {});
    std::size_t model = w.Size();
    Authoring::ModelFixture fixture;
    fixture.FlagWord = 0;
    fixture.Materials = {"SKIN"};
    fixture.Parts.push_back({"BODY", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Authoring::TriangleFixture{0, 1, 2}}, {}});
    Authoring::WriteModel(w, fixture);
    std::size_t animation = w.Size();
    Authoring::AnimationFixture beta;
    beta.Beta = true;
    beta.FrameCount = 1;
    beta.Motion = {{0, 0, 0}};
    Authoring::WriteAnimation(w, beta);
    w.Patch32(guardOffset, static_cast<std::int32_t>(model) - 4);
    Cmi cmi(std::make_shared<const ByteVector>(w.Take()), Cmi::ReleaseLayout);

    auto first = cmi.Model("GUARD");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Materials, (std::vector<std::string>{"SKIN"}));
    // Comparing the pointers shows that the second call returns the same object and doesn't read
    // the model again.
    EXPECT_EQ(cmi.Model("GUARD"), first);
    EXPECT_THROW(cmi.Model("BAD"), std::out_of_range);
    EXPECT_THROW(cmi.Model("BAD"), std::out_of_range) << "a failed read is tried again";

    auto anim = cmi.GetModelAnimation(static_cast<std::int32_t>(animation));
    ASSERT_TRUE(anim);
    // An animation has no entry in the name tables, so it is named after its position in
    // lower-case hex: one at byte 420 would be @1a4. The position is passed as it is, without the
    // shift of 4 that stored offsets need.
    EXPECT_EQ(anim->Name, fmt::format("@{:x}", animation));
    EXPECT_EQ(cmi.GetModelAnimation(static_cast<std::int32_t>(animation)), anim);
}

} // namespace
} // namespace Qor::Formats
