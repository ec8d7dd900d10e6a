#include "tools/authoring/pictures/ArchiveWriter.h"

#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace Qor::Authoring {
namespace {

// An entry as the reader lists it: name, bytes.
using Listed = std::vector<std::tuple<std::string, Bytes>>;

Listed ReadBack(const Bytes& file, std::size_t nameWidth) {
    auto index = Formats::ArchiveIndex::Read(std::make_shared<const Formats::ByteVector>(file),
                                             static_cast<std::int32_t>(nameWidth));
    Listed listed;
    for (const auto& [name, entry] : index->Entries()) {
        listed.emplace_back(name, index->GetBytes(name));
    }
    return listed;
}

struct ArchiveCase {
    const char* Name;
    std::size_t NameWidth;
    std::vector<ArchiveEntry> Entries;
    Listed Expected; // in position order, names at a shared position by name
};

class ArchiveRoundTrip : public testing::TestWithParam<ArchiveCase> {};

TEST_P(ArchiveRoundTrip, ReadsBackTheEntries) {
    const ArchiveCase& c = GetParam();
    EXPECT_EQ(ReadBack(ArchiveFile(c.Entries, c.NameWidth), c.NameWidth), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ArchiveRoundTrip,
    testing::Values(
        ArchiveCase{"EmptyBni", BniNameWidth, {}, {}},
        ArchiveCase{"EmptyFti", FtiNameWidth, {}, {}},
        ArchiveCase{"BniInWriteOrder", BniNameWidth, {{"ZED", {1, 2}}, {"ALPHA", {3}}, {"MID", {4, 5, 6}}},
                    {{"ZED", {1, 2}}, {"ALPHA", {3}}, {"MID", {4, 5, 6}}}},
        ArchiveCase{"FullWidthNames", BniNameWidth, {{"TWELVE_CHARS", {7}}}, {{"TWELVE_CHARS", {7}}}},
        ArchiveCase{"LongerNamesAreCut", FtiNameWidth, {{"SYS_PALETTE", {8}}}, {{"SYS_PALE", {8}}}},
        // An empty entry shares its position with the next one and sorts first by name.
        ArchiveCase{"EmptyEntry", FtiNameWidth, {{"A", {}}, {"B", {9}}}, {{"A", {}}, {"B", {9}}}},
        ArchiveCase{"EmptyLastEntry", BniNameWidth, {{"A", {1}}, {"B", {}}}, {{"A", {1}}, {"B", {}}}},
        // An alias names its original's data: the name sorting first at a shared position is empty.
        ArchiveCase{"AliasSortingAfter", BniNameWidth, {{"BODY", {1, 2}}, {"COPY", {}, 0}},
                    {{"BODY", {}}, {"COPY", {1, 2}}}},
        ArchiveCase{"AliasSortingBefore", BniNameWidth, {{"BODY", {1, 2}}, {"ALIAS", {}, 0}, {"TAIL", {3}}},
                    {{"ALIAS", {}}, {"BODY", {1, 2}}, {"TAIL", {3}}}},
        // A repeated name keeps the later position.
        ArchiveCase{"RepeatedName", BniNameWidth, {{"SAME", {1}}, {"SAME", {2, 3}}}, {{"SAME", {2, 3}}}}),
    [](const testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.Name); });

TEST(ArchiveWriterTests, AliasOfALaterEntryIsRefused) {
    EXPECT_THROW(BniFile({{"COPY", {}, 1}, {"BODY", {1}}}), std::out_of_range);
}

TEST(ArchiveWriterTests, BniAndFtiReadersTakeTheirWidths) {
    auto bni = Formats::Bni::FromBytes(std::make_shared<const Formats::ByteVector>(BniFile({{"TWELVE_CHARS", {1}}})));
    auto fti = Formats::Fti::FromBytes(std::make_shared<const Formats::ByteVector>(FtiFile({{"EIGHTCHR", {2}}})));
    EXPECT_EQ(bni->GetBytes("TWELVE_CHARS"), Bytes{1});
    EXPECT_EQ(fti->GetBytes("EIGHTCHR"), Bytes{2});
}

} // namespace
} // namespace Qor::Authoring
