#pragma once
// The phases an HD textures run passes, in order; the last three are its possible ends.

#include <cstdint>

namespace Qor::Game::HdTextures {

enum class HdPhase : std::int32_t {
    Downloading = 0, // done, total: bytes of the tool's archive (total 0 until known)
    ReadingLevel = 1, // done: the level number
    Exporting = 2,    // done, total: frames exported of all frames
    Upscaling = 3,    // done, total: pictures the tool has written of all frames
    Saving = 4,       // done, total: pictures saved of those to make
    Done = 5,         // done, total: pictures made
    Failed = 6,
    Cancelled = 7,
};

} // namespace Qor::Game::HdTextures
