/*
 * Brings the GPU device up for a window and takes it down again, chooses the present mode and
 * lists the back ends that can run here. The constructor makes the device first, then claims the
 * window, then creates the samplers, formats and first buffers that depend on both. The destructor
 * and a constructor that fails after the claim share one release path, which finishes pending GPU
 * work before it frees anything. SDL failures surface as exceptions, except a refused present
 * mode, which is logged.
 */
#include "engine/render/Renderer.h"

#include "engine/platform/PlatformInfo.h"
#include "engine/platform/Window.h"
#include "engine/render/TextureFormatName.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"

#include <SDL3/SDL_error.h>
#include <fmt/format.h>

#include <array>

namespace Qor::Engine::Render {
namespace {

constexpr float kLinearMaxLod = 1000.0f;

} // namespace

Renderer::Renderer(Qor::Engine::Platform::Window& window, GpuBackend requested)
    : Window(window), RequestedBackend(requested) {
    Device = CreateDevice(requested);
    CheckSdl(Device != nullptr, "SDL_CreateGPUDevice");
    // The destructor does not run when a constructor throws, so the device is destroyed by hand
    // here. The error text is copied first, because later SDL calls may overwrite it.
    if (!SDL_ClaimWindowForGPUDevice(Device, Window.Handle())) {
        std::string error = SDL_GetError();
        SDL_DestroyGPUDevice(Device);
        throw Qor::InvalidOperationException(fmt::format("{}: {}", "SDL_ClaimWindowForGPUDevice", error));
    }
    try {
        ReadDeviceInfo();
        SwapchainFormatName = FormatName(SDL_GetGPUSwapchainTextureFormat(Device, Window.Handle()));
        // SDL guarantees that a device supports at least one of D32 and D24 as a depth target, so
        // the fallback needs no query of its own.
        DepthFormat = SDL_GPUTextureSupportsFormat(Device, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTURETYPE_2D,
                                                   SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET)
                          ? SDL_GPU_TEXTUREFORMAT_D32_FLOAT
                          : SDL_GPU_TEXTUREFORMAT_D24_UNORM;
        PointRepeatSampler = CreateSampler(false, SDL_GPU_SAMPLERADDRESSMODE_REPEAT);
        PointClampSampler = CreateSampler(false, SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE);
        // The shadow map is sampled as well as drawn into, so D32 must support both uses at once;
        // otherwise D16 is taken.
        ShadowDepthFormat =
            SDL_GPUTextureSupportsFormat(Device, SDL_GPU_TEXTUREFORMAT_D32_FLOAT, SDL_GPU_TEXTURETYPE_2D,
                                         SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET)
                ? SDL_GPU_TEXTUREFORMAT_D32_FLOAT
                : SDL_GPU_TEXTUREFORMAT_D16_UNORM;
        LinearClampSampler = CreateSampler(true, SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE);
        DepthFormatName = FormatName(DepthFormat);
        // The order of these two calls matters: buffer ids follow creation order, and the header's
        // defaults expect 0 for the overlay and 1 for the frame.
        OverlayBuffer = CreateVertexBuffer(OverlayVertexCapacity);
        FrameBuffer = CreateVertexBuffer(FrameVertexCapacity);
        CreateArraySampler();
        constexpr std::array<std::uint8_t, 4> transparentBlack{0, 0, 0, 0};
        CreateRgbaTexture(1, 1, transparentBlack);
    } catch (...) {
        ReleaseAll();
        throw;
    }
}

Renderer::~Renderer() {
    ReleaseAll();
}

// Also runs on a partly built renderer, so samplers and the staging ring are tested for null, and
// the lists hold just what had been created.
void Renderer::ReleaseAll() {
    // Uploads still being recorded are submitted first, so that the waits below cover them too.
    FlushUploads();
    if (UploadFence) {
        SDL_WaitForGPUFences(Device, true, &UploadFence, 1);
        SDL_ReleaseGPUFence(Device, UploadFence);
        UploadFence = nullptr;
    }
    if (FrameFence) {
        SDL_WaitForGPUFences(Device, true, &FrameFence, 1);
        SDL_ReleaseGPUFence(Device, FrameFence);
        FrameFence = nullptr;
    }
    // The fences cover single submissions; this waits for whatever else the device still has in
    // flight before its resources go.
    SDL_WaitForGPUIdle(Device);
    for (SDL_GPUTexture* texture : Textures) {
        SDL_ReleaseGPUTexture(Device, texture);
    }
    for (SDL_GPUBuffer* buffer : VertexBuffers) {
        SDL_ReleaseGPUBuffer(Device, buffer);
    }
    for (SDL_GPUBuffer* buffer : IndexBuffers) {
        // Buffers whose vertices are drawn without an index list have a null entry here.
        if (buffer) {
            SDL_ReleaseGPUBuffer(Device, buffer);
        }
    }
    for (auto& [id, upload] : BufferUploads) {
        SDL_ReleaseGPUTransferBuffer(Device, upload.Transfer);
    }
    for (auto& [key, pipeline] : Pipelines) {
        SDL_ReleaseGPUGraphicsPipeline(Device, pipeline);
    }
    ReleaseFrameResources();
    if (StagingRing) {
        SDL_ReleaseGPUTransferBuffer(Device, StagingRing);
    }
    for (SDL_GPUSampler* sampler : {PointRepeatSampler, PointClampSampler, LinearClampSampler}) {
        if (sampler) {
            SDL_ReleaseGPUSampler(Device, sampler);
        }
    }
    // The window's claim is given up while the device still exists, since the call needs both.
    SDL_ReleaseWindowFromGPUDevice(Device, Window.Handle());
    SDL_DestroyGPUDevice(Device);
    Device = nullptr;
    Textures.clear();
    Opaque.Clear();
    VertexBuffers.clear();
    IndexBuffers.clear();
    White.Clear();
    BufferUploads.clear();
    Pipelines.clear();
    StagingRing = nullptr;
    PointRepeatSampler = PointClampSampler = LinearClampSampler = nullptr;
    Queue.Discard();
}

// Call it straight after the SDL function it checks: the message is SDL's latest error on this
// thread, and another call in between could replace it.
void Renderer::CheckSdl(bool ok, std::string_view name) {
    if (!ok) {
        throw Qor::InvalidOperationException(fmt::format("{}: {}", name, SDL_GetError()));
    }
}

SDL_GPUSampler* Renderer::CreateSampler(bool linear, SDL_GPUSamplerAddressMode addressMode) {
    SDL_GPUSamplerCreateInfo info{};
    SDL_GPUFilter filter = linear ? SDL_GPU_FILTER_LINEAR : SDL_GPU_FILTER_NEAREST;
    info.min_filter = filter;
    info.mag_filter = filter;
    info.mipmap_mode = linear ? SDL_GPU_SAMPLERMIPMAPMODE_LINEAR : SDL_GPU_SAMPLERMIPMAPMODE_NEAREST;
    info.address_mode_u = addressMode;
    info.address_mode_v = addressMode;
    info.address_mode_w = addressMode;
    info.min_lod = 0;
    // A maximum of 0 pins nearest sampling to the full-size level. 1000 lies far above any real
    // level count (a side of 16384 has 15), so linear sampling can use the whole chain.
    info.max_lod = linear ? kLinearMaxLod : 0;
    SDL_GPUSampler* sampler = SDL_CreateGPUSampler(Device, &info);
    CheckSdl(sampler != nullptr, "SDL_CreateGPUSampler");
    return sampler;
}

// Takes the first supported mode from the fallback list. The candidates are cast straight to SDL's
// present modes, so the numeric values of the two enumerations must agree.
void Renderer::SetVSync(VSync mode) {
    // Stands when no candidate is supported; SDL guarantees this mode on every claimed window.
    VSync chosen = VSync::VSYNC;
    for (VSync candidate : VSyncFallbacks(mode)) {
        if (SDL_WindowSupportsGPUPresentMode(Device, Window.Handle(), static_cast<SDL_GPUPresentMode>(candidate))) {
            chosen = candidate;
            break;
        }
    }
    if (chosen == PresentMode) {
        return;
    }
    if (SDL_SetGPUSwapchainParameters(Device, Window.Handle(), SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                      static_cast<SDL_GPUPresentMode>(chosen))) {
        // Stored after success alone, so a refused mode is tried again at the next call instead of
        // being taken for the current one.
        PresentMode = chosen;
    } else {
        Qor::Console::Error().WriteLine(fmt::format("VSync {}: {}", VSyncName(chosen), SDL_GetError()));
    }
}

std::vector<GpuBackend> Renderer::AvailableBackends() const {
    std::vector<GpuBackend> backends;
    for (GpuBackend backend : PlatformBackends(Qor::Engine::Platform::CurrentPlatform())) {
        // Auto names no driver and so cannot be queried; it is listed wherever the platform offers
        // it.
        if (backend == GpuBackend::Auto) {
            backends.push_back(backend);
            continue;
        }
        ShaderFormat format = FormatOf(backend);
        auto driver = BackendDriverName(backend);
        // A back end needs programs in its format, a driver name and SDL's consent. The string
        // copy supplies the terminating zero that a string_view does not promise, and it lives
        // until the call returns.
        if (HasFormat(format) && driver &&
            SDL_GPUSupportsShaderFormats(format.Flag, std::string(*driver).c_str())) {
            backends.push_back(backend);
        }
    }
    return backends;
}

} // namespace Qor::Engine::Render
