/*
 * Writes CMI containers from small descriptions with BuildCmi and reads them back with
 * Formats::Cmi, in both the release and the beta layout. The helpers work out what the reader
 * should give: names in upper case for beta, repeated names merged, and scripts found by comparing
 * bytes at the position read. Further tests place extra records in a beta file, take their
 * positions from CmiRecordPositions and check that paths and animations are read from there.
 */
#include "tools/authoring/levels/CmiWriter.h"

#include "formats/levels/Cmi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

using Table = Formats::Cmi::NameTable;

// Bytes that count up from first: Code(0xA0, 3) is A0 A1 A2. Scripts within a test file start at
// different values, so a position that leads to the wrong script shows up as a mismatch.
Bytes Code(std::uint8_t first, std::size_t size) {
    Bytes code(size);
    for (std::size_t i = 0; i < size; ++i) {
        code[i] = static_cast<std::uint8_t>(first + i);
    }
    return code;
}

ModelFixture Crate() {
    ModelFixture model;
    model.FlagWord = 0;
    model.Materials = {"CRATE"};
    model.Parts = {{"", {}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {TriangleFixture{0, 1, 2, 0, {}, 0}}, {}}};
    model.Points = {{0, 0, 1}};
    return model;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The bytes at a position of the read file, as many as expected holds.
Bytes At(const Formats::Cmi& cmi, std::int32_t position, std::size_t size) {
    EXPECT_LE(position + size, cmi.Bytes->size());
    auto begin = cmi.Bytes->begin() + position;
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(size));
}

// Checks one table against the written entries: a repeated name keeps its first place and takes
// the last entry's script.
void ExpectScripts(const Formats::Cmi& cmi, const Table& table, const std::vector<CmiScript>& scripts, bool beta) {
    std::vector<std::pair<std::string, Bytes>> expected;
    for (const CmiScript& script : scripts) {
        // Names are folded before the search, so in beta two names that differ in case alone
        // become one entry.
        std::string name = beta ? Upper(script.Name) : script.Name;
        auto same = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == name; });
        if (same == expected.end()) {
            expected.emplace_back(name, script.Code);
        } else {
            // RepeatedNames gives HALL$DOOR the code 1 to 4 first and then 9 to 11. The table must
            // list it ahead of HALL$LAMP, with 9 to 11.
            same->second = script.Code;
        }
    }
    // Has to stop on a mismatch, since the loop below indexes expected once per table entry.
    ASSERT_EQ(table.Count(), static_cast<std::int32_t>(expected.size()));
    std::size_t i = 0;
    for (const auto& [name, position] : table) {
        const auto& [expectedName, code] = expected[i++];
        EXPECT_EQ(name, expectedName);
        // Position 0 stands for a name without a script.
        if (code.empty()) {
            EXPECT_EQ(position, 0) << name;
        } else {
            EXPECT_EQ(At(cmi, position, code.size()), code) << name;
        }
    }
}

// Every non-empty script position of the tables in the reader's order, repeats included.
std::vector<Bytes> EntryCode(const CmiFile& file) {
    std::vector<Bytes> code;
    // The order matters, as entry points are compared by index: object scripts, spawn scripts,
    // then the arenas' controllers. RepeatedNames gives four entry points although its object
    // table holds two names.
    for (const auto* scripts : {&file.ObjectScripts, &file.SpawnScripts}) {
        for (const CmiScript& script : *scripts) {
            if (!script.Code.empty()) {
                code.push_back(script.Code);
            }
        }
    }
    if (!file.Beta) {
        for (const CmiArena& arena : file.Arenas) {
            if (!arena.Controller.empty()) {
                code.push_back(arena.Controller);
            }
        }
    }
    return code;
}

struct CmiCase {
    const char* Name;
    CmiFile File;
};

class CmiRoundTrip : public testing::TestWithParam<CmiCase> {};

TEST_P(CmiRoundTrip, ReadsBackTheTables) {
    const CmiFile& file = GetParam().File;
    auto bytes = std::make_shared<const Formats::ByteVector>(BuildCmi(file));
    // The layout must fit the flag the bytes were built with.
    Formats::Cmi cmi(bytes, file.Beta ? Formats::Cmi::BetaLayout : Formats::Cmi::ReleaseLayout);

    ExpectScripts(cmi, cmi.ObjectScripts, file.ObjectScripts, file.Beta);
    ExpectScripts(cmi, cmi.SpawnScripts, file.SpawnScripts, file.Beta);

    std::vector<Bytes> entryCode = EntryCode(file);
    ASSERT_EQ(cmi.EntryPoints.size(), entryCode.size());
    for (std::size_t i = 0; i < entryCode.size(); ++i) {
        EXPECT_EQ(At(cmi, cmi.EntryPoints[i], entryCode[i].size()), entryCode[i]) << "entry point " << i;
    }

    ASSERT_EQ(cmi.Templates.Count(), static_cast<std::int32_t>(file.Templates.size()));
    for (const CmiTemplate& entry : file.Templates) {
        std::string name = file.Beta ? Upper(entry.Name) : entry.Name;
        auto model = cmi.Model(name);
        // Compares presence in both directions, so a template written without a model must read as
        // null. It also makes entry.Model safe to use inside the branch below.
        ASSERT_EQ(model != nullptr, entry.Model.has_value()) << name;
        if (model) {
            EXPECT_EQ(model->Materials, entry.Model->Materials);
            EXPECT_EQ(model->Points, entry.Model->Points);
            EXPECT_EQ(model->Parts.at(0)->Vertices, entry.Model->Parts.at(0).Vertices);
        }
    }

    ASSERT_EQ(cmi.ArenaScripts.Count(), static_cast<std::int32_t>(file.Arenas.size()));
    for (const CmiArena& arena : file.Arenas) {
        std::string name = file.Beta ? Upper(arena.Name) : arena.Name;
        SCOPED_TRACE(name);
        EXPECT_EQ(cmi.MusicTracks.At(name), file.Beta ? Upper(arena.Music) : arena.Music);
        std::int32_t controller = cmi.ArenaScripts.At(name);
        if (file.Beta) {
            EXPECT_EQ(cmi.AmbienceSounds.At(name), Upper(arena.Ambience));
            // Beta files are expected to give no controller position, while the ambience sound is
            // checked for them alone.
            EXPECT_EQ(controller, 0);
        } else if (arena.Controller.empty()) {
            EXPECT_EQ(controller, 0);
        } else {
            EXPECT_EQ(At(cmi, controller, arena.Controller.size()), arena.Controller);
        }
    }
    if (!file.Beta) {
        EXPECT_EQ(cmi.AmbienceSounds.Count(), 0);
    }
}

// Pairs each full entry with a bare one: HALL$LAMP has no code, GHOST no model, and YARD neither
// music nor a controller.
CmiFile Release() {
    CmiFile file;
    file.ObjectScripts = {{"HALL$DOOR_1", Code(10, 5)}, {"HALL$LAMP", {}}, {"YARD$GUARD_2", Code(20, 9)}};
    file.Templates = {{"CRATE", Crate()}, {"GHOST", std::nullopt}};
    file.SpawnScripts = {{"HALL$CRATE", Code(30, 3)}};
    file.Arenas = {{"HALL", "TUNE1", Code(40, 7), ""}, {"YARD", "", {}, ""}};
    return file;
}

CmiFile Beta() {
    // Keeps the templates and spawn scripts of the release file and replaces the rest with names
    // in mixed case, which must come back in upper case.
    CmiFile file = Release();
    file.Beta = true;
    file.ObjectScripts = {{"hall$door_1", Code(10, 5)}, {"Hall$Lamp", {}}};
    file.Arenas = {{"hall", "tune", {}, "wind"}, {"Yard", "", {}, ""}};
    return file;
}

CmiFile RepeatedNames() {
    CmiFile file;
    file.ObjectScripts = {{"HALL$DOOR", Code(1, 4)}, {"HALL$LAMP", Code(5, 2)}, {"HALL$DOOR", Code(9, 3)}};
    file.Arenas = {{"HALL", "A", Code(40, 2), ""}};
    return file;
}

CmiFile BetaCaseFold() {
    CmiFile file;
    file.Beta = true;
    // One table entry must remain, HALL$DOOR with the code 9 to 11, while both scripts still count
    // as entry points.
    file.ObjectScripts = {{"hall$door", Code(1, 4)}, {"HALL$DOOR", Code(9, 3)}};
    return file;
}

CmiFile LongNames() {
    CmiFile file;
    // Names of 255 and 200 characters have to come back whole.
    file.ObjectScripts = {{std::string(255, 'N'), Code(1, 2)}};
    file.Arenas = {{"A", std::string(200, 'M'), {}, ""}};
    return file;
}

INSTANTIATE_TEST_SUITE_P(Containers, CmiRoundTrip,
                         testing::Values(CmiCase{"Empty", {}}, CmiCase{"EmptyBeta", [] {
                                             CmiFile file;
                                             file.Beta = true;
                                             return file;
                                         }()},
                                         CmiCase{"Release", Release()}, CmiCase{"Beta", Beta()},
                                         CmiCase{"RepeatedNames", RepeatedNames()},
                                         CmiCase{"BetaCaseFold", BetaCaseFold()}, CmiCase{"LongNames", LongNames()}),
                         [](const testing::TestParamInfo<CmiCase>& info) { return std::string(info.param.Name); });

struct PathCase {
    const char* Name;
    std::vector<Vector3> Points;
    std::vector<Vector3> Closed; // what the release record holds: the points and the first again
};

class BetaPathRoundTrip : public testing::TestWithParam<PathCase> {};

TEST_P(BetaPathRoundTrip, ConvertsThePathRecords) {
    CmiFile file;
    file.Beta = true;
    file.ObjectScripts = {{"HALL$WALKER", Code(1, 6)}};
    // The first record is 3 bytes long, so the second lands on a multiple of 4 only if the writer
    // pads between them.
    file.Records = {Code(0xA0, 3), BetaPathRecord(GetParam().Points)};
    std::vector<std::int32_t> positions = CmiRecordPositions(file);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0] % 4, 0);
    EXPECT_EQ(positions[1] % 4, 0);

    std::vector<std::int32_t> asked;
    // ReadBeta hands the positions of the scripts to this function and takes back the positions of
    // path records. The test answers with the second record and keeps what it was asked, to
    // compare it below.
    auto cmi = Formats::Cmi::ReadBeta(std::make_shared<const Formats::ByteVector>(BuildCmi(file)),
                                      [&](const Formats::Cmi::SharedBytes&, const std::vector<std::int32_t>& entries) {
                                          asked = entries;
                                          return std::vector<std::int32_t>{positions[1]};
                                      });
    EXPECT_EQ(At(*cmi, positions[0], 3), Code(0xA0, 3));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(At(*cmi, asked[0], 6), Code(1, 6));
    ASSERT_TRUE(cmi->PathPositions.ContainsKey(positions[1]));
    // Converts the record once more on its own. The copy that ReadBeta placed, found through
    // PathPositions, must hold the same bytes.
    Formats::ByteVector converted = Formats::Cmi::ReadBetaPath(*cmi->Bytes, positions[1]);
    const std::vector<Vector3>& closed = GetParam().Closed;
    // Four bytes come first, then 40 per point. Square has 3 points and the first again, so 4 + 40
    // * 4 = 164. A wrong size stops the test before the copies below read past the end.
    ASSERT_EQ(converted.size(), 4 + 40 * closed.size());
    EXPECT_EQ(At(*cmi, cmi->PathPositions.At(positions[1]), converted.size()), converted);
    for (std::size_t i = 0; i < closed.size(); ++i) {
        Vector3 point;
        // The coordinates start 4 bytes into a point's 40, so those of point 1 are at 4 + 40 + 4 =
        // 48. The bytes are copied since they need not be aligned for a Vector3.
        std::memcpy(&point, converted.data() + 4 + 40 * i + 4, sizeof(point));
        EXPECT_EQ(point, closed[i]) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BetaPathRoundTrip,
    testing::Values(PathCase{"NoPoints", {}, {{0, 0, 0}, {0, 0, 0}}},
                    PathCase{"OnePoint", {{5, 6, 7}}, {{5, 6, 7}, {5, 6, 7}}},
                    PathCase{"Square", {{10, 10, 10}, {11, 10, 10}, {11, 12, 10}},
                             {{10, 10, 10}, {11, 10, 10}, {11, 12, 10}, {10, 10, 10}}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.Name); });

TEST(CmiWriterTests, BetaAnimationRecordsAreReadAtTheirPositions) {
    AnimationFixture animation;
    animation.Beta = true;
    animation.FrameCount = 2;
    animation.Motion = {{0, 0, 0}, {1, 0, 0}};
    // The second frame is stored as a difference times the part's scale: (0, 0, 0) + (2, 0, 0) *
    // 0.5 = (1, 0, 0), the value expected at the end.
    animation.Parts = {{"BODY", 0.5f, DeltaFrames({{0, 0, 0}}, {{2, 0, 0}})}};
    CmiFile file;
    file.Beta = true;
    file.Records = {AnimationBytes(animation)};
    std::int32_t position = CmiRecordPositions(file).at(0);
    // The function that finds paths is left empty, as this file has neither scripts nor path
    // records.
    auto cmi = Formats::Cmi::ReadBeta(std::make_shared<const Formats::ByteVector>(BuildCmi(file)), {});
    auto read = cmi->GetModelAnimation(position);
    EXPECT_EQ(read->FrameMotion, animation.Motion);
    // The part was written as BODY but is looked up as body, so its name has to be in lower case
    // after reading.
    EXPECT_EQ(read->PartFrames(read->PartOffsets.at("body"), 1),
              (Formats::ModelAnimation::PartFrameList{{{0, 0, 0}}, {{1, 0, 0}}}));
}

} // namespace
} // namespace Qor::Authoring
