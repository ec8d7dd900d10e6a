#include "tools/authoring/pictures/SplashWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

Bytes Repeated(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

// count bytes of which no two neighbours are equal, from first on.
Bytes Varied(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(first + i));
    }
    return bytes;
}

Bytes Join(std::vector<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

struct PackCase {
    const char* Name;
    Bytes Pixels;
    Bytes Packed;
};

class SplashRunTests : public testing::TestWithParam<PackCase> {};

TEST_P(SplashRunTests, PacksRepeatsAndCopiesWithinWhatAControlByteCounts) {
    EXPECT_EQ(PackSplashRuns(GetParam().Pixels), GetParam().Packed);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SplashRunTests,
    testing::Values(PackCase{"Nothing", {}, {0}}, PackCase{"OneByte", {9}, {255, 9, 0}},
                    PackCase{"TwoEqual", {9, 9}, {2, 9, 0}},
                    PackCase{"LongestRepeat", Repeated(127, 7), {127, 7, 0}},
                    // A repeat of 128 goes on in a second control byte.
                    PackCase{"RepeatPastTheLongest", Repeated(128, 7), {127, 7, 255, 7, 0}},
                    PackCase{"RepeatsOfAnyLength", Repeated(300, 7), {127, 7, 127, 7, 46, 7, 0}},
                    PackCase{"LongestCopy", Varied(128), Join({{128}, Varied(128), {0}})},
                    PackCase{"CopyPastTheLongest", Varied(129), Join({{128}, Varied(128), {255, 128, 0}})},
                    // A copy ends where two equal bytes begin.
                    PackCase{"CopyThenRepeatThenCopy", {1, 2, 2, 2, 3}, {255, 1, 3, 2, 255, 3, 0}},
                    // The control byte 0 is the end mark, so a zero pixel is only ever data.
                    PackCase{"ZeroPixels", {0, 0, 0, 1, 0}, {3, 0, 254, 1, 0, 0}}),
    [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.Name); });

TEST(SplashWriterTests, RecordHoldsBothPalettesBeforeThePackedPicture) {
    const Bytes first(768, 1), second(768, 2);
    EXPECT_EQ(SplashRecord(first, second, {5, 5}), Join({first, second, {2, 5, 0}}));
    EXPECT_THROW(SplashRecord(Bytes(767, 1), second, {}), std::invalid_argument);
    EXPECT_THROW(SplashRecord(first, Bytes(769, 2), {}), std::invalid_argument);
}

} // namespace
} // namespace Qor::Authoring
