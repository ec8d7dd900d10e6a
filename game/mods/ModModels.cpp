/*
 * Chooses, for each game model of a level, the mod file that replaces it and builds the swap. Load
 * lists every source's model files once, then walks the models and takes the first source that
 * holds the model's name. LoadSwap reads that file and hands the parsed meshes to
 * ModelSwap::Create, reporting failures to the error console. Find later answers from the finished
 * map without touching files.
 */
#include "game/mods/ModModels.h"

#include "game/mods/FileFamily.h"
#include "game/mods/Gltf.h"
#include "game/mods/ModNames.h"

#include "runtime/core/Console.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace Qor::Game::Mods {
namespace {

namespace Message {
constexpr const char* Failed = "Mod model {}: {}";
constexpr const char* NoPart = "Mod model {}: no part {} in {}";
} // namespace Message

// Everything before the last slash, so "models/LEVEL3/Tank.glb" gives "models/LEVEL3"; a path
// without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

ModModels::FileMap ModModels::ListModelFiles(const ModFilesPtr& source, std::int32_t level) {
    std::vector<std::string> paths = source->List(ModNames::ModelsFolder);
    std::erase_if(paths,
                  [](const std::string& path) { return !String::EndsWithIgnoreCase(path, ModNames::ModelExtension); });
    const std::string folders[] = {fmt::format("{}/{}{}", ModNames::ModelsFolder, ModNames::LevelFolderPrefix, level),
                                   std::string(ModNames::ModelsFolder)};
    FileMap files;
    // The folder order sets the priority: try_emplace keeps the first file of a name, so the
    // level's file blocks the one in "models". Folders must match in full, which leaves out files
    // in deeper folders and in other levels' folders.
    for (const std::string& folder : folders) {
        for (const std::string& path : paths) {
            if (String::EqualsIgnoreCase(FolderOf(path), folder)) {
                files.try_emplace(Path::GetFileNameWithoutExtension(path), ModFile{source, path});
            }
        }
    }
    return files;
}

std::shared_ptr<ModModels> ModModels::Load(const std::vector<ModFilesPtr>& sources, std::int32_t level,
                                           const std::vector<std::shared_ptr<const Formats::Model>>& models) {
    auto result = std::make_shared<ModModels>();
    std::vector<FileMap> indexes;
    indexes.reserve(sources.size());
    for (const ModFilesPtr& source : sources) {
        indexes.push_back(ListModelFiles(source, level));
    }
    std::unordered_set<const Formats::Model*> seen;
    for (const auto& model : models) {
        // Repeats are recognised by address, not by name: two objects that share a name each get
        // their own swap, since each needs its own fits and matrices.
        if (!model || !seen.insert(model.get()).second) {
            continue;
        }
        for (const FileMap& index : indexes) {
            const auto found = index.find(model->Name);
            if (found == index.end()) {
                continue;
            }
            if (std::shared_ptr<ModelSwap> swap = LoadSwap(found->second, *model)) {
                result->Swaps.emplace(model.get(), std::move(swap));
                // Different objects can share a name, so the name is searched for before it is
                // added.
                if (std::find(result->Names.begin(), result->Names.end(), model->Name) == result->Names.end()) {
                    result->Names.push_back(model->Name);
                }
            }
            // Reached even when LoadSwap gave nothing, which is what stops a lower mod from
            // stepping in for an unusable file.
            break;
        }
    }
    return result;
}

std::shared_ptr<ModelSwap> ModModels::LoadSwap(const ModFile& file, const Formats::Model& model) {
    const std::string fullPath = file.Source->FullPath(file.Path);
    try {
        const GltfModel gltf = Gltf::Load(file.Source->ReadAll(file.Path));
        std::vector<std::string> missing;
        std::shared_ptr<ModelSwap> swap = ModelSwap::Create(gltf, model, missing);
        // Missing parts don't reject the file; meshes that did find a part still make a swap.
        if (!missing.empty()) {
            Console::Error().WriteLine(fmt::format(Message::NoPart, fullPath, String::Join(", ", missing), model.Name));
        }
        return swap;
    } catch (...) {
        Console::Error().WriteLine(fmt::format(Message::Failed, fullPath, FileFamilyMessage(std::current_exception())));
        return nullptr;
    }
}

// The keys are plain addresses that keep no model alive, so ask only with the model objects given
// to Load, while they still exist.
std::shared_ptr<ModelSwap> ModModels::Find(const Formats::Model& model) const {
    const auto found = Swaps.find(&model);
    return found == Swaps.end() ? nullptr : found->second;
}

} // namespace Qor::Game::Mods
