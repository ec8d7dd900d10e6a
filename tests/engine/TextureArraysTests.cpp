/*
 * Checks how indexed textures and their palettes become RGBA texture arrays with one layer per
 * animation frame. CPU copies are stored first, then materials reserve keys of texture, palette
 * and frame count, and UploadReserved expands the reserved keys into one mapped area, creates the
 * textures and records their level uploads. The recording device stands in for the GPU, so a test
 * can read both the calls and the bytes. Later tests replace, refresh and release arrays that
 * already exist.
 */
#include "engine/render/TextureArrays.h"

#include "runtime/imaging/Imaging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace Qor::Engine::Render {
namespace {

// Records what the arrays ask of the GPU; textures are distinct fake handles.
class RecordingDevice : public IArrayDevice {
public:
    // One mip level of one layer, with the byte offset in the mapped area where its pixels begin.
    struct Upload {
        std::uint32_t Offset;
        SDL_GPUTexture* Texture;
        std::int32_t Level, Layer, Width, Height;
    };
    struct Created {
        std::int32_t Width, Height, Layers, Levels;
    };

    UploadArea MapUploadArea(std::uint32_t size) override {
        // The fill value makes bytes that the expansion skipped show up in comparisons. The area
        // outlives unmapping and is replaced at the next mapping, so tests can read it after the
        // upload.
        Area.assign(size, 0xEE);
        ++Maps;
        // Areas above 4194304 bytes are marked as one-off, which obliges the caller to hand them
        // to ReleaseUploadArea; exactly 4194304 is not marked.
        return {Area, nullptr, size > 4194304};
    }
    void UnmapUploadArea(const UploadArea&) override { ++Unmaps; }
    void ReleaseUploadArea(const UploadArea&) override { ++OneOffReleases; }
    SDL_GPUTexture* CreateArrayTexture(std::int32_t w, std::int32_t h, std::int32_t layers,
                                       std::int32_t levels) override {
        Creates.push_back({w, h, layers, levels});
        // The address serves only as a distinct handle and must never be dereferenced as a
        // texture. Creates has already grown, so the first handle is Handles[1]; the array has
        // room for 511 textures.
        return reinterpret_cast<SDL_GPUTexture*>(&Handles[Creates.size()]);
    }
    void UploadLevel(SDL_GPUCopyPass*, const UploadArea&, std::uint32_t offset, SDL_GPUTexture* texture,
                     std::int32_t level, std::int32_t layer, std::int32_t w, std::int32_t h) override {
        Uploads.push_back({offset, texture, level, layer, w, h});
    }
    void ReleaseTexture(SDL_GPUTexture* texture) override { Released.push_back(texture); }
    SDL_GPUCopyPass* BeginCopy() override {
        // There is no real pass to return, so only the counts show how often copying was begun and
        // submitted.
        ++Copies;
        return nullptr;
    }
    void SubmitCopy() override { ++Submits; }

    Formats::ByteVector Area;
    int Maps = 0, Unmaps = 0, OneOffReleases = 0, Copies = 0, Submits = 0;
    std::vector<Created> Creates;
    std::vector<Upload> Uploads;
    std::vector<SDL_GPUTexture*> Released;
    char Handles[512] = {};
};

// Entry i is (i, 2i, 3i, 17): alpha is never taken from the palette.
Formats::ByteVector Palette() {
    Formats::ByteVector bytes;
    for (int i = 0; i < 256; ++i) {
        // The casts wrap at 256: entry 200 has a green of 400 - 256 = 144. Entries that tests
        // compare as literals stay below the wrap.
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                                   static_cast<std::uint8_t>(3 * i), 17});
    }
    return bytes;
}

// Kind and the other fields keep their defaults; tests that need a mirror or an overlay change
// Kind afterwards. A shading of 0 makes a material that is not expanded.
Material Enhanced(std::int32_t texture, std::int32_t palette, std::int32_t frames, std::int32_t shading = 1) {
    Material material;
    material.Texture = texture;
    material.Palette = palette;
    material.Frames = frames;
    material.Shading = shading;
    return material;
}

DrawItem ItemOf(const Material& material, Primitive primitive = Primitive::TriangleList) {
    DrawItem item;
    item.Material = material;
    item.Primitive = primitive;
    return item;
}

// Three frames of 4 x 2 stacked into a 4 x 6 index texture; frame f holds index 10 + f, with a
// transparent first pixel.
Formats::ByteVector ThreeFrames() {
    Formats::ByteVector pixels;
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 8; ++i) {
            pixels.push_back(static_cast<std::uint8_t>(i == 0 ? 0 : 10 + f));
        }
    }
    return pixels;
}

TEST(TextureArraysTests, AnimatedTextureBecomesOneLayerPerFrame) {
    TextureArrays arrays;
    RecordingDevice device;
    arrays.StoreTextureData(5, 4, 6, ThreeFrames());
    arrays.StorePaletteData(6, Palette());
    // The repeated reservation collapses into one key, while the same texture with a single frame
    // is a key of its own. That leaves two keys for three calls.
    arrays.ReserveArrayLayer(Enhanced(5, 6, 3));
    arrays.ReserveArrayLayer(Enhanced(5, 6, 3));
    arrays.ReserveArrayLayer(Enhanced(5, 6, 1));
    ASSERT_EQ(arrays.Reserved().size(), 2u);
    arrays.UploadReserved(device, nullptr);

    // Keys in order: layers 1 (4 x 6, 3 levels), then layers 3 (4 x 2, 3 levels).
    ASSERT_EQ(device.Creates.size(), 2u);
    EXPECT_EQ((std::vector<int>{device.Creates[0].Width, device.Creates[0].Height, device.Creates[0].Layers,
                                device.Creates[0].Levels}),
              (std::vector<int>{4, 6, 1, 3}));
    EXPECT_EQ((std::vector<int>{device.Creates[1].Width, device.Creates[1].Height, device.Creates[1].Layers,
                                device.Creates[1].Levels}),
              (std::vector<int>{4, 2, 3, 3}));
    std::uint32_t single = 4 * (24 + 6 + 1); // 4 x 6, 2 x 3, 1 x 1
    std::uint32_t chain = 4 * (8 + 2 + 1);   // 4 x 2, 2 x 1, 1 x 1
    // Levels, layers and keys follow each other without padding: 124 + 3 * 44 = 256 bytes.
    EXPECT_EQ(device.Area.size(), single + 3 * chain);
    ASSERT_EQ(device.Uploads.size(), 3u + 9u);
    // Skips the three levels of the first key and the six of layers 0 and 1, which leaves level 0
    // of the last frame.
    const RecordingDevice::Upload& layer2 = device.Uploads[3 + 6];
    EXPECT_EQ(layer2.Layer, 2);
    EXPECT_EQ(layer2.Level, 0);
    EXPECT_EQ(layer2.Offset, single + 2 * chain);
    // The 1 x 1 level follows 4 * (8 + 2) = 40 bytes of larger levels in its layer.
    EXPECT_EQ(device.Uploads.back().Offset, single + 2 * chain + 40);
    EXPECT_EQ(device.Uploads.back().Width, 1);

    // Index 0 is transparent black; other indices are opaque whatever the palette's alpha.
    const std::uint8_t* frame2 = device.Area.data() + single + 2 * chain;
    EXPECT_EQ((std::vector<int>(frame2, frame2 + 8)), (std::vector<int>{0, 0, 0, 0, 12, 24, 36, 255}));
    EXPECT_EQ(arrays.Arrays().size(), 2u);
    EXPECT_TRUE(arrays.Reserved().empty());
    EXPECT_EQ(device.Maps, 1);
    EXPECT_EQ(device.Unmaps, 1);
}

TEST(TextureArraysTests, SizesChunksAndClasses) {
    TextureArrays arrays;
    arrays.StoreTextureData(1, 5, 3, Formats::ByteVector(15, 1));
    arrays.StorePaletteData(2, Palette());
    // Odd sides are halved rounding down: 5 x 3, 2 x 1 and 1 x 1 are 18 pixels of 4 bytes.
    EXPECT_EQ(arrays.ArrayBytes({1, 2, 1}), 72u);
    EXPECT_THROW(arrays.ArrayImageSize({9, 2, 1}), std::out_of_range);

    constexpr std::uint64_t MiB = 1048576;
    // A chunk is a half-open range of entries holding up to 4 MiB. 3 + 2 would exceed that, so the
    // second chunk starts at entry 1 and takes 2 + 1.
    const std::uint64_t mixed[] = {3 * MiB, 2 * MiB, 1 * MiB};
    EXPECT_EQ(TextureArrays::SplitChunks(mixed),
              (std::vector<TextureArrays::Chunk>{{0, 1}, {1, 3}}));
    // An entry above the limit stands alone, and the last two fill a chunk exactly: 1 + 3 = 4 MiB
    // still fits.
    const std::uint64_t large[] = {MiB, 5 * MiB, MiB, 4 * MiB - MiB};
    EXPECT_EQ(TextureArrays::SplitChunks(large),
              (std::vector<TextureArrays::Chunk>{{0, 1}, {1, 2}, {2, 4}}));

    Material mirror = Enhanced(1, 2, 1);
    mirror.Kind = DrawKind::Mirror;
    Material overlay = Enhanced(1, 2, 1, 0);
    overlay.Kind = DrawKind::Overlay;
    // Triangles with shading 1 are class 1; lines, or another nonzero shading, fall to class 2.
    // The flag lets overlays in as class 3, but it does not help a mirror or a plain item with
    // shading 0.
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(Enhanced(1, 2, 1)), false), 1);
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(Enhanced(1, 2, 1), Primitive::LineList), false), 2);
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(Enhanced(1, 2, 1, 3)), false), 2);
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(Enhanced(1, 2, 1, 0)), true), std::nullopt);
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(mirror), true), std::nullopt);
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(overlay), false), std::nullopt);
    EXPECT_EQ(arrays.ArrayClassOf(ItemOf(overlay), true), 3);
}

TEST(TextureArraysTests, OnlyExpandableEnhancedMaterialsAreReserved) {
    TextureArrays arrays;
    arrays.StoreTextureData(1, 4, 6, ThreeFrames());
    arrays.StorePaletteData(2, Palette());
    Material mirror = Enhanced(1, 2, 1);
    mirror.Kind = DrawKind::Mirror;
    Material overlay = Enhanced(1, 2, 1);
    overlay.Kind = DrawKind::Overlay;
    // Each call breaks a single condition while texture 1 and palette 2 are present, so an entry
    // in Reserved would point at the check that failed.
    arrays.ReserveArrayLayer(Enhanced(1, 2, 1, 0));
    arrays.ReserveArrayLayer(mirror);
    arrays.ReserveArrayLayer(overlay);
    arrays.ReserveArrayLayer(Enhanced(-1, 2, 1));
    arrays.ReserveArrayLayer(Enhanced(1, 2, 4)); // 6 rows are not 4 frames
    arrays.ReserveArrayLayer(Enhanced(1, 3, 1)); // no such palette
    EXPECT_TRUE(arrays.Reserved().empty());

    // A frame's draw list reserves lit and other Enhanced items, never an overlay without a
    // replacement.
    arrays.ReserveDrawListArrays({ItemOf(overlay), ItemOf(Enhanced(1, 2, 3, 2))}, true);
    EXPECT_EQ(arrays.Reserved(), (std::set<ArrayKey>{{1, 2, 3}}));
    // Nothing has been uploaded yet, so the 132 bytes come entirely from the reserved key.
    EXPECT_EQ(arrays.TextureArrayBytes(), 3 * 4 * (8 + 2 + 1)) << "reserved keys count";
}

TEST(TextureArraysTests, ExplicitImageReplacesTheArrayAndIsDroppedAfterUpload) {
    TextureArrays arrays;
    RecordingDevice device;
    arrays.StoreTextureData(1, 2, 2, Formats::ByteVector{1, 2, 3, 4});
    arrays.StorePaletteData(2, Palette());
    arrays.ReserveArrayLayer(Enhanced(1, 2, 1));
    arrays.UploadReserved(device, nullptr);
    SDL_GPUTexture* first = arrays.ArrayTextureFor(Enhanced(1, 2, 1), nullptr);
    ASSERT_NE(first, nullptr);

    Formats::ByteVector image(4 * 4 * 4);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i);
    }
    arrays.AddArrayImage(device, Enhanced(1, 2, 1), 4, 4, image);
    // The old texture has the wrong size for the new image, so it is released at once and lookups
    // find nothing until the key is reserved and uploaded again.
    EXPECT_EQ(device.Released, (std::vector<SDL_GPUTexture*>{first}));
    EXPECT_EQ(arrays.ArrayTextureFor(Enhanced(1, 2, 1), nullptr), nullptr);

    arrays.ReserveDrawListArrays({ItemOf(Enhanced(1, 2, 1))}, false);
    arrays.UploadReserved(device, nullptr);
    EXPECT_EQ(device.Creates.back().Width, 4);
    EXPECT_EQ(device.Creates.back().Levels, 3);
    // Level 0 is the given image byte for byte, with no palette applied; the smaller levels follow
    // it in the area.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), device.Area.begin()));
    // The pixels are dropped once uploaded but the entry stays, because the size must still read 4
    // x 4 and not the 2 x 2 of the stored index texture.
    EXPECT_TRUE(arrays.Images().at({1, 2, 1}).Pixels.empty());
    EXPECT_EQ(arrays.ArrayImageSize({1, 2, 1}), (TextureArrays::ImageSize{4, 4}));
}

TEST(TextureArraysTests, RefreshRebuildsInPlaceOrReleasesAndLeavesOverlayKeys) {
    TextureArrays arrays;
    RecordingDevice device;
    arrays.StoreTextureData(1, 2, 2, Formats::ByteVector{1, 1, 1, 1});
    arrays.StoreTextureData(3, 2, 2, Formats::ByteVector{1, 1, 1, 1});
    arrays.StorePaletteData(2, Palette());
    // Texture 3 gets a ready RGBA replacement, which is what allows the overlay item below to
    // reserve its key.
    arrays.UploadRgbaImage(device, 3, 2, 1, 1, Formats::ByteVector{9, 9, 9, 9});
    arrays.ReserveArrayLayer(Enhanced(1, 2, 1));
    arrays.ReserveDrawListArrays({ItemOf(Enhanced(3, 2, 1, 0))}, true);
    Material overlay = Enhanced(3, 2, 1, 0);
    overlay.Kind = DrawKind::Overlay;
    arrays.ReserveDrawListArrays({ItemOf(overlay)}, true);
    arrays.UploadReserved(device, nullptr);
    ASSERT_EQ(arrays.Arrays().size(), 2u);
    SDL_GPUTexture* lit = arrays.Arrays().at({1, 2, 1});
    std::size_t creates = device.Creates.size();

    // A palette change of the same size re-expands both users in place, but not the overlay key.
    Formats::ByteVector brighter = Palette();
    // Byte 4 is the red of entry 1, the index that fills both textures, so a re-expanded array
    // must begin with 200.
    brighter[4] = 200;
    arrays.RefreshArraysOf(device, 2, 256, 1, brighter);
    // No new texture was created: the pixels went into the existing one, so handles that draws
    // already hold stay valid.
    EXPECT_EQ(device.Creates.size(), creates);
    EXPECT_EQ(device.Copies, 1);
    EXPECT_EQ(device.Submits, 1);
    EXPECT_EQ(device.Uploads.back().Texture, lit);
    EXPECT_EQ(device.Area[0], 200);
    EXPECT_TRUE(arrays.Arrays().contains({3, 2, 1}));

    // A new size releases the array; it is rebuilt when a draw asks again.
    arrays.RefreshArraysOf(device, 1, 4, 4, Formats::ByteVector(16, 1));
    EXPECT_EQ(device.Released, (std::vector<SDL_GPUTexture*>{lit}));
    EXPECT_FALSE(arrays.Arrays().contains({1, 2, 1}));
    EXPECT_EQ(device.Copies, 1);

    arrays.RefreshArraysOf(device, 77, 1, 1, Formats::ByteVector{1});
    EXPECT_EQ(device.Copies, 1) << "ids without a CPU copy are ignored";
}

TEST(TextureArraysTests, ReleaseSinceForgetsEverythingAboveTheMark) {
    TextureArrays arrays;
    RecordingDevice device;
    arrays.StorePaletteData(0, Palette());
    arrays.StoreTextureData(1, 2, 2, Formats::ByteVector{1, 1, 1, 1});
    arrays.StoreTextureData(4, 2, 2, Formats::ByteVector{1, 1, 1, 1});
    arrays.StoreTextureData(5, 2, 2, Formats::ByteVector{1, 1, 1, 1});
    arrays.ReserveArrayLayer(Enhanced(1, 0, 1));
    arrays.ReserveArrayLayer(Enhanced(4, 0, 1));
    arrays.UploadReserved(device, nullptr);
    // Reserved after the upload, so this key is still waiting when the release comes and must be
    // forgotten along with the finished ones.
    arrays.ReserveArrayLayer(Enhanced(5, 0, 1));
    arrays.UploadRgbaImage(device, 4, 0, 1, 1, Formats::ByteVector{1, 2, 3, 4});

    // The mark itself is included: ids 4 and 5 go, while texture 1 and palette 0 stay.
    arrays.ReleaseArraysSince(device, 4);
    EXPECT_EQ(device.Released.size(), 1u);
    EXPECT_EQ(arrays.Arrays().size(), 1u);
    EXPECT_TRUE(arrays.Reserved().empty());
    EXPECT_TRUE(arrays.OverlayKeys().empty());
    EXPECT_TRUE(arrays.Images().empty());
    EXPECT_TRUE(arrays.HasTextureData(1));
    EXPECT_FALSE(arrays.HasTextureData(4));
    EXPECT_FALSE(arrays.HasTextureData(5));
    EXPECT_TRUE(arrays.HasPaletteData(0));

    arrays.ReleaseArrays(device);
    // Counts from the start of the test: one texture from the earlier call plus the survivor of
    // texture 1.
    EXPECT_EQ(device.Released.size(), 2u);
    EXPECT_TRUE(arrays.Arrays().empty());
}

TEST(TextureArraysTests, ParallelBatchMatchesTheSingleExpansion) {
    TextureArrays arrays;
    RecordingDevice device;
    arrays.StorePaletteData(0, Palette());
    std::vector<ArrayKey> keys;
    for (int id = 1; id <= 40; ++id) {
        int w = 8 + id;
        // The height is kept even so that it divides into the two frames reserved below.
        int h = 2 * (3 + id % 5);
        Formats::ByteVector pixels(static_cast<std::size_t>(w * h));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // Contents differ by place and by id, so an entry expanded to the wrong offset would
            // show in the comparison.
            pixels[i] = static_cast<std::uint8_t>(i * 7 + id);
        }
        arrays.StoreTextureData(id, w, h, pixels);
        arrays.ReserveArrayLayer(Enhanced(id, 0, 2));
        // Ids rise, so this list has the order of the sorted set of reserved keys, in which the
        // upload lays out its bytes.
        keys.push_back({id, 0, 2});
    }
    // One entry larger than a chunk expands on its own.
    arrays.StoreTextureData(41, 1100, 1000, Formats::ByteVector(1100 * 1000, 3));
    arrays.ReserveArrayLayer(Enhanced(41, 0, 1));
    keys.push_back({41, 0, 1});

    arrays.UploadReserved(device, nullptr);
    Formats::ByteVector expected;
    for (const ArrayKey& key : keys) {
        // The buffer must have the key's full size, with every layer and mip level, before the
        // expansion writes into it.
        Formats::ByteVector one(static_cast<std::size_t>(arrays.ArrayBytes(key)));
        arrays.ExpandArrayImage(key, one);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(device.Area.size(), expected.size());
    // The device keeps only its latest mapping, so equality also shows that the whole batch went
    // through a single one.
    EXPECT_TRUE(device.Area == expected);
    EXPECT_EQ(device.OneOffReleases, 1);
    // The scratch memory has grown to hold at least the first level of the largest image.
    EXPECT_GE(arrays.ScratchSize(), 1100u * 1000 * 4);
}

} // namespace
} // namespace Qor::Engine::Render
