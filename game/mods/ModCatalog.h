#pragma once
// The catalogue of installed mods under the user folder's "mods". Placeholder until the mods
// issue builds the reader: it knows no mods, so nothing replaces images or models.

#include "engine/render/ReplacementImages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Game::Mods {

struct ModInfo {
    std::string Name;
};

class ModCatalog {
public:
    explicit ModCatalog(std::string folder) : Folder(std::move(folder)) {}

    std::vector<ModInfo> EnabledMods() const { return {}; }
    // The replacement images of the enabled mods for a level (0: for no level); none here.
    Engine::Render::ReplacementImageSource LoadImages(std::int32_t) const { return nullptr; }

    std::string Folder;
};

} // namespace Qor::Game::Mods
