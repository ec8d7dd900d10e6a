#include "game/fall/SpeedLineMask.h"

#include "tools/authoring/io/ByteWriter.h"
#include "fixtures/FallFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Qor::Game::Fall {
namespace {

// The decoded value of frame k at the pixel.
std::uint8_t At(const Formats::ByteVector& frames, int k, int x, int y) {
    return frames[static_cast<std::size_t>((k * SpeedLineMask::FrameHeight + y) * SpeedLineMask::Width + x)];
}

TEST(SpeedLineMaskTests, EachLayerBecomesItsOwnFrameAndTheGapStaysEmpty) {
    // Row y holds layer y % 9 (0 to 8) in its first 200 and last 200 pixels; the 200 in between
    // are the gap.
    const Formats::ByteVector frames =
        SpeedLineMask::Decode(Tests::FallSpeedLineEntry([](std::int32_t, std::int32_t y) {
            return static_cast<std::uint8_t>(y % 9);
        }));
    ASSERT_EQ(frames.size(), 600u * 1440u);
    for (const int y : {0, 1, 5, 8, 9, 179}) {
        const int layer = y % 9;
        for (int k = 0; k < 8; ++k) {
            const std::uint8_t expected = layer == k + 1 ? 1 : 0;
            EXPECT_EQ(At(frames, k, 0, y), expected) << "row " << y << " frame " << k;
            EXPECT_EQ(At(frames, k, 199, y), expected) << "row " << y << " frame " << k;
            EXPECT_EQ(At(frames, k, 400, y), expected) << "row " << y << " frame " << k;
            EXPECT_EQ(At(frames, k, 599, y), expected) << "row " << y << " frame " << k;
            EXPECT_EQ(At(frames, k, 300, y), 0) << "gap, row " << y << " frame " << k;
        }
    }
}

TEST(SpeedLineMaskTests, LayersAboveEightAndRowsThatUseFewerBytesLeaveZeros) {
    // A first row of one unit of layer 9 and nothing else, then empty rows.
    Authoring::ByteWriter w;
    w.Zeros(4).I32(1).U8(9).U8(9).U8(9).U8(2).I32(0).I32(0);
    for (int y = 1; y < 180; ++y) {
        w.I32(0).I32(150).I32(0);
    }
    const Formats::ByteVector frames = SpeedLineMask::Decode(w.Data());
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(At(frames, k, 0, 0), 0) << k;
        EXPECT_EQ(At(frames, k, 3, 0), k == 1 ? 1 : 0) << k;
        EXPECT_EQ(At(frames, k, 4, 0), 0) << k;
    }
}

} // namespace
} // namespace Qor::Game::Fall
