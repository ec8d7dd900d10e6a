#pragma once
// Names of the pictures of a frame capture: every step-th frame is saved as "frame{:03}.bmp" in
// the capture's folder, numbered from 0, until the count of pictures exists.

#include "game/run/OptionValues.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Qor::Game::FrameCapture {

// The picture name of frame n, or none when frame n is not captured. A step below 1 captures
// nothing rather than dividing by zero.
std::optional<std::string> FileNameFor(const Flow::FrameCapture& frames, std::int64_t n);

} // namespace Qor::Game::FrameCapture
