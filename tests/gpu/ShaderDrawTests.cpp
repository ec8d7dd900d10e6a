// Draws with the embedded programs into a small off-screen target and reads the pixels back.

#include "GpuTestSupport.h"

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Qor::Engine::Render {
namespace {

using Qor::Engine::Platform::Window;

// Side of the square target in pixels. Being even, it puts the centre pixel at (2, 2), whose
// middle lies at x = 0.25 in clip space, not at 0; the expected depths below depend on that.
constexpr std::uint32_t kSize = 4;
using Pixel = std::array<std::uint8_t, 4>;

// Copied byte for byte into fragment uniform slot 0, so the order and size of the fields are a
// contract with the shader. Four floats and four 32-bit integers make 32 bytes, and Unused fills
// the last group of 16.
struct FragmentUniforms {
    float Colour[4];
    std::int32_t Textured;
    std::int32_t FrameCount;
    std::int32_t Frame;
    std::int32_t Unused;
};
static_assert(sizeof(FragmentUniforms) == 32);

// Fixture that owns a hidden window, a renderer and the small targets. A test uploads its textures
// and vertices, picks a pipeline by key and calls Draw or DrawDepth; both record one pass, append
// a copy of the target to the same command buffer, wait for the GPU and hand back the centre
// texel. Checking one texel is enough because the inputs are mostly uniform over the target.
class ShaderDrawTests : public ::testing::Test {
protected:
    void SetUp() override {
        Qor::Tests::ValidationLayer::Instance();
        m_window = std::make_unique<Window>("QOR", 1280, 960, true);
        m_renderer = std::make_unique<Renderer>(*m_window, GpuBackend::Auto);
        m_target = CreateTexture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, kSize, kSize,
                                 SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER);
        // The depth texture uses the renderer's own format because a pipeline can only be used in
        // a pass whose attachment formats match its own.
        m_depth = CreateTexture(m_renderer->DepthFormat, kSize, kSize, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
    }

    void TearDown() override {
        // The order is fixed: the GPU finishes, the textures go while Device() can still reach the
        // renderer, then the renderer goes before the window it was built on. Validation reports
        // are checked last so that those raised during shutdown count too.
        SDL_WaitForGPUIdle(Device());
        for (SDL_GPUTexture* texture : m_textures) {
            SDL_ReleaseGPUTexture(Device(), texture);
        }
        m_renderer.reset();
        m_window.reset();
        Qor::Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    SDL_GPUDevice* Device() { return m_renderer->Device; }

    // Every texture made here is recorded in m_textures and released by TearDown, so callers must
    // not release what they get. A failed creation marks the test as failed but does not stop it.
    SDL_GPUTexture* CreateTexture(SDL_GPUTextureFormat format, std::uint32_t width, std::uint32_t height,
                                  SDL_GPUTextureUsageFlags usage) {
        SDL_GPUTextureCreateInfo info{};
        info.type = SDL_GPU_TEXTURETYPE_2D;
        info.format = format;
        info.usage = usage;
        info.width = width;
        info.height = height;
        info.layer_count_or_depth = 1;
        info.num_levels = 1;
        SDL_GPUTexture* texture = SDL_CreateGPUTexture(Device(), &info);
        EXPECT_NE(texture, nullptr) << SDL_GetError();
        m_textures.push_back(texture);
        return texture;
    }

    // An 8-bit texture filled through a one-off upload.
    SDL_GPUTexture* Upload(SDL_GPUTextureFormat format, std::uint32_t width, std::uint32_t height,
                           const std::vector<std::uint8_t>& bytes) {
        // The bytes must be tightly packed rows, width times height times the texel size in total;
        // a shorter vector would make the copy read past the end of the transfer buffer.
        SDL_GPUTexture* texture = CreateTexture(format, width, height, SDL_GPU_TEXTUREUSAGE_SAMPLER);
        SDL_GPUTransferBufferCreateInfo info{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, static_cast<Uint32>(bytes.size()), 0};
        SDL_GPUTransferBuffer* transfer = SDL_CreateGPUTransferBuffer(Device(), &info);
        std::memcpy(SDL_MapGPUTransferBuffer(Device(), transfer, false), bytes.data(), bytes.size());
        SDL_UnmapGPUTransferBuffer(Device(), transfer);
        SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(Device());
        SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
        // The two trailing zeros, pixels per row and rows per layer, tell SDL that the data is
        // tightly packed.
        SDL_GPUTextureTransferInfo source{transfer, 0, 0, 0};
        SDL_GPUTextureRegion region{};
        region.texture = texture;
        region.w = width;
        region.h = height;
        region.d = 1;
        SDL_UploadToGPUTexture(copy, &source, &region, false);
        SDL_EndGPUCopyPass(copy);
        SDL_SubmitGPUCommandBuffer(commands);
        // Releasing straight after the submit is allowed: SDL keeps the buffer alive until the GPU
        // has finished with it.
        SDL_ReleaseGPUTransferBuffer(Device(), transfer);
        return texture;
    }

    // Six vertices covering the target, all with the same texture coordinate and colour.
    std::int32_t ScreenQuad(float u, float v) {
        // Two triangles in clip space, both counter-clockwise with y pointing up. They need no
        // projection, which is why Draw can use an identity matrix for them.
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        std::vector<Vertex> vertices;
        for (const auto& corner : corners) {
            vertices.push_back({corner[0], corner[1], 0, u, v, 255, 255, 255, 255});
        }
        return VertexBufferOf(vertices);
    }

    // A new vertex buffer holding the vertices.
    std::int32_t VertexBufferOf(const std::vector<Vertex>& vertices) {
        // The returned id indexes both BufferUploads and VertexBuffers. The transfer buffer
        // belongs to the renderer's upload entry, so unlike the one in Upload it is not released
        // here.
        std::int32_t id = m_renderer->CreateVertexBuffer(static_cast<std::int32_t>(vertices.size()));
        SDL_GPUTransferBuffer* transfer = m_renderer->BufferUploads.at(id).Transfer;
        std::memcpy(SDL_MapGPUTransferBuffer(Device(), transfer, false), vertices.data(),
                    vertices.size() * sizeof(Vertex));
        SDL_UnmapGPUTransferBuffer(Device(), transfer);
        SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(Device());
        SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
        SDL_GPUTransferBufferLocation source{transfer, 0};
        SDL_GPUBufferRegion region{m_renderer->VertexBuffers[static_cast<std::size_t>(id)], 0,
                                   static_cast<Uint32>(vertices.size() * sizeof(Vertex))};
        SDL_UploadToGPUBuffer(copy, &source, &region, false);
        SDL_EndGPUCopyPass(copy);
        SDL_SubmitGPUCommandBuffer(commands);
        return id;
    }

    // Clears the target to opaque blue, draws once and returns the pixel at the centre.
    template <typename Uniforms>
    Pixel Draw(const PipelineKey& key, std::int32_t vertexBuffer, std::vector<SDL_GPUTextureSamplerBinding> samplers,
               const Uniforms& uniforms, const float* vertexUniforms = nullptr) {
        // A vertexBuffer of 0 or more draws a quad of six vertices; a negative one binds no buffer
        // and draws three vertices. Samplers are bound from slot 0 in the order given, so their
        // number and order must fit the program. The uniforms go to fragment slot 0 as raw bytes,
        // so their type must have the layout the shader expects.
        SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(Device());
        SDL_GPUColorTargetInfo colour{};
        colour.texture = m_target;
        // Blue makes an untouched pixel recognisable as (0, 0, 255, 255) and gives the blending
        // tests a known background.
        colour.clear_color = {0, 0, 1, 1};
        colour.load_op = SDL_GPU_LOADOP_CLEAR;
        colour.store_op = SDL_GPU_STOREOP_STORE;
        SDL_GPUDepthStencilTargetInfo depth{};
        depth.texture = m_depth;
        depth.clear_depth = 1;
        depth.load_op = SDL_GPU_LOADOP_CLEAR;
        depth.store_op = SDL_GPU_STOREOP_DONT_CARE;
        depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
        depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
        // Keys with VertexInput 2 run without a depth attachment. The attachments of the pass have
        // to agree with those the pipeline was created for.
        SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, key.VertexInput == 2 ? nullptr : &depth);
        SDL_BindGPUGraphicsPipeline(pass, m_renderer->GetPipeline(key));
        std::uint32_t vertices = 3;
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (vertexBuffer >= 0) {
            SDL_GPUBufferBinding binding{m_renderer->VertexBuffers[static_cast<std::size_t>(vertexBuffer)], 0};
            SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
            vertices = 6;
            // Only buffered draws fall back to the identity matrix. Without a buffer nothing is
            // pushed unless the caller passes a matrix, as the sky test does.
            vertexUniforms = vertexUniforms ? vertexUniforms : identity;
        }
        if (vertexUniforms) {
            // 64 bytes are sixteen floats, so a caller's pointer must refer to a full 4 x 4
            // matrix.
            SDL_PushGPUVertexUniformData(commands, 0, vertexUniforms, 64);
        }
        SDL_BindGPUFragmentSamplers(pass, 0, samplers.data(), static_cast<Uint32>(samplers.size()));
        SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof uniforms);
        SDL_DrawGPUPrimitives(pass, vertices, 1, 0, 0);
        SDL_EndGPURenderPass(pass);
        // The command buffer is still open here; ReadCentre adds the copy and submits it. Commands
        // must not be used again afterwards.
        return ReadCentre(commands);
    }

    // Submits the commands after a copy of the whole texture and returns the centre texel's bytes.
    std::vector<std::uint8_t> DownloadCentre(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* texture, Uint32 texel) {
        // Texel is the size of one texel in bytes and has to match the texture's format, since
        // both the buffer size and the centre offset are derived from it. The texture must be
        // kSize by kSize.
        SDL_GPUTransferBufferCreateInfo info{SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, kSize * kSize * texel, 0};
        SDL_GPUTransferBuffer* download = SDL_CreateGPUTransferBuffer(Device(), &info);
        SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
        SDL_GPUTextureRegion region{};
        region.texture = texture;
        region.w = kSize;
        region.h = kSize;
        region.d = 1;
        SDL_GPUTextureTransferInfo destination{download, 0, 0, 0};
        SDL_DownloadFromGPUTexture(copy, &region, &destination);
        SDL_EndGPUCopyPass(copy);
        SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
        // Submitting returns before the GPU is done. Mapping the buffer without waiting for the
        // fence could read memory the copy has not yet filled.
        SDL_WaitForGPUFences(Device(), true, &fence, 1);
        SDL_ReleaseGPUFence(Device(), fence);
        auto* mapped = static_cast<const std::uint8_t*>(SDL_MapGPUTransferBuffer(Device(), download, false));
        // Rows are tightly packed, so texel (2, 2) is number 2 * 4 + 2 = 10. That is byte 40 with
        // 4-byte texels and byte 20 with 2-byte ones.
        std::size_t centre = ((kSize / 2) * kSize + kSize / 2) * texel;
        // The bytes are copied out before the unmap, after which the mapped pointer is no longer
        // valid.
        std::vector<std::uint8_t> bytes(mapped + centre, mapped + centre + texel);
        SDL_UnmapGPUTransferBuffer(Device(), download);
        SDL_ReleaseGPUTransferBuffer(Device(), download);
        return bytes;
    }

    Pixel ReadCentre(SDL_GPUCommandBuffer* commands) {
        std::vector<std::uint8_t> p = DownloadCentre(commands, m_target, 4);
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    // Draws untextured into a depth-only target in the shadow depth format, cleared to 1, and
    // returns the depth at the centre.
    float DrawDepth(const PipelineKey& key, std::int32_t vertexBuffer) {
        // A fresh target for each call keeps the depth of one draw from affecting the next. It is
        // released with the other textures in TearDown.
        SDL_GPUTexture* target = CreateTexture(m_renderer->ShadowDepthFormat, kSize, kSize,
                                               SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER);
        SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(Device());
        SDL_GPUDepthStencilTargetInfo depth{};
        depth.texture = target;
        depth.clear_depth = 1;
        depth.load_op = SDL_GPU_LOADOP_CLEAR;
        // Depth has to be stored here because it is read back after the pass; Draw discards its
        // own.
        depth.store_op = SDL_GPU_STOREOP_STORE;
        depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
        depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
        SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, nullptr, 0, &depth);
        SDL_BindGPUGraphicsPipeline(pass, m_renderer->GetPipeline(key));
        SDL_GPUBufferBinding binding{m_renderer->VertexBuffers[static_cast<std::size_t>(vertexBuffer)], 0};
        SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        SDL_PushGPUVertexUniformData(commands, 0, identity, sizeof identity);
        // The draw is untextured, yet the sampler slot the program declares must still be bound,
        // so the renderer's texture 0 fills it.
        SDL_GPUTextureSamplerBinding blank{m_renderer->Textures[0], m_renderer->PointRepeatSampler};
        SDL_BindGPUFragmentSamplers(pass, 0, &blank, 1);
        FragmentUniforms uniforms{{1, 1, 1, 1}, 0, 1, 0, 0};
        SDL_PushGPUFragmentUniformData(commands, 0, &uniforms, sizeof uniforms);
        // The count is fixed at six, so the vertex buffer must hold a whole quad.
        SDL_DrawGPUPrimitives(pass, 6, 1, 0, 0);
        SDL_EndGPURenderPass(pass);

        // The shadow format depends on the renderer. A 16-bit texel is scaled from 0..65535 to
        // 0..1, so 20480 becomes about 0.3125; any other format is read as a 32-bit float.
        bool unorm16 = m_renderer->ShadowDepthFormat == SDL_GPU_TEXTUREFORMAT_D16_UNORM;
        std::vector<std::uint8_t> texel = DownloadCentre(commands, target, unorm16 ? 2 : 4);
        float value = 0;
        if (unorm16) {
            std::uint16_t raw = 0;
            std::memcpy(&raw, texel.data(), sizeof raw);
            value = static_cast<float>(raw) / 65535.0f;
        } else {
            std::memcpy(&value, texel.data(), sizeof value);
        }
        return value;
    }

    // A palette whose entry i is (i, 255 - i, 2 i, 255).
    SDL_GPUTexture* Palette() {
        // Each entry encodes its own index, so a drawn pixel tells which entry was looked up. The
        // third channel wraps from 128 on: entry 200 is (200, 55, 144, 255).
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 256; ++i) {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(2 * i), 255});
        }
        return Upload(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, 256, 1, bytes);
    }

    std::unique_ptr<Window> m_window;
    std::unique_ptr<Renderer> m_renderer;
    // Owns every texture made by CreateTexture, including m_target and m_depth, which are
    // therefore not released separately.
    std::vector<SDL_GPUTexture*> m_textures;
    SDL_GPUTexture* m_target = nullptr;
    SDL_GPUTexture* m_depth = nullptr;
};

const PipelineKey kPalette{"palette", DrawKind::DoubleSided, 0, 0, 1, 0, 0};

TEST_F(ShaderDrawTests, UntexturedPaletteDrawIsTintTimesVertexColour) {
    std::int32_t quad = ScreenQuad(0, 0);
    SDL_GPUTexture* blank = m_renderer->Textures[0];
    FragmentUniforms uniforms{{1, 0.5f, 0, 1}, 0, 1, 0, 0};
    Pixel pixel = Draw(kPalette, quad, {{blank, m_renderer->PointRepeatSampler}, {blank, m_renderer->PointClampSampler}},
                       uniforms);
    // The vertices are white, so the result is the tint itself: 0.5 * 255 = 127.5, stored as 128.
    EXPECT_EQ(pixel, (Pixel{255, 128, 0, 255}));
}

TEST_F(ShaderDrawTests, AnimatedFramesLieOneBelowTheOther) {
    // One column of four rows, indices 10, 20, 30, 40: frame 2 of 4 at v = 0.25 samples
    // v = (0.25 + 2) / 4 = 0.5625, the third row.
    SDL_GPUTexture* index = Upload(SDL_GPU_TEXTUREFORMAT_R8_UNORM, 1, 4, {10, 20, 30, 40});
    SDL_GPUTexture* palette = Palette();
    std::int32_t quad = ScreenQuad(0.5f, 0.25f);
    FragmentUniforms uniforms{{1, 1, 1, 1}, 1, 4, 2, 0};
    Pixel pixel = Draw(kPalette, quad, {{index, m_renderer->PointRepeatSampler}, {palette, m_renderer->PointClampSampler}},
                       uniforms);
    // Row three holds index 30, and palette entry 30 is (30, 225, 60). Ignoring the frame would
    // sample v = 0.25, the second row, and give entry 20.
    EXPECT_EQ(pixel, (Pixel{30, 225, 60, 255}));
}

TEST_F(ShaderDrawTests, IndexZeroLeavesTheTargetUntouched) {
    SDL_GPUTexture* index = Upload(SDL_GPU_TEXTUREFORMAT_R8_UNORM, 1, 1, {0});
    SDL_GPUTexture* palette = Palette();
    std::int32_t quad = ScreenQuad(0.5f, 0.5f);
    FragmentUniforms uniforms{{1, 1, 1, 1}, 1, 1, 0, 0};
    PipelineKey blended{"palette", DrawKind::Overlay, 0, 0, 1, 0, 0};
    Pixel pixel = Draw(blended, quad, {{index, m_renderer->PointRepeatSampler}, {palette, m_renderer->PointClampSampler}},
                       uniforms);
    // Palette entry 0 is opaque green, so a pixel that was drawn after all would show (0, 255, 0)
    // in place of the blue clear colour.
    EXPECT_EQ(pixel, (Pixel{0, 0, 255, 255}));
}

TEST_F(ShaderDrawTests, AdditiveBlendAddsColourTimesAlpha) {
    std::int32_t quad = ScreenQuad(0, 0);
    SDL_GPUTexture* blank = m_renderer->Textures[0];
    FragmentUniforms uniforms{{1, 0, 0, 0.5f}, 0, 1, 0, 0};
    PipelineKey additive{"palette", DrawKind::Blended, 0, 0, 1, 0, 1};
    Pixel pixel = Draw(additive, quad, {{blank, m_renderer->PointRepeatSampler}, {blank, m_renderer->PointClampSampler}},
                       uniforms);
    // Red gains 1 * 0.5 on top of 0, which is stored as 128. Blue stays at 255 because the
    // background is kept in full; ordinary alpha blending would have halved it.
    EXPECT_EQ(pixel[0], 128);
    EXPECT_EQ(pixel[2], 255);
}

// A quad over the target whose depth rises from 0 on the left to 0.5 on the right, wound one
// way or the other.
std::vector<Vertex> SlopedQuad(bool reversed) {
    // Depth is 0.25 + 0.25 x, so x = -1 gives 0 and x = 1 gives 0.5. Swapping the second and third
    // corner of each triangle turns its winding around but leaves the covered area and the depths
    // as they were.
    std::vector<std::array<float, 2>> corners{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    if (reversed) {
        std::swap(corners[1], corners[2]);
        std::swap(corners[4], corners[5]);
    }
    std::vector<Vertex> vertices;
    for (const auto& corner : corners) {
        vertices.push_back({corner[0], corner[1], 0.25f + 0.25f * corner[0], 0, 0, 255, 255, 255, 255});
    }
    return vertices;
}

TEST_F(ShaderDrawTests, SolidDrawsIntoTheSlopeBiasedShadowTargetAreNotCulled) {
    std::int32_t forward = VertexBufferOf(SlopedQuad(false));
    std::int32_t backward = VertexBufferOf(SlopedQuad(true));
    // At the centre pixel (x = 0.25) the quad lies at depth 0.3125; it rises by 0.125 a pixel,
    // so a slope factor of 2 pushes it back by 0.25.
    const float plain = 0.3125f, biased = 0.5625f;
    PipelineKey shadow{"depth", DrawKind::Solid, 0, 0, 1, 1, 0};
    // The two draws differ only in winding. A culled quad leaves the clear depth of 1, so the
    // larger value must be exactly 1 and the smaller one the quad's depth. The test does not
    // depend on which winding counts as front.
    float forwardDepth = DrawDepth(shadow, forward);
    float backwardDepth = DrawDepth(shadow, backward);
    // Without the bias a Solid quad keeps its back-face culling: one winding draws, one does not.
    EXPECT_EQ(std::max(forwardDepth, backwardDepth), 1.0f);
    EXPECT_NEAR(std::min(forwardDepth, backwardDepth), plain, 0.002f);
    // Only the target changes; the kind stays Solid. Both windings must now draw, as a culled one
    // would read 1 instead of 0.5625.
    shadow.Target = 2;
    EXPECT_NEAR(DrawDepth(shadow, forward), biased, 0.01f);
    EXPECT_NEAR(DrawDepth(shadow, backward), biased, 0.01f);
}

TEST_F(ShaderDrawTests, GammaPassRaisesEveryChannel) {
    // A frame of (64, 128, 255) raised to the power 0.5.
    std::vector<std::uint8_t> frame;
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
        frame.insert(frame.end(), {64, 128, 255, 255});
    }
    SDL_GPUTexture* image = Upload(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, kSize, kSize, frame);
    const float gamma[4] = {0.5f, 0, 0, 0};
    Pixel pixel = Draw({"gamma", DrawKind::DoubleSided, 0, 2, 1, 0, 0}, -1, {{image, m_renderer->LinearClampSampler}},
                       gamma);
    // (64 / 255) ^ 0.5 is about 0.501, or 128, and (128 / 255) ^ 0.5 about 0.708, or 181. Full 255
    // is 1 and stays 1 under any power. The tolerance of 1 covers rounding.
    EXPECT_NEAR(pixel[0], 128, 1);
    EXPECT_NEAR(pixel[1], 181, 1);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);
}

// Shared by the sky and mirror tests and copied raw into the fragment uniforms. The eight scalars
// take 32 bytes, which starts CameraPosition on the 16-byte boundary a shader vector needs.
// TopColour and BottomColour are palette indices.
struct PanoramaUniforms {
    float WrapWidth, HorizonRow, PanoramaOffset, PanoramaHeight;
    std::int32_t TopColour, BottomColour;
    float RowShift;
    std::int32_t Sampling;
    float CameraPosition[4];
};
static_assert(sizeof(PanoramaUniforms) == 48);

// A panorama 256 texels wide and 4 rows high: rows 0 to 3 hold indices 40, 50, 77 and 99.
std::vector<std::uint8_t> PanoramaRows() {
    // Each row repeats one index over all 256 columns, so the horizontal position cannot affect a
    // result and the tests isolate the choice of row.
    std::vector<std::uint8_t> texels;
    for (std::uint8_t index : {40, 50, 77, 99}) {
        texels.insert(texels.end(), 256, index);
    }
    return texels;
}

TEST_F(ShaderDrawTests, SkyStraightUpIsAQuarterWrapAboveTheHorizon) {
    SDL_GPUTexture* panorama = Upload(SDL_GPU_TEXTUREFORMAT_R8_UNORM, 256, 4, PanoramaRows());
    SDL_GPUTexture* palette = Palette();
    // Every corner looks straight up: (x, y, 1, 1) times this is (0, 0, 1, 1).
    const float up[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    PipelineKey sky{"sky", DrawKind::DoubleSided, 0, 1, 1, 0, 0};
    std::vector<SDL_GPUTextureSamplerBinding> samplers{{panorama, m_renderer->PointClampSampler},
                                                       {palette, m_renderer->PointClampSampler}};
    // Horizon 66.5: row 66.5 - 256 / 4 = 2.5, the third row.
    PanoramaUniforms inside{256, 66.5f, 5, 4, 7, 9, 0, 0, {0, 0, 0, 1}};
    // Row 2 holds index 77, and its palette entry is (77, 178, 154). The half in 66.5 aims at the
    // middle of the row, away from its edges.
    EXPECT_EQ(Draw(sky, -1, samplers, inside, up), (Pixel{77, 178, 154, 255}));
    // Horizon 32: row -32 lies above the panorama and shows the top colour.
    PanoramaUniforms above = inside;
    above.HorizonRow = 32;
    EXPECT_EQ(Draw(sky, -1, samplers, above, up), (Pixel{7, 248, 14, 255}));
    // Horizon 100: row 36 lies below it and shows the bottom colour.
    PanoramaUniforms below = inside;
    below.HorizonRow = 100;
    EXPECT_EQ(Draw(sky, -1, samplers, below, up), (Pixel{9, 246, 18, 255}));
    // Bilinear sampling at row 3.0 blends the colours of rows 2 and 3 half and half.
    PanoramaUniforms blended = inside;
    // 67 - 64 = 3.0 is the border between rows 2 and 3, whose centres lie at 2.5 and 3.5. Equal
    // parts of (77, 178, 154) and (99, 156, 198) give (88, 167, 176). Both samplers stay point
    // samplers, so the blend comes from Sampling alone.
    blended.HorizonRow = 67;
    blended.Sampling = 1;
    Pixel pixel = Draw(sky, -1, samplers, blended, up);
    EXPECT_NEAR(pixel[0], 88, 1);
    EXPECT_NEAR(pixel[1], 167, 1);
    EXPECT_NEAR(pixel[2], 176, 1);
    EXPECT_EQ(pixel[3], 255);
}

TEST_F(ShaderDrawTests, MirrorRowsWrapAroundThePanorama) {
    SDL_GPUTexture* panorama = Upload(SDL_GPU_TEXTUREFORMAT_R8_UNORM, 256, 4, PanoramaRows());
    SDL_GPUTexture* palette = Palette();
    std::int32_t quad = ScreenQuad(0, 0);
    PipelineKey mirror{"mirror", DrawKind::Mirror, 0, 0, 1, 0, 0};
    std::vector<SDL_GPUTextureSamplerBinding> samplers{{panorama, m_renderer->PointClampSampler},
                                                       {palette, m_renderer->PointClampSampler}};
    // Seen from far below, the surface lies almost straight up: row 34.5 - 64 = -29.5, floor -30,
    // which wraps to row 2 of 4; a row shift of 1 gives row 3.
    PanoramaUniforms uniforms{256, 34.5f, 0, 4, 7, 9, 0, 0, {0, 0, -1000, 1}};
    // Row -29.5 is half a row from either neighbour, so the slight slant at the centre pixel
    // cannot change its floor. -30 plus eight times 4 is 2, index 77. The sky would show its top
    // colour for a row this far above; the mirror wraps instead.
    EXPECT_EQ(Draw(mirror, quad, samplers, uniforms), (Pixel{77, 178, 154, 255}));
    uniforms.RowShift = 1;
    // Shifted by one, -29 wraps to row 3, which holds index 99 and so the colour (99, 156, 198).
    EXPECT_EQ(Draw(mirror, quad, samplers, uniforms), (Pixel{99, 156, 198, 255}));
}

TEST_F(ShaderDrawTests, StereoLayoutsPickTheEyeByHalfAndSwap) {
    std::vector<std::uint8_t> red, green;
    // Each eye's image is one flat colour, so the pixel names the eye it came from whatever
    // coordinate the layout samples.
    for (std::uint32_t i = 0; i < kSize * kSize; ++i) {
        red.insert(red.end(), {255, 0, 0, 255});
        green.insert(green.end(), {0, 255, 0, 255});
    }
    SDL_GPUTexture* left = Upload(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, kSize, kSize, red);
    SDL_GPUTexture* right = Upload(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, kSize, kSize, green);
    PipelineKey stereo{"stereo", DrawKind::DoubleSided, 0, 2, 1, 0, 0};
    std::vector<SDL_GPUTextureSamplerBinding> samplers{{left, m_renderer->LinearClampSampler},
                                                       {right, m_renderer->LinearClampSampler}};
    const Pixel leftEye{255, 0, 0, 255}, rightEye{0, 255, 0, 255};
    // The centre pixel (2, 2) of the 4 x 4 target lies in the right and the bottom half.
    const float sideBySide[4] = {0, 0, 1, 0}, crossView[4] = {0, 1, 1, 0};
    // The first value selects the layout: 0 is side by side, 1 interlaced and 2 top and bottom.
    // The second, when 1, swaps the eyes, so each pair must give opposite results at the same
    // pixel.
    const float topBottom[4] = {2, 0, 1, 0}, topBottomReversed[4] = {2, 1, 1, 0};
    const float interlaced[4] = {1, 0, 1, 0}, interlacedReversed[4] = {1, 1, 1, 0};
    EXPECT_EQ(Draw(stereo, -1, samplers, sideBySide), rightEye);
    EXPECT_EQ(Draw(stereo, -1, samplers, crossView), leftEye);
    EXPECT_EQ(Draw(stereo, -1, samplers, topBottom), rightEye);
    EXPECT_EQ(Draw(stereo, -1, samplers, topBottomReversed), leftEye);
    EXPECT_EQ(Draw(stereo, -1, samplers, interlaced), leftEye); // row 2 is even
    EXPECT_EQ(Draw(stereo, -1, samplers, interlacedReversed), rightEye);
}

} // namespace
} // namespace Qor::Engine::Render
