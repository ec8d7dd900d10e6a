#include "engine/render/BufferUploads.h"
#include "engine/render/RenderScale.h"
#include "engine/render/ResourceList.h"
#include "engine/render/StagingRing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Qor::Engine::Render {
namespace {

using Staging::Place;
using Staging::Placement;

TEST(StagingRingTests, OffsetsAlignAndTheFullRingFlushes) {
    EXPECT_EQ(Place(0, 100), (Placement{false, false, true, 0, 100}));
    EXPECT_EQ(Place(100, 100), (Placement{false, false, false, 512, 612}));
    EXPECT_EQ(Place(512, 10), (Placement{false, false, false, 512, 522}));
    // Exactly the ring: in place when the ring is empty, after a flush when it is not.
    EXPECT_EQ(Place(0, 4194304), (Placement{false, false, true, 0, 4194304}));
    EXPECT_EQ(Place(1, 4194304), (Placement{true, false, true, 0, 4194304}));
    EXPECT_EQ(Place(4194304 - 512, 512), (Placement{false, false, false, 4194304 - 512, 4194304}));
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
    EXPECT_EQ(ScaledTargetSize(50, 50, 1), (TargetSize{1, 1}));
    EXPECT_EQ(ScaledTargetSize(1280, 720, 100), (TargetSize{1280, 720}));
    EXPECT_EQ(ScaledTargetSize(3840, 2160, 0), (TargetSize{1920, 1080}));
    EXPECT_EQ(ScaledTargetSize(10000, 100, 400), (TargetSize{16384, 400}));
}

TEST(ResourceListTests, IdsAreDenseAndReleasedFromTheTopDown) {
    ResourceList<int> list;
    EXPECT_EQ(list.Add(100), 0);
    EXPECT_EQ(list.Add(101), 1);
    EXPECT_EQ(list.Add(102), 2);
    std::vector<std::pair<int, int>> released;
    list.ReleaseSince(1, [&](std::int32_t id, int value) { released.emplace_back(id, value); });
    EXPECT_EQ(released, (std::vector<std::pair<int, int>>{{2, 102}, {1, 101}}));
    EXPECT_EQ(list.Add(200), 1) << "the first id after the mark comes again";
    EXPECT_EQ(list.At(1), 200);
    EXPECT_THROW(list.At(2), std::out_of_range);
    EXPECT_THROW(list.At(-1), std::out_of_range);
}

SDL_GPUTransferBuffer* FakeTransfer(int n) {
    static char storage[8];
    return reinterpret_cast<SDL_GPUTransferBuffer*>(&storage[n]);
}

TEST(BufferUploadsTests, PendingBytesAreTakenInIdOrderAndReplaced) {
    BufferUploads uploads;
    uploads.Add(4, FakeTransfer(4), 240);
    uploads.Add(0, FakeTransfer(0), 2400);
    uploads.Add(1, FakeTransfer(1), 2400);
    uploads.SetPending(4, 48);
    uploads.SetPending(4, 96);
    uploads.SetPending(0, 24);
    std::vector<BufferUploads::Pending> pending = uploads.TakePending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Buffer, 0);
    EXPECT_EQ(pending[0].Bytes, 24u);
    EXPECT_EQ(pending[1].Buffer, 4);
    EXPECT_EQ(pending[1].Bytes, 96u);
    EXPECT_EQ(pending[1].Transfer, FakeTransfer(4));
    EXPECT_TRUE(uploads.TakePending().empty());
}

TEST(BufferUploadsTests, MeshesAndOversizedWritesThrowOutOfRange) {
    BufferUploads uploads;
    uploads.Add(2, FakeTransfer(2), 240);
    EXPECT_EQ(uploads.BeginWrite(2, 240), FakeTransfer(2));
    EXPECT_THROW(uploads.BeginWrite(2, 264), std::out_of_range);
    EXPECT_THROW(uploads.SetPending(2, 264), std::out_of_range);
    try {
        uploads.BeginWrite(3, 24);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "The given key was not present in the dictionary.");
    }
    EXPECT_EQ(uploads.Remove(2), FakeTransfer(2));
    EXPECT_EQ(uploads.Remove(2), nullptr);
}

} // namespace
} // namespace Qor::Engine::Render
