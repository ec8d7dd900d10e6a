#pragma once
// The GPU renderer every screen draws through, on SDL's GPU layer: the device and its back end,
// the samplers and depth formats, the present mode, the shader programs and pipeline cache, and
// the resources the screens refer to by id.

#include "engine/render/GpuBackend.h"
#include "engine/render/PipelineKey.h"
#include "engine/render/Vertex.h"
#include "engine/render/VSync.h"
#include "runtime/Bytes.h"

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Qor::Engine::Platform {
class Window;
}

namespace Qor::Engine::Render {

struct DeviceInfo {
    GpuBackend Backend = GpuBackend::Auto;
    std::string Name;
    std::string DriverVersion;
};

// A dynamic vertex buffer's upload area and the bytes waiting to be copied at the next frame.
struct BufferUpload {
    SDL_GPUTransferBuffer* Transfer = nullptr;
    std::int32_t PendingBytes = 0;
};

class Renderer {
public:
    static constexpr std::int32_t FrameVertexCapacity = 262144;
    static constexpr std::int32_t OverlayVertexCapacity = 24576;
    static constexpr std::uint32_t StagingRingSize = 4194304;

    // Creates the device on the requested back end or SDL's choice and claims the window's SDL
    // window; throws InvalidOperationException when neither works.
    Renderer(Qor::Engine::Platform::Window& window, GpuBackend requested);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void SetVSync(VSync mode);
    std::vector<GpuBackend> AvailableBackends() const;

    // Throws InvalidOperationException "name: SDL error" unless ok.
    static void CheckSdl(bool ok, std::string_view name);
    SDL_GPUSampler* CreateSampler(bool linear, SDL_GPUSamplerAddressMode addressMode);

    // Shaders and pipelines.
    SDL_GPUShader* CreateShader(std::string_view file, std::int32_t stage, std::int32_t samplers);
    SDL_GPUGraphicsPipeline* GetPipeline(const PipelineKey& key);
    SDL_GPUGraphicsPipeline* CreatePipeline(const PipelineKey& key);

    // Resources.
    std::int32_t CreateVertexBuffer(std::int32_t capacity);
    std::int32_t CreateRgbaTexture(std::int32_t width, std::int32_t height, Qor::Formats::ByteSpan rgba);
    void FlushUploads();

    // The device.
    Qor::Engine::Platform::Window& Window;
    SDL_GPUDevice* Device = nullptr;
    GpuBackend RequestedBackend = GpuBackend::Auto;
    ShaderFormat DeviceShaderFormat;
    Render::DeviceInfo DeviceInfo;
    std::string SwapchainFormatName;
    SDL_GPUTextureFormat DepthFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    std::string DepthFormatName;
    SDL_GPUTextureFormat ShadowDepthFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    SDL_GPUSampler* PointRepeatSampler = nullptr;
    SDL_GPUSampler* PointClampSampler = nullptr;
    SDL_GPUSampler* LinearClampSampler = nullptr;
    VSync PresentMode = VSync::VSYNC;

    // Settings other subsystems write, and the statistics they read.
    bool FarLayer = false;
    bool WaitEveryFrame = false;
    std::function<void()> BeforeFrame;
    std::int32_t RenderScale = 100;
    std::int32_t OffscreenWidth = 1280;
    std::int32_t OffscreenHeight = 960;
    bool SwapchainWhenHidden = false;
    float StereoSeparation = 0.25f;
    float StereoConvergence = 10.0f;
    bool EnhancedLook = false;
    std::int32_t Antialiasing = 0;
    float Gamma = 1.0f;
    std::int32_t LastDrawCalls = 0;
    std::int32_t LastTriangles = 0;
    float LastWaitMs = 0;

    // Pipelines, made on first use.
    std::unordered_map<PipelineKey, SDL_GPUGraphicsPipeline*, PipelineKeyHash> Pipelines;

    // Resources by id, the frame's vertex list and the upload batch.
    std::vector<SDL_GPUTexture*> Textures;
    std::vector<SDL_GPUBuffer*> VertexBuffers;
    std::map<std::int32_t, BufferUpload> BufferUploads;
    std::int32_t OverlayBuffer = 0;
    std::int32_t FrameBuffer = 1;
    std::vector<Vertex> FrameVertices;
    SDL_GPUCommandBuffer* UploadCommandBuffer = nullptr;
    SDL_GPUCopyPass* UploadCopyPass = nullptr;
    SDL_GPUTransferBuffer* StagingRing = nullptr;
    std::uint32_t StagingOffset = 0;
    SDL_GPUFence* UploadFence = nullptr;

private:
    // Where staged bytes wait for their copy: the open copy pass, the transfer buffer and offset.
    struct StagedBytes {
        SDL_GPUCopyPass* Pass = nullptr;
        SDL_GPUTransferBuffer* Transfer = nullptr;
        std::uint32_t Offset = 0;
    };

    SDL_GPUDevice* CreateDevice(GpuBackend requested);
    SDL_GPUDevice* BackendAttempt(GpuBackend backend);
    SDL_GPUDevice* AutoAttempt();
    static bool HasFormat(const ShaderFormat& format);
    static SDL_GPUDevice* NewDevice(const char* driver, const ShaderFormat& format);
    void ReadDeviceInfo();
    StagedBytes Stage(Qor::Formats::ByteSpan bytes);
    SDL_GPUTransferBuffer* CreateUploadBuffer(std::uint32_t size);
    SDL_GPUTexture* CreateTexture(SDL_GPUTextureFormat format, std::int32_t width, std::int32_t height);
    void ReleaseAll();
};

} // namespace Qor::Engine::Render
