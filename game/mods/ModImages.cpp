/*
 * Answers which enabled mod replaces a game image, and with what pixels. Load indexes each mod's
 * files by their names and decodes the level's files at once; the others are decoded when Find or
 * Preload first needs them. Decoded images, and failures as null, stay in m_decoded until
 * ReleaseDecoded. Find asks the mods in the order given to Load and takes the first usable answer.
 * Even const methods change m_decoded and m_replaced, and they take no lock, so calls must not
 * overlap on several threads.
 */
#include "game/mods/ModImages.h"

#include "game/mods/ContentKey.h"
#include "game/mods/FileFamily.h"
#include "game/mods/ModNames.h"

#include "runtime/core/Console.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"
#include "runtime/threading/Parallel.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace Qor::Game::Mods {
namespace {

namespace Message {
constexpr const char* Failed = "Mod image {}: {}";
constexpr const char* Rows = "Mod image {}: {} rows aren't {} frames";
constexpr const char* FrameSizes = "Mod image {}: frames of different sizes";
constexpr const char* FrameName = "{}{}{}";
} // namespace Message

constexpr const char* FrameSeparator = "_";
constexpr char KeyMark = '@';
constexpr std::uint8_t Opaque = 255;
constexpr std::size_t PixelBytes = 4;
constexpr ModImages::Kind Kinds[] = {ModImages::Kind::Textures, ModImages::Kind::Images};

std::string_view FolderOf(ModImages::Kind kind) {
    return kind == ModImages::Kind::Textures ? ModNames::TexturesFolder : ModNames::ImagesFolder;
}

// A count of 0 or less is treated as one frame, which also keeps CheckRows from dividing by zero.
std::int32_t FramesOf(const Formats::Texture& image) {
    return std::max(image.FrameCount, 1);
}

// The content key of the image, worked out on the first call only.
class LazyKey {
public:
    // Refers to the image and the palette without copying them, so both must outlive the object.
    LazyKey(const Formats::Texture& image, std::span<const std::uint8_t> palette) : m_image(image), m_palette(palette) {}
    const std::string& Get() {
        if (!m_key) {
            m_key = ContentKey(m_image, m_palette);
        }
        return *m_key;
    }

private:
    const Formats::Texture& m_image;
    std::span<const std::uint8_t> m_palette;
    std::optional<std::string> m_key;
};

// The pointer leads into the map and holds only while the entry stays there.
const ModFile* FindIn(const ModImages::FileMap& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

std::shared_ptr<ModImages> ModImages::Load(const std::vector<ModFilesPtr>& sources, std::optional<std::int32_t> level) {
    auto images = std::make_shared<ModImages>();
    std::vector<ModFile> decodeList;
    for (const ModFilesPtr& source : sources) {
        std::unordered_map<Kind, std::shared_ptr<const Index>> kinds;
        for (const Kind kind : Kinds) {
            auto index = std::make_shared<Index>();
            IndexFolder(source, kind, level, *index, decodeList);
            // An index is stored for both kinds even when it is empty, since at in IndexOf throws
            // on a missing kind.
            kinds.emplace(kind, std::move(index));
        }
        images->m_indexes.push_back(std::move(kinds));
    }
    images->Decode(decodeList);
    return images;
}

// Sorts one mod's files into three maps: marked files by content key, from whichever subfolder;
// files in the level's folder by name; and files directly in the kind's folder by name. A plain
// name in another subfolder is passed over. emplace keeps the first entry, so of two files with
// the same key in a map the one listed first counts.
void ModImages::IndexFolder(const ModFilesPtr& source, Kind kind, std::optional<std::int32_t> level, Index& index,
                            std::vector<ModFile>& decodeList) {
    const std::string_view kindFolder = FolderOf(kind);
    const std::string levelFolder =
        level ? fmt::format("{}{}", ModNames::LevelFolderPrefix, *level) : std::string();
    for (const std::string& path : source->List(kindFolder)) {
        if (!String::EndsWithIgnoreCase(path, ModNames::ImageExtension)) {
            continue;
        }
        const std::string stem = Path::GetFileNameWithoutExtension(path);
        const std::size_t at = stem.find(KeyMark);
        const std::size_t lastSlash = path.rfind('/');
        const std::size_t folderStart = kindFolder.size() + 1;
        // With a kind folder of 8 letters, folderStart is 9: a last slash at 8 means no subfolder,
        // and one at 15 gives the 6 letters from 9 to 14.
        const std::string folder =
            lastSlash > folderStart ? path.substr(folderStart, lastSlash - folderStart) : std::string();
        ModFile file{source, path};
        if (level && String::EqualsIgnoreCase(folder, levelFolder)) {
            decodeList.push_back(file);
            if (at != std::string::npos) {
                // What follows the first mark is the key: "wall@12ab" is filed under "12ab", and
                // "wall" plays no part in the lookup.
                index.Keys.emplace(stem.substr(at + 1), std::move(file));
            } else {
                index.LevelNames.emplace(stem, std::move(file));
            }
        } else if (at != std::string::npos) {
            index.Keys.emplace(stem.substr(at + 1), std::move(file));
        } else if (folder.empty()) {
            index.Names.emplace(stem, std::move(file));
        }
    }
}

// Each task writes to its own slot of results, and m_decoded is filled afterwards on the calling
// thread, so the tasks never touch the map. The sources, though, must bear reads from several
// threads at once.
void ModImages::Decode(const std::vector<ModFile>& files) const {
    std::vector<DecodedImage> results(files.size());
    Threading::Parallel::For(0, static_cast<std::int32_t>(files.size()),
                             [&](std::int32_t i) { results[static_cast<std::size_t>(i)] = DecodeOne(files[static_cast<std::size_t>(i)]); });
    for (std::size_t i = 0; i < files.size(); ++i) {
        m_decoded[files[i]] = std::move(results[i]);
    }
}

// Catches everything, so that one broken file does not end the parallel loop; the null result
// tells callers to go on without it.
ModImages::DecodedImage ModImages::DecodeOne(const ModFile& file) {
    try {
        auto image = std::make_shared<Formats::Png::Image>(Formats::Png::Decode(file.Source->ReadAll(file.Path)));
        Premultiply(image->Pixels);
        return image;
    } catch (...) {
        Console::Error().WriteLine(
            fmt::format(Message::Failed, file.Source->FullPath(file.Path), FileFamilyMessage(std::current_exception())));
        return nullptr;
    }
}

void ModImages::Premultiply(std::span<std::uint8_t> rgba) {
    for (std::size_t i = 0; i + PixelBytes <= rgba.size(); i += PixelBytes) {
        const unsigned alpha = rgba[i + 3];
        // At full alpha the formula below gives back the same colour, so skipping saves only time.
        if (alpha == Opaque) {
            continue;
        }
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Adding 127 rounds to the nearest value: 100 at alpha 130 gives 13127 / 255 = 51,
            // where 13000 / 255 would be cut to 50.
            rgba[i + channel] = static_cast<std::uint8_t>((rgba[i + channel] * alpha + 127) / 255);
        }
    }
}

ModImages::DecodedImage ModImages::GetDecoded(const ModFile& file) const {
    const auto found = m_decoded.find(file);
    if (found != m_decoded.end()) {
        return found->second;
    }
    DecodedImage image = DecodeOne(file);
    // A null is stored too, so a file that failed is not decoded and reported again on each
    // lookup.
    m_decoded.emplace(file, image);
    return image;
}

void ModImages::ReleaseDecoded() const {
    m_decoded.clear();
}

const ModImages::Index& ModImages::IndexOf(std::size_t mod, Kind kind) const {
    return *m_indexes[mod].at(kind);
}

// Frames lie one below the other in a single image: 96 rows for 4 frames make frames of 24 rows,
// while 98 rows are refused because 2 are left over. The pixels are copied, as the decoded image
// stays in the cache.
std::optional<ModImage> ModImages::CheckRows(const ModFile& file, std::int32_t frames) const {
    const DecodedImage image = GetDecoded(file);
    if (!image) {
        return std::nullopt;
    }
    if (image->Height % frames != 0) {
        Console::Error().WriteLine(fmt::format(Message::Rows, file.Source->FullPath(file.Path), image->Height, frames));
        return std::nullopt;
    }
    return ModImage{image->Width, image->Height / frames, frames, image->Pixels};
}

std::optional<ModImage> ModImages::Lookup(const FileMap& map, const std::string& name, std::int32_t frames) const {
    if (const ModFile* file = FindIn(map, name)) {
        // A file with the plain name settles the matter even when it cannot be used; numbered
        // frames are tried only in its absence.
        return CheckRows(*file, frames);
    }
    if (frames == 1) {
        return std::nullopt;
    }
    std::vector<DecodedImage> parts;
    for (std::int32_t i = 0; i < frames; ++i) {
        // Numbers start at 0, so "fire" with 3 frames needs fire_0, fire_1 and fire_2. If one is
        // missing, the set is given up without a message.
        const ModFile* file = FindIn(map, fmt::format(Message::FrameName, name, FrameSeparator, i));
        if (file == nullptr) {
            return std::nullopt;
        }
        DecodedImage part = GetDecoded(*file);
        if (!part) {
            return std::nullopt;
        }
        parts.push_back(std::move(part));
    }
    const auto differs = [&](const DecodedImage& part) {
        return part->Width != parts.front()->Width || part->Height != parts.front()->Height;
    };
    if (std::any_of(parts.begin(), parts.end(), differs)) {
        Console::Error().WriteLine(fmt::format(Message::FrameSizes, name));
        return std::nullopt;
    }
    ModImage answer{parts.front()->Width, parts.front()->Height, frames, {}};
    answer.Pixels.reserve(parts.front()->Pixels.size() * parts.size());
    for (const DecodedImage& part : parts) {
        // The frames have equal widths, so joining their buffers stacks them: three of 16 by 8
        // pixels, 512 bytes each, make 1536 bytes in the same layout as a single strip.
        answer.Pixels.insert(answer.Pixels.end(), part->Pixels.begin(), part->Pixels.end());
    }
    return answer;
}

std::optional<ModImage> ModImages::Find(Kind kind, const std::string& name, const Formats::Texture& image,
                                        std::span<const std::uint8_t> palette) const {
    const std::int32_t frames = FramesOf(image);
    LazyKey key(image, palette);
    for (std::size_t mod = 0; mod < m_indexes.size(); ++mod) {
        const Index& index = IndexOf(mod, kind);
        std::optional<ModImage> answer;
        // The content key is worked out only if a mod reached by the loop has files named by key,
        // and then once for all mods.
        if (!index.Keys.empty()) {
            if (const ModFile* file = FindIn(index.Keys, key.Get())) {
                answer = CheckRows(*file, frames);
            }
        }
        // A candidate that failed its checks counts as no answer, so this mod's next map is tried
        // and after that the next mod.
        if (!answer) {
            answer = Lookup(index.LevelNames, name, frames);
        }
        if (!answer) {
            answer = Lookup(index.Names, name, frames);
        }
        if (answer) {
            if (std::find(m_replaced.begin(), m_replaced.end(), name) == m_replaced.end()) {
                m_replaced.push_back(name);
            }
            return answer;
        }
    }
    return std::nullopt;
}

std::optional<Engine::Render::ReplacementImage> ModImages::Find(std::int32_t kind, const std::string& name,
                                                                const Formats::Texture& image,
                                                                std::span<const std::uint8_t> palette) const {
    // Only these two values may be cast; another would make IndexOf throw.
    if (kind != static_cast<std::int32_t>(Kind::Textures) && kind != static_cast<std::int32_t>(Kind::Images)) {
        return std::nullopt;
    }
    std::optional<ModImage> found = Find(static_cast<Kind>(kind), name, image, palette);
    if (!found) {
        return std::nullopt;
    }
    // The caller gets the whole strip, so the division in CheckRows is undone: 4 frames of 24 rows
    // are 96 rows.
    return Engine::Render::ReplacementImage{found->Width, found->Height * found->Frames, std::move(found->Pixels)};
}

// Searches in the same order as Find, but stops at the first matching file without checking its
// size, and does not look for numbered frames. It is only a head start: what it misses, Find
// decodes when needed.
void ModImages::Preload(const std::vector<PreloadItem>& images, std::span<const std::uint8_t> palette) const {
    std::vector<ModFile> batch;
    std::unordered_set<ModFile, ModFileHash> seen;
    for (const auto& [name, image] : images) {
        if (image == nullptr) {
            continue;
        }
        LazyKey key(*image, palette);
        const ModFile* first = nullptr;
        for (std::size_t mod = 0; mod < m_indexes.size() && first == nullptr; ++mod) {
            const Index& index = IndexOf(mod, Kind::Textures);
            if (!index.Keys.empty()) {
                first = FindIn(index.Keys, key.Get());
            }
            if (first == nullptr) {
                first = FindIn(index.LevelNames, name);
            }
            if (first == nullptr) {
                first = FindIn(index.Names, name);
            }
        }
        // Leaves out files already decoded, failures included, and those that an earlier item has
        // put in the batch.
        if (first != nullptr && !m_decoded.contains(*first) && seen.insert(*first).second) {
            batch.push_back(*first);
        }
    }
    Decode(batch);
}

} // namespace Qor::Game::Mods
