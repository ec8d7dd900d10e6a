/*
 * Checks the lookups that turn a back end, present mode, texture format or pipeline key into the
 * names, numbers and lists the renderer works with. No GPU device is created: each test compares
 * results for fixed arguments, so the expected values double as a specification of the tables.
 * Numbers cast from outside an enum are passed in too, and they must yield a default or a plain
 * number instead of failing.
 */
#include "engine/render/DrawKind.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/PipelineKey.h"
#include "engine/render/TextureFormatName.h"
#include "engine/render/VSync.h"

#include <SDL3/SDL_gpu.h>

#include <gtest/gtest.h>

#include <unordered_set>

namespace Qor::Engine::Render {
namespace {

using B = GpuBackend;

TEST(GpuBackendTests, NamesAndDrivers) {
    EXPECT_EQ(GpuBackendName(B::Auto), "Auto");
    EXPECT_EQ(GpuBackendName(B::Direct3D12), "Direct3D 12");
    EXPECT_EQ(GpuBackendName(B::Vulkan), "Vulkan");
    EXPECT_EQ(GpuBackendName(B::Metal), "Metal");
    // A number that matches no back end is named like Auto, while BackendDriverName gives nothing
    // for such a number, just as for Auto, since neither picks a driver.
    EXPECT_EQ(GpuBackendName(static_cast<B>(7)), "Auto");
    EXPECT_FALSE(BackendDriverName(B::Auto));
    EXPECT_FALSE(BackendDriverName(static_cast<B>(-1)));
    EXPECT_EQ(BackendDriverName(B::Direct3D12), "direct3d12");
    EXPECT_EQ(BackendFromDriverName("vulkan"), B::Vulkan);
    EXPECT_EQ(BackendFromDriverName("metal"), B::Metal);
    EXPECT_EQ(BackendFromDriverName("direct3d12"), B::Direct3D12);
    // Driver names match by exact case, unlike ParseGpuBackend: "Vulkan" is the display name and
    // yields Auto.
    EXPECT_EQ(BackendFromDriverName("Vulkan"), B::Auto);
    EXPECT_EQ(BackendFromDriverName(""), B::Auto);
}

TEST(GpuBackendTests, ParseAcceptsWholeNamesInAnyCase) {
    EXPECT_EQ(ParseGpuBackend("auto"), B::Auto);
    EXPECT_EQ(ParseGpuBackend("D3D12"), B::Direct3D12);
    EXPECT_EQ(ParseGpuBackend("Direct3D12"), B::Direct3D12);
    EXPECT_EQ(ParseGpuBackend("VULKAN"), B::Vulkan);
    EXPECT_EQ(ParseGpuBackend("metal"), B::Metal);
    // Spaces are not trimmed. The last entry is the display name in lower case, so text from
    // GpuBackendName does not parse back for Direct3D 12.
    for (const char* bad : {"dx12", "d3d 12", " vulkan", "vulkan ", "", "direct3d 12"}) {
        EXPECT_FALSE(ParseGpuBackend(bad)) << bad;
    }
}

TEST(GpuBackendTests, FormatsPerBackend) {
    EXPECT_EQ(FormatOf(B::Direct3D12), ShaderFormats::Dxil);
    EXPECT_EQ(FormatOf(B::Metal), ShaderFormats::Msl);
    EXPECT_EQ(FormatOf(B::Vulkan), ShaderFormats::Spirv);
    EXPECT_EQ(FormatOf(B::Auto), ShaderFormats::Spirv);
    // The flags must equal SDL's shader format bits, 1 << 1 for SPIR-V and 1 << 3 for DXIL.
    EXPECT_EQ(ShaderFormats::Dxil.Flag, 8u);
    EXPECT_EQ(ShaderFormats::Msl.Extension, ".msl");
    EXPECT_EQ(ShaderFormats::Spirv.Flag, 2u);
}

TEST(GpuBackendTests, PlatformListsAndAttempts) {
    EXPECT_EQ(PlatformBackends(0), (std::vector<B>{B::Auto, B::Direct3D12, B::Vulkan}));
    EXPECT_EQ(PlatformBackends(1), (std::vector<B>{B::Auto, B::Vulkan}));
    EXPECT_EQ(PlatformBackends(2), (std::vector<B>{B::Auto, B::Metal}));
    EXPECT_EQ(PlatformBackends(3), (std::vector<B>{B::Vulkan}));
    // A back end in the platform's list is kept; otherwise the first of the list replaces it.
    // Metal on platform 0 becomes Auto, and Auto on platform 3 becomes Vulkan.
    EXPECT_EQ(BackendOnPlatform(B::Metal, 0), B::Auto);
    EXPECT_EQ(BackendOnPlatform(B::Direct3D12, 1), B::Auto);
    EXPECT_EQ(BackendOnPlatform(B::Vulkan, 1), B::Vulkan);
    EXPECT_EQ(BackendOnPlatform(B::Auto, 3), B::Vulkan);

    // The attempts are the result of BackendOnPlatform followed by Auto, with Auto listed once.
    // Metal on platform 3 maps to Vulkan and gives {Vulkan, Auto}; Metal on platform 0 maps to
    // Auto and gives {Auto}.
    EXPECT_EQ(BackendAttempts(B::Auto, 1), (std::vector<B>{B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Vulkan, 1), (std::vector<B>{B::Vulkan, B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Direct3D12, 1), (std::vector<B>{B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Metal, 1), (std::vector<B>{B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Metal, 0), (std::vector<B>{B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Direct3D12, 0), (std::vector<B>{B::Direct3D12, B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Metal, 3), (std::vector<B>{B::Vulkan, B::Auto}));
    // Auto is not offered on platform 3 either: its default back end is tried before SDL's choice.
    EXPECT_EQ(BackendAttempts(B::Auto, 3), (std::vector<B>{B::Vulkan, B::Auto}));
    EXPECT_EQ(BackendAttempts(B::Vulkan, 3), (std::vector<B>{B::Vulkan, B::Auto}));
}

TEST(VSyncTests, NamesAndFallbacks) {
    EXPECT_EQ(VSyncName(VSync::VSYNC), "VSYNC");
    EXPECT_EQ(VSyncName(VSync::IMMEDIATE), "IMMEDIATE");
    EXPECT_EQ(VSyncName(VSync::MAILBOX), "MAILBOX");
    EXPECT_EQ(VSyncName(static_cast<VSync>(9)), "VSYNC");
    // Each list ends in VSYNC, the mode SDL guarantees for a window, so trying the modes in order
    // ends on one that works.
    EXPECT_EQ(VSyncFallbacks(VSync::VSYNC), (std::vector<VSync>{VSync::VSYNC}));
    EXPECT_EQ(VSyncFallbacks(VSync::IMMEDIATE), (std::vector<VSync>{VSync::IMMEDIATE, VSync::MAILBOX, VSync::VSYNC}));
    EXPECT_EQ(VSyncFallbacks(VSync::MAILBOX), (std::vector<VSync>{VSync::MAILBOX, VSync::VSYNC}));
    EXPECT_EQ(VSyncFallbacks(static_cast<VSync>(-1)), (std::vector<VSync>{VSync::VSYNC}));
}

TEST(TextureFormatNameTests, SdlNamesAndNumbers) {
    EXPECT_EQ(FormatName(0), "INVALID");
    EXPECT_EQ(FormatName(4), "R8G8B8A8_UNORM");
    EXPECT_EQ(FormatName(12), "B8G8R8A8_UNORM");
    EXPECT_EQ(FormatName(58), "D16_UNORM");
    EXPECT_EQ(FormatName(59), "D24_UNORM");
    EXPECT_EQ(FormatName(60), "D32_FLOAT");
    // The enumerator and the literal 104 must reach the same name, which ties the table to SDL's
    // numbering. From 105 on the number itself is the text.
    EXPECT_EQ(FormatName(SDL_GPU_TEXTUREFORMAT_ASTC_12x12_FLOAT), "ASTC_12x12_FLOAT");
    EXPECT_EQ(FormatName(104), "ASTC_12x12_FLOAT");
    EXPECT_EQ(FormatName(105), "105");
    EXPECT_EQ(FormatName(200), "200");
    EXPECT_EQ(FormatName(-1), "-1");
}

TEST(PipelineKeyTests, HashMixesEveryFieldInOrder) {
    PipelineKey key{"palette", DrawKind::Blended, 0, 0, 1, 0, 0};
    std::uint64_t h = std::hash<std::string>{}("palette");
    // The values follow the key's initialiser, with 3 as the number of DrawKind::Blended. Each
    // step shifts the hash so far, so swapping two fields changes the result.
    for (std::int32_t value : {3, 0, 0, 1, 0, 0}) {
        h ^= static_cast<std::uint64_t>(value) + 0x9E3779B9ull + (h << 6) + (h >> 2);
    }
    EXPECT_EQ(PipelineKeyHash{}(key), static_cast<std::size_t>(h));
    PipelineKey additive = key;
    additive.Blend = 1;
    EXPECT_FALSE(key == additive);
    EXPECT_NE(PipelineKeyHash{}(key), PipelineKeyHash{}(additive));
}

TEST(PipelineKeyTests, SamplerAndUniformCounts) {
    EXPECT_EQ(FragmentSamplerCount("post"), 3);
    EXPECT_EQ(FragmentSamplerCount("depth"), 1);
    EXPECT_EQ(FragmentSamplerCount("gamma"), 1);
    EXPECT_EQ(FragmentSamplerCount("enhanced"), 4);
    // Two samplers is the default, which even the unknown name "x" gets.
    for (const char* other : {"palette", "sky", "mirror", "stereo", "occlusion", "x"}) {
        EXPECT_EQ(FragmentSamplerCount(other), 2) << other;
    }
    // The stage suffix matters here: the enhanced pixel program has a second uniform buffer, its
    // vertex program does not.
    EXPECT_EQ(UniformBufferCount("enhanced.ps"), 2);
    EXPECT_EQ(UniformBufferCount("enhanced.vs"), 1);
    EXPECT_EQ(UniformBufferCount("palette.ps"), 1);
    EXPECT_EQ(DrawKindName(DrawKind::DoubleSided), "DoubleSided");
    EXPECT_EQ(DrawKindName(DrawKind::Overlay), "Overlay");
}

} // namespace
} // namespace Qor::Engine::Render
