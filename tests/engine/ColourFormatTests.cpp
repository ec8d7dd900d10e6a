// The render targets' colour format beside the swapchain's, and pixels read back from them in
// R, G, B, A order whatever the format.

#include "engine/render/ColourFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Engine::Render {
namespace {

struct FormatCase {
    std::string Name;
    SDL_GPUTextureFormat Swapchain;
    SDL_GPUTextureFormat Expected;
};

class FrameColourFormatTests : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FrameColourFormatTests, TargetsFollowOnlyASwapchainOfTheSameChannelsReordered) {
    EXPECT_EQ(FrameColourFormat(GetParam().Swapchain), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Swapchains, FrameColourFormatTests,
    ::testing::Values(
        FormatCase{"Bgra", SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM, SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM},
        FormatCase{"Rgba", SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM},
        // sRGB would store other values, ten-bit and float ones other precision: the classic target.
        FormatCase{"BgraSrgb", SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM_SRGB, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM},
        FormatCase{"TenBit", SDL_GPU_TEXTUREFORMAT_R10G10B10A2_UNORM, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM},
        FormatCase{"HalfFloat", SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM},
        FormatCase{"NoWindow", SDL_GPU_TEXTUREFORMAT_INVALID, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.Name; });

struct OrderCase {
    std::string Name;
    SDL_GPUTextureFormat Format;
    std::vector<std::uint8_t> Read;
    std::vector<std::uint8_t> Rgba;
};

class ToRgbaOrderTests : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ToRgbaOrderTests, EveryPixelEndsInRgbaOrder) {
    std::vector<std::uint8_t> pixels = GetParam().Read;
    ToRgbaOrder(GetParam().Format, pixels);
    EXPECT_EQ(pixels, GetParam().Rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, ToRgbaOrderTests,
    ::testing::Values(
        OrderCase{"BgraPixelsSwapRedAndBlue", SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM, {1, 2, 3, 4, 5, 6, 7, 8},
                  {3, 2, 1, 4, 7, 6, 5, 8}},
        OrderCase{"RgbaPixelsStay", SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, {1, 2, 3, 4, 5, 6, 7, 8},
                  {1, 2, 3, 4, 5, 6, 7, 8}},
        OrderCase{"NoPixels", SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM, {}, {}},
        // A partial pixel at the end is no pixel and is left alone.
        OrderCase{"PartialPixelLeft", SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM, {1, 2, 3, 4, 9, 8, 7},
                  {3, 2, 1, 4, 9, 8, 7}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
