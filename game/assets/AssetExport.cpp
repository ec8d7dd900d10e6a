/*
 * Loads the sprite archive once, then gathers the textures, images and models of one level after
 * another and writes them as PNG and GLB files. Pictures pass through WriteRecords, which drops
 * repeated and unusable names and turns each record into one entry per frame for the parallel
 * writer. Models pass through WriteModels, which lists its jobs first and then encodes them on the
 * same kind of loop. The entries and chosen lists hold plain pointers, so the records and jobs
 * behind them must stay alive and in place until the loop is done. One set of counters runs
 * through the whole export, which makes the progress lines running totals.
 */
#include "game/assets/AssetExport.h"

#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/audio/SoundBank.h"
#include "game/level/LevelData.h"
#include "game/assets/AssetSources.h"
#include "game/mods/Gltf.h"
#include "game/assets/GltfExport.h"
#include "game/mods/ModNames.h"
#include "runtime/core/Console.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"
#include "runtime/threading/Parallel.h"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Qor::Game::Mods::AssetExport {

namespace {

namespace Files = Formats::GameFiles;

constexpr std::array<std::int32_t, 6> ExportedLevels = {3, 4, 5, 6, 7, 8};
constexpr std::string_view ProgressLine = "LEVEL{}: {} textures, {} images, {} models so far";
constexpr std::string_view Summary = "{} textures, {} images, {} models";
constexpr std::string_view NotAFileName = "Not exported: '{}' cannot be a file name";
constexpr const char* FrameFileName = "{}_{}{}";
constexpr const char* StillFileName = "{}{}";
constexpr char FirstPrintable = ' ';

struct Counters {
    std::int32_t Textures = 0;
    std::int32_t Images = 0;
    std::int32_t Models = 0;
};

// A name that stays one file directly inside its folder.
bool IsFileName(std::string_view name) {
    // The two dot names stand for the folder itself and its parent, so neither can be a file in
    // it.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // The casts matter where char is signed: a byte of 128 or more would otherwise compare as
        // negative and be refused as a control byte.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < static_cast<unsigned char>(FirstPrintable)) {
            return false;
        }
    }
    return true;
}

// The name with its control bytes spelled out, so that the report stays one line.
std::string Printable(std::string_view name) {
    std::string text;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < static_cast<unsigned char>(FirstPrintable)) {
            // A line feed, byte 10, comes out as the four characters \x0a.
            text += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        } else {
            text += c;
        }
    }
    return text;
}

// True when the name may be written; otherwise says so on the error writer.
bool CheckFileName(const std::string& name) {
    if (IsFileName(name)) {
        return true;
    }
    Console::Error().WriteLine(fmt::format(fmt::runtime(NotAFileName), Printable(name)));
    return false;
}

std::string LevelFolderName(std::int32_t level) { return fmt::format("{}{}", ModNames::LevelFolderPrefix, level); }

// One PNG file to write: a frame of a picture under a palette. The picture and the palette are
// held by the caller until the file is written.
struct FrameFile {
    std::string Path;
    const Formats::Texture* Image = nullptr;
    std::span<const std::uint8_t> Palette;
    std::int32_t Frame = 0;
};

// The files of the picture's frames in the folder: name.png for a single frame, name_0.png,
// name_1.png, ... otherwise; none for a picture without pixels.
void AddFrameFiles(std::vector<FrameFile>& files, const std::string& folder, const std::string& name,
                   const Formats::Texture& image, std::span<const std::uint8_t> palette) {
    if (image.Width <= 0 || image.Height <= 0) {
        return;
    }
    const std::string_view extension = ModNames::ImageExtension;
    // A frame count of zero adds no files.
    for (std::int32_t i = 0; i < image.FrameCount; ++i) {
        const std::string file = image.FrameCount == 1 ? fmt::format(StillFileName, name, extension)
                                                       : fmt::format(FrameFileName, name, i, extension);
        // Keeps the address of the image and a view of the palette, not copies, so a caller must
        // not pass temporaries that end before the files are written.
        files.push_back({Path::Combine(folder, file), &image, palette, i});
    }
}

// Encodes and writes the files on the parallel loop; each file is written whole by one worker.
// When two frames land on one path (a still "A_0" beside the frames of "A"), only the later one
// is written, as a walk one by one would leave it.
void WriteFrameFiles(const std::vector<FrameFile>& files) {
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Later entries overwrite earlier ones, leaving the last index of each path. For the paths
        // A_0, A_1, A_0 the map holds A_0 at 2 and A_1 at 1, so entries 1 and 2 are chosen. This
        // also keeps two workers from writing the same path at once.
        last[files[i].Path] = i;
    }
    std::vector<const FrameFile*> chosen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (last.at(files[i].Path) == i) {
            chosen.push_back(&files[i]);
        }
    }
    Threading::Parallel::For(0, static_cast<std::int32_t>(chosen.size()), [&chosen](std::int32_t i) {
        // Each index has its own path and the workers only read what they share, so no lock is
        // needed.
        const FrameFile& file = *chosen[static_cast<std::size_t>(i)];
        const Formats::Texture& image = *file.Image;
        File::WriteAllBytes(file.Path,
                            Formats::Png::Encode(static_cast<std::uint32_t>(image.Width), image.Height,
                                                 AssetSources::TextureFrameRgba(image, file.Palette, file.Frame), true));
    });
}

// Writes each record of a distinct name into the folder; gives how many were written.
std::int32_t WriteRecords(const std::string& folder, const std::vector<HdSource>& records) {
    // Held until the function ends, because the frame files point at the pictures and palettes
    // that these records refer to.
    const std::vector<HdSource> distinct = DistinctByName(records);
    std::vector<FrameFile> files;
    std::int32_t written = 0;
    for (const HdSource& record : distinct) {
        if (CheckFileName(record.name)) {
            AddFrameFiles(files, folder, record.name, *record.image, record.palette->Colours);
            // Counts the record, not its files: a picture of four frames adds four files but only
            // one here.
            ++written;
        }
    }
    // The folder must exist before the workers start. It is made only when a record was accepted,
    // so a level without images leaves no empty folder.
    if (written > 0) {
        Directory::CreateDirectory(folder);
    }
    WriteFrameFiles(files);
    return written;
}

void ExportLevel(const Formats::QorData& data, std::int32_t number, Formats::Bni& sprites, const std::string& folder,
                 Counters& counters) {
    Level::LevelData level(data, number);
    const std::shared_ptr<Formats::Cmi> scripts =
        Formats::Cmi::Load(data.GetPath(Files::LevelFile(number, Files::LevelScriptsSuffix)));
    const std::shared_ptr<Audio::SoundBank> sounds = Audio::SoundBank::LoadWithSounds(data, number, {});
    // Holds the sound bank by reference, so the lookup must not be kept beyond this function.
    const AssetSources::SpriteLookup lookup = [&sounds](const std::string& name) {
        return sounds->GetSpriteAnimation(name);
    };
    const std::string levelFolder = LevelFolderName(number);

    std::vector<HdSource> textures = AssetSources::LevelTextures(level, *scripts);
    std::vector<HdSource> frames = AssetSources::YeltSpriteFrames(level, sprites, lookup);
    // The sprite frames go behind the level textures. DistinctByName keeps the first of a name, so
    // a level texture wins over a sprite frame called the same.
    textures.insert(textures.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    counters.Textures += WriteRecords(Path::Combine(folder, ModNames::TexturesFolder, levelFolder), textures);
    counters.Images += WriteRecords(Path::Combine(folder, ModNames::ImagesFolder, levelFolder),
                                    AssetSources::HudImages(level, sprites));
    counters.Models += WriteModels(Path::Combine(folder, ModNames::ModelsFolder, levelFolder), level, *scripts);
}

} // namespace

std::string Run(const Formats::QorData& data, const std::string& folder) {
    const std::shared_ptr<Formats::Bni> sprites = Formats::Bni::Load(data.GetPath(Files::SpriteArchive));
    Counters counters;
    for (const std::int32_t level : ExportedLevels) {
        ExportLevel(data, level, *sprites, folder, counters);
        Console::WriteLine(
            fmt::format(fmt::runtime(ProgressLine), level, counters.Textures, counters.Images, counters.Models));
    }
    // These go straight into the images folder, beside the level folders. They are added after the
    // last progress line, so only the summary includes them: 40 images so far and 10 here give 50.
    counters.Images += WriteRecords(Path::Combine(folder, ModNames::ImagesFolder), AssetSources::GameImages(data, 0));
    return fmt::format(fmt::runtime(Summary), counters.Textures, counters.Images, counters.Models);
}

std::vector<HdSource> DistinctByName(const std::vector<HdSource>& records) {
    std::vector<HdSource> distinct;
    std::unordered_set<std::string> names;
    for (const HdSource& record : records) {
        // The insert reports true only for a name not seen before. Case counts here, so "Sky" and
        // "SKY" both stay, unlike in WriteModels.
        if (names.insert(record.name).second) {
            distinct.push_back(record);
        }
    }
    return distinct;
}

std::int32_t WriteImage(const std::string& folder, const std::string& name, const Formats::Texture& image,
                        std::span<const std::uint8_t> palette) {
    Directory::CreateDirectory(folder);
    std::vector<FrameFile> files;
    AddFrameFiles(files, folder, name, image, palette);
    WriteFrameFiles(files);
    // The frames of one picture have different paths, so none is dropped by the writer and the
    // list size is the number of files written.
    return static_cast<std::int32_t>(files.size());
}

// Works in three steps: list every model with its palette and archives, choose one job for each
// name, then encode the chosen ones in parallel. The script models are listed first, so they win
// over arena models of the same name.
std::int32_t WriteModels(const std::string& folder, Level::LevelData& level, const Formats::Cmi& scripts) {
    Directory::CreateDirectory(folder);
    std::vector<ModelJob> jobs;
    const Level::TextureArchives levelTextures = {level.Textures};
    for (std::shared_ptr<const Formats::Model>& model : AssetSources::ScriptModels(scripts)) {
        jobs.push_back({std::move(model), level.Dti->Palette, levelTextures});
    }
    for (const auto& arena : level.Arenas) {
        const std::shared_ptr<const Formats::Palette> palette = level.PaletteFor(*arena);
        const Level::TextureArchives archives = level.TextureArchivesFor(*arena);
        for (const auto& entry : arena->Models) {
            // Entries without a model are skipped, since the steps below read the model of each
            // job without checking.
            if (entry.second) {
                jobs.push_back({entry.second, palette, archives});
            }
        }
    }
    // The first job of each name, in job order; then their files on the parallel loop.
    std::unordered_set<std::string> names;
    // Remembers refused names so that a model found in several arenas is reported once, not once
    // for each arena.
    std::unordered_set<std::string> refused;
    // Points into the jobs list, which must not grow from here on, as that could move its
    // elements.
    std::vector<const ModelJob*> chosen;
    for (const ModelJob& job : jobs) {
        const std::string& name = job.Model->Name;
        // Names that differ only in ASCII case share a key, since some file systems would put them
        // in one file. With "Tank" and then "TANK", only the first is written, as Tank with the
        // model extension.
        const std::string key = String::ToUpperInvariant(name);
        if (names.contains(key) || refused.contains(key)) {
            continue;
        }
        if (!CheckFileName(name)) {
            refused.insert(key);
            continue;
        }
        // Reached only by accepted names, so the set has as many entries as there are chosen jobs
        // and its size can serve as the result.
        names.insert(key);
        chosen.push_back(&job);
    }
    Threading::Parallel::For(0, static_cast<std::int32_t>(chosen.size()), [&](std::int32_t i) {
        const ModelJob& job = *chosen[static_cast<std::size_t>(i)];
        const Formats::ByteVector glb = Gltf::Write(Gltf::FromModel(*job.Model, job.Palette->Colours, job.Archives));
        // Uses the model's own spelling, not the upper-case key.
        File::WriteAllBytes(Path::Combine(folder, job.Model->Name + std::string(ModNames::ModelExtension)), glb);
    });
    return static_cast<std::int32_t>(names.size());
}

} // namespace Qor::Game::Mods::AssetExport
