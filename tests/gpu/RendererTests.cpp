/*
 * Starts the renderer on a real SDL GPU device and checks what it chose and built: backend,
 * formats, samplers, present mode, pipelines, error messages and the ids of new buffers and
 * textures. Most tests create a Window, then a Renderer on it, and read the renderer's fields
 * directly. The fixture ties them to the validation layer's reports, which are taken once before
 * the first test and expected to be absent after each one. ReadTexel submits a command buffer of
 * its own, so the renderer's pending uploads have to be flushed before it runs.
 */
#include "GpuTestSupport.h"
#include "fixtures/ScopedEnvironmentVariable.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "runtime/core/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

// The bytes of a 1 x 1 RGBA texture, read back from the device.
std::array<std::uint8_t, 4> ReadTexel(SDL_GPUDevice* device, SDL_GPUTexture* texture) {
    SDL_GPUTransferBufferCreateInfo info{SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, 4, 0};
    SDL_GPUTransferBuffer* download = SDL_CreateGPUTransferBuffer(device, &info);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureRegion region{};
    region.texture = texture;
    region.w = 1;
    region.h = 1;
    region.d = 1;
    // Zero for pixels per row and rows per layer tells SDL the data is tightly packed, so the four
    // bytes start at offset 0.
    SDL_GPUTextureTransferInfo destination{download, 0, 0, 0};
    SDL_DownloadFromGPUTexture(copy, &region, &destination);
    SDL_EndGPUCopyPass(copy);
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    // Submitting only queues the copy; the transfer buffer holds the texel once the fence has
    // signalled, so mapping it earlier could read stale bytes.
    SDL_WaitForGPUFences(device, true, &fence, 1);
    SDL_ReleaseGPUFence(device, fence);
    std::array<std::uint8_t, 4> texel{};
    // Mapped without cycling: a cycled buffer could hand back different storage from the one the
    // copy just filled.
    std::memcpy(texel.data(), SDL_MapGPUTransferBuffer(device, download, false), texel.size());
    SDL_UnmapGPUTransferBuffer(device, download);
    SDL_ReleaseGPUTransferBuffer(device, download);
    return texel;
}

class RendererTests : public ::testing::Test {
protected:
    // Drops reports left by suites that ran earlier in the same process, which would otherwise
    // fail the first test here.
    static void SetUpTestSuite() { Qor::Tests::ValidationLayer::Instance().TakeNewReports(); }

    // Runs after the test body's locals are gone, so reports raised while the renderer and window
    // are destroyed count against the test as well.
    void TearDown() override { Qor::Tests::ValidationLayer::Instance().ExpectNoReports(); }
};

TEST_F(RendererTests, StartsOnVulkanWithItsFormatsSamplersAndFirstResources) {
    Qor::Tests::ScopedErrorCapture errors;
    Window window("QOR", 1280, 960, true);
    {
        // The inner scope ends the renderer before the last check, so error text written during
        // its destruction is compared too.
        Renderer renderer(window, GpuBackend::Auto);
        EXPECT_EQ(renderer.DeviceInfo.Backend, GpuBackend::Vulkan);
        EXPECT_EQ(renderer.DeviceShaderFormat, ShaderFormats::Spirv);
        EXPECT_EQ(renderer.DeviceInfo.Name, "");
        EXPECT_EQ(renderer.DeviceInfo.DriverVersion, "");
        EXPECT_TRUE(renderer.DepthFormatName == "D32_FLOAT" || renderer.DepthFormatName == "D24_UNORM")
            << renderer.DepthFormatName;
        EXPECT_FALSE(renderer.SwapchainFormatName.empty());
        EXPECT_NE(renderer.ShadowDepthFormat, SDL_GPU_TEXTUREFORMAT_INVALID);
        EXPECT_NE(renderer.PointRepeatSampler, nullptr);
        EXPECT_NE(renderer.PointClampSampler, nullptr);
        EXPECT_NE(renderer.LinearClampSampler, nullptr);
        EXPECT_EQ(renderer.PresentMode, VSync::VSYNC);
        // These two sizes are asserted, not just expected, because the test goes on to index
        // Textures[0] and rely on buffer ids 0 and 1.
        ASSERT_EQ(renderer.Textures.size(), 1u);
        ASSERT_EQ(renderer.VertexBuffers.size(), 2u);
        EXPECT_EQ(renderer.OverlayBuffer, 0);
        EXPECT_EQ(renderer.FrameBuffer, 1);
        EXPECT_EQ(renderer.BufferUploads.size(), 2u);
        EXPECT_EQ(renderer.BufferUploads.at(0).CapacityBytes, 24576u * sizeof(Vertex));
        EXPECT_EQ(renderer.BufferUploads.at(1).CapacityBytes, 262144u * sizeof(Vertex));
        // Texture 0, which untextured draws bind, is one transparent black texel.
        renderer.FlushUploads();
        // Needs the flush above: ReadTexel's commands do not include uploads the renderer still
        // holds back.
        EXPECT_EQ(ReadTexel(renderer.Device, renderer.Textures[0]), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
        EXPECT_EQ(renderer.AvailableBackends(), (std::vector<GpuBackend>{GpuBackend::Auto, GpuBackend::Vulkan}));
        Qor::Console::Out().WriteLine("Depth format " + renderer.DepthFormatName + ", swapchain " +
                                      renderer.SwapchainFormatName);
    }
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(RendererTests, BackendsThisSystemLacksAreReportedOnceAndSdlChooses) {
    Window window("QOR", 1280, 960, true);
    for (GpuBackend request : {GpuBackend::Direct3D12, GpuBackend::Metal}) {
        // A new capture for each request, so the exact comparison below also proves the message
        // came once per renderer.
        Qor::Tests::ScopedErrorCapture errors;
        Renderer renderer(window, request);
        EXPECT_EQ(renderer.DeviceInfo.Backend, GpuBackend::Vulkan);
        // The request is kept as given even though the device runs on another backend.
        EXPECT_EQ(renderer.RequestedBackend, request);
        EXPECT_EQ(errors.Text(), "GPU backend " + GpuBackendName(request) + " not on this OS: using SDL's choice\n");
    }
}

TEST_F(RendererTests, VulkanRequestStartsWithoutReports) {
    Qor::Tests::ScopedErrorCapture errors;
    Window window("QOR", 1280, 960, true);
    Renderer renderer(window, GpuBackend::Vulkan);
    EXPECT_EQ(renderer.DeviceInfo.Backend, GpuBackend::Vulkan);
    EXPECT_EQ(errors.Text(), "");
}

// Without a Vulkan driver neither the request nor SDL's own choice makes a device.
TEST(RendererStartTests, VulkanThatCannotStartIsReportedBeforeSdlsChoiceFailsToo) {
    // The Vulkan loader knows both variables, the second being the older name, so both must point
    // at a missing file to hide the installed drivers.
    Qor::Tests::ScopedEnvironmentVariable drivers("VK_DRIVER_FILES", "/nonexistent/qor-no-driver.json");
    Qor::Tests::ScopedEnvironmentVariable icds("VK_ICD_FILENAMES", "/nonexistent/qor-no-driver.json");
    Window window("QOR", 1280, 960, true);
    Qor::Tests::ScopedErrorCapture errors;
    try {
        Renderer renderer(window, GpuBackend::Vulkan);
        FAIL() << "a device without a driver";
    } catch (const Qor::InvalidOperationException& error) {
        // rfind with position 0 can match only at the start, which makes it a prefix test; the
        // rest of the text is SDL's and may vary.
        EXPECT_EQ(std::string(error.what()).rfind("SDL_CreateGPUDevice: ", 0), 0u) << error.what();
    }
    const std::string& text = errors.Text();
    EXPECT_EQ(text.rfind("GPU backend Vulkan failed (", 0), 0u) << text;
    EXPECT_NE(text.find("), using SDL's choice\n"), std::string::npos) << text;
    // One line only: the failed Vulkan request is logged, while the failure of SDL's own choice
    // arrives as the exception.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(RendererTests, PresentModeFallsBackToWhatTheWindowSupports) {
    Qor::Tests::ScopedErrorCapture errors;
    Window window("QOR", 640, 480, false);
    Renderer renderer(window, GpuBackend::Auto);
    for (VSync request : {VSync::MAILBOX, VSync::IMMEDIATE, VSync::VSYNC}) {
        // SDL guarantees VSYNC on every window, so it is the result when no candidate is
        // supported. The expected mode is worked out from SDL's answers, which lets the test pass
        // on drivers with different present modes.
        VSync expected = VSync::VSYNC;
        for (VSync candidate : VSyncFallbacks(request)) {
            if (SDL_WindowSupportsGPUPresentMode(renderer.Device, window.Handle(),
                                                 static_cast<SDL_GPUPresentMode>(candidate))) {
                expected = candidate;
                break;
            }
        }
        renderer.SetVSync(request);
        EXPECT_EQ(renderer.PresentMode, expected) << VSyncName(request);
    }
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(RendererTests, BuildsEveryPipelineOfTheDrawKindsAndPasses) {
    Window window("QOR", 1280, 960, true);
    Renderer renderer(window, GpuBackend::Auto);
    std::vector<PipelineKey> keys;
    for (std::int32_t kind = 0; kind <= 5; ++kind) {
        for (std::int32_t primitive : {0, 1}) {
            for (std::int32_t blend : {0, 1}) {
                for (std::int32_t samples : {1, 2, 4}) {
                    // The loops give 6 kinds x 2 primitives x 2 blends x 3 sample counts x 2
                    // shaders = 144 keys; the passes below add 17, for 161 in all.
                    keys.push_back({"palette", static_cast<DrawKind>(kind), primitive, 0, samples, 0, blend});
                    keys.push_back({"enhanced", static_cast<DrawKind>(kind), primitive, 0, samples, 0, blend});
                }
            }
        }
    }
    for (std::int32_t samples : {1, 2, 4}) {
        keys.push_back({"mirror", DrawKind::Mirror, 0, 0, samples, 0, 0});
        keys.push_back({"mirror", DrawKind::Mirror, 1, 0, samples, 0, 1});
        keys.push_back({"sky", DrawKind::DoubleSided, 0, 1, samples, 0, 0});
    }
    keys.push_back({"gamma", DrawKind::DoubleSided, 0, 2, 1, 0, 0});
    keys.push_back({"stereo", DrawKind::DoubleSided, 0, 2, 1, 0, 0});
    for (std::int32_t target : {1, 2}) {
        for (DrawKind kind : {DrawKind::Solid, DrawKind::DoubleSided}) {
            keys.push_back({"depth", kind, 0, 0, 1, target, 0});
        }
    }
    keys.push_back({"occlusion", DrawKind::DoubleSided, 0, 2, 1, 0, 0});
    keys.push_back({"post", DrawKind::DoubleSided, 0, 2, 1, 0, 0});

    for (const PipelineKey& key : keys) {
        SDL_GPUGraphicsPipeline* pipeline = renderer.GetPipeline(key);
        ASSERT_NE(pipeline, nullptr) << key.Shader;
        // A second request must return the same pointer, so the pipeline is reused and not built
        // again.
        EXPECT_EQ(renderer.GetPipeline(key), pipeline) << key.Shader;
    }
    // Holds only while the keys are all distinct and the constructor builds no pipeline; a
    // duplicate added to the list would make this fail.
    EXPECT_EQ(renderer.Pipelines.size(), keys.size());
}

TEST_F(RendererTests, MissingProgramsAndRefusedPipelinesThrowWithTheirNames) {
    Window window("QOR", 1280, 960, true);
    Renderer renderer(window, GpuBackend::Auto);
    try {
        renderer.CreateShader("nothing.vs", 0, 0);
        FAIL() << "no exception";
    } catch (const Qor::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "Shader nothing.vs not embedded: shaders/nothing.vs.spv");
    }
    EXPECT_THROW(renderer.GetPipeline({"nothing", DrawKind::Solid, 0, 0, 1, 0, 0}), Qor::InvalidOperationException);
    // A refused build must leave no entry behind, or a later request for that key would find it.
    EXPECT_TRUE(renderer.Pipelines.empty());
}

TEST_F(RendererTests, VertexBuffersAndRgbaTexturesTakeTheNextIds) {
    Window window("QOR", 1280, 960, true);
    Renderer renderer(window, GpuBackend::Auto);
    // The constructor already took buffer ids 0 and 1 and texture id 0, so the next are buffer 2
    // and texture 1.
    EXPECT_EQ(renderer.CreateVertexBuffer(6), 2);
    std::vector<std::uint8_t> pixels(4 * 3 * 4, 0x80);
    EXPECT_EQ(renderer.CreateRgbaTexture(4, 3, pixels), 1);
    // Larger than the staging ring: a transfer buffer of its own.
    std::vector<std::uint8_t> large(1100 * 1000 * 4, 0x40);
    EXPECT_EQ(renderer.CreateRgbaTexture(1100, 1000, large), 2);
    EXPECT_EQ(renderer.CreateRgbaTexture(1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 4)), 3);
    renderer.FlushUploads();
    EXPECT_EQ(renderer.StagingOffset, 0u);
    // A 4 x 4 texture needs 64 bytes and pixels holds 48. The refusal must not use up an id: the
    // count stays at 4, the built-in texture plus the three made here.
    EXPECT_THROW(renderer.CreateRgbaTexture(4, 4, pixels), std::out_of_range);
    EXPECT_EQ(renderer.Textures.size(), 4u);
}

} // namespace
} // namespace Qor::Engine::Render
