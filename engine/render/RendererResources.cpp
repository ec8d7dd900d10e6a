// Meshes, vertex updates, index and palette textures, render targets, the shared upload area,
// the release of a screen's resources, the queueing calls and the canvas queries.

#include "engine/platform/Window.h"
#include "engine/render/Canvas.h"
#include "engine/render/IndexTexels.h"
#include "engine/render/StagingRing.h"
#include "engine/render/Renderer.h"
#include "engine/render/SharedVertices.h"
#include "runtime/core/Exceptions.h"

#include <SDL3/SDL_stdinc.h>

#include <cstring>
#include <limits>

namespace Qor::Engine::Render {
namespace {

// Creates, updates and releases the renderer's GPU resources, which callers address by ids that
// are positions in the texture and vertex buffer lists. Data reaches the GPU through a staged area
// and a recorded copy, except for vertex updates, which wait in a transfer buffer of their own.
// White, Opaque and Arrays hold facts about the contents and must be told of each change, since
// program choice depends on them. Mark notes the list lengths and ReleaseSince later cuts the
// lists back to them. The draw calls only forward to the queue, and the canvas queries work from
// the current target and window.
constexpr std::size_t PaletteBytes = 1024;

std::uint32_t VertexBytes(std::size_t count) {
    // Multiplied in 64 bits so that the product cannot wrap before the check. At 24 bytes a
    // vertex, 200 million vertices would make 4.8 billion bytes, above the 32-bit limit, and
    // throw.
    std::uint64_t bytes = static_cast<std::uint64_t>(count) * sizeof(Vertex);
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        Qor::ThrowOutOfRange();
    }
    return static_cast<std::uint32_t>(bytes);
}

} // namespace

// Stores equal vertices once when that saves space. A quad given as two triangles has 6 vertices
// but 4 distinct ones, so 4 are stored with 6 indices; a list without repeats is stored as it is,
// with no index buffer.
std::int32_t Renderer::CreateMesh(std::span<const Vertex> vertices) {
    const SharedVertices shared = ShareVertices(vertices);
    const bool indexed = shared.Vertices.size() < vertices.size();
    // This span may point into the shared list, which therefore has to outlive the upload below.
    const std::span<const Vertex> stored = indexed ? std::span<const Vertex>(shared.Vertices) : vertices;
    std::uint32_t size = VertexBytes(stored.size());
    std::int32_t id = AddVertexBuffer(size);
    UploadToBuffer(VertexBuffers[static_cast<std::size_t>(id)],
                   {reinterpret_cast<const std::uint8_t*>(stored.data()), size});
    if (indexed) {
        // IndexBuffers runs parallel to VertexBuffers under the same id; ReleaseSince accepts a
        // null entry for a mesh without indices.
        IndexBuffers[static_cast<std::size_t>(id)] = CreateIndexBuffer(shared.Indices);
    }
    // Each place of the list holds its vertex's equal, so the list's white run is the mesh's.
    White.Written(id, vertices);
    return id;
}

// Writes from the start of the buffer, which must be large enough for the bytes. Empty input
// returns before anything is staged.
void Renderer::UploadToBuffer(SDL_GPUBuffer* buffer, Qor::Formats::ByteSpan bytes) {
    if (bytes.empty()) {
        return;
    }
    StagedBytes staged = Stage(bytes);
    SDL_GPUTransferBufferLocation source{staged.Transfer, staged.Offset};
    SDL_GPUBufferRegion region{buffer, 0, static_cast<Uint32>(bytes.size())};
    SDL_UploadToGPUBuffer(staged.Pass, &source, &region, false);
    // Comes after the copy is recorded, because the copy refers to the staged transfer buffer.
    ReleaseOneOff(staged);
}

// Indices are 32 bits wide, so 6 of them take 24 bytes, and draws must bind the buffer with that
// element size. The caller owns the result.
SDL_GPUBuffer* Renderer::CreateIndexBuffer(std::span<const std::uint32_t> indices) {
    SDL_GPUBufferCreateInfo info{};
    info.usage = SDL_GPU_BUFFERUSAGE_INDEX;
    info.size = static_cast<Uint32>(indices.size_bytes());
    SDL_GPUBuffer* buffer = SDL_CreateGPUBuffer(Device, &info);
    CheckSdl(buffer != nullptr, "SDL_CreateGPUBuffer");
    UploadToBuffer(buffer, {reinterpret_cast<const std::uint8_t*>(indices.data()), indices.size_bytes()});
    return buffer;
}

// Works only for ids that have an entry in BufferUploads; others throw. The GPU buffer is not
// touched here: the bytes are left in the transfer buffer and PendingBytes records how many await
// copying.
void Renderer::UpdateVertices(std::int32_t id, std::span<const Vertex> vertices) {
    auto found = BufferUploads.find(id);
    if (found == BufferUploads.end()) {
        throw std::out_of_range(Qor::Messages::KeyNotFound);
    }
    BufferUpload& upload = found->second;
    std::uint32_t size = VertexBytes(vertices.size());
    // The capacity is fixed, so a larger list is refused before the old contents or the pending
    // count change.
    if (size > upload.CapacityBytes) {
        Qor::ThrowOutOfRange();
    }
    // Cycling lets SDL hand out fresh storage while the GPU still reads the old. Earlier contents
    // cannot be relied on afterwards, so the list is written whole from the start.
    void* mapped = SDL_MapGPUTransferBuffer(Device, upload.Transfer, true);
    CheckSdl(mapped != nullptr, "SDL_MapGPUTransferBuffer");
    // An empty span may have a null pointer, which memcpy must not be given.
    if (size > 0) {
        std::memcpy(mapped, vertices.data(), size);
    }
    SDL_UnmapGPUTransferBuffer(Device, upload.Transfer);
    upload.PendingBytes = static_cast<std::int32_t>(size);
    // PaletteProgramFor relies on this record; left stale, it could choose the white program for
    // vertices that are now coloured.
    White.Written(id, vertices);
}

// Takes one byte per texel, row after row, and ignores bytes beyond width times height. The size
// check also rejects zero and negative sides, whose product is meaningless.
std::int32_t Renderer::CreateIndexTexture(std::int32_t width, std::int32_t height, Qor::Formats::ByteSpan indices) {
    std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || indices.size() < needed) {
        Qor::ThrowOutOfRange();
    }
    SDL_GPUTexture* texture = CreateTexture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, width, height);
    // Read before the push, so the id is the position the texture is about to take.
    auto id = static_cast<std::int32_t>(Textures.size());
    Textures.push_back(texture);
    // The GPU texture has four bytes per texel, so the indices are expanded first: 64 by 64 means
    // 4096 bytes in and 16384 uploaded. The two records below get the plain indices.
    UploadTextureRegion(texture, width, height, IndexTexels(indices.first(needed)));
    Opaque.Written(id, width, height, indices.first(needed));
    Arrays.StoreTextureData(id, width, height, indices.first(needed));
    return id;
}

std::int32_t Renderer::CreatePaletteTexture(Qor::Formats::ByteSpan palette) {
    if (palette.size() < PaletteBytes) {
        Qor::ThrowOutOfRange();
    }
    // 256 colours of 4 bytes in a single row make up the 1024 bytes required above.
    std::int32_t id = CreateRgbaTexture(256, 1, palette.first(PaletteBytes));
    Arrays.StorePaletteData(id, palette.first(PaletteBytes));
    return id;
}

void Renderer::UpdateIndexTexture(std::int32_t id, std::int32_t width, std::int32_t height,
                                  Qor::Formats::ByteSpan bytes) {
    // An unknown id throws here, before any data is read or changed.
    SDL_GPUTexture* texture = TextureOf(id);
    // Index textures are given 1 byte per texel, palette (RGBA) textures 4.
    const bool indices = Arrays.HasTextureData(id);
    std::size_t texelBytes = indices ? 1 : 4;
    // A 64 by 64 index image needs 4096 bytes, and a 256 by 1 palette needs 1024.
    std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * texelBytes;
    if (width <= 0 || height <= 0 || bytes.size() < needed) {
        Qor::ThrowOutOfRange();
    }
    if (indices) {
        UploadTextureRegion(texture, width, height, IndexTexels(bytes.first(needed)));
    } else {
        UploadTextureRegion(texture, width, height, bytes.first(needed));
    }
    Opaque.Updated(id, width, height, bytes.first(needed));
    // The arrays take in texture data as well, so they are refreshed along with the texture
    // itself.
    Arrays.RefreshArraysOf(*this, id, width, height, bytes.first(needed));
}

// The index texture is made first because a replacement image is attached by its id. It remains in
// place whether or not a replacement is found.
std::int32_t Renderer::UploadIndexedTexture(const ReplacementImageSource& source, const std::string& name,
                                            const Qor::Formats::Texture& texture, Qor::Formats::ByteSpan palette,
                                            std::int32_t paletteId) {
    std::int32_t id = CreateIndexTexture(texture.Width, texture.Height, texture.Pixels);
    ApplyModImage(source, name, texture, palette, id, paletteId);
    return id;
}

void Renderer::ApplyModImage(const ReplacementImageSource& source, const std::string& name,
                             const Qor::Formats::Texture& texture, Qor::Formats::ByteSpan palette,
                             std::int32_t textureId, std::int32_t paletteId) {
    std::optional<ReplacementImage> image = FindOverlayReplacement(source, name, texture, palette);
    // Finding no replacement is a normal outcome and leaves the texture as it was.
    if (image) {
        UploadRgbaImage(textureId, paletteId, image->Width, image->Height, std::move(image->Rgba));
    }
}

SDL_GPUTexture* Renderer::CreateTargetTexture(SDL_GPUTextureFormat format, std::int32_t width, std::int32_t height,
                                              SDL_GPUTextureUsageFlags usage, std::int32_t levels,
                                              std::int32_t samples) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = static_cast<Uint32>(width);
    info.height = static_cast<Uint32>(height);
    info.layer_count_or_depth = 1;
    info.num_levels = static_cast<Uint32>(levels);
    // Follows the same mapping as SdlSampleCount, since SDL requires a pipeline and its target to
    // have equal sample counts.
    info.sample_count = samples == 4 ? SDL_GPU_SAMPLECOUNT_4
                        : samples == 2 ? SDL_GPU_SAMPLECOUNT_2
                                       : SDL_GPU_SAMPLECOUNT_1;
    SDL_GPUTexture* texture = SDL_CreateGPUTexture(Device, &info);
    CheckSdl(texture != nullptr, "SDL_CreateGPUTexture");
    return texture;
}

// Expects tightly packed rows, because the row length is left at zero. The other zeroed fields
// select the top left corner of mip level 0 in layer 0.
void Renderer::UploadTextureRegion(SDL_GPUTexture* texture, std::int32_t width, std::int32_t height,
                                   Qor::Formats::ByteSpan bytes) {
    StagedBytes staged = Stage(bytes);
    SDL_GPUTextureTransferInfo source{};
    source.transfer_buffer = staged.Transfer;
    source.offset = staged.Offset;
    SDL_GPUTextureRegion region{};
    region.texture = texture;
    region.w = static_cast<Uint32>(width);
    region.h = static_cast<Uint32>(height);
    region.d = 1;
    SDL_UploadToGPUTexture(staged.Pass, &source, &region, false);
    ReleaseOneOff(staged);
}

// Returns mapped memory for writing, which the caller must unmap. Sizes above StagingRingSize get
// a buffer of their own, and the final true tells the caller that it is not the shared one;
// smaller sizes reuse a shared buffer that grows when needed.
UploadArea Renderer::MapUploadArea(std::uint32_t size) {
    if (size > StagingRingSize) {
        SDL_GPUTransferBuffer* own = CreateUploadBuffer(size);
        auto* mapped = static_cast<std::uint8_t*>(SDL_MapGPUTransferBuffer(Device, own, false));
        if (!mapped) {
            // Released before the failure is reported, as nothing else holds this buffer.
            SDL_ReleaseGPUTransferBuffer(Device, own);
            CheckSdl(false, "SDL_MapGPUTransferBuffer");
        }
        return {{mapped, size}, own, true};
    }
    if (SharedUploadCapacity < size || !SharedUploadBuffer) {
        // The minimum of 1 keeps a request for zero bytes from asking for an empty buffer.
        std::uint32_t capacity = Staging::SharedAreaCapacity(SharedUploadCapacity, std::max<std::uint32_t>(size, 1));
        if (SharedUploadBuffer) {
            SDL_ReleaseGPUTransferBuffer(Device, SharedUploadBuffer);
            // Cleared before the new buffer is made, so that an exception there leaves no pointer
            // to the released one.
            SharedUploadBuffer = nullptr;
            SharedUploadCapacity = 0;
        }
        SharedUploadBuffer = CreateUploadBuffer(capacity);
        SharedUploadCapacity = capacity;
    }
    // Earlier copies may still be reading this buffer, so it is cycled; the buffer made above for
    // one use is new and needs no cycling.
    auto* mapped = static_cast<std::uint8_t*>(SDL_MapGPUTransferBuffer(Device, SharedUploadBuffer, true));
    CheckSdl(mapped != nullptr, "SDL_MapGPUTransferBuffer");
    return {{mapped, size}, SharedUploadBuffer, false};
}

ResourceMark Renderer::Mark() const {
    return {static_cast<std::int32_t>(Textures.size()), static_cast<std::int32_t>(VertexBuffers.size())};
}

// Releases what was added after the mark, newest first. With 10 textures at the mark and 14 now,
// ids 13 down to 10 go and 0 to 9 stay valid.
void Renderer::ReleaseSince(const ResourceMark& mark) {
    // Recorded uploads may still name these resources, so they are sent first and the GPU is then
    // left to finish.
    FlushUploads();
    SDL_WaitForGPUIdle(Device);
    Arrays.ReleaseArraysSince(*this, mark.TextureCount);
    Opaque.ReleaseFrom(mark.TextureCount);
    // A negative mark becomes 0; cast directly, it would turn into a huge number and nothing would
    // be released.
    auto textureMark = static_cast<std::size_t>(std::max(mark.TextureCount, 0));
    while (Textures.size() > textureMark) {
        SDL_ReleaseGPUTexture(Device, Textures.back());
        Textures.pop_back();
    }
    auto bufferMark = static_cast<std::size_t>(std::max(mark.BufferCount, 0));
    White.ReleaseFrom(static_cast<std::int32_t>(bufferMark));
    while (VertexBuffers.size() > bufferMark) {
        // Taken before the pop, while the last position is still this buffer's id, which is also
        // its key in BufferUploads.
        auto id = static_cast<std::int32_t>(VertexBuffers.size() - 1);
        SDL_ReleaseGPUBuffer(Device, VertexBuffers.back());
        VertexBuffers.pop_back();
        if (IndexBuffers.back()) {
            SDL_ReleaseGPUBuffer(Device, IndexBuffers.back());
        }
        // Popped even when null, to keep both lists the same length.
        IndexBuffers.pop_back();
        if (auto upload = BufferUploads.find(id); upload != BufferUploads.end()) {
            SDL_ReleaseGPUTransferBuffer(Device, upload->second.Transfer);
            BufferUploads.erase(upload);
        }
    }
    // These are reset whatever the mark, so sky and area lighting must be set again afterwards.
    Sky.reset();
    Background = BackgroundMode::Sky;
    AreaLighting.reset();
}

SDL_GPUTexture* Renderer::TextureOf(std::int32_t id) const {
    // The sign is tested first, as a negative id would change its value in the cast.
    if (id < 0 || static_cast<std::size_t>(id) >= Textures.size()) {
        Qor::ThrowOutOfRange();
    }
    return Textures[static_cast<std::size_t>(id)];
}

void Renderer::Draw(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material,
                    std::int32_t frame) {
    // FarLayer is read at the time of the call, so it has to be set before the draws it should
    // affect.
    Queue.Draw(buffer, first, count, material, frame, FarLayer);
}

void Renderer::DrawTransformed(std::int32_t buffer, std::int32_t first, std::int32_t count,
                               const Material& material, std::int32_t frame, const Qor::Matrix4x4& model) {
    Queue.DrawTransformed(buffer, first, count, material, frame, model, FarLayer);
}

void Renderer::DrawLines(std::int32_t buffer, std::int32_t first, std::int32_t count, const Material& material) {
    Queue.DrawLines(buffer, first, count, material, FarLayer);
}

void Renderer::PushOverlayLayer(const View& view, const Rect& rect, std::int32_t ownList,
                                std::int32_t afterOverlay) {
    Queue.PushOverlayLayer(view, rect, ownList, afterOverlay);
}

void Renderer::DrawImage(std::int32_t texture, std::int32_t palette, Qor::Vector2 textureSize, const Rect& source,
                         const Rect& destination, const Colour& colour) {
    // Unlike the mesh and line draws, the image, rectangle and quad calls pass no FarLayer.
    Queue.DrawImage(texture, palette, textureSize, source, destination, colour);
}

void Renderer::FillRect(const Rect& rect, const Colour& colour) {
    Queue.FillRect(rect, colour);
}

void Renderer::FillRectAdditive(const Rect& rect, const Colour& colour) {
    Queue.FillRectAdditive(rect, colour);
}

void Renderer::DrawRectOutline(const Rect& rect, float thickness, const Colour& colour) {
    Queue.DrawRectOutline(rect, thickness, colour);
}

void Renderer::AddQuad(const Rect& destination, Qor::Vector2 corner1, Qor::Vector2 corner2,
                       const Material& material) {
    Queue.AddQuad(destination, corner1, corner2, material);
}

float Renderer::GetAspectRatio() const {
    // Uses the render target's size rather than the window's, so the two may differ in shape.
    return Canvas::AspectRatio(TargetWidth, TargetHeight, StereoMode);
}

Rect Renderer::GetCanvasRect() const {
    Platform::WindowSize size = Window.GetSize();
    Platform::TouchRect safe = Window.GetSafeArea();
    // The full canvas width is aspect ratio times height: 1.5 with a height of 600 would give 900.
    // Window and safe area are read on each call, so a resize shows at once.
    return Canvas::SafeRect(GetAspectRatio() * Canvas::Height,
                            {static_cast<float>(size.Width), static_cast<float>(size.Height), safe.X, safe.Y,
                             safe.Width, safe.Height});
}

Qor::Vector2 Renderer::WindowToCanvas(Qor::Vector2 position) const {
    int width = 0;
    int height = 0;
    // This size is in window coordinates, not pixels, and the position must be in the same units.
    // Only the height enters the conversion.
    SDL_GetWindowSize(Window.Handle(), &width, &height);
    return Canvas::FromWindow(position, height);
}

} // namespace Qor::Engine::Render
