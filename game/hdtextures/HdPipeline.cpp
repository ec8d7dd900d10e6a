// The picture pipeline of the HD textures generator: the export of the frames with a wrapped
// border, the one run of the upscaler over them, and the read-back that scales each picture down
// into the mod.

#include "game/hdtextures/HdGenerator.h"

#include "game/hdtextures/HdFiles.h"
#include "game/assets/AssetSources.h"
#include "game/mods/ModNames.h"
#include "runtime/core/Exceptions.h"
#include "runtime/imaging/Imaging.h"
#include "runtime/imaging/Png.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/threading/Parallel.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::HdTextures {
namespace {

namespace Texts {
constexpr const char* FrameFile = "{}_{}{}";
constexpr const char* WrongToolSize = "{}: the upscaler made {} x {}";
} // namespace Texts

constexpr std::size_t Channels = 4;
// The palette index, not a colour value, that SaveSource looks for when it decides whether a
// picture needs alpha.
constexpr std::uint8_t Transparent = 0;

using Engine::Upscale::RealEsrgan;
using Mods::AssetSources::TextureFrameRgba;

void ThrowIfCancelled(const CancellationToken& cancel) { cancel.ThrowIfCancellationRequested(); }

std::int32_t Count(const std::vector<HdSource>& sources) { return static_cast<std::int32_t>(sources.size()); }

// Writes every frame of the source into the folder, opaque with its wrapped border.
void ExportFrames(const HdSource& source, const std::string& inFolder, std::int64_t total, HdProgress& progress) {
    const Formats::Texture& image = *source.image;
    for (std::int32_t f = 0; f < image.FrameCount; ++f) {
        constexpr std::int32_t border = HdGenerator::BorderPixels;
        // The border repeats the frame's opposite edges, so the tool sees wrapped neighbours at
        // the rim. A 64 x 32 frame leaves as 80 x 48, and SaveSource relies on the same border
        // when it checks the size and scales down.
        const Imaging::ByteVector padded =
            Imaging::WrapPad(TextureFrameRgba(image, source.palette->Colours, f), image.Width, image.Height, border);
        // The last argument leaves alpha out of the PNG; SaveSource takes transparency from the
        // source texture again.
        File::WriteAllBytes(Path::Combine(inFolder, HdGenerator::FrameFileName(source, f)),
                            Formats::Png::Encode(static_cast<std::uint32_t>(image.Width + 2 * border),
                                                 image.Height + 2 * border, padded, false));
        progress.CountOne(HdPhase::Exporting, total);
    }
}

std::int64_t FrameTotal(const std::vector<HdSource>& sources) {
    std::int64_t total = 0;
    for (const HdSource& source : sources) {
        total += source.image->FrameCount;
    }
    return total;
}

} // namespace

void HdGenerator::Make(const RealEsrgan& esrgan, const std::vector<HdSource>& sources, std::string_view workFolder,
                       std::string_view modFolder, HdManifest& manifest, const HdOptions& options,
                       HdProgress& progress, const CancellationToken& cancel) {
    // Starts from an empty work folder, since frames left there by an earlier run would go through
    // the tool along with the new ones.
    if (Directory::Exists(workFolder)) {
        Directory::Delete(workFolder, true);
    }
    // The tool runs in its own folder, so it is given absolute folders.
    const std::string inFolder = Path::GetFullPath(Path::Combine(workFolder, HdFiles::WorkInFolder));
    Directory::CreateDirectory(inFolder);
    const std::string outFolder = Path::Combine(workFolder, HdFiles::WorkOutFolder);

    const std::int64_t total = ExportAll(sources, inFolder, progress, cancel);
    // Catches a cancel that came after the last worker's own check, before the tool is started.
    ThrowIfCancelled(cancel);

    // The tool's scale can differ from the asked one, so both go on to SaveAll: t to read the
    // tool's frames, options.scale for the finished pictures.
    const std::int32_t t = RealEsrgan::ToolScale(options.model, options.scale);
    progress.Set(HdPhase::Upscaling, 0, total);
    esrgan.Run(
        inFolder, outFolder, options.model, t,
        [&progress, total](std::int32_t images) { progress.Set(HdPhase::Upscaling, images, total); }, cancel);

    std::vector<HdManifest::Entry> results = SaveAll(sources, outFolder, modFolder, t, options.scale, progress, cancel);
    // A cancel or failure up to here can leave pictures on disk without entries. AddMissing treats
    // a source without an entry as not made, so a later run makes them again.
    ThrowIfCancelled(cancel);

    // Only now, with every picture saved, does the manifest learn of them.
    for (HdManifest::Entry& result : results) {
        const std::string key = result.Key;
        // A key already listed, such as one whose file had gone, has its entry replaced.
        manifest.entries.GetOrAdd(key) = std::move(result);
    }
}

std::int64_t HdGenerator::ExportAll(const std::vector<HdSource>& sources, const std::string& inFolder,
                                    HdProgress& progress, const CancellationToken& cancel) {
    const std::int64_t total = FrameTotal(sources);
    progress.Set(HdPhase::Exporting, 0, total);
    Threading::Parallel::For(0, Count(sources), [&](std::int32_t i) {
        // Checked once per source, so a source already begun still exports all its frames.
        ThrowIfCancelled(cancel);
        ExportFrames(sources[static_cast<std::size_t>(i)], inFolder, total, progress);
    });
    return total;
}

std::vector<HdManifest::Entry> HdGenerator::SaveAll(const std::vector<HdSource>& sources, std::string_view outFolder,
                                                    std::string_view modFolder, std::int32_t t, std::int32_t scale,
                                                    HdProgress& progress, const CancellationToken& cancel) {
    // One slot per source, each written by the one worker that saves it.
    std::vector<HdManifest::Entry> results(sources.size());
    progress.Set(HdPhase::Saving, 0, Count(sources));
    Threading::Parallel::For(0, Count(sources), [&](std::int32_t i) {
        ThrowIfCancelled(cancel);
        const auto index = static_cast<std::size_t>(i);
        // The slots exist before the loop and are never resized, so workers write to them without
        // a lock and the source order is kept.
        results[index] = SaveSource(sources[index], outFolder, modFolder, t, scale);
        progress.CountOne(HdPhase::Saving, Count(sources));
    });
    return results;
}

std::string HdGenerator::FrameFileName(const HdSource& source, std::int32_t frame) {
    // Frame 2 of key 0123456789abcdef becomes "0123456789abcdef_2.png". The sources must have
    // distinct keys, or parallel workers would write the same file.
    return fmt::format(Texts::FrameFile, source.key, frame, Mods::ModNames::ImageExtension);
}

HdManifest::Entry HdGenerator::SaveSource(const HdSource& source, std::string_view outFolder,
                                          std::string_view modFolder, std::int32_t t, std::int32_t scale) {
    const Formats::Texture& image = *source.image;
    const std::int32_t width = image.Width;
    const std::int32_t height = image.Height;
    // The bytes of one finished frame: 64 x 32 at scale 2 gives 128 x 64 x 4 = 32768. Each factor
    // is widened first, so the product is not formed in 32 bits.
    const auto frameBytes = static_cast<std::size_t>(scale) * static_cast<std::size_t>(width) *
                            static_cast<std::size_t>(scale) * static_cast<std::size_t>(height) * Channels;
    Imaging::ByteVector buffer(frameBytes * static_cast<std::size_t>(image.FrameCount));
    for (std::int32_t f = 0; f < image.FrameCount; ++f) {
        const Formats::Png::Image decoded =
            Formats::Png::Decode(File::ReadAllBytes(Path::Combine(outFolder, FrameFileName(source, f))));
        // With t = 4 a 64 x 32 frame must come back as 320 x 192, border included. Downscale is
        // given only the source's size and t, so a differing picture has to be refused before it.
        if (decoded.Width != (width + 2 * BorderPixels) * t || decoded.Height != (height + 2 * BorderPixels) * t) {
            throw InvalidDataException(fmt::format(Texts::WrongToolSize, source.name, decoded.Width, decoded.Height));
        }
        // The unscaled frame goes to Downscale with the alpha mode, because the tool was handed
        // opaque pictures.
        const Imaging::ByteVector colours = TextureFrameRgba(image, source.palette->Colours, f);
        const Imaging::ByteVector hd =
            Imaging::Downscale(decoded.Pixels, t, colours, width, height, BorderPixels, scale, source.alphaMode);
        // Frames are stacked top to bottom, so each is one unbroken run of bytes; in the example
        // above frame 2 starts at 65536.
        const std::size_t offset = frameBytes * static_cast<std::size_t>(f);
        std::copy(hd.begin(), hd.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    const std::string rel = MadePath(source.level, source.name, source.key, source.isImage);
    const std::string path = Path::Combine(modFolder, rel);
    Directory::CreateDirectory(Path::GetDirectoryName(path));
    // RGBA only for a picture that shows its transparent index somewhere.
    const auto shown = std::min(image.Pixels.size(), frameBytes / Channels / static_cast<std::size_t>(scale * scale) *
                                                         static_cast<std::size_t>(image.FrameCount));
    // The division gives back the unscaled pixels of a frame: 32768 / 4 / 4 = 2048, or 6144 for
    // three frames. Index bytes beyond those have no say, and the minimum keeps the end inside a
    // shorter pixel array.
    const auto end = image.Pixels.begin() + static_cast<std::ptrdiff_t>(shown);
    const bool alpha = std::find(image.Pixels.begin(), end, Transparent) != end;
    // The buffer has four bytes per pixel either way; the flag decides whether the fourth is
    // stored. Three such frames make a 128 x 192 file.
    File::WriteAllBytes(path, Formats::Png::Encode(static_cast<std::uint32_t>(scale * width),
                                                   scale * height * image.FrameCount, buffer, alpha));
    // The entry keeps the unscaled frame size and the relative path, since HdManifest::ParseLine
    // refuses a rooted one.
    return HdManifest::Entry{source.key, source.level, source.name, width, height, image.FrameCount, rel};
}

} // namespace Qor::Game::HdTextures
