#pragma once
// What the texture arrays need of the GPU: an upload area to write expanded images into, array
// textures to create, fill and release, and a copy pass of their own when they refresh outside
// a frame. The renderer implements it over SDL_gpu; tests use a recording double.

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <span>

namespace Qor::Engine::Render {

struct UploadArea {
    std::span<std::uint8_t> Bytes; // mapped memory of exactly the asked size
    SDL_GPUTransferBuffer* Transfer = nullptr;
    bool OneOff = false; // a buffer of its own that the user releases after the upload
};

class IArrayDevice {
public:
    virtual ~IArrayDevice() = default;

    virtual UploadArea MapUploadArea(std::uint32_t size) = 0;
    virtual void UnmapUploadArea(const UploadArea& area) = 0;
    virtual void ReleaseUploadArea(const UploadArea& area) = 0;

    // A 2D array texture, R8G8B8A8_UNORM, sampler usage; throws when SDL refuses it.
    virtual SDL_GPUTexture* CreateArrayTexture(std::int32_t width, std::int32_t height, std::int32_t layers,
                                               std::int32_t levels) = 0;
    // Uploads one mip level of one layer from the area at offset (tightly packed rows).
    virtual void UploadLevel(SDL_GPUCopyPass* pass, const UploadArea& area, std::uint32_t offset,
                             SDL_GPUTexture* texture, std::int32_t level, std::int32_t layer, std::int32_t width,
                             std::int32_t height) = 0;
    virtual void ReleaseTexture(SDL_GPUTexture* texture) = 0;

    // A command buffer with an open copy pass, and its end and submission.
    virtual SDL_GPUCopyPass* BeginCopy() = 0;
    virtual void SubmitCopy() = 0;
};

} // namespace Qor::Engine::Render
