// The renderer's side of the Enhanced look's texture arrays: their sampler and empty array, the
// frame's reservation and upload, and the device operations the arrays call back into.

#include "engine/render/Renderer.h"

#include "runtime/core/Exceptions.h"

#include <SDL3/SDL_stdinc.h>

#include <array>

namespace Qor::Engine::Render {
namespace {

// Creates, fills, looks up and releases the array textures, with Arrays holding the bookkeeping
// and calling back into the renderer for GPU work. Uploads can travel on two paths: PrepareArrays
// records them into a copy pass on the caller's command buffer, while BeginCopy and SubmitCopy use
// a separate command buffer kept in members. CreateArraySampler has to run before ArrayTextureFor,
// which passes EmptyArray along with each lookup. All of it needs a live Device, so ReleaseArrays
// must come before the device is destroyed.
constexpr float ArrayMaxAnisotropy = 16.0f;
// Far above the level count of a real mip chain, so the texture's own levels set the limit and not
// the sampler.
constexpr float ArrayMaxLod = 1000.0f;

} // namespace

void Renderer::CreateArraySampler() {
    SDL_GPUSamplerCreateInfo info{};
    info.min_filter = SDL_GPU_FILTER_LINEAR;
    info.mag_filter = SDL_GPU_FILTER_LINEAR;
    info.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_LINEAR;
    info.address_mode_u = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
    info.address_mode_v = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
    info.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
    info.enable_anisotropy = true;
    info.max_anisotropy = ArrayMaxAnisotropy;
    info.min_lod = 0;
    info.max_lod = ArrayMaxLod;
    ArraySampler = SDL_CreateGPUSampler(Device, &info);
    CheckSdl(ArraySampler != nullptr, "SDL_CreateGPUSampler");
    EmptyArray = CreateArrayTexture(1, 1, 1, 1);
    // One RGBA8 pixel is 1 x 1 x 4 = 4 bytes, which fills the whole single-level, single-layer
    // texture.
    constexpr std::array<std::uint8_t, 4> transparentBlack{0, 0, 0, 0};
    UploadTextureRegion(EmptyArray, 1, 1, transparentBlack);
}

// Handles are set to null once released, so a repeated call skips both the empty array and the
// sampler.
void Renderer::ReleaseArrays() {
    Arrays.ReleaseArrays(*this);
    if (EmptyArray) {
        SDL_ReleaseGPUTexture(Device, EmptyArray);
        EmptyArray = nullptr;
    }
    if (ArraySampler) {
        SDL_ReleaseGPUSampler(Device, ArraySampler);
        ArraySampler = nullptr;
    }
}

// SDL allows no nested passes, so the caller must have no other pass open on this command buffer,
// and must call this before the render pass that samples the arrays.
void Renderer::PrepareArrays(SDL_GPUCommandBuffer* commandBuffer) {
    Arrays.ReserveDrawListArrays(Queue.MainList(), EnhancedLook);
    for (const auto& layer : Queue.Layers()) {
        Arrays.ReserveDrawListArrays(layer->DrawList, EnhancedLook);
    }
    // Reservation covers the main list and every layer first, so one copy pass serves them all,
    // and a frame with nothing reserved opens none.
    if (!Arrays.HasReserved()) {
        return;
    }
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commandBuffer);
    // The pass has to be ended even when an upload throws, because a command buffer with an open
    // pass can neither begin another nor be submitted.
    try {
        Arrays.UploadReserved(*this, pass);
    } catch (...) {
        SDL_EndGPUCopyPass(pass);
        throw;
    }
    SDL_EndGPUCopyPass(pass);
}

void Renderer::AddArrayImage(const Material& material, std::int32_t width, std::int32_t layerHeight,
                             Qor::Formats::ByteVector rgba) {
    Arrays.AddArrayImage(*this, material, width, layerHeight, std::move(rgba));
}

void Renderer::UploadRgbaImage(std::int32_t texture, std::int32_t palette, std::int32_t width, std::int32_t height,
                               Qor::Formats::ByteVector rgba) {
    Arrays.UploadRgbaImage(*this, texture, palette, width, height, std::move(rgba));
}

SDL_GPUTexture* Renderer::ArrayTextureFor(const Material& material) const {
    return Arrays.ArrayTextureFor(material, EmptyArray);
}

void Renderer::UnmapUploadArea(const UploadArea& area) {
    SDL_UnmapGPUTransferBuffer(Device, area.Transfer);
}

void Renderer::ReleaseUploadArea(const UploadArea& area) {
    // Only one-off areas own their transfer buffer; for the others it stays alive. SDL defers the
    // actual release until pending GPU work is done with the buffer.
    if (area.OneOff) {
        SDL_ReleaseGPUTransferBuffer(Device, area.Transfer);
    }
}

SDL_GPUTexture* Renderer::CreateArrayTexture(std::int32_t width, std::int32_t height, std::int32_t layers,
                                             std::int32_t levels) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D_ARRAY;
    info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    // Sampler usage alone rules out SDL's mipmap generation, which also needs color target usage,
    // so every level must be uploaded.
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = static_cast<Uint32>(width);
    info.height = static_cast<Uint32>(height);
    info.layer_count_or_depth = static_cast<Uint32>(layers);
    info.num_levels = static_cast<Uint32>(levels);
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    SDL_GPUTexture* texture = SDL_CreateGPUTexture(Device, &info);
    CheckSdl(texture != nullptr, "SDL_CreateGPUTexture");
    return texture;
}

// Width and height are those of the level, not of the base image: level 2 of a 256 x 64 layer
// passes 64 x 16. Rows are read tightly packed, so that level takes 64 x 16 x 4 = 4096 bytes
// starting at offset.
void Renderer::UploadLevel(SDL_GPUCopyPass* pass, const UploadArea& area, std::uint32_t offset,
                           SDL_GPUTexture* texture, std::int32_t level, std::int32_t layer, std::int32_t width,
                           std::int32_t height) {
    SDL_GPUTextureTransferInfo source{};
    source.transfer_buffer = area.Transfer;
    source.offset = offset;
    source.pixels_per_row = static_cast<Uint32>(width);
    source.rows_per_layer = static_cast<Uint32>(height);
    SDL_GPUTextureRegion region{};
    region.texture = texture;
    region.mip_level = static_cast<Uint32>(level);
    region.layer = static_cast<Uint32>(layer);
    region.w = static_cast<Uint32>(width);
    region.h = static_cast<Uint32>(height);
    region.d = 1;
    // No cycling: it could switch the texture to fresh storage and lose the layers and levels
    // already written.
    SDL_UploadToGPUTexture(pass, &source, &region, false);
}

void Renderer::ReleaseTexture(SDL_GPUTexture* texture) {
    SDL_ReleaseGPUTexture(Device, texture);
}

// Only one such copy can be open at a time, since the members hold a single command buffer and
// pass. SubmitCopy must follow before the next BeginCopy.
SDL_GPUCopyPass* Renderer::BeginCopy() {
    RefreshCommandBuffer = SDL_AcquireGPUCommandBuffer(Device);
    CheckSdl(RefreshCommandBuffer != nullptr, "SDL_AcquireGPUCommandBuffer");
    RefreshCopyPass = SDL_BeginGPUCopyPass(RefreshCommandBuffer);
    return RefreshCopyPass;
}

void Renderer::SubmitCopy() {
    SDL_EndGPUCopyPass(RefreshCopyPass);
    // Submission comes after the pass has ended and makes the command buffer invalid, hence the
    // cleared members. Nothing waits here for the GPU to finish.
    SDL_SubmitGPUCommandBuffer(RefreshCommandBuffer);
    RefreshCopyPass = nullptr;
    RefreshCommandBuffer = nullptr;
}

} // namespace Qor::Engine::Render
