/*
 * Makes enlarged copies of the textures and images of the game and keeps them as a mod folder with
 * a manifest, so that a later run makes only what is missing. Run collects the sources level by
 * level, removes entries that no longer match, queues the missing ones, filters out those too
 * large and hands the rest to Make. The manifest ties these steps together: a source's key finds
 * its entry, and the entry's level decides which pass may remove it. MoveOldFolder fills the same
 * folder from the older layout and has to run before the manifest is opened.
 */
#include "game/hdtextures/HdGenerator.h"

#include "formats/Positions.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/levels/Cmi.h"
#include "formats/pictures/Bni.h"
#include "game/audio/SoundBank.h"
#include "game/hdtextures/HdFiles.h"
#include "game/level/LevelData.h"
#include "game/assets/AssetSources.h"
#include "game/mods/ModCatalog.h"
#include "game/mods/ModNames.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/core/Stopwatch.h"
#include "runtime/imaging/Imaging.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace Qor::Game::HdTextures {
namespace {

namespace Texts {
constexpr const char* WrongScale = "HD textures are made {} times larger";
constexpr const char* Summary = "{} textures made, {} in the mod, {} MB on disk, {} s";
constexpr const char* LevelLine = "LEVEL{}: {} textures, colour textures {} MB, HD {} MB";
constexpr const char* LevelPath = "{}/{}{}/{}@{}{}";
constexpr const char* PlainPath = "{}/{}@{}{}";
constexpr const char* ModName = "HD textures (Real-ESRGAN)";
constexpr const char* ModAuthor = "made on this computer";
constexpr const char* ModDescription = "{}, {}x";
constexpr const char* LeftOut = "HD textures: {} left out: {} x {} in {} frames is too large to make";
} // namespace Texts

constexpr std::array<std::int32_t, 2> AllowedScales = {2, 4};
constexpr std::int32_t ModPriority = -100;
constexpr std::int64_t Megabyte = 1048576;
constexpr char NameFiller = '_';
constexpr auto GateWaitStep = std::chrono::milliseconds(200);

// One run at a time in the process: two runs would share the work folder, which each deletes,
// and the manifest. Made once and never destroyed, so that a run still ending while the process
// exits finds it.
class RunGate {
public:
    static RunGate& Instance() {
        static RunGate* gate = new RunGate();
        return *gate;
    }

    // Waits until no other run holds the gate; a run cancelled while it waits does not start.
    void Enter(const CancellationToken& cancel) {
        // The flag is read and set under one lock, so two waiting runs cannot both see the gate
        // free. Cancellation is tested only while the gate is busy; a run that finds it free
        // enters even if already cancelled.
        std::unique_lock lock(m_mutex);
        while (m_busy) {
            if (cancel.IsCancellationRequested()) {
                throw OperationCanceledException(Messages::Canceled);
            }
            // A cancellation does not notify this condition, so the wait is cut into steps of 200
            // ms, after which the token is looked at again.
            m_free.wait_for(lock, GateWaitStep);
        }
        m_busy = true;
    }

    void Leave() {
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        // Notified after the lock is released, so a woken run does not at once block on the mutex.
        m_free.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_busy = false;
};

// Holds the gate for a scope, so it is given back on an exception too. If Enter throws, the object
// was never constructed and its destructor does not run, so a cancelled waiter cannot free the
// gate of the run that holds it.
class RunTurn {
public:
    explicit RunTurn(const CancellationToken& cancel) { RunGate::Instance().Enter(cancel); }
    ~RunTurn() { RunGate::Instance().Leave(); }
    RunTurn(const RunTurn&) = delete;
    RunTurn& operator=(const RunTurn&) = delete;
};

// Compares the ranges directly, so the result does not depend on the locale and negative char
// values simply fail.
bool IsAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void DeleteFolderIfPresent(const std::string& folder) {
    if (Directory::Exists(folder)) {
        Directory::Delete(folder, true);
    }
}

void Append(std::vector<HdSource>& list, std::vector<HdSource> more) {
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Every source the level shows: its textures, the player's sprite frames, then the HUD images.
std::vector<HdSource> LevelSources(const Formats::QorData& data, std::int32_t number, Formats::Bni& traverse) {
    namespace Files = Formats::GameFiles;
    Level::LevelData level(data, number);
    const std::shared_ptr<Formats::Cmi> scripts =
        Formats::Cmi::Load(data.GetPath(Files::LevelFile(number, Files::LevelScriptsSuffix)));
    std::vector<HdSource> list = Mods::AssetSources::LevelTextures(level, *scripts);
    const std::shared_ptr<Audio::SoundBank> bank = Audio::SoundBank::LoadWithSounds(data, number, {});
    // Captures the bank by reference, so the lookup must not be used after this function returns.
    const Mods::AssetSources::SpriteLookup lookup = [&bank](const std::string& name) {
        return bank->GetSpriteAnimation(name);
    };
    Append(list, Mods::AssetSources::YeltSpriteFrames(level, traverse, lookup));
    Append(list, Mods::AssetSources::HudImages(level, traverse));
    return list;
}

} // namespace

std::string HdGenerator::Run(const Formats::QorData& data, const std::string& userFolder, const HdOptions& options,
                             HdProgress& progress, const CancellationToken& cancel) {
    // Checked before waiting for the turn, so a wrong scale fails at once: 3 gives "HD textures
    // are made 2 or 4 times larger".
    if (std::find(AllowedScales.begin(), AllowedScales.end(), options.scale) == AllowedScales.end()) {
        throw ArgumentException(fmt::format(Texts::WrongScale, fmt::join(AllowedScales, " or ")));
    }
    const RunTurn turn(cancel);
    // Needs the turn, since it writes the mod folder, and must come before OpenOrCreate below:
    // once the mod folder has a manifest, the older output is no longer moved.
    MoveOldFolder(userFolder);
    // The time starts after the wait for the turn, so the summary's seconds include the download
    // but not another run.
    const double start = Stopwatch::GetSeconds();
    progress.Set(HdPhase::Downloading, 0, 0);
    const Engine::Upscale::RealEsrgan esrgan = Engine::Upscale::RealEsrgan::Install(
        ToolFolder(userFolder), options.source,
        [&progress](std::int64_t done, std::int64_t total) { progress.Set(HdPhase::Downloading, done, total); },
        cancel);

    const std::string modFolder = ModFolder(userFolder);
    Directory::CreateDirectory(modFolder);
    const std::string modelName = Engine::Upscale::RealEsrgan::ModelName(options.model);
    const std::shared_ptr<HdManifest> manifest = HdManifest::OpenOrCreate(modFolder, modelName, options.scale);
    File::WriteAllText(Path::Combine(modFolder, Mods::ModNames::InfoFile),
                       Mods::ModInfo::Write(MakeModInfo(modelName, options.scale)));

    const std::shared_ptr<Formats::Bni> traverse = Formats::Bni::Load(data.GetPath(Formats::GameFiles::SpriteArchive));
    std::vector<HdSource> todo;
    // Shared by all levels and the images, so a source that appears in several of them is queued
    // once.
    std::unordered_set<std::string> seenKeys;
    std::vector<std::string> report;
    for (const std::int32_t level : options.levels) {
        progress.Set(HdPhase::ReadingLevel, level, 0);
        const std::vector<HdSource> unique = DistinctByKey(LevelSources(data, level, *traverse));
        RemoveStale(modFolder, *manifest, level, unique);
        AddMissing(todo, seenKeys, unique, *manifest, modFolder);
        report.push_back(LevelLine(level, unique, options.scale));
    }
    // The images that belong to no level are kept under level 0, for which MadePath leaves out the
    // level folder.
    const std::vector<HdSource> images = DistinctByKey(Mods::AssetSources::GameImages(data, 1));
    RemoveStale(modFolder, *manifest, 0, images);
    AddMissing(todo, seenKeys, images, *manifest, modFolder);
    // Filtered before Make and before the summary, so sources left out are not counted as made.
    LeaveOutOversized(todo, options.scale, Engine::Upscale::RealEsrgan::ToolScale(options.model, options.scale));
    // Saved before the long work, so that the entries whose files were just deleted are gone from
    // the manifest on disk even if making fails or is cancelled.
    manifest->Save(modFolder);

    const std::string workFolder = Path::Combine(modFolder, HdFiles::WorkFolder);
    if (!todo.empty()) {
        // A failure or cancellation removes the half-finished frames and then goes on to the
        // caller unchanged.
        try {
            Make(esrgan, todo, workFolder, modFolder, *manifest, options, progress, cancel);
        } catch (...) {
            DeleteFolderIfPresent(workFolder);
            throw;
        }
    }
    // Also runs when nothing was queued, which clears a work folder left by a run that was cut
    // off. It has to come before FolderBytes, which would count the frames as part of the mod.
    DeleteFolderIfPresent(workFolder);
    manifest->Save(modFolder);

    // The first number covers this run only, the second everything in the manifest, including
    // textures of earlier runs. Megabytes are cut down to whole ones, seconds rounded to the
    // nearest.
    const std::string summary =
        fmt::format(Texts::Summary, static_cast<std::uint64_t>(todo.size()), manifest->entries.Count(),
                    FolderBytes(modFolder) / Megabyte, std::llround(Stopwatch::GetSeconds() - start));
    for (const std::string& line : report) {
        Console::WriteLine(line);
    }
    const auto made = static_cast<std::int64_t>(todo.size());
    progress.Set(HdPhase::Done, made, made, summary);
    return summary;
}

// Gives the number of files moved. Without an old manifest, or when the mod folder already has
// one, it changes nothing and gives 0, so calling it again is harmless to newer output.
std::int32_t HdGenerator::MoveOldFolder(const std::string& userFolder) {
    const std::string oldFolder = Path::Combine(userFolder, HdFiles::OldFolder);
    const std::string newFolder = ModFolder(userFolder);
    const std::shared_ptr<HdManifest> oldManifest = HdManifest::Load(oldFolder);
    if (!oldManifest || HdManifest::Load(newFolder)) {
        return 0;
    }
    HdManifest newManifest;
    newManifest.format = oldManifest->format;
    newManifest.model = oldManifest->model;
    newManifest.scale = oldManifest->scale;
    // The old manifest's entries were read with only files inside textures-hd kept.
    for (const auto& [key, entry] : oldManifest->entries) {
        const std::string from = Path::Combine(oldFolder, entry.File);
        // An entry whose file is gone is dropped, so the new manifest lists only files that were
        // moved.
        if (!File::Exists(from)) {
            continue;
        }
        // Every moved entry goes to the textures folder, as the false says; its path is built anew
        // from its level, name and key.
        const std::string rel = MadePath(entry.Level, entry.Name, entry.Key, false);
        const std::string to = Path::Combine(newFolder, rel);
        Directory::CreateDirectory(Path::GetDirectoryName(to));
        File::Move(from, to, true);
        HdManifest::Entry moved = entry;
        moved.File = rel;
        newManifest.entries.GetOrAdd(key) = std::move(moved);
    }
    Directory::CreateDirectory(newFolder);
    newManifest.Save(newFolder);
    File::WriteAllText(Path::Combine(newFolder, Mods::ModNames::InfoFile),
                       Mods::ModInfo::Write(MakeModInfo(oldManifest->model, oldManifest->scale)));
    // Deleted last, once the new manifest and the info file are written. Whatever the old manifest
    // did not name goes with it.
    Directory::Delete(oldFolder, true);
    return newManifest.entries.Count();
}

// Gives a path relative to the mod folder. Level 3 with the name "a b" and the key K ends in a
// folder of the level prefix and 3, with a file a_b@K plus the extension; level 0 puts the file
// directly in the kind's folder.
std::string HdGenerator::MadePath(std::int32_t level, std::string_view name, std::string_view key, bool isImage) {
    const std::string_view kind = isImage ? Mods::ModNames::ImagesFolder : Mods::ModNames::TexturesFolder;
    const std::string_view extension = Mods::ModNames::ImageExtension;
    if (level != 0) {
        return fmt::format(Texts::LevelPath, kind, Mods::ModNames::LevelFolderPrefix, level, SafeName(name), key,
                           extension);
    }
    return fmt::format(Texts::PlainPath, kind, SafeName(name), key, extension);
}

// Works byte by byte, so "rock.01/b" becomes "rock_01_b" and a character of several UTF-8 bytes
// becomes several fillers. Separators and dots are replaced too, so a name cannot add folders.
// Different names may become equal; the key in the file name tells them apart.
std::string HdGenerator::SafeName(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        if (!IsAsciiLetterOrDigit(c) && c != '-') {
            c = NameFiller;
        }
    }
    return safe;
}

std::string HdGenerator::ToolFolder(std::string_view userFolder) {
    return Path::Combine(userFolder, HdFiles::ToolFolder);
}

std::string HdGenerator::ModFolder(std::string_view userFolder) {
    return Path::Combine(Mods::ModCatalog::Folder(userFolder), ModKey);
}

Mods::ModInfo HdGenerator::MakeModInfo(std::string_view modelName, std::int32_t scale) {
    Mods::ModInfo info;
    info.Key = std::string(ModKey);
    info.Name = Texts::ModName;
    info.Author = Texts::ModAuthor;
    info.Description = fmt::format(Texts::ModDescription, modelName, scale);
    info.Priority = ModPriority;
    return info;
}

// Keeps the first source of each key and the order of the list.
std::vector<HdSource> HdGenerator::DistinctByKey(const std::vector<HdSource>& list) {
    std::vector<HdSource> distinct;
    std::unordered_set<std::string> keys;
    for (const HdSource& source : list) {
        if (keys.insert(source.key).second) {
            distinct.push_back(source);
        }
    }
    return distinct;
}

// Removes the entries of one level whose key the level's current list lacks, together with their
// files. Entries of other levels are left alone, so the list must be the full one for this level:
// an empty list removes all of them.
void HdGenerator::RemoveStale(std::string_view modFolder, HdManifest& manifest, std::int32_t level,
                              const std::vector<HdSource>& list) {
    std::unordered_set<std::string> keys;
    for (const HdSource& source : list) {
        keys.insert(source.key);
    }
    // The keys are collected first, because removing entries inside the loop would change the
    // container being walked.
    std::vector<std::string> stale;
    for (const auto& [key, entry] : manifest.entries) {
        if (entry.Level == level && !keys.contains(key)) {
            stale.push_back(key);
        }
    }
    for (const std::string& key : stale) {
        // Entries name only files inside the mod folder: the manifest drops the others as it loads.
        File::Delete(Path::Combine(modFolder, manifest.entries.At(key).File));
        manifest.entries.Remove(key);
    }
}

void HdGenerator::AddMissing(std::vector<HdSource>& todo, std::unordered_set<std::string>& seenKeys,
                             const std::vector<HdSource>& list, const HdManifest& manifest,
                             std::string_view modFolder) {
    for (const HdSource& source : list) {
        const HdManifest::Entry* made = manifest.entries.Find(source.key);
        // An entry alone is not enough: if its file has been deleted, the source is queued again.
        if (made && File::Exists(Path::Combine(modFolder, made->File))) {
            continue;
        }
        if (seenKeys.insert(source.key).second) {
            todo.push_back(source);
        }
    }
}

// Tells whether both the finished picture and the tool's enlarged picture stay within the limits.
// A source without pixels or frames does not fit.
bool HdGenerator::FitsPictureCap(const HdSource& source, std::int32_t scale, std::int32_t toolScale) {
    const Formats::Texture& image = *source.image;
    if (image.Width <= 0 || image.Height <= 0 || image.FrameCount <= 0) {
        return false;
    }
    // Counts all frames together, in 64 bits from the first factor on. A source of 256 x 128 with
    // 4 frames at scale 4 gives 1024 x 512 x 4 = 2097152 pixels.
    const std::int64_t madePixels = std::int64_t{image.Width} * scale * image.Height * scale * image.FrameCount;
    // The tool's picture is measured for one frame, with the border on both sides, at the tool's
    // own scale, which is passed separately from the wanted one.
    const std::int64_t toolWidth = (std::int64_t{image.Width} + 2 * BorderPixels) * toolScale;
    const std::int64_t toolHeight = (std::int64_t{image.Height} + 2 * BorderPixels) * toolScale;
    // The sides are tested before their product, so the multiplication only happens with sides
    // already within the limit.
    return madePixels <= Formats::Positions::MaxPicturePixels && toolWidth <= Formats::Png::MaxSide &&
           toolHeight <= Formats::Png::MaxSide && toolWidth * toolHeight <= Formats::Positions::MaxPicturePixels;
}

void HdGenerator::LeaveOutOversized(std::vector<HdSource>& todo, std::int32_t scale, std::int32_t toolScale) {
    std::erase_if(todo, [scale, toolScale](const HdSource& source) {
        if (FitsPictureCap(source, scale, toolScale)) {
            return false;
        }
        const Formats::Texture& image = *source.image;
        Console::Error().WriteLine(
            fmt::format(Texts::LeftOut, source.name, image.Width, image.Height, image.FrameCount));
        return true;
    });
}

// Sums the full mipmap chains of all frames, for the original size and the enlarged one. The list
// holds all distinct sources of the level, so those already made and those left out as too large
// count as well. Sizes are cut down to whole megabytes, so 1500000 bytes show as 1.
std::string HdGenerator::LevelLine(std::int32_t level, const std::vector<HdSource>& list, std::int32_t scale) {
    std::int64_t colourBytes = 0;
    std::int64_t hdBytes = 0;
    for (const HdSource& source : list) {
        const Formats::Texture& image = *source.image;
        if (image.Width <= 0 || image.Height <= 0) {
            continue; // no pixels, no chain
        }
        colourBytes += std::int64_t{Imaging::MipChainSize(image.Width, image.Height)} * image.FrameCount;
        hdBytes += std::int64_t{Imaging::MipChainSize(scale * image.Width, scale * image.Height)} * image.FrameCount;
    }
    return fmt::format(Texts::LevelLine, level, list.size(), colourBytes / Megabyte, hdBytes / Megabyte);
}

// Includes the subfolders, and so also the manifest and the info file.
std::int64_t HdGenerator::FolderBytes(std::string_view folder) {
    std::int64_t bytes = 0;
    for (const std::string& file : Directory::GetFiles(folder, "*", true)) {
        bytes += File::GetLength(file);
    }
    return bytes;
}

} // namespace Qor::Game::HdTextures
