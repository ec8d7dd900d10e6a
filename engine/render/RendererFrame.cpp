// One frame: the swapchain image, the render target, the sky and the draw items in the order of
// their kinds, the overlay layers and the 2D overlay, gamma, the copy to the screen (unless the
// frame was drawn straight into the swapchain image) and the optional screenshot.

#include "engine/platform/Window.h"
#include "engine/render/BackFaces.h"
#include "engine/render/Bmp.h"
#include "engine/render/Canvas.h"
#include "engine/render/ClipBox.h"
#include "engine/render/ColourFormat.h"
#include "engine/render/DepthPull.h"
#include "engine/render/EyeView.h"
#include "engine/render/RenderScale.h"
#include "engine/render/Renderer.h"
#include "engine/render/SwapchainDraw.h"
#include "runtime/core/Exceptions.h"
#include "runtime/core/Stopwatch.h"

#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace Qor::Engine::Render {
namespace {

// Takes the queued draw items to a finished image. RenderFrame acquires the swapchain image, sizes
// the targets, uploads vertices, draws one view or two eyes, applies gamma, and copies to the
// screen or saves a screenshot. Items pass through DrawScene and DrawKindPass to RenderItem, which
// binds a pipeline and buffers and issues the draws. Pass remembers what the open render pass has
// bound so that repeated state is skipped; whatever changes a binding behind its back must clear
// the matching field. On Direct3D 12 BreakCommandBuffer may split a pass between items, so command
// buffer and pass travel by reference.
constexpr std::int64_t TicksPerMillisecond = 10000;
// Times are kept in ticks of 100 ns: 2,500,000 ns become 25,000 ticks, and dividing by
// TicksPerMillisecond gives 2.5 ms.
constexpr std::int64_t NanosecondsPerTick = 100;

// RenderItem compares this block byte by byte with the one pushed last, so it must have no padding
// and Unused must be set.
struct FragmentUniforms {
    Colour Tint;
    std::int32_t Textured = 0;
    std::int32_t FrameCount = 0;
    std::int32_t Frame = 0;
    std::int32_t Unused = 0;
};
static_assert(sizeof(FragmentUniforms) == 32);

struct PanoramaUniforms {
    float WrapWidth = 0;
    float HorizonRow = 0;
    float PanoramaOffset = 0;
    float PanoramaHeight = 0;
    std::int32_t TopColour = 0;
    std::int32_t BottomColour = 0;
    float RowShift = 0;
    std::int32_t Sampling = 0;
    // BindPanorama writes only the first three components; the fourth keeps its 1.
    float Camera[4] = {0, 0, 0, 1};
};
static_assert(sizeof(PanoramaUniforms) == 48);

std::int64_t ElapsedTicks(std::int64_t startNs) {
    return (Qor::Stopwatch::GetTimestamp() - startNs) / NanosecondsPerTick;
}

// A float converted to int32 with saturation; not-a-number becomes 0.
std::int32_t Saturate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The limits are tested before the cast because converting a value outside the range of int32
    // is undefined: 1e12 returns 2147483647 here.
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// Order matters: DrawScene inserts the sky on reaching Mirror, so the opaque kinds must stand
// before it and the blending ones after.
constexpr DrawKind SceneKinds[] = {DrawKind::Solid, DrawKind::DoubleSided, DrawKind::Mirror, DrawKind::Blended,
                                   DrawKind::OnTop};

// The squared distance from the point to the nearest point of the box.
float SquaredDistanceToBox(const Qor::Vector3& p, const Qor::Vector3& min, const Qor::Vector3& max) {
    // On each axis at most one difference is positive. For a box from 0 to 10, a point at 13 gives
    // 3 and a point at 5 gives 0, so a point inside the box has distance 0.
    const float dx = std::max({min.X - p.X, 0.0f, p.X - max.X});
    const float dy = std::max({min.Y - p.Y, 0.0f, p.Y - max.Y});
    const float dz = std::max({min.Z - p.Z, 0.0f, p.Z - max.Z});
    return dx * dx + dy * dy + dz * dz;
}

// The sky's clip-to-direction matrix from the camera's frame and projection.
Qor::Matrix4x4 SkyDirections(const View& view) {
    Qor::Vector3 f = Qor::Vector3::Normalize(view.Look);
    Qor::Vector3 r = Qor::Vector3::Normalize(Qor::Vector3::Cross(f, view.Up));
    Qor::Vector3 u = Qor::Vector3::Cross(r, f);
    const Qor::Matrix4x4& p = view.Projection;
    Qor::Vector3 row1 = r / p.M11;
    Qor::Vector3 row2 = u / p.M22;
    // M31 and M32 shift an off-centre projection; for a centred one both are 0 and the row is just
    // f.
    Qor::Vector3 row3 = f + r * (p.M31 / p.M11) + u * (p.M32 / p.M22);
    return {row1.X, row1.Y, row1.Z, 0, row2.X, row2.Y, row2.Z, 0, row3.X, row3.Y, row3.Z, 0, 0, 0, 0, 1};
}

} // namespace

// Returns the milliseconds spent waiting, or 0 when there was no swapchain image to draw to. The
// queued items are used up either way, so the caller queues the scene anew for each frame.
float Renderer::RenderFrame(const View& view, const Colour& clearColour, const std::optional<std::string>& screenshot) {
    if (BeforeFrame) {
        BeforeFrame();
    }
    FlushUploads();
    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(Device);
    CheckSdl(cmd != nullptr, "SDL_AcquireGPUCommandBuffer");
    // Off-screen size, at least 1 by 1 because a texture cannot be empty. The swapchain's own size
    // replaces it when there is one.
    Uint32 w = static_cast<Uint32>(std::max(OffscreenWidth, 1));
    Uint32 h = static_cast<Uint32>(std::max(OffscreenHeight, 1));
    std::int64_t t0 = Qor::Stopwatch::GetTimestamp();

    SDL_GPUTexture* swapchain = nullptr;
    if (!Window.IsHidden() || SwapchainWhenHidden) {
        Uint32 sw = 0;
        Uint32 sh = 0;
        bool acquired = SDL_WaitAndAcquireGPUSwapchainTexture(cmd, Window.Handle(), &swapchain, &sw, &sh);
        // Success with a null image is normal, for instance for a minimised window. The command
        // buffer must still be submitted, and the queue is emptied so that its items do not pile
        // up into the next frame.
        if (!acquired || swapchain == nullptr) {
            SDL_SubmitGPUCommandBuffer(cmd);
            Queue.Discard();
            return 0;
        }
        w = sw;
        h = sh;
    }
    std::int64_t wait = ElapsedTicks(t0);
    std::int64_t presentWait = wait;

    SDL_GPUCommandBuffer* scene = cmd;
    SwapchainCommandBuffer = nullptr;
    if (swapchain) {
        SwapchainCommandBuffer = cmd;
        // The scene gets its own command buffer here because BreakCommandBuffer may submit it in
        // the middle of the frame, while the buffer that acquired the swapchain image must wait
        // until the end.
        if (DeviceInfo.Backend == GpuBackend::Direct3D12) {
            scene = SDL_AcquireGPUCommandBuffer(Device);
            CheckSdl(scene != nullptr, "SDL_AcquireGPUCommandBuffer");
        }
    }

    const TargetSize full{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    TargetSize target = full;
    SwapchainDraw draw = SwapchainDraw::Copy;
    if (swapchain) {
        target = ScaledTargetSize(w, h, RenderScale);
        // Frames for the window are drawn in its own channel order; off-screen ones keep theirs.
        const SDL_GPUTextureFormat format = SDL_GetGPUSwapchainTextureFormat(Device, Window.Handle());
        // Must precede both the choice below, which compares the formats, and EnsureRenderTarget,
        // which recreates what a change of format released.
        SetColourFormat(FrameColourFormat(format));
        draw = ChooseSwapchainDraw({target == full, format == ColourFormat, scene == cmd, screenshot.has_value(),
                                    Gamma != 1.0f, Background == BackgroundMode::Keep});
    }
    EnsureRenderTarget(target.Width, target.Height);
    // Drawing straight into the swapchain image saves the later copy; the render target exists all
    // the same.
    SDL_GPUTexture* sceneTarget = draw == SwapchainDraw::Scene ? swapchain : RenderTarget;
    FlushOverlay();
    const std::vector<Vertex>& frameVertices = Queue.Frame();
    if (!frameVertices.empty()) {
        UpdateVertices(FrameBuffer, frameVertices);
        Queue.ClearFrameVertices();
    }
    // Vertex data has to be copied before the first render pass, since a copy pass cannot be
    // opened inside one.
    UploadPendingBuffers(scene);
    PrepareArrays(scene);
    DrawCalls = 0;
    Triangles = 0;
    Split.Reset();
    UploadPointLights(scene, view);

    EyeOffset = 0;
    ActiveTarget = sceneTarget;
    if (StereoMode != StereoMode::Off && LeftEye && RightEye) {
        DrawEye(scene, view, clearColour, 0, -1);
        DrawEye(scene, view, clearColour, 1, 1);
        // The composition covers both eyes, so the offset returns to 0, and ActiveTarget points
        // back at the whole frame's image because GammaPass starts from it.
        EyeOffset = 0;
        ComposeStereo(scene, sceneTarget);
        ActiveTarget = sceneTarget;
    } else {
        SingleViewPass(scene, view, clearColour);
    }
    Queue.ResetOverlayLayers();
    GammaPass(scene, draw == SwapchainDraw::Gamma ? swapchain : nullptr);

    SDL_GPUCommandBuffer* current = scene;
    if (swapchain) {
        // The scene goes first: command buffers run in the order of submission, and the one
        // submitted last copies the finished image to the screen.
        if (scene != cmd) {
            SDL_SubmitGPUCommandBuffer(scene);
            current = cmd;
        }
        // Equal when the scene or the gamma pass wrote straight into the swapchain image, which
        // leaves nothing to copy.
        if (FinalImage != swapchain) {
            PutOnScreen(current, swapchain, w, h);
        }
    }
    // SaveScreenshot submits the command buffer itself and waits for it, so SubmitFrame must not
    // run as well. That wait is not part of the returned time.
    if (screenshot) {
        SaveScreenshot(current, *screenshot);
    } else {
        wait += SubmitFrame(current, swapchain != nullptr, presentWait);
    }
    SwapchainCommandBuffer = nullptr;
    LastDrawCalls = DrawCalls;
    LastTriangles = Triangles;
    LastWaitMs = static_cast<float>(wait) / static_cast<float>(TicksPerMillisecond);
    LastPresentWaitMs = static_cast<float>(presentWait) / static_cast<float>(TicksPerMillisecond);
    Queue.ClearMainList();
    FarLayer = false;
    return LastWaitMs;
}

// Picks the cheapest way that fits: a plain copy needs equal size and equal format, everything
// else goes through a blit, which can scale and convert.
void Renderer::PutOnScreen(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* swapchain, std::uint32_t width,
                           std::uint32_t height) {
    const bool sameSize = static_cast<Uint32>(TargetWidth) == width && static_cast<Uint32>(TargetHeight) == height;
    const SDL_GPUTextureFormat swapchainFormat = SDL_GetGPUSwapchainTextureFormat(Device, Window.Handle());
    if (sameSize && swapchainFormat == ColourFormat) {
        // The same pixels in the same layout: a copy, which needs no shader.
        SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commandBuffer);
        SDL_GPUTextureLocation source{FinalImage, 0, 0, 0, 0, 0};
        SDL_GPUTextureLocation destination{swapchain, 0, 0, 0, 0, 0};
        SDL_CopyGPUTextureToTexture(pass, &source, &destination, width, height, 1, false);
        SDL_EndGPUCopyPass(pass);
        return;
    }
    SDL_GPUBlitInfo blit{};
    blit.source = {FinalImage, 0, 0, 0, 0, static_cast<Uint32>(TargetWidth), static_cast<Uint32>(TargetHeight)};
    blit.destination = {swapchain, 0, 0, 0, 0, width, height};
    // The blit covers the whole swapchain image, so its old contents need not be loaded.
    blit.load_op = SDL_GPU_LOADOP_DONT_CARE;
    // With equal sizes only the format differs, and nearest keeps every pixel exact; linear
    // smooths a scaled image.
    blit.filter = sameSize ? SDL_GPU_FILTER_NEAREST : SDL_GPU_FILTER_LINEAR;
    SDL_BlitGPUTexture(commandBuffer, &blit);
}

// Targets and pipelines are both tied to the colour format, so a change drops all of them and they
// are made again on demand. The shadow map holds only depth and stays.
void Renderer::SetColourFormat(SDL_GPUTextureFormat format) {
    if (format == ColourFormat) {
        return;
    }
    ColourFormat = format;
    for (SDL_GPUTexture** texture : {&RenderTarget, &DepthTarget}) {
        if (*texture) {
            SDL_ReleaseGPUTexture(Device, *texture);
            *texture = nullptr;
        }
    }
    ReleaseTargets();
    for (auto& [key, pipeline] : Pipelines) {
        SDL_ReleaseGPUGraphicsPipeline(Device, pipeline);
    }
    Pipelines.clear();
    // The remembered state may still point at a pipeline released above, and BindPipeline would
    // take it for bound.
    Pass = PassState{};
}

// An empty overlay skips the vertex upload, but the queue is still flushed with the projection for
// the current aspect ratio and stereo mode.
void Renderer::FlushOverlay() {
    const std::vector<Vertex>& vertices = Queue.Overlay();
    if (!vertices.empty()) {
        UpdateVertices(OverlayBuffer, vertices);
    }
    Queue.FlushOverlay(Canvas::Projection(GetAspectRatio(), StereoMode));
}

void Renderer::UploadPendingBuffers(SDL_GPUCommandBuffer* commandBuffer) {
    SDL_GPUCopyPass* pass = nullptr;
    for (auto& [id, upload] : BufferUploads) {
        if (upload.PendingBytes <= 0) {
            continue;
        }
        // The copy pass opens at the first buffer with something to send, so a frame without
        // changes records none.
        if (!pass) {
            pass = SDL_BeginGPUCopyPass(commandBuffer);
        }
        SDL_GPUTransferBufferLocation source{upload.Transfer, 0};
        SDL_GPUBufferRegion region{VertexBuffers[static_cast<std::size_t>(id)], 0,
                                   static_cast<Uint32>(upload.PendingBytes)};
        // The last argument lets SDL cycle the buffer: if the GPU still reads the old contents for
        // an earlier frame, the upload goes to fresh storage. The old contents are then lost, so
        // only the bytes sent now may be drawn.
        SDL_UploadToGPUBuffer(pass, &source, &region, true);
        // Marks the data as sent; otherwise the next frame would upload it again.
        upload.PendingBytes = 0;
    }
    if (pass) {
        SDL_EndGPUCopyPass(pass);
    }
}

// Rebuilds everything when the size, the sample count or the need for eye targets changed, or when
// the render target was released. Otherwise it returns at once, which makes it cheap to call each
// frame.
void Renderer::EnsureRenderTarget(std::int32_t width, std::int32_t height) {
    std::int32_t count = ChooseSampleCount();
    // True when stereo is on and the eye targets exist, or when it is off and they do not.
    bool eyesMatch = (StereoMode != StereoMode::Off) == (LeftEye != nullptr);
    if (RenderTarget && TargetWidth == width && TargetHeight == height && SampleCount == count && eyesMatch) {
        return;
    }
    if (RenderTarget) {
        SDL_ReleaseGPUTexture(Device, RenderTarget);
        RenderTarget = nullptr;
    }
    if (DepthTarget) {
        SDL_ReleaseGPUTexture(Device, DepthTarget);
        DepthTarget = nullptr;
    }
    // Also drops the Enhanced and gamma targets, which are sized to the frame; they come back on
    // first use.
    ReleaseTargets();
    RenderTarget = CreateTargetTexture(ColourFormat, width, height,
                                       SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, 1, 1);
    DepthTarget = CreateTargetTexture(DepthFormat, width, height, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, 1, 1);
    TargetWidth = width;
    TargetHeight = height;
    // Must be set before CreateMsaaTargets, which reads it to decide whether to create anything.
    SampleCount = count;
    CreateMsaaTargets(width, height);
    UpdateEyeTargets();
}

// Loops over the addresses of the members so that each pointer is cleared along with its texture;
// null is what the code that creates them on demand looks for. RenderTarget and DepthTarget are
// left to the callers, which release them beforehand.
void Renderer::ReleaseTargets() {
    for (SDL_GPUTexture** texture :
         {&MsaaColour, &MsaaDepth, &SceneColour, &SceneDepth, &OcclusionTarget, &GammaTarget}) {
        if (*texture) {
            SDL_ReleaseGPUTexture(Device, *texture);
            *texture = nullptr;
        }
    }
    ReleaseEyeTargets();
}

void Renderer::ReleaseFrameResources() {
    for (SDL_GPUTexture** texture : {&RenderTarget, &DepthTarget}) {
        if (*texture) {
            SDL_ReleaseGPUTexture(Device, *texture);
            *texture = nullptr;
        }
    }
    ReleaseTargets();
    ReleaseShadowMap();
    if (SharedUploadBuffer) {
        SDL_ReleaseGPUTransferBuffer(Device, SharedUploadBuffer);
        SharedUploadBuffer = nullptr;
        SharedUploadCapacity = 0;
    }
    ReleaseArrays();
    // Neither pointer owns a texture: they name targets released above or a swapchain image, so
    // they are only cleared.
    ActiveTarget = FinalImage = nullptr;
    TargetWidth = TargetHeight = 0;
}

SDL_GPUDepthStencilTargetInfo Renderer::DepthTargetInfo() const {
    SDL_GPUDepthStencilTargetInfo depth{};
    // The multisampled depth exists only with more than one sample, and it has to match the colour
    // target chosen by ColourTargetInfo.
    depth.texture = MsaaDepth ? MsaaDepth : DepthTarget;
    depth.clear_depth = 1.0f;
    depth.load_op = SDL_GPU_LOADOP_CLEAR;
    // BreakCommandBuffer can end a pass midway on Direct3D 12 and resume it by loading the depth,
    // so it must be stored there. Elsewhere passes run through, and the depth may be dropped at
    // their end.
    depth.store_op = DeviceInfo.Backend == GpuBackend::Direct3D12 ? SDL_GPU_STOREOP_STORE : SDL_GPU_STOREOP_DONT_CARE;
    depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
    depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
    return depth;
}

// With multisampling the caller's texture becomes the resolve target and drawing goes to
// MsaaColour instead, so callers name the texture they want to read afterwards.
SDL_GPUColorTargetInfo Renderer::ColourTargetInfo(SDL_GPUTexture* texture, const Colour& clearColour) const {
    SDL_GPUColorTargetInfo colour{};
    colour.texture = texture;
    colour.clear_color = {clearColour.R, clearColour.G, clearColour.B, clearColour.A};
    colour.load_op = Background == BackgroundMode::Keep ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    if (MsaaColour) {
        colour.texture = MsaaColour;
        colour.resolve_texture = texture;
        // Resolving alone would discard the samples; they are stored as well because a split pass,
        // or a frame that keeps its background, loads them again.
        colour.store_op = SDL_GPU_STOREOP_RESOLVE_AND_STORE;
    }
    return colour;
}

void Renderer::SingleViewPass(SDL_GPUCommandBuffer*& commandBuffer, const View& view, const Colour& clearColour) {
    // Area lighting takes the whole view to the Enhanced passes, including the sky and the
    // overlays.
    if (AreaLighting) {
        EnhancedPass(commandBuffer, view, clearColour, *AreaLighting);
        return;
    }
    const bool sky = Sky && Background == BackgroundMode::Sky;
    SDL_GPUColorTargetInfo colour = ColourTargetInfo(ActiveTarget, clearColour);
    if (sky) {
        // The opaque kinds and then the sky write every pixel before anything blends: a clear
        // would be overwritten whole.
        colour.load_op = SDL_GPU_LOADOP_DONT_CARE;
    }
    SDL_GPURenderPass* pass = BeginPass(commandBuffer, &colour, DepthTargetInfo());
    PassSampleCount = SampleCount;
    DrawScene(commandBuffer, pass, Queue.MainList(), view, sky);
    // Without layers the 2D overlay can share the scene's pass. Layers need passes of their own,
    // with cleared depth, so the scene's pass has to end first.
    if (Queue.Layers().empty()) {
        DrawKindPass(commandBuffer, pass, Queue.MainList(), DrawKind::Overlay, view);
        SDL_EndGPURenderPass(pass);
        PassSampleCount = 1;
    } else {
        SDL_EndGPURenderPass(pass);
        PassSampleCount = 1;
        DrawOverlayLayers(commandBuffer);
    }
}

void Renderer::DrawScene(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass,
                         const std::vector<DrawItem>& list, const View& view, bool sky) {
    for (DrawKind kind : SceneKinds) {
        // The sky lies at the far plane behind the opaque kinds, which blend with nothing: drawn
        // after them it shades only the pixels they left empty.
        if (kind == DrawKind::Mirror && sky) {
            DrawSky(commandBuffer, pass, view);
        }
        DrawKindPass(commandBuffer, pass, list, kind, view);
    }
}

// Draws the items of one kind in two ways. Opaque items with chunks are collected in Pieces and
// drawn at the end, sorted by distance; all others are drawn at once in list order, which keeps
// the order that blending depends on.
void Renderer::DrawKindPass(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass,
                            const std::vector<DrawItem>& list, DrawKind kind, const View& view) {
    // Opaque kinds overwrite what they cover, so their chunks may go nearest first: the depth
    // test then spares the pixels hidden behind them.
    const bool nearestFirst = !AreaLighting && (kind == DrawKind::Solid || kind == DrawKind::DoubleSided);
    Pieces.clear();
    for (const DrawItem& item : list) {
        if (item.Material.Kind != kind) {
            continue;
        }
        if (nearestFirst && item.ChunkCount > 0) {
            AddVisibleChunks(item, view);
            continue;
        }
        // A break must come before the state of the item is set, because the pass it opens starts
        // with nothing bound.
        BreakCommandBuffer(commandBuffer, pass);
        SetDepthRange(pass, item.Far);
        RenderItem(commandBuffer, pass, item, view);
    }
    DrawPieces(commandBuffer, pass, view);
}

// Turns the chunks of one item that can be seen into pieces. Pieces hold the item's address, so
// the list must not change until DrawPieces has run.
void Renderer::AddVisibleChunks(const DrawItem& item, const View& view) {
    const Qor::Matrix4x4 transform = ItemTransform(item, view);
    // The solid kind's pipelines cull back faces: chunks facing away whole need not be sent.
    const bool culled = item.Material.Kind == DrawKind::Solid && item.Primitive == Primitive::TriangleList;
    // Double-sided items and lines get no back-face test, because their back sides may be seen.
    const std::optional<BackFaceTest> backFaces = culled ? std::optional<BackFaceTest>(transform) : std::nullopt;
    for (const DrawChunk& chunk : std::span(item.Chunks, static_cast<std::size_t>(item.ChunkCount))) {
        if (BoxOutsideClip(transform, chunk.Min, chunk.Max) || (backFaces && backFaces->FacesAway(chunk))) {
            continue;
        }
        const float distance = SquaredDistanceToBox(view.Eye, chunk.Min, chunk.Max);
        // Joins a chunk to the previous piece if its vertices follow on directly: a piece from 0
        // with 300 and a chunk starting at 300 with 300 become one piece of 600. The piece keeps
        // the smaller distance.
        if (!Pieces.empty() && Pieces.back().Item == &item && Pieces.back().First + Pieces.back().Count == chunk.First) {
            Pieces.back().Count += chunk.Count;
            Pieces.back().Distance = std::min(Pieces.back().Distance, distance);
            continue;
        }
        // The last field is the position in the list at this moment, which DrawPieces uses to
        // settle equal distances.
        Pieces.push_back({&item, chunk.First, chunk.Count, distance, static_cast<std::int32_t>(Pieces.size())});
    }
}

void Renderer::DrawPieces(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass, const View& view) {
    // std::sort does not keep the order of equal elements, so Order decides ties; without it,
    // pieces at the same distance could change places from frame to frame.
    std::sort(Pieces.begin(), Pieces.end(), [](const ChunkPiece& a, const ChunkPiece& b) {
        return a.Distance != b.Distance ? a.Distance < b.Distance : a.Order < b.Order;
    });
    for (const ChunkPiece& piece : Pieces) {
        DrawItem range = *piece.Item;
        range.First = piece.First;
        range.Count = piece.Count;
        // The copy carries no chunks, so DrawItemRange draws exactly this range. With them it
        // would walk all the chunks of the item again for each piece.
        range.Chunks = nullptr;
        range.ChunkCount = 0;
        BreakCommandBuffer(commandBuffer, pass);
        SetDepthRange(pass, range.Far);
        RenderItem(commandBuffer, pass, range, view);
    }
    Pieces.clear();
}

// Matrices apply from left to right: model, then the pull in depth relative to the eye, then view
// and projection. An overlay item's Model already leads to clip space, so the view plays no part.
Qor::Matrix4x4 Renderer::ItemTransform(const DrawItem& item, const View& view) {
    if (item.Material.Kind == DrawKind::Overlay) {
        return item.Model;
    }
    return item.Model * DepthPull(view.Eye, static_cast<std::int32_t>(item.Primitive), item.Material.DepthOffset) *
           view.ViewProjection;
}

// Splits the depth buffer in two: near items use 0 to 0.5 and far ones 0.5 to 1. A far item at
// depth 0.2 is stored as 0.6 and a near one at 0.9 as 0.45, so near items win whatever their
// distances are.
void Renderer::SetDepthRange(SDL_GPURenderPass* pass, bool far) {
    if (Pass.DepthRangeSet && Pass.DepthRangeFar == far) {
        return;
    }
    SDL_GPUViewport viewport{0, 0, static_cast<float>(TargetWidth), static_cast<float>(TargetHeight), 0, 1};
    // A layer's rectangle must survive the change of range; only the depth limits below are
    // replaced.
    if (Pass.CustomViewport) {
        viewport = Pass.Viewport;
    }
    viewport.min_depth = far ? 0.5f : 0.0f;
    viewport.max_depth = far ? 1.0f : 0.5f;
    SDL_SetGPUViewport(pass, &viewport);
    Pass.DepthRangeSet = true;
    Pass.DepthRangeFar = far;
}

// Needs Sky to be set, which the callers check, since BindPanorama reads it. It works in any open
// pass whose sample count is in PassSampleCount.
void Renderer::DrawSky(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const View& view) {
    // The whole depth range, so that the far plane is 1 whichever half the items before used.
    SDL_GPUViewport viewport{0, 0, static_cast<float>(TargetWidth), static_cast<float>(TargetHeight), 0, 1};
    if (Pass.CustomViewport) {
        viewport = Pass.Viewport;
    }
    viewport.min_depth = 0;
    viewport.max_depth = 1;
    SDL_SetGPUViewport(pass, &viewport);
    // The viewport no longer matches the remembered half, so the next SetDepthRange must set it
    // again even for the same value.
    Pass.DepthRangeSet = false;
    BindPipeline(pass, {std::string(Programs::Sky), DrawKind::DoubleSided, 0, 1, PassSampleCount, 0, 0});
    // With an eye offset the view's own matrix is used; the one built from the camera's frame
    // serves only the view without an offset.
    Qor::Matrix4x4 directions = view.HasCamera && EyeOffset == 0 ? SkyDirections(view) : view.ClipToDirection;
    SDL_PushGPUVertexUniformData(commandBuffer, 0, &directions, sizeof directions);
    BindPanorama(pass, commandBuffer, Sky->SkyTexture, 0, view.Eye);
    DrawCalls += 1;
    Triangles += 1;
    SDL_DrawGPUPrimitives(pass, 3, 1, 0, 0);
}

// Makes the next item bind and push everything again. Viewport, scissor and depth range are not
// touched, because they survive a change of pipeline; BreakCommandBuffer, which loses those too,
// handles them itself.
void Renderer::ForgetBindings() {
    Pass.VertexBuffer = nullptr;
    Pass.Indexed = false;
    Pass.IndexTexture = nullptr;
    Pass.PaletteTexture = nullptr;
    Pass.Transform.reset();
    Pass.Fragment.reset();
}

// Serves both the sky, with a row shift of 0, and mirrors, which pass their own texture and the
// shift of their material.
void Renderer::BindPanorama(SDL_GPURenderPass* pass, SDL_GPUCommandBuffer* commandBuffer, std::int32_t texture,
                            float rowShift, const Qor::Vector3& camera) {
    // The panorama takes the samplers and the fragment uniforms over.
    Pass.IndexTexture = nullptr;
    Pass.PaletteTexture = nullptr;
    Pass.Fragment.reset();
    SDL_GPUTextureSamplerBinding samplers[2] = {{TextureOf(texture), PointClampSampler},
                                                {TextureOf(Sky->PaletteTexture), PointClampSampler}};
    SDL_BindGPUFragmentSamplers(pass, 0, samplers, 2);
    PanoramaUniforms uniforms;
    uniforms.WrapWidth = Sky->WrapWidth;
    uniforms.HorizonRow = Sky->HorizonRow;
    uniforms.PanoramaOffset = Sky->PanoramaOffset;
    uniforms.PanoramaHeight = Sky->PanoramaHeight;
    uniforms.TopColour = Sky->TopColour;
    uniforms.BottomColour = Sky->BottomColour;
    uniforms.RowShift = rowShift;
    uniforms.Sampling = Sky->Sampling;
    uniforms.Camera[0] = camera.X;
    uniforms.Camera[1] = camera.Y;
    uniforms.Camera[2] = camera.Z;
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, &uniforms, sizeof uniforms);
}

void Renderer::BindPipeline(SDL_GPURenderPass* pass, const PipelineKey& key) {
    // Consecutive items mostly share their pipeline: skip the cache look-up for them.
    if (Pass.Pipeline && Pass.PipelineKey == key) {
        return;
    }
    SDL_GPUGraphicsPipeline* pipeline = GetPipeline(key);
    Pass.PipelineKey = key;
    // Two keys may lead to the same pipeline. In that case nothing is bound again and the
    // remembered bindings stay valid.
    if (pipeline != Pass.Pipeline) {
        SDL_BindGPUGraphicsPipeline(pass, pipeline);
        Pass.Pipeline = pipeline;
        ForgetBindings();
    }
}

// Works in a fixed order: pipeline, mesh buffers, transform, textures and uniforms, then the draw.
// The pipeline comes first because binding a new one makes the pass forget the rest.
void Renderer::RenderItem(SDL_GPUCommandBuffer* commandBuffer, SDL_GPURenderPass* pass, const DrawItem& item,
                          const View& view) {
    const Material& material = item.Material;
    bool mirror = material.Kind == DrawKind::Mirror;
    // A mirror shows the panorama, so without a sky there is nothing to draw and BindPanorama
    // could not read its data.
    if (mirror && !Sky) {
        return;
    }
    // Items with an array class take the Enhanced programs, the others the palette or mirror one.
    std::optional<std::int32_t> arrayClass = Arrays.ArrayClassOf(item, EnhancedLook);
    std::string_view program = arrayClass ? Programs::Enhanced : mirror ? Programs::Mirror : PaletteProgramFor(item);
    BindPipeline(pass, {std::string(program), material.Kind, static_cast<std::int32_t>(item.Primitive), 0,
                        PassSampleCount, 0, material.Blend});
    BindMeshBuffers(pass, item.Buffer);
    Qor::Matrix4x4 transform = ItemTransform(item, view);
    if (arrayClass) {
        DrawEnhancedItem(commandBuffer, pass, item, transform, *arrayClass, view);
        return;
    }
    // Neighbouring items often share a matrix; the push is skipped if the value equals the last
    // one. Code that pushes another transform must reset Pass.Transform, as DrawEnhancedItem does.
    if (Pass.Transform != transform) {
        SDL_PushGPUVertexUniformData(commandBuffer, 0, &transform, sizeof transform);
        Pass.Transform = transform;
    }
    if (mirror) {
        BindPanorama(pass, commandBuffer, Sky->MirrorTexture, material.RowShift, view.Eye);
    } else {
        bool textured = material.Texture != -1;
        // A texture of -1 means plain tint: texture 0 still fills both slots, and the Textured
        // flag of 0 goes with it.
        SDL_GPUTexture* index = TextureOf(textured ? material.Texture : 0);
        SDL_GPUTexture* palette = TextureOf(textured ? material.Palette : 0);
        if (index != Pass.IndexTexture || palette != Pass.PaletteTexture) {
            SDL_GPUTextureSamplerBinding samplers[2] = {{index, PointRepeatSampler}, {palette, PointClampSampler}};
            SDL_BindGPUFragmentSamplers(pass, 0, samplers, 2);
            Pass.IndexTexture = index;
            Pass.PaletteTexture = palette;
        }
        FragmentUniforms uniforms{material.Tint, textured ? 1 : 0, material.Frames, item.Frame, 0};
        std::array<std::uint8_t, sizeof uniforms> bytes;
        std::memcpy(bytes.data(), &uniforms, sizeof uniforms);
        // Compared as raw bytes, so the push is skipped only if every field is the same.
        if (Pass.Fragment != bytes) {
            SDL_PushGPUFragmentUniformData(commandBuffer, 0, &uniforms, sizeof uniforms);
            Pass.Fragment = bytes;
        }
    }
    DrawItemRange(pass, item, transform);
}

// Draws only the chunks inside the clip volume, in as few calls as their order allows. With chunks
// of 300 from 0, 300, 600 and 900, of which the third is outside, the calls cover 0 to 599 and 900
// to 1199.
void Renderer::DrawItemRange(SDL_GPURenderPass* pass, const DrawItem& item, const Qor::Matrix4x4& transform) {
    const bool lines = item.Primitive == Primitive::LineList;
    if (item.ChunkCount == 0) {
        DrawRange(pass, item.First, item.Count, lines);
        return;
    }
    // Neighbouring chunks on screen go in one call.
    std::int32_t runFirst = 0;
    std::int32_t runCount = 0;
    for (const DrawChunk& chunk : std::span(item.Chunks, static_cast<std::size_t>(item.ChunkCount))) {
        if (BoxOutsideClip(transform, chunk.Min, chunk.Max)) {
            continue;
        }
        if (runCount > 0 && runFirst + runCount == chunk.First) {
            runCount += chunk.Count;
            continue;
        }
        if (runCount > 0) {
            DrawRange(pass, runFirst, runCount, lines);
        }
        runFirst = chunk.First;
        runCount = chunk.Count;
    }
    // The last run has no successor to trigger its draw, so it is sent here; if no chunk was
    // visible the count is 0 and nothing is drawn.
    if (runCount > 0) {
        DrawRange(pass, runFirst, runCount, lines);
    }
}

// FarLayer is passed as it stands at the moment of the call, so it has to be set before the items
// it is meant for. RenderFrame turns it off again after drawing a frame.
void Renderer::DrawChunked(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                           std::int32_t frame, std::span<const DrawChunk> chunks) {
    Queue.DrawChunked(buffer, first, count, material, frame, chunks, FarLayer);
}

// Walks the layers twice so that those marked 0 lie under the 2D overlay and those marked 1 over
// it; within each group they keep their queued order.
void Renderer::DrawOverlayLayers(SDL_GPUCommandBuffer*& commandBuffer) {
    for (const auto& layer : Queue.Layers()) {
        if (layer->AfterOverlay == 0) {
            DrawLayer(commandBuffer, *layer);
        }
    }
    DrawOverlayPass(commandBuffer);
    for (const auto& layer : Queue.Layers()) {
        if (layer->AfterOverlay == 1) {
            DrawLayer(commandBuffer, *layer);
        }
    }
}

// Keeps the colours drawn so far but clears the depth, so neither the scene nor an earlier layer
// can hide what this pass draws.
SDL_GPURenderPass* Renderer::BeginOverlayPass(SDL_GPUCommandBuffer* commandBuffer) {
    SDL_GPUColorTargetInfo colour{};
    colour.texture = ActiveTarget;
    colour.load_op = SDL_GPU_LOADOP_LOAD;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    // These passes draw with one sample, so their depth is the single-sampled target.
    SDL_GPUDepthStencilTargetInfo depth = DepthTargetInfo();
    depth.texture = DepthTarget;
    return BeginPass(commandBuffer, &colour, depth);
}

void Renderer::DrawOverlayPass(SDL_GPUCommandBuffer*& commandBuffer) {
    SDL_GPURenderPass* pass = BeginOverlayPass(commandBuffer);
    // An empty view is enough for placing overlay items, because ItemTransform returns their Model
    // without looking at it.
    DrawKindPass(commandBuffer, pass, Queue.MainList(), DrawKind::Overlay, View{});
    SDL_EndGPURenderPass(pass);
}

void Renderer::DrawLayer(SDL_GPUCommandBuffer*& commandBuffer, const OverlayLayer& layer) {
    SDL_GPURenderPass* pass = BeginOverlayPass(commandBuffer);
    // The layer's rectangle lands where the 2D overlay draws the same canvas rectangle.
    Rect pixels = Canvas::ToTargetPixels(layer.Rect, TargetWidth, TargetHeight, StereoMode);
    SDL_GPUViewport viewport{pixels.X, pixels.Y, pixels.Width, pixels.Height, 0, 1};
    // The origin is cut down to whole pixels and the size rounded up: an x of 10.6 becomes 10 and
    // a width of 99.2 becomes 100. Saturate keeps extreme values within what SDL_Rect can hold.
    SDL_Rect scissor{Saturate(std::trunc(viewport.x)), Saturate(std::trunc(viewport.y)),
                     Saturate(std::ceil(viewport.w)), Saturate(std::ceil(viewport.h))};
    SetViewportAndScissor(pass, viewport, scissor);
    // A layer has its own camera, so in stereo the shift for the current eye has to be applied to
    // it separately.
    View view = EyeOffset != 0 ? EyeView(layer.View, EyeOffset, StereoSeparation, StereoConvergence) : layer.View;
    const std::vector<DrawItem>& list = layer.OwnList == 1 ? layer.DrawList : Queue.MainList();
    // Only a layer that shows the main list gets the sky; one with its own list is drawn over what
    // is already there.
    DrawScene(commandBuffer, pass, list, view, layer.OwnList == 0 && Sky);
    SDL_EndGPURenderPass(pass);
}

// Starts the remembered state afresh, since a new pass has nothing bound, and records the targets
// for a possible split. Passes that draw items must begin here, or BreakCommandBuffer would resume
// with the wrong targets.
SDL_GPURenderPass* Renderer::BeginPass(SDL_GPUCommandBuffer* commandBuffer, const SDL_GPUColorTargetInfo* colour,
                                       const SDL_GPUDepthStencilTargetInfo& depth) {
    Pass = PassState{};
    if (colour) {
        Pass.Colour = *colour;
        // The remembered copy loads instead of clearing: a resumed pass must go on from the pixels
        // drawn before the break.
        Pass.Colour->load_op = SDL_GPU_LOADOP_LOAD;
    }
    Pass.Depth = depth;
    Pass.Depth.load_op = SDL_GPU_LOADOP_LOAD;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commandBuffer, colour, colour ? 1 : 0, &depth);
    CheckSdl(pass != nullptr, "SDL_BeginGPURenderPass");
    return pass;
}

// Records both values so that SetDepthRange and DrawSky keep the rectangle and a resumed pass can
// restore it.
void Renderer::SetViewportAndScissor(SDL_GPURenderPass* pass, const SDL_GPUViewport& viewport,
                                     const SDL_Rect& scissor) {
    SDL_SetGPUViewport(pass, &viewport);
    SDL_SetGPUScissor(pass, &scissor);
    Pass.Viewport = viewport;
    Pass.Scissor = scissor;
    Pass.CustomViewport = true;
}

// Submits the work recorded so far when Split says so and carries on in a new command buffer and
// pass. Both arguments are replaced, so callers must not keep copies of the old ones and must set
// an item's state only after the call.
void Renderer::BreakCommandBuffer(SDL_GPUCommandBuffer*& commandBuffer, SDL_GPURenderPass*& pass) {
    if (DeviceInfo.Backend != GpuBackend::Direct3D12) {
        return;
    }
    if (!Split.Next()) {
        return;
    }
    // Submitting this buffer also presents its image, so doing it midway would show an unfinished
    // frame.
    if (commandBuffer == SwapchainCommandBuffer) {
        throw Qor::InvalidOperationException("The swapchain's command buffer submitted before the frame's end");
    }
    SDL_EndGPURenderPass(pass);
    SDL_SubmitGPUCommandBuffer(commandBuffer);
    commandBuffer = SDL_AcquireGPUCommandBuffer(Device);
    CheckSdl(commandBuffer != nullptr, "SDL_AcquireGPUCommandBuffer");
    // A new command buffer starts without uniform data. The point lights are pushed only once per
    // frame, so they must be repeated here; the other blocks follow with the next item.
    SDL_PushGPUFragmentUniformData(commandBuffer, 1, PointLightBlock.data(),
                                   static_cast<Uint32>(PointLightBlock.size()));
    PassState kept = Pass;
    pass = SDL_BeginGPURenderPass(commandBuffer, kept.Colour ? &*kept.Colour : nullptr, kept.Colour ? 1 : 0,
                                  &kept.Depth);
    CheckSdl(pass != nullptr, "SDL_BeginGPURenderPass");
    // The new pass has neither viewport, pipeline nor bindings, so all that is marked as unset.
    // The recorded targets stay in Pass for the next break.
    Pass.DepthRangeSet = false;
    Pass.Pipeline = nullptr;
    ForgetBindings();
    if (kept.CustomViewport) {
        SetViewportAndScissor(pass, kept.Viewport, kept.Scissor);
    }
}

// Keeps the frame's statistics as well: 300 vertices count as one call and 100 triangles, while
// lines add only to the calls. For an indexed mesh, count and start refer to indices.
void Renderer::DrawPrimitives(SDL_GPURenderPass* pass, std::uint32_t vertexCount, std::uint32_t firstVertex,
                              bool lines, bool indexed) {
    DrawCalls += 1;
    if (!lines) {
        Triangles += static_cast<std::int32_t>(vertexCount / 3);
    }
    if (indexed) {
        SDL_DrawGPUIndexedPrimitives(pass, vertexCount, 1, firstVertex, 0, 0);
    } else {
        SDL_DrawGPUPrimitives(pass, vertexCount, 1, firstVertex, 0);
    }
}

// Has to run before DrawRange, which relies on Pass.Indexed from here to choose the kind of draw.
// A buffer number out of range throws at the first look-up.
void Renderer::BindMeshBuffers(SDL_GPURenderPass* pass, std::int32_t buffer) {
    SDL_GPUBuffer* vertices = VertexBuffers.at(static_cast<std::size_t>(buffer));
    if (vertices == Pass.VertexBuffer) {
        return;
    }
    SDL_GPUBufferBinding binding{vertices, 0};
    SDL_BindGPUVertexBuffers(pass, 0, &binding, 1);
    Pass.VertexBuffer = vertices;
    SDL_GPUBuffer* indices = IndexBuffers[static_cast<std::size_t>(buffer)];
    // Set even when there are no indices, so that a mesh without them does not inherit the setting
    // of the one before.
    Pass.Indexed = indices != nullptr;
    if (indices) {
        SDL_GPUBufferBinding indexBinding{indices, 0};
        SDL_BindGPUIndexBuffer(pass, &indexBinding, SDL_GPU_INDEXELEMENTSIZE_32BIT);
    }
}

void Renderer::DrawRange(SDL_GPURenderPass* pass, std::int32_t first, std::int32_t count, bool lines) {
    DrawPrimitives(pass, static_cast<Uint32>(count), static_cast<Uint32>(first), lines, Pass.Indexed);
}

// Leaves in FinalImage the texture that the copy to the screen and the screenshot read. At a gamma
// of 1 that is the drawn image itself and no pass is run.
void Renderer::GammaPass(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* output) {
    FinalImage = ActiveTarget;
    if (Gamma == 1.0f) {
        return;
    }
    if (!output) {
        // Without a swapchain image to write to, the result needs a texture of its own, because a
        // pass cannot sample the target it writes. It is made on first use and released with the
        // other sized targets.
        if (!GammaTarget) {
            GammaTarget = CreateTargetTexture(ColourFormat, TargetWidth, TargetHeight,
                                              SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, 1, 1);
        }
        output = GammaTarget;
    }
    SDL_GPURenderPass* pass = BeginScreenPass(commandBuffer, output, Programs::Gamma);
    SDL_GPUTextureSamplerBinding sampler{RenderTarget, LinearClampSampler};
    SDL_BindGPUFragmentSamplers(pass, 0, &sampler, 1);
    // The shader gets the reciprocal: a gamma of 2 is passed as 0.5. The other three values fill
    // up the block of 16 bytes.
    const float uniforms[4] = {1.0f / Gamma, 0, 0, 0};
    SDL_PushGPUFragmentUniformData(commandBuffer, 0, uniforms, sizeof uniforms);
    DrawPrimitives(pass, 3, 0, false);
    SDL_EndGPURenderPass(pass);
    FinalImage = output;
}

// Returns the ticks spent here. A window frame is just submitted, since acquiring the swapchain
// image already paces it. WaitEveryFrame waits for this frame's own fence. Off-screen frames wait
// for the previous one.
std::int64_t Renderer::SubmitFrame(SDL_GPUCommandBuffer* commandBuffer, bool hasSwapchainImage,
                                   std::int64_t& presentWait) {
    if (hasSwapchainImage && !WaitEveryFrame) {
        SDL_SubmitGPUCommandBuffer(commandBuffer);
        return 0;
    }
    std::int64_t start = Qor::Stopwatch::GetTimestamp();
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commandBuffer);
    CheckSdl(fence != nullptr, "SDL_SubmitGPUCommandBufferAndAcquireFence");
    if (WaitEveryFrame) {
        SDL_WaitForGPUFences(Device, true, &fence, 1);
        SDL_ReleaseGPUFence(Device, fence);
    } else {
        // Waiting for the frame before this one lets the CPU run at most one frame ahead of the
        // GPU. The fence of this frame is then kept for the next call, which releases it.
        if (FrameFence) {
            SDL_WaitForGPUFences(Device, true, &FrameFence, 1);
            SDL_ReleaseGPUFence(Device, FrameFence);
        }
        FrameFence = fence;
        presentWait += ElapsedTicks(start);
    }
    return ElapsedTicks(start);
}

// Takes the place of SubmitFrame for this frame: it records the download, submits the command
// buffer and blocks until the GPU is done, because the transfer buffer holds the pixels only then.
void Renderer::SaveScreenshot(SDL_GPUCommandBuffer* commandBuffer, const std::string& path) {
    // Four bytes per pixel without padding between rows: 640 by 480 needs 1,228,800 bytes.
    auto size = static_cast<Uint32>(TargetWidth) * static_cast<Uint32>(TargetHeight) * 4;
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    info.size = size;
    SDL_GPUTransferBuffer* download = SDL_CreateGPUTransferBuffer(Device, &info);
    CheckSdl(download != nullptr, "SDL_CreateGPUTransferBuffer");
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commandBuffer);
    SDL_GPUTextureRegion region{};
    region.texture = FinalImage;
    region.w = static_cast<Uint32>(TargetWidth);
    region.h = static_cast<Uint32>(TargetHeight);
    region.d = 1;
    SDL_GPUTextureTransferInfo destination{};
    destination.transfer_buffer = download;
    SDL_DownloadFromGPUTexture(pass, &region, &destination);
    SDL_EndGPUCopyPass(pass);
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commandBuffer);
    if (fence) {
        SDL_WaitForGPUFences(Device, true, &fence, 1);
        SDL_ReleaseGPUFence(Device, fence);
    }
    Qor::Formats::ByteVector pixels(size);
    void* mapped = fence ? SDL_MapGPUTransferBuffer(Device, download, false) : nullptr;
    if (mapped) {
        std::memcpy(pixels.data(), mapped, size);
        SDL_UnmapGPUTransferBuffer(Device, download);
        // The image has the channel order of ColourFormat, which may follow the swapchain, so the
        // bytes are brought into one fixed order before writing.
        ToRgbaOrder(ColourFormat, pixels);
    }
    // Released before the check below, so that a failed download gives the buffer back too. The
    // file is written only after the check.
    SDL_ReleaseGPUTransferBuffer(Device, download);
    CheckSdl(fence != nullptr && mapped != nullptr, "SDL_DownloadFromGPUTexture");
    WriteBmp(path, TargetWidth, TargetHeight, pixels);
}

} // namespace Qor::Engine::Render
