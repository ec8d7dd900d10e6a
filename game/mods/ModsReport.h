#pragma once
// The short report of what the mods replaced, printed by the level screen and the console.

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::Mods {

struct ModsReport {
    // The number of enabled mods.
    std::int32_t Mods = 0;
    // The names of the originals that got a replacement image, and a replacement model.
    std::vector<std::string> Images;
    std::vector<std::string> Models;

    // "mods {}: {} images, {} models".
    std::string Summary() const;
    // The summary, then the image names and the model names when there are any.
    std::vector<std::string> Lines() const;
};

} // namespace Qor::Game::Mods
