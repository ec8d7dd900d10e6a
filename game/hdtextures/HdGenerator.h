#pragma once
// The maker of the "hd-textures" mod: for every texture and screen image the chosen levels and
// the screens outside them show, a PNG two or four times larger drawn by the outside upscaler.
// A run installs the tool when needed, prepares the mod folder, scans the levels, deletes made
// pictures the scanned levels no longer use, makes the missing ones in one tool run and reports.
// The mod's manifest records every made picture, so a later run makes only what is missing, and
// another model or scale starts the mod over. All operations are static and keep no state
// between calls; only one run goes at a time in a process.

#include "engine/upscale/RealEsrgan.h"
#include "game/hdtextures/HdManifest.h"
#include "game/hdtextures/HdOptions.h"
#include "game/hdtextures/HdProgress.h"
#include "game/assets/HdSource.h"
#include "game/mods/ModInfo.h"
#include "runtime/core/CancellationToken.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Qor::Formats {
class QorData;
}

namespace Qor::Game::HdTextures {

class HdGenerator {
public:
    // The mod's key, its folder's name below the mods folder.
    static constexpr std::string_view ModKey = "hd-textures";
    // The wrapped border every frame goes to the tool with, on each side.
    static constexpr std::int32_t BorderPixels = 8;

    // One run over the options' levels; returns the summary "{} textures made, {} in the mod, {}
    // MB on disk, {} s". A scale other than 2 or 4 throws ArgumentException before anything is
    // touched; a cancelled run throws OperationCanceledException; every other failure passes out
    // as its exception. A second run in the process waits until the first has ended.
    static std::string Run(const Formats::QorData& data, const std::string& userFolder, const HdOptions& options,
                           HdProgress& progress, const CancellationToken& cancel);

    // Takes over the output folder of the older layout (textures-hd) when the mod has no manifest
    // yet; returns the number of pictures moved into the mod, 0 when it did nothing.
    static std::int32_t MoveOldFolder(const std::string& userFolder);

    // The made picture's path relative to the mod folder: "{kind}/LEVEL{level}/{safe name}@{key}.png",
    // without the level folder for level 0; kind is "images" or "textures".
    static std::string MadePath(std::int32_t level, std::string_view name, std::string_view key, bool isImage);
    // The name with every byte other than an ASCII letter, a digit or "-" turned into "_".
    static std::string SafeName(std::string_view name);

    // tools/realesrgan and mods/hd-textures below the user folder.
    static std::string ToolFolder(std::string_view userFolder);
    static std::string ModFolder(std::string_view userFolder);
    // The mod's description for a run with the tool model and scale.
    static Mods::ModInfo MakeModInfo(std::string_view modelName, std::int32_t scale);

    // The first source of each content key, in list order.
    static std::vector<HdSource> DistinctByKey(const std::vector<HdSource>& list);
    // Deletes the file and the entry of every manifest entry of the level whose key the list lacks.
    static void RemoveStale(std::string_view modFolder, HdManifest& manifest, std::int32_t level,
                            const std::vector<HdSource>& list);
    // Appends to todo each source of the list that is not made yet (no entry, or its file gone)
    // and whose key the run has not seen.
    static void AddMissing(std::vector<HdSource>& todo, std::unordered_set<std::string>& seenKeys,
                           const std::vector<HdSource>& list, const HdManifest& manifest, std::string_view modFolder);
    // False for a source without pixels, and for one whose made picture (scale times larger) or
    // whose frame from the tool (toolScale times larger, with its border) would pass the picture
    // cap of 2^26 pixels or the PNG reader's side limit.
    static bool FitsPictureCap(const HdSource& source, std::int32_t scale, std::int32_t toolScale);
    // Takes the sources that do not fit the picture cap out of the to-do list, with one line on
    // the error writer naming each.
    static void LeaveOutOversized(std::vector<HdSource>& todo, std::int32_t scale, std::int32_t toolScale);
    // "LEVEL{}: {} textures, colour textures {} MB, HD {} MB" of a level's unique sources.
    static std::string LevelLine(std::int32_t level, const std::vector<HdSource>& list, std::int32_t scale);
    // The bytes of every file below the folder.
    static std::int64_t FolderBytes(std::string_view folder);

    // Makes every source of the to-do list: exports the frames with a wrapped border into
    // workFolder/in, runs the tool once into workFolder/out, scales each picture down into the mod
    // and, only once every picture is saved, adds their entries to the manifest.
    static void Make(const Engine::Upscale::RealEsrgan& esrgan, const std::vector<HdSource>& sources,
                     std::string_view workFolder, std::string_view modFolder, HdManifest& manifest,
                     const HdOptions& options, HdProgress& progress, const CancellationToken& cancel);
    // Make's export: every frame of every source, opaque with its wrapped border, as an RGB PNG in
    // inFolder, on the parallel loop; returns the number of frames.
    static std::int64_t ExportAll(const std::vector<HdSource>& sources, const std::string& inFolder,
                                  HdProgress& progress, const CancellationToken& cancel);
    // Make's save: SaveSource of every source on the parallel loop; the entries in source order.
    static std::vector<HdManifest::Entry> SaveAll(const std::vector<HdSource>& sources, std::string_view outFolder,
                                                  std::string_view modFolder, std::int32_t t, std::int32_t scale,
                                                  HdProgress& progress, const CancellationToken& cancel);
    // "{key}_{frame}.png": the name of one frame in work/in and work/out.
    static std::string FrameFileName(const HdSource& source, std::int32_t frame);
    // Reads back the tool's frames of the source, scales them down to scale times the source's
    // size (t is the tool's scale), writes the picture into the mod and returns its entry.
    static HdManifest::Entry SaveSource(const HdSource& source, std::string_view outFolder, std::string_view modFolder,
                                        std::int32_t t, std::int32_t scale);
};

} // namespace Qor::Game::HdTextures
