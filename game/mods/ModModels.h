#pragma once
// The replacement models of one level: binary glTF files under a mod's "models" folder (or its
// "models/LEVEL{n}" folder, which wins within the mod) whose stem is a game model's name
// (ASCII case ignored). For each distinct model object the highest-priority mod holding its name
// decides: its file gives a swap or, when it cannot be used, the model keeps its own geometry and
// no lower mod is tried. Built once per level under the Enhanced look; lookups while drawing are
// one probe by the model's address.

#include "game/mods/ModFiles.h"
#include "game/mods/ModelSwap.h"
#include "game/mods/NameOrder.h"

#include "formats/geometry/Model.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Qor::Game::Mods {

class ModModels {
public:
    using FileMap = std::map<std::string, ModFile, IgnoreCaseLess>;

    // The swaps of the models (repeats allowed) from the sources in catalogue order. A file that
    // cannot be used is reported and leaves its model alone; exceptions outside the file family
    // pass out.
    static std::shared_ptr<ModModels> Load(const std::vector<ModFilesPtr>& sources, std::int32_t level,
                                           const std::vector<std::shared_ptr<const Formats::Model>>& models);
    // The ".glb" files of one mod by model name: the level's folder first, then "models".
    static FileMap ListModelFiles(const ModFilesPtr& source, std::int32_t level);
    // The swap the file gives the model, or none after reporting why.
    static std::shared_ptr<ModelSwap> LoadSwap(const ModFile& file, const Formats::Model& model);

    // The swap of that model object, or none.
    std::shared_ptr<ModelSwap> Find(const Formats::Model& model) const;

    // By model object; only models that got a swap.
    std::unordered_map<const Formats::Model*, std::shared_ptr<ModelSwap>> Swaps;
    // The names of the models that got a swap, each once, in the order their swaps were made.
    std::vector<std::string> Names;
};

} // namespace Qor::Game::Mods
