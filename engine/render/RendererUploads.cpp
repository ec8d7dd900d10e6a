// Vertex buffers, RGBA textures and the staging ring their bytes travel through.

#include "engine/render/Renderer.h"

#include "engine/render/StagingRing.h"
#include "runtime/core/Exceptions.h"

#include <SDL3/SDL_stdinc.h>

#include <cstring>
#include <limits>

namespace Qor::Engine::Render {
namespace {

constexpr std::uint32_t kRgbaBytesPerPixel = 4;

} // namespace

SDL_GPUTransferBuffer* Renderer::CreateUploadBuffer(std::uint32_t size) {
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    info.size = size;
    SDL_GPUTransferBuffer* buffer = SDL_CreateGPUTransferBuffer(Device, &info);
    CheckSdl(buffer != nullptr, "SDL_CreateGPUTransferBuffer");
    return buffer;
}

// Copies the bytes into upload memory and returns their place together with the open copy pass, in
// which the caller records the copy. Nothing reaches the GPU until FlushUploads submits the batch.
Renderer::StagedBytes Renderer::Stage(Qor::Formats::ByteSpan bytes) {
    // Checked before the cast below, which would silently cut a larger size down to 32 bits.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        Qor::ThrowOutOfRange();
    }
    auto size = static_cast<std::uint32_t>(bytes.size());
    Staging::Placement placement = Staging::Place(StagingOffset, bytes.size());
    // The flush has to come before the copy pass is looked at: it closes the open pass, and the
    // next block then begins a new one for these bytes.
    if (placement.FlushFirst) {
        FlushUploads();
    }
    std::uint32_t offset = placement.Offset;
    bool fitsRing = !placement.OneOff;
    // The pass stays open across calls, so many uploads share one command buffer.
    if (!UploadCopyPass) {
        UploadCommandBuffer = SDL_AcquireGPUCommandBuffer(Device);
        CheckSdl(UploadCommandBuffer != nullptr, "SDL_AcquireGPUCommandBuffer");
        UploadCopyPass = SDL_BeginGPUCopyPass(UploadCommandBuffer);
    }
    if (fitsRing) {
        if (!StagingRing) {
            StagingRing = CreateUploadBuffer(StagingRingSize);
        }
        // Cycling lets SDL hand out fresh memory while the GPU still reads the old. Place asks for
        // it only at offset 0, because cycling later in a batch would part the new bytes from
        // those already staged.
        auto* mapped = static_cast<std::uint8_t*>(SDL_MapGPUTransferBuffer(Device, StagingRing, placement.Cycle));
        CheckSdl(mapped != nullptr, "SDL_MapGPUTransferBuffer");
        std::memcpy(mapped + offset, bytes.data(), bytes.size());
        SDL_UnmapGPUTransferBuffer(Device, StagingRing);
        StagingOffset = placement.NextOffset;
        return {UploadCopyPass, StagingRing, offset};
    }
    // Larger than the ring: a buffer of its own, released once the copy is recorded.
    SDL_GPUTransferBuffer* own = CreateUploadBuffer(size);
    void* mapped = SDL_MapGPUTransferBuffer(Device, own, false);
    // Released before the failure is reported, since nothing else holds this buffer yet.
    if (!mapped) {
        SDL_ReleaseGPUTransferBuffer(Device, own);
        CheckSdl(false, "SDL_MapGPUTransferBuffer");
    }
    std::memcpy(mapped, bytes.data(), bytes.size());
    SDL_UnmapGPUTransferBuffer(Device, own);
    return {UploadCopyPass, own, 0, true};
}

// SDL keeps a released transfer buffer until the copies recorded from it have run.
void Renderer::ReleaseOneOff(const StagedBytes& staged) {
    if (staged.OneOff) {
        SDL_ReleaseGPUTransferBuffer(Device, staged.Transfer);
    }
}

void Renderer::FlushUploads() {
    if (!UploadCopyPass) {
        return;
    }
    // SDL requires the copy pass to be ended before its command buffer is submitted.
    SDL_EndGPUCopyPass(UploadCopyPass);
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(UploadCommandBuffer);
    // Cleared before the fence is checked, so that even after a failed submit the next Stage
    // starts a new batch instead of recording into this one.
    UploadCopyPass = nullptr;
    UploadCommandBuffer = nullptr;
    StagingOffset = 0;
    // This waits for the previous batch, not the one just submitted, so the CPU can go on staging
    // while the GPU works on the latest.
    if (UploadFence) {
        SDL_WaitForGPUFences(Device, true, &UploadFence, 1);
        SDL_ReleaseGPUFence(Device, UploadFence);
    }
    UploadFence = fence;
    CheckSdl(fence != nullptr, "SDL_SubmitGPUCommandBufferAndAcquireFence");
}

std::int32_t Renderer::AddVertexBuffer(std::uint32_t size) {
    SDL_GPUBufferCreateInfo info{};
    info.usage = SDL_GPU_BUFFERUSAGE_VERTEX;
    info.size = size;
    SDL_GPUBuffer* buffer = SDL_CreateGPUBuffer(Device, &info);
    CheckSdl(buffer != nullptr, "SDL_CreateGPUBuffer");
    auto id = static_cast<std::int32_t>(VertexBuffers.size());
    VertexBuffers.push_back(buffer);
    // Both lists grow together so that one id indexes either; null means the buffer has no index
    // buffer.
    IndexBuffers.push_back(nullptr);
    return id;
}

std::int32_t Renderer::CreateVertexBuffer(std::int32_t capacity) {
    // The capacity counts vertices, not bytes: at 24 bytes a vertex, 1000 of them take 24000
    // bytes.
    auto size = static_cast<std::uint32_t>(capacity) * static_cast<std::uint32_t>(sizeof(Vertex));
    std::int32_t id = AddVertexBuffer(size);
    BufferUploads[id] = {CreateUploadBuffer(size), 0, size};
    return id;
}

SDL_GPUTexture* Renderer::CreateTexture(SDL_GPUTextureFormat format, std::int32_t width, std::int32_t height) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
    info.width = static_cast<Uint32>(width);
    info.height = static_cast<Uint32>(height);
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = SDL_GPU_SAMPLECOUNT_1;
    SDL_GPUTexture* texture = SDL_CreateGPUTexture(Device, &info);
    CheckSdl(texture != nullptr, "SDL_CreateGPUTexture");
    return texture;
}

std::int32_t Renderer::CreateRgbaTexture(std::int32_t width, std::int32_t height, Qor::Formats::ByteSpan rgba) {
    // Multiplied as size_t to keep large pictures from overflowing 32 bits. A negative side gives
    // a meaningless product here, but the sign tests reject it before the product is used. A 64 x
    // 64 picture needs 16384 bytes.
    std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kRgbaBytesPerPixel;
    if (width <= 0 || height <= 0 || rgba.size() < needed) {
        Qor::ThrowOutOfRange();
    }
    SDL_GPUTexture* texture = CreateTexture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, width, height);
    auto id = static_cast<std::int32_t>(Textures.size());
    Textures.push_back(texture);
    // Bytes beyond the needed ones are ignored.
    UploadTextureRegion(texture, width, height, rgba.first(needed));
    return id;
}

} // namespace Qor::Engine::Render
