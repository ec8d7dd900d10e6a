#pragma once
// The GPU renderer every screen draws through, on SDL's GPU layer: the device and its back end,
// the samplers and depth formats, the present mode, the shader programs and pipeline cache, and
// the resources the screens refer to by id.

#include "engine/render/AreaLight.h"
#include "engine/render/CommandBufferSplit.h"
#include "engine/render/DrawQueue.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/IArrayDevice.h"
#include "engine/render/LightSet.h"
#include "engine/render/OpaqueTextures.h"
#include "engine/render/PipelineKey.h"
#include "engine/render/Quality.h"
#include "engine/render/ReplacementImages.h"
#include "engine/render/ResourceMark.h"
#include "engine/render/SkySettings.h"
#include "engine/render/StereoMode.h"
#include "engine/render/TextureArrays.h"
#include "engine/render/Vertex.h"
#include "engine/render/View.h"
#include "engine/render/VSync.h"
#include "engine/render/WhiteVertices.h"
#include "runtime/io/Bytes.h"

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    std::uint32_t CapacityBytes = 0; // the buffer's size; no update may pass it
};


class Renderer : private IArrayDevice {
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
    // Stores the quality; a change drops the shadow map and the occlusion target so that they
    // are made again at the new size.
    void SetQuality(Render::Quality quality);
    // Changes the render targets' colour format (R8G8B8A8_UNORM or B8G8R8A8_UNORM); the targets
    // and pipelines are made again in it. Pictures and screenshots stay the same.
    void SetColourFormat(SDL_GPUTextureFormat format);
    // Samples for the anti-aliasing setting, halved until the device supports them for both
    // the colour format and the depth format.
    std::int32_t ChooseSampleCount() const;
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

    // Resources of the screens (ids in creation order, released from the top by ReleaseSince).
    // A mesh whose equal vertices are stored once is drawn through an index list; its ranges
    // stay in the vertices given.
    std::int32_t CreateMesh(std::span<const Vertex> vertices);
    // Replaces the first vertices of a dynamic buffer at the next frame. An id without an upload
    // buffer (a mesh) or more vertices than the buffer holds throw the out-of-range exception.
    void UpdateVertices(std::int32_t id, std::span<const Vertex> vertices);
    VertexAllocation AllocateVertices(std::int32_t n) { return Queue.AllocateVertices(n); }
    std::int32_t CreateIndexTexture(std::int32_t width, std::int32_t height, Qor::Formats::ByteSpan indices);
    std::int32_t CreatePaletteTexture(Qor::Formats::ByteSpan palette);
    void UpdateIndexTexture(std::int32_t id, std::int32_t width, std::int32_t height, Qor::Formats::ByteSpan bytes);
    std::int32_t UploadIndexedTexture(const ReplacementImageSource& source, const std::string& name,
                                      const Qor::Formats::Texture& texture, Qor::Formats::ByteSpan palette,
                                      std::int32_t paletteId);
    void ApplyModImage(const ReplacementImageSource& source, const std::string& name,
                       const Qor::Formats::Texture& texture, Qor::Formats::ByteSpan palette, std::int32_t textureId,
                       std::int32_t paletteId);
    SDL_GPUTexture* CreateTargetTexture(SDL_GPUTextureFormat format, std::int32_t width, std::int32_t height,
                                        SDL_GPUTextureUsageFlags usage, std::int32_t levels, std::int32_t samples);
    void UploadTextureRegion(SDL_GPUTexture* texture, std::int32_t width, std::int32_t height,
                             Qor::Formats::ByteSpan bytes);
    // Mapped bytes for an array upload: the shared upload buffer (cycled) up to the ring's size,
    // else a buffer of its own that the caller releases.
    UploadArea MapUploadArea(std::uint32_t size) override;
    ResourceMark Mark() const;
    void ReleaseSince(const ResourceMark& mark);

    // Queueing, per frame.
    void Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
              std::int32_t frame);
    void DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                         std::int32_t frame, const Qor::Matrix4x4& model);
    void DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material);
    // A draw of static geometry split into chunks: those wholly off screen are left out. The
    // chunks must stay alive until the frame is rendered.
    void DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                     std::int32_t frame, std::span<const DrawChunk> chunks);
    void PushOverlayLayer(const View& view, const Rect& rect, std::int32_t ownList, std::int32_t afterOverlay);
    void DrawImage(std::int32_t texture, std::int32_t palette, Qor::Vector2 textureSize, const Rect& source,
                   const Rect& destination, const Colour& colour);
    void FillRect(const Rect& rect, const Colour& colour);
    void FillRectAdditive(const Rect& rect, const Colour& colour);
    void DrawRectOutline(const Rect& rect, float thickness, const Colour& colour);
    void AddQuad(const Rect& destination, Qor::Vector2 corner1, Qor::Vector2 corner2, const Material& material);

    // The 2D canvas.
    float GetAspectRatio() const;
    Rect GetCanvasRect() const;
    Qor::Vector2 WindowToCanvas(Qor::Vector2 position) const;

    // The frame: draws everything queued from the view and returns the milliseconds it waited
    // for the GPU. With a path the frame is also written there as a BMP screenshot.
    float RenderFrame(const View& view, const Colour& clearColour, const std::optional<std::string>& screenshot = {});

    // Texture arrays of the Enhanced look.
    void ReserveArrayLayer(const Material& material) { Arrays.ReserveArrayLayer(material); }
    void AddArrayImage(const Material& material, std::int32_t width, std::int32_t layerHeight,
                       Qor::Formats::ByteVector rgba);
    void UploadRgbaImage(std::int32_t texture, std::int32_t palette, std::int32_t width, std::int32_t height,
                         Qor::Formats::ByteVector rgba);
    SDL_GPUTexture* ArrayTextureFor(const Material& material) const;
    std::int64_t TextureArrayBytes() const { return Arrays.TextureArrayBytes(); }

    // The device.
    Qor::Engine::Platform::Window& Window;
    SDL_GPUDevice* Device = nullptr;
    GpuBackend RequestedBackend = GpuBackend::Auto;
    ShaderFormat DeviceShaderFormat;
    Render::DeviceInfo DeviceInfo;
    std::string SwapchainFormatName;
    // The colour format of every render target and of the pipelines that draw into them: that of
    // the window's swapchain from the first frame shown in it (FrameColourFormat), else R8G8B8A8.
    SDL_GPUTextureFormat ColourFormat = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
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
    // Still draws of index textures without a transparent texel take the palette program that
    // never discards, untextured draws the one without texture reads (the same colours, cheaper
    // per pixel); off, they take the general one.
    bool OpaquePrograms = true;
    Render::StereoMode StereoMode = Render::StereoMode::Off;
    float StereoSeparation = 0.25f;
    float StereoConvergence = 10.0f;
    bool EnhancedLook = false;
    std::int32_t Antialiasing = 0;
    Render::Quality Quality = Render::Quality::Full;
    float Gamma = 1.0f;
    std::optional<SkySettings> Sky;
    BackgroundMode Background = BackgroundMode::Sky;
    std::int32_t LastDrawCalls = 0;
    std::int32_t LastTriangles = 0;
    float LastWaitMs = 0;
    // The part of LastWaitMs spent acquiring the swapchain image and waiting for the previous
    // frame; the rest (with WaitEveryFrame) is the wait for this frame's own GPU work.
    float LastPresentWaitMs = 0;

    // Pipelines, made on first use.
    std::unordered_map<PipelineKey, SDL_GPUGraphicsPipeline*, PipelineKeyHash> Pipelines;

    // Resources by id, the frame's vertex list and the upload batch.
    std::vector<SDL_GPUTexture*> Textures;
    std::vector<SDL_GPUBuffer*> VertexBuffers;
    // For each vertex buffer, the index list of its mesh's vertices when they share some, else null.
    std::vector<SDL_GPUBuffer*> IndexBuffers;
    std::map<std::int32_t, BufferUpload> BufferUploads;
    std::int32_t OverlayBuffer = 0;
    std::int32_t FrameBuffer = 1;
    // The frame's draw list, overlay layers, shared vertices and 2D quads.
    DrawQueue Queue;
    SDL_GPUCommandBuffer* UploadCommandBuffer = nullptr;
    SDL_GPUCopyPass* UploadCopyPass = nullptr;
    SDL_GPUTransferBuffer* StagingRing = nullptr;
    std::uint32_t StagingOffset = 0;
    SDL_GPUFence* UploadFence = nullptr;
    SDL_GPUTransferBuffer* SharedUploadBuffer = nullptr;
    std::uint32_t SharedUploadCapacity = 0;

    // The frame's targets and state.
    SDL_GPUTexture* RenderTarget = nullptr;
    SDL_GPUTexture* DepthTarget = nullptr;
    std::int32_t TargetWidth = 0;
    std::int32_t TargetHeight = 0;
    std::int32_t SampleCount = 1;
    std::int32_t PassSampleCount = 1;
    SDL_GPUTexture* ActiveTarget = nullptr;
    SDL_GPUTexture* FinalImage = nullptr;
    SDL_GPUTexture* GammaTarget = nullptr;
    SDL_GPUTexture* LeftEye = nullptr;
    SDL_GPUTexture* RightEye = nullptr;
    SDL_GPUFence* FrameFence = nullptr;
    SDL_GPUCommandBuffer* SwapchainCommandBuffer = nullptr;
    CommandBufferSplit Split; // the Direct3D 12 split counter
    std::int32_t DrawCalls = 0;
    std::int32_t Triangles = 0;
    float EyeOffset = 0;

    // The Enhanced look: the current arena's lighting (absent: the classic pass), the frame's
    // point lights, the passes' targets and the sun's matrix while a shadow map is in use.
    std::optional<AreaLight> AreaLighting;
    LightSet Lights;
    SDL_GPUTexture* ShadowMap = nullptr;
    SDL_GPUTexture* OcclusionTarget = nullptr;
    SDL_GPUTexture* SceneColour = nullptr;
    SDL_GPUTexture* SceneDepth = nullptr;
    SDL_GPUTexture* MsaaColour = nullptr;
    SDL_GPUTexture* MsaaDepth = nullptr;
    std::optional<Qor::Matrix4x4> SunMatrix;
    std::int32_t ShadowPasses = 0; // shadow-map passes recorded so far

    // The index textures without a transparent texel.
    OpaqueTextures Opaque;
    // The vertex buffers' runs of white vertices.
    WhiteVertices White;

    // The Enhanced look's RGBA arrays.
    TextureArrays Arrays;
    SDL_GPUSampler* ArraySampler = nullptr;
    SDL_GPUTexture* EmptyArray = nullptr;

private:
    struct PassState {
        std::optional<SDL_GPUColorTargetInfo> Colour; // as begun, with load operations set to load
        SDL_GPUDepthStencilTargetInfo Depth{};
        bool CustomViewport = false;
        SDL_GPUViewport Viewport{};
        SDL_Rect Scissor{};
        bool DepthRangeSet = false;
        bool DepthRangeFar = false;
        SDL_GPUGraphicsPipeline* Pipeline = nullptr; // bound in the open pass
        Render::PipelineKey PipelineKey;
        // What the palette path last bound under that pipeline, so that equal state is not sent
        // again between consecutive items.
        SDL_GPUBuffer* VertexBuffer = nullptr;
        bool Indexed = false; // the bound vertex buffer is drawn through its index list
        SDL_GPUTexture* IndexTexture = nullptr;
        SDL_GPUTexture* PaletteTexture = nullptr;
        std::optional<Qor::Matrix4x4> Transform;
        std::optional<std::array<std::uint8_t, 32>> Fragment;
    };

    // Where staged bytes wait for their copy: the open copy pass, the transfer buffer and offset.
    struct StagedBytes {
        SDL_GPUCopyPass* Pass = nullptr;
        SDL_GPUTransferBuffer* Transfer = nullptr;
        std::uint32_t Offset = 0;
        bool OneOff = false;
    };

    SDL_GPUDevice* CreateDevice(GpuBackend requested);
    SDL_GPUDevice* BackendAttempt(GpuBackend backend);
    SDL_GPUDevice* AutoAttempt();
    static bool HasFormat(const ShaderFormat& format);
    static SDL_GPUDevice* NewDevice(const char* driver, const ShaderFormat& format);
    void ReadDeviceInfo();
    StagedBytes Stage(Qor::Formats::ByteSpan bytes);
    void ReleaseOneOff(const StagedBytes& staged);
    SDL_GPUTransferBuffer* CreateUploadBuffer(std::uint32_t size);
    SDL_GPUTexture* CreateTexture(SDL_GPUTextureFormat format, std::int32_t width, std::int32_t height);
    void ReleaseAll();

    // Frame rendering.
    void FlushOverlay();
    void UploadPendingBuffers(SDL_GPUCommandBuffer* commandBuffer);
    void PrepareArrays(SDL_GPUCommandBuffer* commandBuffer);
    void EnsureRenderTarget(std::int32_t width, std::int32_t height);
    // The finished frame into the swapchain image: copied when sizes and formats match, else blitted.
    void PutOnScreen(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* swapchain, std::uint32_t width,
                     std::uint32_t height);
    void ReleaseTargets();
    void ReleaseShadowMap();
    void CreateMsaaTargets(std::int32_t width, std::int32_t height);
    SDL_GPUColorTargetInfo ColourTargetInfo(SDL_GPUTexture* texture, const Colour& clearColour) const;
    void SingleViewPass(SDL_GPUCommandBuffer*& commandBuffer, const View& view, const Colour& clearColour);
    void DrawSky(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const View& view);
    // The scene's kinds in order, with the sky (when drawn) after the opaque ones.
    void DrawScene(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass, const std::vector<DrawItem>& list,
                   const View& view, bool sky);
    void DrawKindPass(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass,
                      const std::vector<DrawItem>& list, DrawKind kind, const View& view);
    void DrawOverlayLayers(SDL_GPUCommandBuffer*& commandBuffer);
    void DrawOverlayPass(SDL_GPUCommandBuffer*& commandBuffer);
    void DrawLayer(SDL_GPUCommandBuffer*& commandBuffer, const OverlayLayer& layer);
    SDL_GPURenderPass* BeginOverlayPass(SDL_GPUCommandBuffer* commandBuffer);
    SDL_GPURenderPass* BeginPass(SDL_GPUCommandBuffer* commandBuffer, const SDL_GPUColorTargetInfo* colour,
                                 const SDL_GPUDepthStencilTargetInfo& depth);
    SDL_GPUDepthStencilTargetInfo DepthTargetInfo() const;
    void SetViewportAndScissor(SDL_GPURenderPass* pass, const SDL_GPUViewport& viewport, const SDL_Rect& scissor);
    void SetDepthRange(SDL_GPURenderPass* pass, bool far);
    // The chunks of the item that can show, as pieces; neighbouring ones join.
    void AddVisibleChunks(const DrawItem& item, const View& view);
    // The pieces nearest first (equally near ones in the order they came), then none.
    void DrawPieces(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass, const View& view);
    // Model to clip space of a scene item (with its depth pull), or the 2D item's own matrix.
    static Qor::Matrix4x4 ItemTransform(const DrawItem& item, const View& view);
    void BreakCommandBuffer(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass);
    // Counts the draw and draws the vertices, or with indexed the places of the bound index list.
    void DrawPrimitives(SDL_GPURenderPass* pass, std::uint32_t vertexCount, std::uint32_t firstVertex, bool lines,
                        bool indexed = false);
    // Binds the vertex buffer, and its index list when it has one, unless they are bound already.
    void BindMeshBuffers(SDL_GPURenderPass* pass, std::int32_t buffer);
    // Vertices [first, first + count) of the bound buffer's list, through its index list when it has one.
    void DrawRange(SDL_GPURenderPass* pass, std::int32_t first, std::int32_t count, bool lines);
    // The item's range, or of its chunks the runs that the transform can bring on screen.
    void DrawItemRange(SDL_GPURenderPass* pass, const DrawItem& item, const Qor::Matrix4x4& transform);
    void BindPipeline(SDL_GPURenderPass* pass, const PipelineKey& key);
    // Creates a vertex buffer of the given size and gives it the next id.
    std::int32_t AddVertexBuffer(std::uint32_t size);
    // Copies the bytes to the start of the buffer with the next upload batch.
    void UploadToBuffer(SDL_GPUBuffer* buffer, Qor::Formats::ByteSpan bytes);
    // An index buffer holding the indices.
    SDL_GPUBuffer* CreateIndexBuffer(std::span<const std::uint32_t> indices);
    // Starts a full-screen pass that overwrites the target with one of the screen programs.
    SDL_GPURenderPass* BeginScreenPass(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target,
                                       std::string_view program);
    void ForgetBindings();
    // The palette program or its variant for an untextured draw or for a still texture without a
    // transparent texel, untinted on white vertices or not.
    std::string_view PaletteProgramFor(const DrawItem& item) const;
    void RenderItem(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const DrawItem& item,
                    const View& view);
    void BindPanorama(SDL_GPURenderPass* pass, SDL_GPUCommandBuffer* commandBuffer, std::int32_t texture,
                      float rowShift, const Qor::Vector3& camera);
    void UploadPointLights(SDL_GPUCommandBuffer* commandBuffer, const View& view);

    // The Enhanced passes.
    void EnsureEnhancedTargets();
    void EnhancedPass(SDL_GPUCommandBuffer*& commandBuffer, const View& view, const Colour& clearColour,
                      const AreaLight& areaLight);
    void DepthOnlyPass(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPUTexture* target, const Qor::Matrix4x4& matrix,
                       std::int32_t passType);
    void DrawDepthItem(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const DrawItem& item,
                       const Qor::Matrix4x4& matrix, std::int32_t passType);
    void DrawEnhancedItem(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const DrawItem& item,
                          const Qor::Matrix4x4& transform, std::int32_t arrayClass, const View& view);
    void PostPass(SDL_GPUCommandBuffer* commandBuffer, const View& view, const AreaLight& areaLight);
    // Writes the frame with gamma applied into output (null: the gamma target) and makes that
    // the final image; without gamma the final image is the frame's own target.
    void GammaPass(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* output);
    // Adds the ticks spent waiting for the previous frame to presentWait; returns all ticks waited.
    std::int64_t SubmitFrame(SDL_GPUCommandBuffer* commandBuffer, bool hasSwapchainImage, std::int64_t& presentWait);
    void SaveScreenshot(SDL_GPUCommandBuffer* commandBuffer, const std::string& path);
    void ReleaseFrameResources();
    SDL_GPUTexture* TextureOf(std::int32_t id) const;

    // Stereo.
    void UpdateEyeTargets();
    void ReleaseEyeTargets();
    void DrawEye(SDL_GPUCommandBuffer*& commandBuffer, const View& view, const Colour& clearColour,
                 std::int32_t index, float eye);
    void ComposeStereo(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target);

    // Texture arrays and what they need of the device.
    void CreateArraySampler();
    void ReleaseArrays();
    void UnmapUploadArea(const UploadArea& area) override;
    void ReleaseUploadArea(const UploadArea& area) override;
    SDL_GPUTexture* CreateArrayTexture(std::int32_t width, std::int32_t height, std::int32_t layers,
                                       std::int32_t levels) override;
    void UploadLevel(SDL_GPUCopyPass* pass, const UploadArea& area, std::uint32_t offset, SDL_GPUTexture* texture,
                     std::int32_t level, std::int32_t layer, std::int32_t width, std::int32_t height) override;
    void ReleaseTexture(SDL_GPUTexture* texture) override;
    SDL_GPUCopyPass* BeginCopy() override;
    void SubmitCopy() override;

    // A run of an item's chunks on screen, drawn in order of distance from the eye.
    struct ChunkPiece {
        const DrawItem* Item = nullptr;
        std::int32_t First = 0;
        std::int32_t Count = 0;
        float Distance = 0; // squared, from the eye to the nearest point of the chunks' boxes
        std::int32_t Order = 0;
    };

    PassState Pass;
    std::vector<ChunkPiece> Pieces; // kept between passes, so that frames allocate none
    std::array<std::uint8_t, 528> PointLightBlock{};
    SDL_GPUCommandBuffer* RefreshCommandBuffer = nullptr;
    SDL_GPUCopyPass* RefreshCopyPass = nullptr;
};

} // namespace Qor::Engine::Render
