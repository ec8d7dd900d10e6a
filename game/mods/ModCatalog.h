#pragma once
// The installed mods: every folder and ".zip" file in the mods folder, each with its "mod.txt"
// description, in priority order (highest first, then by key ignoring ASCII case). Which mods are
// enabled lives in the settings; the catalogue reads and sets those states and hands the enabled
// mods' sources to the replacement images in its order, so that a higher-priority mod answers
// first. A catalogue never changes once loaded.

#include "game/mods/ModFiles.h"
#include "game/mods/ModInfo.h"
#include "game/mods/NameOrder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Flow {
class Settings;
}

namespace Qor::Game::Mods {

class ModImages;

class ModCatalog {
public:
    // The mods folder of the user folder.
    static std::string Folder(std::string_view userFolder);
    // Reads the mods folder; a missing folder gives an empty catalogue.
    static std::shared_ptr<ModCatalog> Load(std::string_view modsFolder);
    // The description of a source: its "mod.txt" (a leading byte-order mark dropped), or the
    // defaults after writing why the file could not be read or is larger than
    // ModInfo::MaxFileSize.
    static ModInfo ReadInfo(const ModFiles& source);

    // The mods whose state in the settings is On, in catalogue order.
    std::vector<ModInfo> EnabledMods(const Flow::Settings& settings) const;
    std::vector<ModFilesPtr> EnabledFiles(const Flow::Settings& settings) const;
    // The enabled mods' replacement images for the level, or for no level.
    std::shared_ptr<ModImages> LoadImages(const Flow::Settings& settings, std::optional<std::int32_t> level) const;
    // Closes every source, so that archives let go of their files.
    void Close();
    // Turns on the mods whose keys are named (ignoring ASCII case) and every other mod off.
    void EnableOnly(Flow::Settings& settings, const std::vector<std::string>& names) const;
    // Whether a mod of that key is installed (ignoring ASCII case).
    bool Has(std::string_view key) const;

    std::vector<ModInfo> Mods;
    std::map<std::string, ModFilesPtr, IgnoreCaseLess> Sources;

private:
    // Each sets skipped when it left out a name without a UTF-8 form.
    void AddFolders(std::string_view modsFolder, bool& skipped);
    void AddZips(std::string_view modsFolder, bool& skipped);
};

} // namespace Qor::Game::Mods
