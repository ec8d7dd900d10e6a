#pragma once
// The driver of the outside upscaler realesrgan-ncnn-vulkan: fetches its release archive once,
// proves it by its SHA-256, unpacks it into a tool folder and runs the tool over a folder of PNG
// pictures as a child process, with progress, cancellation and the tool's last output lines in
// the error of a failed run.

#include "engine/upscale/UpscaleModel.h"
#include "engine/upscale/UpscalerSource.h"
#include "runtime/core/CancellationToken.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>

namespace Qor {
class ProcessRunner;
}

namespace Qor::Engine::Upscale {

// Bytes fetched so far and the archive's size (0 while a download has not announced it).
using ByteProgress = std::function<void(std::int64_t done, std::int64_t total)>;
// The number of pictures the tool has written so far.
using ImageProgress = std::function<void(std::int32_t images)>;

class RealEsrgan {
public:
    // A driver of the tool installed at the executable's path.
    explicit RealEsrgan(std::string exePath) : exePath(std::move(exePath)) {}

    // The installed executable's full path.
    const std::string& ExecutablePath() const { return exePath; }

    // The -n value of the model, and its -s value at the chosen scale.
    static std::string ModelName(UpscaleModel model);
    static std::int32_t ToolScale(UpscaleModel model, std::int32_t scale);

    // The executable's path in a tool folder.
    static std::string ExePath(std::string_view toolFolder);

    // True when the tool folder holds the executable and the record of having installed the
    // source's digest; never for a source without a digest.
    static bool IsInstalled(std::string_view toolFolder, const UpscalerSource& source);

    // Fetches, proves and unpacks the source's archive into the tool folder unless it is already
    // installed there. The archive is fetched into a fresh file of the tool folder, which is gone
    // again when Install returns or throws.
    static RealEsrgan Install(std::string_view toolFolder, const UpscalerSource& source, const ByteProgress& progress,
                              const CancellationToken& cancel);

    // Runs the tool over every PNG directly in inFolder, writing the enlarged pictures into
    // outFolder under the same names; scale is the -s value. Throws when the tool does not start,
    // fails, or leaves another number of pictures than it was given, and when cancelled.
    void Run(std::string_view inFolder, std::string_view outFolder, UpscaleModel model, std::int32_t scale,
             const ImageProgress& progress, const CancellationToken& cancel) const;

    // Fetches the source's archive into zipPath (downloaded, or copied from a local file) and
    // returns its SHA-256 as lower-case hex text.
    static std::string Fetch(const UpscalerSource& source, std::string_view zipPath, const ByteProgress& progress,
                             const CancellationToken& cancel);

    // Copies the stream into zipPath in 64 KiB blocks, hashing on the way; progress reports the
    // bytes copied against length.
    static std::string CopyHashed(std::istream& stream, std::int64_t length, std::string_view zipPath,
                                  const ByteProgress& progress, const CancellationToken& cancel);

    // Waits for the tool in 200 ms steps, reporting the pictures in outFolder after each step;
    // when cancelled, kills the tool's process group, waits for its end and throws.
    static void WaitWithProgress(ProcessRunner& process, std::string_view outFolder, const ImageProgress& progress,
                                 const CancellationToken& cancel);

private:
    std::string exePath;
};

} // namespace Qor::Engine::Upscale
