#pragma once
// The enabled mods' replacement images. The PNG files of every mod's "textures" and "images"
// folders are indexed by content key ("@" and the key in the file's stem, in any folder), by
// name in the current level's folder ("LEVEL" and the number) and by plain name (directly in the
// kind folder); a game image is looked up mod by mod in catalogue order, and in each mod by key,
// level name, then plain name. Files are decoded in parallel batches (the level's files while the
// level loads, the sprite's frames through Preload) and kept until ReleaseDecoded.
//
// A ModImages is used on one thread; only Decode hands work to other threads. It implements the
// renderer's replacement-image interface, whose answer stacks the frames in one image.

#include "game/mods/ModFiles.h"
#include "game/mods/NameOrder.h"

#include "engine/render/ReplacementImages.h"
#include "formats/pictures/Texture.h"
#include "runtime/imaging/Png.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor::Game::Mods {

// One replacement: Width x Height pixels per frame, Frames frames one after another, RGBA with
// premultiplied alpha.
struct ModImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Frames = 1;
    Formats::ByteVector Pixels;
};

class ModImages final : public Engine::Render::IReplacementImages {
public:
    enum class Kind : std::int32_t { Textures = 0, Images = 1 };

    using FileMap = std::map<std::string, ModFile, IgnoreCaseLess>;
    // The files of one kind folder of one mod.
    struct Index {
        FileMap Keys;
        FileMap LevelNames;
        FileMap Names;
    };
    using DecodedImage = std::shared_ptr<const Formats::Png::Image>;
    using PreloadItem = std::pair<std::string, const Formats::Texture*>;

    // Indexes the sources (in catalogue order) and decodes the files of the level's folders.
    static std::shared_ptr<ModImages> Load(const std::vector<ModFilesPtr>& sources,
                                           std::optional<std::int32_t> level);

    // The replacement of the game image of that kind and name under the palette (256 RGBA
    // entries), or nothing.
    std::optional<ModImage> Find(Kind kind, const std::string& name, const Formats::Texture& image,
                                 std::span<const std::uint8_t> palette) const;
    // The renderer's question: kind 0 textures, 1 images; the answer's height holds every frame.
    std::optional<Engine::Render::ReplacementImage> Find(std::int32_t kind, const std::string& name,
                                                         const Formats::Texture& image,
                                                         std::span<const std::uint8_t> palette) const override;
    // Decodes in one batch the texture files that the look-ups of these images would try first.
    void Preload(const std::vector<PreloadItem>& images, std::span<const std::uint8_t> palette) const;
    // Decodes the files in parallel and keeps the results (null for a file that failed).
    void Decode(const std::vector<ModFile>& files) const;
    // Forgets every decoded file; later look-ups decode again.
    void ReleaseDecoded() const;

    // Reads, decodes and premultiplies one file; null after writing why it failed.
    static DecodedImage DecodeOne(const ModFile& file);
    // Premultiplies RGBA pixels by their alpha in place.
    static void Premultiply(std::span<std::uint8_t> rgba);

    // The names that Find answered, each once, in the order of their first answer.
    const std::vector<std::string>& Replaced() const { return m_replaced; }
    // One entry per mod in catalogue order: the index of each kind.
    const std::vector<std::unordered_map<Kind, std::shared_ptr<const Index>>>& Indexes() const { return m_indexes; }
    // Whether the file is decoded (or known to fail).
    bool IsDecoded(const ModFile& file) const { return m_decoded.contains(file); }

private:
    // Adds the PNG files below the kind folder of the source to the index; the files of the
    // level's folder also go to the decode list.
    static void IndexFolder(const ModFilesPtr& source, Kind kind, std::optional<std::int32_t> level, Index& index,
                            std::vector<ModFile>& decodeList);
    DecodedImage GetDecoded(const ModFile& file) const;
    // The file as an image of frames frames stacked top to bottom.
    std::optional<ModImage> CheckRows(const ModFile& file, std::int32_t frames) const;
    // The name's file, or its frame files name_0 .. name_{frames-1}.
    std::optional<ModImage> Lookup(const FileMap& map, const std::string& name, std::int32_t frames) const;
    const Index& IndexOf(std::size_t mod, Kind kind) const;

    std::vector<std::unordered_map<Kind, std::shared_ptr<const Index>>> m_indexes;
    mutable std::unordered_map<ModFile, DecodedImage, ModFileHash> m_decoded;
    mutable std::vector<std::string> m_replaced;
};

} // namespace Qor::Game::Mods
