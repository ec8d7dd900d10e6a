/*
 * Writes level descriptions with BuildDti, reads the bytes back with Formats::Dti::FromBytes and
 * compares the two. Level fills in a DtiFile from a few parameters, so the cases differ in sky
 * size, mirror flag and arena list. The same description is both the input and the expected value;
 * where the reader derives something, such as the sky width or a shared spot list, the test
 * derives it too.
 */
#include "tools/authoring/levels/DtiWriter.h"

#include "formats/levels/Dti.h"
#include "tools/authoring/pictures/PictureWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace Qor::Authoring {
namespace {

// Values count up from base and wrap past 255, so a copy shifted by one byte no longer matches.
Bytes Pattern(std::size_t size, std::uint8_t base) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(base + i);
    }
    return bytes;
}

// The yaw is kept as the float's raw bits, and the last 12 bytes hold a second point: {1, 2, 3}
// gives {2, 2, 2}.
DtiSpotRecord PlacementSpot(std::int32_t kind, std::int32_t number, float yaw, std::array<float, 3> point) {
    return {kind, number, std::bit_cast<std::uint32_t>(yaw), point, DtiPoint2(point[0] + 1, point[1], point[2] - 1)};
}

DtiSpotRecord NamedSpot(std::int32_t kind, std::int32_t number, const std::string& name) {
    return {kind, number, 5, {1, 2, 3}, DtiName(name)};
}

DtiFile Level(std::int32_t wrapWidth, std::int32_t skyHeight, bool mirror, std::vector<DtiArenaRecord> arenas) {
    DtiFile file;
    // StartArena stays 2 even with fewer arenas, since the test compares just the number.
    file.StartArena = 2;
    file.StartPosition = {10, -20, 30.5f};
    file.StartYaw = 90;
    file.TopColour = 17;
    file.BottomColour = 18;
    file.HorizonRow = 40;
    file.PanoramaOffset = -12;
    file.WrapWidth = wrapWidth;
    file.SkyHeight = skyHeight;
    file.MirrorFlag = mirror ? 1 : 0;
    for (std::size_t i = 0; i < file.SpecialColours.size(); ++i) {
        file.SpecialColours[i] = static_cast<std::int32_t>(i * 16 + 3);
    }
    file.PaletteRgb = GradientRgb(256);
    // A sky row is 4 pixels wider than WrapWidth: 12 by 5 takes 16 * 5 = 80 bytes, and 0 by 0
    // takes none.
    std::size_t skySize = static_cast<std::size_t>(wrapWidth + 4) * static_cast<std::size_t>(skyHeight);
    file.Sky = Pattern(skySize, 1);
    // Starting at 100 rather than 1 keeps the mirror's bytes apart from the sky's.
    file.Mirror = mirror ? Pattern(skySize, 100) : Bytes{};
    file.Arenas = std::move(arenas);
    return file;
}

struct DtiCase {
    const char* Name;
    DtiFile File;
};

void ExpectSpots(const std::vector<Formats::Dti::Spot>& read, const std::vector<DtiSpotRecord>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Formats::Dti::Spot& spot = read[i];
        EXPECT_EQ(spot.Kind, written[i].Kind);
        EXPECT_EQ(spot.Number, written[i].Number);
        EXPECT_EQ(spot.AngleBits, written[i].AngleBits);
        EXPECT_EQ(spot.Point, Vector3(written[i].Point[0], written[i].Point[1], written[i].Point[2]));
        static_assert(sizeof(Vector3) == 12);
        // Point2 is compared as raw bytes because in a named spot they are text, and as floats
        // they could be NaN, which equals nothing.
        Formats::ByteVector last(12);
        std::memcpy(last.data(), &spot.Point2, 12);
        EXPECT_EQ(last, written[i].Last12);
        std::string name(written[i].Last12.begin(), written[i].Last12.end());
        // The name ends at the first zero byte. With none, find gives npos and substr keeps all 12
        // characters, as for TWELVE_CHARS.
        EXPECT_EQ(spot.Name, name.substr(0, name.find('\0')));
    }
}

class DtiRoundTrip : public testing::TestWithParam<DtiCase> {};

TEST_P(DtiRoundTrip, ReadsBackTheDescription) {
    const DtiFile& file = GetParam().File;
    auto dti = Formats::Dti::FromBytes(std::make_shared<const Formats::ByteVector>(BuildDti(file)));
    EXPECT_EQ(dti->StartArena, file.StartArena);
    EXPECT_EQ(dti->StartPosition, Vector3(file.StartPosition[0], file.StartPosition[1], file.StartPosition[2]));
    EXPECT_EQ(dti->StartYaw, file.StartYaw);
    EXPECT_EQ(dti->TopColour, file.TopColour);
    EXPECT_EQ(dti->BottomColour, file.BottomColour);
    EXPECT_EQ(dti->HorizonRow, file.HorizonRow);
    EXPECT_EQ(dti->PanoramaOffset, file.PanoramaOffset);
    EXPECT_EQ(dti->WrapWidth, file.WrapWidth);
    ASSERT_EQ(dti->SpecialColours.size(), 4u);
    for (std::size_t i = 0; i < 16; ++i) {
        // The 16 colours come back as 4 groups of 4: entry 6 is [1][2].
        EXPECT_EQ(dti->SpecialColours[i / 4][i % 4], file.SpecialColours[i]);
    }
    EXPECT_EQ(dti->Palette->Colours, Formats::Palette::FromRgb(file.PaletteRgb)->Colours);
    EXPECT_EQ(dti->Sky->Width, file.WrapWidth + 4);
    EXPECT_EQ(dti->Sky->Height, file.SkyHeight);
    EXPECT_EQ(dti->Sky->Pixels, file.Sky);
    // Without the mirror flag the reader's mirror sky has the same pixels as the sky.
    EXPECT_EQ(dti->MirrorSky->Pixels, file.MirrorFlag >= 1 ? file.Mirror : file.Sky);

    ASSERT_EQ(dti->ArenaInfos.size(), file.Arenas.size());
    for (std::size_t i = 0; i < file.Arenas.size(); ++i) {
        const DtiArenaRecord& written = file.Arenas[i];
        const Formats::Dti::ArenaInfo& info = dti->ArenaInfos[i];
        SCOPED_TRACE(written.Name);
        EXPECT_EQ(info.Name, written.Name.substr(0, 8));
        EXPECT_EQ(info.CameraPitch, written.CameraPitch);
        // SpotsOf is the index of the arena whose list is used, or -1 for the arena's own list.
        const DtiArenaRecord& owner = written.SpotsOf >= 0 ? file.Arenas[written.SpotsOf] : written;
        ExpectSpots(*info.Spots, owner.Spots);
        if (written.SpotsOf >= 0) {
            // Compares the pointers, not the spots behind them, so an equal copy would fail.
            EXPECT_EQ(info.Spots, dti->ArenaInfos[written.SpotsOf].Spots) << "a shared list is decoded once";
        }
    }
}

const std::vector<DtiSpotRecord> kSpots = {PlacementSpot(2, 1, 45, {1, 2, 3}), NamedSpot(1, 0, "HALL"),
                                           PlacementSpot(4, 7, -90, {0, 0, 0}), NamedSpot(6, 3, "TWELVE_CHARS")};

// Name becomes the end of the test's name, so it must be unique here and hold just letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DtiRoundTrip,
    testing::Values(DtiCase{"NoArenasNoSky", Level(0, 0, false, {})},
                    DtiCase{"Sky", Level(12, 5, false, {{"HALL", 0.25f, {}, -1}})},
                    DtiCase{"MirroredSky", Level(12, 5, true, {{"HALL", 0.25f, {}, -1}})},
                    DtiCase{"Spots", Level(4, 2, false, {{"HALL", -0.5f, kSpots, -1}, {"YARD", 1, {kSpots[1]}, -1}})},
                    // Arena records naming the same spot list.
                    DtiCase{"SharedSpots", Level(4, 2, false,
                                                 {{"HALL", 0, kSpots, -1}, {"HALL2", 0, {}, 0}, {"YARD", 0, {}, -1},
                                                  {"HALL3", 0, {}, 0}})},
                    DtiCase{"LongArenaName", Level(4, 1, false, {{"CORRIDOR_NORTH", 0, {}, -1}})}),
    [](const testing::TestParamInfo<DtiCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace Qor::Authoring
