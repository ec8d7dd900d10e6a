#pragma once
// The Enhanced look's RGBA texture arrays: a CPU copy of every index texture and palette the
// renderer creates, and for each (index texture, palette, layer count) an Enhanced draw needs,
// the indices expanded through the palette (or an explicit replacement image) with a full mip
// chain, uploaded into a 2D array texture whose layers are the texture's frames. Expansion of a
// batch runs on worker threads over disjoint parts of one scratch buffer.

#include "engine/render/ArrayKey.h"
#include "engine/render/DrawItem.h"
#include "engine/render/IArrayDevice.h"
#include "runtime/io/Bytes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Engine::Render {

class TextureArrays {
public:
    static constexpr std::uint64_t ChunkBytes = 4194304;

    struct IndexImage {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        Formats::ByteVector Pixels;
    };
    struct RgbaImage {
        std::int32_t Width = 0;
        std::int32_t TotalHeight = 0; // layer height x layers
        Formats::ByteVector Pixels;   // dropped after the first upload
    };
    struct PendingArray {
        ArrayKey Key;
        SDL_GPUTexture* Texture = nullptr;
    };
    struct ImageSize {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        friend constexpr bool operator==(const ImageSize&, const ImageSize&) = default;
    };
    // Pending entries [Start, End).
    struct Chunk {
        std::size_t Start = 0;
        std::size_t End = 0;
        friend constexpr bool operator==(const Chunk&, const Chunk&) = default;
    };

    void StoreTextureData(std::int32_t id, std::int32_t width, std::int32_t height, Formats::ByteSpan pixels);
    void StorePaletteData(std::int32_t id, Formats::ByteSpan palette);

    bool CanExpand(const ArrayKey& key) const;
    // Layer size of a key; the out-of-range exception for a key with no data.
    ImageSize ArrayImageSize(const ArrayKey& key) const;
    // Bytes of all layers with their mip chains.
    std::uint64_t ArrayBytes(const ArrayKey& key) const;

    // Reserves an Enhanced material's key for the next frame's upload.
    void ReserveArrayLayer(const Material& material);
    // Sets the explicit image of the material's key: width x (layerHeight x layers) RGBA bytes.
    void AddArrayImage(IArrayDevice& device, const Material& material, std::int32_t width, std::int32_t layerHeight,
                       Formats::ByteVector pixels);
    // An explicit image for a 2D overlay image (a mod replacement).
    void UploadRgbaImage(IArrayDevice& device, std::int32_t texture, std::int32_t palette, std::int32_t width,
                         std::int32_t height, Formats::ByteVector pixels);

    static constexpr std::int32_t LitClass = 1;
    static constexpr std::int32_t EnhancedClass = 2;
    static constexpr std::int32_t OverlayPaletteClass = 3;
    static constexpr std::int32_t OverlayReplacementClass = 4;

    // The array class of a draw item: 1 lit Enhanced, 2 other Enhanced, 3 overlay through its
    // palette, 4 overlay with an RGBA replacement; none for the palette and mirror programs.
    std::optional<std::int32_t> ArrayClassOf(const DrawItem& item, bool enhancedLook) const;

    // Reserves the keys the draw list needs.
    void ReserveDrawListArrays(const std::vector<DrawItem>& list, bool enhancedLook);
    bool HasReserved() const { return !ReservedArrays.empty(); }
    // Expands and uploads every reserved key in the given copy pass; the keys' arrays exist
    // afterwards.
    void UploadReserved(IArrayDevice& device, SDL_GPUCopyPass* pass);

    // Brings the CPU copy of a re-uploaded index or palette texture and the arrays made from it
    // up to date: rebuilt in place when the size holds, else released.
    void RefreshArraysOf(IArrayDevice& device, std::int32_t id, std::int32_t width, std::int32_t height,
                         Formats::ByteSpan pixels);

    // The array of the material's key, else the given empty array.
    SDL_GPUTexture* ArrayTextureFor(const Material& material, SDL_GPUTexture* emptyArray) const;
    // Forgets everything made from texture ids at or above the mark.
    void ReleaseArraysSince(IArrayDevice& device, std::int32_t mark);
    // Releases every array texture.
    void ReleaseArrays(IArrayDevice& device);
    // GPU bytes of the existing and the reserved arrays.
    std::int64_t TextureArrayBytes() const;

    // The pending list split into runs of at most ChunkBytes (a larger entry alone).
    static std::vector<Chunk> SplitChunks(std::span<const std::uint64_t> entryBytes);

    const std::map<ArrayKey, SDL_GPUTexture*>& Arrays() const { return ArrayTextures; }
    const std::set<ArrayKey>& Reserved() const { return ReservedArrays; }
    const std::set<ArrayKey>& OverlayKeys() const { return RgbaOverlayKeys; }
    const std::map<ArrayKey, RgbaImage>& Images() const { return RgbaImages; }
    bool HasTextureData(std::int32_t id) const { return TextureData.contains(id); }
    bool HasPaletteData(std::int32_t id) const { return PaletteData.contains(id); }
    std::size_t ScratchSize() const { return ExpandScratch.size(); }

    // Writes the key's layers with their mip chains into destination (ArrayBytes long).
    void ExpandArrayImage(const ArrayKey& key, std::span<std::uint8_t> destination) const;

private:
    void Reserve(const ArrayKey& key);
    void UploadPendingArrays(IArrayDevice& device, SDL_GPUCopyPass* pass);
    void ExpandChunk(std::size_t start, std::size_t end);
    void ReleaseStaleArrays(IArrayDevice& device);
    SDL_GPUTexture* CreateArrayTexture(IArrayDevice& device, const ArrayKey& key);

    std::unordered_map<std::int32_t, IndexImage> TextureData;
    std::unordered_map<std::int32_t, Formats::ByteVector> PaletteData;
    std::map<ArrayKey, RgbaImage> RgbaImages;
    std::set<ArrayKey> RgbaOverlayKeys;
    std::map<ArrayKey, SDL_GPUTexture*> ArrayTextures;
    std::unordered_map<SDL_GPUTexture*, ImageSize> ArraySizes;
    std::set<ArrayKey> ReservedArrays;
    std::vector<PendingArray> PendingArrays;
    std::vector<ArrayKey> StaleArrays;
    Formats::ByteVector ExpandScratch;
};

} // namespace Qor::Engine::Render
