/*
 * Builds mip-mapped RGBA array textures from stored index textures and palettes, or from explicit
 * RGBA images, and tracks them by ArrayKey. Keys gather in ReservedArrays, UploadReserved turns
 * them into PendingArrays, and UploadPendingArrays expands those into ExpandScratch, copies the
 * bytes to a mapped upload area and issues the level uploads. RefreshArraysOf sends existing
 * textures down the same path to rewrite them in place. Removal collects keys in StaleArrays first
 * and lets ReleaseStaleArrays drop them. Texture and palette data must be stored before a key is
 * reserved, because CanExpand turns away a key that has none.
 */
#include "engine/render/TextureArrays.h"

#include "runtime/core/Exceptions.h"
#include "runtime/imaging/Imaging.h"
#include "runtime/threading/Parallel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace Qor::Engine::Render {
namespace {

constexpr std::int32_t LitClass = TextureArrays::LitClass;
constexpr std::int32_t EnhancedClass = TextureArrays::EnhancedClass;
constexpr std::int32_t OverlayPaletteClass = TextureArrays::OverlayPaletteClass;
constexpr std::int32_t OverlayReplacementClass = TextureArrays::OverlayReplacementClass;

// An id may stand on either side of a key, so a changed palette finds its arrays just as a changed
// index texture does.
bool Uses(const ArrayKey& key, std::int32_t id) {
    return key.Texture == id || key.Palette == id;
}

bool AtOrAbove(const ArrayKey& key, std::int32_t mark) {
    return key.Texture >= mark || key.Palette >= mark;
}

// Returns a reference into the map, so it must not be held across an erase of that entry.
template <typename Map, typename Key>
const auto& FindOrThrow(const Map& map, const Key& key) {
    auto found = map.find(key);
    if (found == map.end()) {
        ThrowOutOfRange();
    }
    return found->second;
}

} // namespace

void TextureArrays::StoreTextureData(std::int32_t id, std::int32_t width, std::int32_t height,
                                     Formats::ByteSpan pixels) {
    // The pixels are copied, so the caller's span need not outlive the call; data already held
    // under the id is replaced.
    TextureData[id] = {width, height, Formats::ByteVector(pixels.begin(), pixels.end())};
}

void TextureArrays::StorePaletteData(std::int32_t id, Formats::ByteSpan palette) {
    PaletteData[id] = Formats::ByteVector(palette.begin(), palette.end());
}

// Tells beforehand whether ArrayImageSize would succeed with a usable layer size. It does not
// compare byte counts with the dimensions; ExpandArrayImage does that and throws.
bool TextureArrays::CanExpand(const ArrayKey& key) const {
    if (key.Layers < 1) {
        return false;
    }
    if (auto image = RgbaImages.find(key); image != RgbaImages.end()) {
        return image->second.Width > 0 && image->second.TotalHeight / key.Layers > 0;
    }
    auto texture = TextureData.find(key.Texture);
    if (texture == TextureData.end() || !PaletteData.contains(key.Palette)) {
        return false;
    }
    // The height must divide evenly among the layers: 256 rows make 4 layers of 64, while 3 layers
    // are refused because one row would be left over.
    const IndexImage& image = texture->second;
    // An empty layer could not become a texture.
    return image.Height % key.Layers == 0 && image.Width > 0 && image.Height > 0;
}

// An explicit image is looked up before the index texture, so a replacement may have a different
// size from the texture it stands in for.
TextureArrays::ImageSize TextureArrays::ArrayImageSize(const ArrayKey& key) const {
    if (key.Layers < 1) {
        ThrowOutOfRange();
    }
    if (auto image = RgbaImages.find(key); image != RgbaImages.end()) {
        return {image->second.Width, image->second.TotalHeight / key.Layers};
    }
    const IndexImage& image = FindOrThrow(TextureData, key.Texture);
    return {image.Width, image.Height / key.Layers};
}

std::uint64_t TextureArrays::ArrayBytes(const ArrayKey& key) const {
    ImageSize size = ArrayImageSize(key);
    return static_cast<std::uint64_t>(key.Layers) *
           static_cast<std::uint64_t>(Imaging::MipChainSize(size.Width, size.Height));
}

// Passes silently over keys without usable data and keys that already have an array. The set
// merges repeated requests, so one key is uploaded once however many draws need it.
void TextureArrays::Reserve(const ArrayKey& key) {
    if (CanExpand(key) && !ArrayTextures.contains(key)) {
        ReservedArrays.insert(key);
    }
}

void TextureArrays::ReserveArrayLayer(const Material& material) {
    // Mirror and overlay materials never get an array this way; overlays with a replacement image
    // are reserved by ReserveDrawListArrays instead.
    if (material.Texture == -1 || material.Shading == 0 || material.Kind == DrawKind::Mirror ||
        material.Kind == DrawKind::Overlay) {
        return;
    }
    Reserve(KeyOf(material));
}

void TextureArrays::AddArrayImage(IArrayDevice& device, const Material& material, std::int32_t width,
                                  std::int32_t layerHeight, Formats::ByteVector pixels) {
    ArrayKey key = KeyOf(material);
    // The full height is stored and ArrayImageSize divides it again: layers of 64 rows with 4
    // layers give 256 here and 64 there.
    RgbaImages[key] = {width, layerHeight * key.Layers, std::move(pixels)};
    // An array made from the previous image is released at once. Reserve ignores keys that still
    // have an array, so keeping it would block the new image from being uploaded.
    if (ArrayTextures.contains(key)) {
        StaleArrays.push_back(key);
        ReleaseStaleArrays(device);
    }
}

void TextureArrays::UploadRgbaImage(IArrayDevice& device, std::int32_t texture, std::int32_t palette,
                                    std::int32_t width, std::int32_t height, Formats::ByteVector pixels) {
    // Membership in this set makes ArrayClassOf choose the replacement class and keeps
    // RefreshArraysOf from discarding the image when the underlying texture changes.
    RgbaOverlayKeys.insert({texture, palette, 1});
    Material material;
    material.Texture = texture;
    material.Palette = palette;
    material.Frames = 1;
    material.Kind = DrawKind::Overlay;
    AddArrayImage(device, material, width, height, std::move(pixels));
}

// The kind is tested before the shading, so an overlay's class never depends on its Shading value.
std::optional<std::int32_t> TextureArrays::ArrayClassOf(const DrawItem& item, bool enhancedLook) const {
    const Material& material = item.Material;
    if (material.Kind == DrawKind::Mirror) {
        return std::nullopt;
    }
    if (material.Kind == DrawKind::Overlay) {
        if (!enhancedLook) {
            return std::nullopt;
        }
        return RgbaOverlayKeys.contains(KeyOf(material)) ? OverlayReplacementClass : OverlayPaletteClass;
    }
    // Line lists with shading 1 fail this test and fall through to EnhancedClass below.
    if (material.Shading == 1 && item.Primitive != Primitive::LineList) {
        return LitClass;
    }
    if (material.Shading != 0) {
        return EnhancedClass;
    }
    return std::nullopt;
}

void TextureArrays::ReserveDrawListArrays(const std::vector<DrawItem>& list, bool enhancedLook) {
    for (const DrawItem& item : list) {
        if (item.Material.Texture == -1) {
            continue;
        }
        std::optional<std::int32_t> arrayClass = ArrayClassOf(item, enhancedLook);
        // Overlays drawn through their palette have a class but are given no array, so they are
        // left out here.
        if (arrayClass && *arrayClass != OverlayPaletteClass) {
            Reserve(KeyOf(item.Material));
        }
    }
}

void TextureArrays::UploadReserved(IArrayDevice& device, SDL_GPUCopyPass* pass) {
    for (const ArrayKey& key : ReservedArrays) {
        PendingArrays.push_back({key, nullptr});
    }
    // Cleared before the upload starts, so a batch that throws is not retried by itself; its keys
    // have to be reserved again.
    ReservedArrays.clear();
    try {
        UploadPendingArrays(device, pass);
    } catch (...) {
        // Entries left behind would be uploaded again along with the next batch.
        PendingArrays.clear();
        throw;
    }
    // Textures become visible to ArrayTextureFor only after the whole batch has been uploaded
    // without an exception.
    for (const PendingArray& entry : PendingArrays) {
        ArrayTextures[entry.Key] = entry.Texture;
    }
    PendingArrays.clear();
}

// Packs entries greedily in their given order. With sizes 3000000, 1000000 and 500000 the first
// two total 4000000 and fit in ChunkBytes, but the third would make 4500000, so the result is [0,
// 2) and [2, 3). The first entry of a chunk is taken without a size test, which ensures progress
// and leaves an oversized entry alone.
std::vector<TextureArrays::Chunk> TextureArrays::SplitChunks(std::span<const std::uint64_t> entryBytes) {
    std::vector<Chunk> chunks;
    std::size_t i = 0;
    while (i < entryBytes.size()) {
        Chunk chunk{i, i + 1};
        std::uint64_t bytes = entryBytes[i];
        while (chunk.End < entryBytes.size() && bytes + entryBytes[chunk.End] <= ChunkBytes) {
            bytes += entryBytes[chunk.End];
            ++chunk.End;
        }
        chunks.push_back(chunk);
        i = chunk.End;
    }
    return chunks;
}

SDL_GPUTexture* TextureArrays::CreateArrayTexture(IArrayDevice& device, const ArrayKey& key) {
    ImageSize size = ArrayImageSize(key);
    SDL_GPUTexture* texture = device.CreateArrayTexture(size.Width, size.Height, key.Layers,
                                                        Imaging::MipCount(size.Width, size.Height));
    // RefreshArraysOf compares this recorded size with the new data to decide whether the texture
    // can be reused.
    ArraySizes[texture] = size;
    return texture;
}

// Works in two passes over PendingArrays: the first fills the upload area, the second issues the
// uploads that read from it. Both must go through entries, layers and levels in the same order,
// since the second recomputes its offsets instead of storing them.
void TextureArrays::UploadPendingArrays(IArrayDevice& device, SDL_GPUCopyPass* pass) {
    std::vector<std::uint64_t> sizes;
    for (const PendingArray& entry : PendingArrays) {
        sizes.push_back(ArrayBytes(entry.Key));
    }
    std::uint64_t total = std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0});
    // The sum is kept in 64 bits so that it cannot wrap before this test; the area size and the
    // upload offsets are 32 bits wide.
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        ThrowOutOfRange();
    }
    UploadArea area = device.MapUploadArea(static_cast<std::uint32_t>(total));
    try {
        std::uint64_t offset = 0;
        for (const Chunk& chunk : SplitChunks(sizes)) {
            std::uint64_t bytes = std::accumulate(sizes.begin() + static_cast<std::ptrdiff_t>(chunk.Start),
                                                  sizes.begin() + static_cast<std::ptrdiff_t>(chunk.End),
                                                  std::uint64_t{0});
            // The scratch buffer only grows and is reused between chunks and batches. It must be
            // resized before ExpandChunk hands out spans, because a resize can move the storage.
            if (ExpandScratch.size() < bytes) {
                ExpandScratch.resize(static_cast<std::size_t>(bytes), 0);
            }
            ExpandChunk(chunk.Start, chunk.End);
            std::memcpy(area.Bytes.data() + offset, ExpandScratch.data(), static_cast<std::size_t>(bytes));
            offset += bytes;
        }
    } catch (...) {
        // A failed expansion must still unmap the area, and a one-off area has no later user, so
        // it is released here too.
        device.UnmapUploadArea(area);
        if (area.OneOff) {
            device.ReleaseUploadArea(area);
        }
        throw;
    }
    device.UnmapUploadArea(area);

    std::uint32_t offset = 0;
    for (PendingArray& entry : PendingArrays) {
        // Null marks a new key from UploadReserved; a refresh supplies the existing texture, whose
        // handle then stays the same.
        if (entry.Texture == nullptr) {
            entry.Texture = CreateArrayTexture(device, entry.Key);
        }
        ImageSize size = ArrayImageSize(entry.Key);
        std::int32_t levels = Imaging::MipCount(size.Width, size.Height);
        for (std::int32_t layer = 0; layer < entry.Key.Layers; ++layer) {
            std::int32_t w = size.Width;
            std::int32_t h = size.Height;
            for (std::int32_t level = 0; level < levels; ++level) {
                device.UploadLevel(pass, area, offset, entry.Texture, level, layer, w, h);
                // Steps over one RGBA level of 4 bytes per texel. An 8x2 layer has levels 8x2,
                // 4x1, 2x1 and 1x1, taking 64 + 16 + 8 + 4 = 92 bytes, so the next layer starts 92
                // bytes on. The clamp to 1 keeps the shorter side from reaching zero.
                offset += static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h) * 4;
                w = std::max(1, w / 2);
                h = std::max(1, h / 2);
            }
        }
    }
    if (area.OneOff) {
        device.ReleaseUploadArea(area);
    }
    // Swapping with an empty vector frees the memory, which clear() would not. Width and
    // TotalHeight stay, so size queries for the key still work.
    for (const PendingArray& entry : PendingArrays) {
        if (auto image = RgbaImages.find(entry.Key); image != RgbaImages.end()) {
            Formats::ByteVector().swap(image->second.Pixels);
        }
    }
}

void TextureArrays::ExpandChunk(std::size_t start, std::size_t end) {
    // A lone entry is expanded on the calling thread, with no offsets to work out.
    if (end - start == 1) {
        ExpandArrayImage(PendingArrays[start].Key, ExpandScratch);
        return;
    }
    // Running sums give each entry its own range: sizes 100 and 40 make 0, 100, 140, so the second
    // entry writes bytes 100 to 139.
    std::vector<std::uint64_t> offsets{0};
    for (std::size_t i = start; i < end; ++i) {
        offsets.push_back(offsets.back() + ArrayBytes(PendingArrays[i].Key));
    }
    std::span<std::uint8_t> scratch(ExpandScratch);
    // The workers share the buffer without a lock because their ranges do not overlap, and
    // ExpandArrayImage only reads the maps. Nothing may change those maps while this runs.
    Threading::Parallel::For(static_cast<std::int32_t>(start), static_cast<std::int32_t>(end),
                             [&](std::int32_t index) {
                                 // The index counts within PendingArrays, the offsets within this
                                 // chunk, hence the subtraction.
                                 auto k = static_cast<std::size_t>(index) - start;
                                 ExpandArrayImage(PendingArrays[static_cast<std::size_t>(index)].Key,
                                                  scratch.subspan(offsets[k], offsets[k + 1] - offsets[k]));
                             });
}

// Fills each layer's first level from the explicit image if there is one, otherwise through the
// palette, then builds the smaller levels behind it. Source layers lie one below the other without
// mips, so they are texels apart, while destination layers are a whole chain apart.
void TextureArrays::ExpandArrayImage(const ArrayKey& key, std::span<std::uint8_t> destination) const {
    ImageSize size = ArrayImageSize(key);
    auto chain = static_cast<std::size_t>(Imaging::MipChainSize(size.Width, size.Height));
    auto texels = static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height);
    auto layers = static_cast<std::size_t>(key.Layers);
    // A larger destination is accepted: ExpandChunk passes the entire scratch buffer for a lone
    // entry, and that may have grown for an earlier chunk.
    if (destination.size() < chain * layers) {
        ThrowOutOfRange();
    }
    auto explicitImage = RgbaImages.find(key);
    for (std::size_t j = 0; j < layers; ++j) {
        std::span<std::uint8_t> layer = destination.subspan(j * chain, chain);
        if (explicitImage != RgbaImages.end()) {
            const Formats::ByteVector& pixels = explicitImage->second.Pixels;
            // Checks that layer j lies wholly inside the source. An image whose bytes were dropped
            // after its upload is refused here as well.
            if (pixels.size() < (j + 1) * texels * 4) {
                ThrowOutOfRange();
            }
            std::memcpy(layer.data(), pixels.data() + j * texels * 4, texels * 4);
        } else {
            const IndexImage& image = FindOrThrow(TextureData, key.Texture);
            const Formats::ByteVector& palette = FindOrThrow(PaletteData, key.Palette);
            if (image.Pixels.size() < (j + 1) * texels) {
                ThrowOutOfRange();
            }
            Imaging::ExpandPaletteInto(Formats::ByteSpan(image.Pixels).subspan(j * texels, texels), palette,
                                       layer);
        }
        // Reads the level just written at the front of the span, so it must come after the fill.
        Imaging::GenerateMips(layer, size.Width, size.Height);
    }
}

// An id is looked up among the index textures first, then the palettes; one known to neither is
// ignored.
void TextureArrays::RefreshArraysOf(IArrayDevice& device, std::int32_t id, std::int32_t width, std::int32_t height,
                                    Formats::ByteSpan pixels) {
    if (TextureData.contains(id)) {
        StoreTextureData(id, width, height, pixels);
    } else if (PaletteData.contains(id)) {
        StorePaletteData(id, pixels);
    } else {
        return;
    }
    // Explicit images other than overlay replacements give way to the new data. This must precede
    // the loop below, where CanExpand and ArrayImageSize would otherwise still answer from the old
    // image.
    std::erase_if(RgbaImages, [&](const auto& entry) {
        return Uses(entry.first, id) && !RgbaOverlayKeys.contains(entry.first);
    });
    for (const auto& [key, texture] : ArrayTextures) {
        if (!Uses(key, id) || RgbaOverlayKeys.contains(key)) {
            continue;
        }
        // The GPU texture has a fixed size: an array with 64x64 layers is rewritten if the new
        // layers are 64x64 too, and released if they are now 128x128.
        if (CanExpand(key) && ArraySizes.at(texture) == ArrayImageSize(key)) {
            PendingArrays.push_back({key, texture});
        } else {
            StaleArrays.push_back(key);
        }
    }
    if (!PendingArrays.empty()) {
        SDL_GPUCopyPass* pass = device.BeginCopy();
        try {
            UploadPendingArrays(device, pass);
        } catch (...) {
            PendingArrays.clear();
            // The copy pass opened by BeginCopy is submitted on failure too, so it is not left
            // open for the next user of the device.
            device.SubmitCopy();
            throw;
        }
        device.SubmitCopy();
        PendingArrays.clear();
    }
    ReleaseStaleArrays(device);
}

// Each queued key must have an array and appear once, since a second lookup of an erased key
// throws. The queue is emptied into a local list before the work begins.
void TextureArrays::ReleaseStaleArrays(IArrayDevice& device) {
    std::vector<ArrayKey> stale;
    stale.swap(StaleArrays);
    for (const ArrayKey& key : stale) {
        SDL_GPUTexture* texture = FindOrThrow(ArrayTextures, key);
        device.ReleaseTexture(texture);
        ArraySizes.erase(texture);
        ArrayTextures.erase(key);
    }
}

SDL_GPUTexture* TextureArrays::ArrayTextureFor(const Material& material, SDL_GPUTexture* emptyArray) const {
    auto found = ArrayTextures.find(KeyOf(material));
    return found == ArrayTextures.end() ? emptyArray : found->second;
}

void TextureArrays::ReleaseArraysSince(IArrayDevice& device, std::int32_t mark) {
    // Keys are only collected here, because erasing from ArrayTextures inside the loop would
    // invalidate its iterator.
    for (const auto& [key, texture] : ArrayTextures) {
        if (AtOrAbove(key, mark)) {
            StaleArrays.push_back(key);
        }
    }
    ReleaseStaleArrays(device);
    auto above = [mark](const auto& entry) { return AtOrAbove(entry.first, mark); };
    std::erase_if(RgbaImages, above);
    std::erase_if(RgbaOverlayKeys, [mark](const ArrayKey& key) { return AtOrAbove(key, mark); });
    // A key reserved for a texture that is gone would fail to expand at the next frame.
    std::erase_if(ReservedArrays, [mark](const ArrayKey& key) { return AtOrAbove(key, mark); });
    std::erase_if(TextureData, [mark](const auto& entry) { return entry.first >= mark; });
    std::erase_if(PaletteData, [mark](const auto& entry) { return entry.first >= mark; });
}

// Stored index data, palettes, explicit image entries and reservations are kept; only the textures
// and their sizes go.
void TextureArrays::ReleaseArrays(IArrayDevice& device) {
    for (const auto& [key, texture] : ArrayTextures) {
        StaleArrays.push_back(key);
    }
    ReleaseStaleArrays(device);
}

std::int64_t TextureArrays::TextureArrayBytes() const {
    std::int64_t total = 0;
    // Keys without usable data count as zero, as ArrayBytes could throw for them. Nothing is
    // counted twice, because Reserve does not accept a key that has an array.
    auto add = [&](const ArrayKey& key) {
        if (CanExpand(key)) {
            total += static_cast<std::int64_t>(ArrayBytes(key));
        }
    };
    for (const auto& [key, texture] : ArrayTextures) {
        add(key);
    }
    for (const ArrayKey& key : ReservedArrays) {
        add(key);
    }
    return total;
}

} // namespace Qor::Engine::Render
