/*
 * Checks the arithmetic that decides where upload bytes go, how large a render target becomes and
 * when draw items move on to a new command buffer. The staging and scale functions get their state
 * as arguments, so each expectation stands alone. The splitter carries a running weight between
 * calls, which Reset clears.
 */
#include "engine/render/CommandBufferSplit.h"
#include "engine/render/RenderScale.h"
#include "engine/render/StagingRing.h"

#include <gtest/gtest.h>


namespace Qor::Engine::Render {
namespace {

using Staging::Place;
using Staging::Placement;

TEST(StagingRingTests, OffsetsAlignAndTheFullRingFlushes) {
    EXPECT_EQ(Place(0, 100), (Placement{false, false, true, 0, 100}));
    // The cursor is rounded up to a multiple of 512: 100 becomes 512, and 512 + 100 gives the new
    // end 612.
    EXPECT_EQ(Place(100, 100), (Placement{false, false, false, 512, 612}));
    EXPECT_EQ(Place(512, 10), (Placement{false, false, false, 512, 522}));
    // Exactly the ring: in place when the ring is empty, after a flush when it is not.
    EXPECT_EQ(Place(0, 4194304), (Placement{false, false, true, 0, 4194304}));
    EXPECT_EQ(Place(1, 4194304), (Placement{true, false, true, 0, 4194304}));
    EXPECT_EQ(Place(4194304 - 512, 512), (Placement{false, false, false, 4194304 - 512, 4194304}));
    // Rounding 4194304 - 511 up lands on the ring's end, so even one byte no longer fits and goes
    // to offset 0 after a flush.
    EXPECT_EQ(Place(4194304 - 511, 1), (Placement{true, false, true, 0, 1}));
    // One byte more gets a buffer of its own and leaves the ring as it was.
    EXPECT_EQ(Place(700, 4194305), (Placement{false, true, false, 0, 700}));
}

TEST(StagingRingTests, SharedAreaDoublesOrTakesTheRequest) {
    EXPECT_EQ(Staging::SharedAreaCapacity(0, 1000), 1000u);
    EXPECT_EQ(Staging::SharedAreaCapacity(1000, 1500), 2000u);
    EXPECT_EQ(Staging::SharedAreaCapacity(1000, 3000), 3000u);
    EXPECT_EQ(Staging::SharedAreaCapacity(4000, 3000), 4000u);
}

TEST(RenderScaleTests, AutomaticScaleKeepsNearFullHd) {
    EXPECT_EQ(AutoRenderScale(3840, 2160), 50);
    EXPECT_EQ(AutoRenderScale(2560, 1440), 75);
    EXPECT_EQ(AutoRenderScale(1920, 1080), 100);
    EXPECT_EQ(AutoRenderScale(640, 480), 100);
    EXPECT_EQ(AutoRenderScale(0, 0), 100);
    EXPECT_EQ(AutoRenderScale(-5, 10), 100);
    EXPECT_EQ(AutoRenderScale(16384, 16384), 50);
}

TEST(RenderScaleTests, TargetSidesScaleAndStayInRange) {
    EXPECT_EQ(ScaledTargetSize(1001, 1001, 50), (TargetSize{500, 500}));
    // One percent of 50 is half a pixel, raised to 1. Below, a scale of 0 picks the automatic one
    // (50 here), and 40000 is cut to 16384 without touching the height.
    EXPECT_EQ(ScaledTargetSize(50, 50, 1), (TargetSize{1, 1}));
    EXPECT_EQ(ScaledTargetSize(1280, 720, 100), (TargetSize{1280, 720}));
    EXPECT_EQ(ScaledTargetSize(3840, 2160, 0), (TargetSize{1920, 1080}));
    EXPECT_EQ(ScaledTargetSize(10000, 100, 400), (TargetSize{16384, 400}));
}

TEST(CommandBufferSplitTests, AThousandItemsSpreadOverThreeCommandBuffers) {
    CommandBufferSplit split;
    std::vector<int> perBuffer{0};
    for (int i = 0; i < 1000; ++i) {
        // Next returns true when this item opens a new buffer, so the new counter must be added
        // before the item is tallied.
        if (split.Next()) {
            perBuffer.push_back(0);
        }
        ++perBuffer.back();
    }
    EXPECT_EQ(perBuffer, (std::vector<int>{496, 496, 8}));
    split.Reset();
    EXPECT_FALSE(split.Next());
    EXPECT_EQ(split.Weight(), 4);
}

} // namespace
} // namespace Qor::Engine::Render
