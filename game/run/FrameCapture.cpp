/*
 * Turns a frame number into the path of its picture.
 */
#include "game/run/FrameCapture.h"

#include "runtime/io/Path.h"

#include <fmt/format.h>

namespace Qor::Game::FrameCapture {

std::optional<std::string> FileNameFor(const Flow::FrameCapture& frames, std::int64_t n) {
    // With Step 5 and Count 3, frames 0, 5 and 10 are saved and 15 is not.
    if (frames.Step < 1 || n < 0 || n % frames.Step != 0 || n / frames.Step >= frames.Count)
        return std::nullopt;
    return Qor::Path::Combine(frames.Folder, fmt::format("frame{:03}.bmp", n / frames.Step));
}

} // namespace Qor::Game::FrameCapture
