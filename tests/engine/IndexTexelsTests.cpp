// The GPU layout the index programs read: each index in the red channel of its own four-byte
// texel, in order, the other channels zero.

#include "engine/render/IndexTexels.h"

#include <gtest/gtest.h>

namespace Qor::Engine::Render {
namespace {

TEST(IndexTexelsTests, EachIndexIsTheRedChannelOfItsTexel) {
    const Formats::ByteVector indices{0, 7, 255, 1};
    EXPECT_EQ(IndexTexels(indices), (Formats::ByteVector{0, 0, 0, 0, 7, 0, 0, 0, 255, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(IndexTexels({}).empty());
}

} // namespace
} // namespace Qor::Engine::Render
