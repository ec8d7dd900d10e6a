/*
 * Keeps saved games as files in one folder, addressed by name. PathOf builds the file paths and
 * throws for a refused name, so the reading, writing and deleting operations test the name first
 * and answer a refusal in their own way. Writing checks the snapshot before it touches the disk,
 * and reading applies the same depth limit before SaveGame parses the text. The object holds just
 * the folder path, so List and Newest look at the disk again on each call.
 */
#include "game/run/SaveGames.h"

#include "game/run/JsonDepth.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace Qor::Game::Flow {

namespace {

constexpr std::string_view SavesFolderName = "saves";

bool IsJsonObject(std::string_view text) {
    // The last argument turns parse exceptions off; bad text comes back as a discarded value
    // instead, which is tested next.
    const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    return !value.is_discarded() && value.is_object();
}

} // namespace

SaveGames::SaveGames(std::string_view userFolder) : m_folder(Qor::Path::Combine(userFolder, SavesFolderName)) {}

bool SaveGames::IsValidName(std::string_view name) {
    // Both slashes are refused on every platform, and ".." anywhere in the name, so "a..b" is
    // refused too.
    return !Qor::Path::IsRooted(name) && name.find_first_of("/\\") == std::string_view::npos &&
           !Qor::String::Contains(name, "..");
}

std::string SaveGames::PathOf(std::string_view name) const {
    if (!IsValidName(name)) {
        throw Qor::ArgumentException(fmt::format("Save name outside the saves folder: '{}'", name));
    }
    return Qor::Path::Combine(m_folder, std::string(name) + std::string(Extension));
}

std::optional<std::string> SaveGames::TryWrite(std::string_view name, const SaveGame& save) const {
    if (!IsValidName(name)) {
        return "the name leaves the saves folder";
    }
    // The file's own object adds one level to the snapshot's.
    if (save.Snapshot && NestsDeeperThan(*save.Snapshot, MaxJsonDepth - 1)) {
        return fmt::format("the level snapshot nests deeper than {} levels", MaxJsonDepth - 1);
    }
    // SaveGame::ToJson pastes the snapshot in unparsed, and SaveGame::Parse keeps objects alone: a
    // snapshot of "[1]" would be written and then silently dropped on reading.
    if (save.Snapshot && !IsJsonObject(*save.Snapshot)) {
        return "the level snapshot is not a JSON object";
    }
    try {
        Qor::Directory::CreateDirectory(m_folder);
        Qor::File::WriteAllText(PathOf(name), SaveGame::ToJson(save));
        return std::nullopt;
    } catch (const Qor::IOException& error) {
        return std::string(error.what());
    }
}

std::optional<SaveGame> SaveGames::Read(std::string_view name) const {
    if (!IsValidName(name)) {
        return std::nullopt;
    }
    const std::string path = PathOf(name);
    if (!Qor::File::Exists(path)) {
        return std::nullopt;
    }
    const std::string text = Qor::File::ReadAllText(path);
    // SaveGame::Parse makes the same check but returns none without a word; testing here first
    // lets the message name the save.
    if (NestsDeeperThan(text, MaxJsonDepth)) {
        Qor::Console::Error().WriteLine(
            fmt::format("Saved game {}: nested deeper than {} levels, not read", name, MaxJsonDepth));
        return std::nullopt;
    }
    return SaveGame::Parse(text);
}

void SaveGames::Delete(std::string_view name) const {
    if (IsValidName(name)) {
        Qor::File::Delete(PathOf(name));
    }
}

std::vector<std::string> SaveGames::List() const {
    std::vector<std::string> names;
    if (!Qor::Directory::Exists(m_folder)) {
        return names;
    }
    for (const std::string& path : Qor::Directory::GetFiles(m_folder)) {
        std::string file = Qor::Path::GetFileName(path);
        if (!Qor::String::EndsWith(file, Extension)) {
            continue;
        }
        // The suffix test above guarantees that this subtraction cannot go below zero.
        file.resize(file.size() - Extension.size());
        // A file whose name the other operations refuse could be listed but never loaded.
        if (IsValidName(file)) {
            names.push_back(std::move(file));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> SaveGames::Newest(const std::optional<std::string>& name) const {
    // A name that is refused or has no file is not an error; the search for the latest save takes
    // over.
    if (name && IsValidName(*name) && Qor::File::Exists(PathOf(*name))) {
        return name;
    }
    struct Listed {
        std::string Name;
        std::int64_t Time = 0;
    };
    std::vector<Listed> saves;
    for (std::string& listed : List()) {
        // The path must be built before the next line moves the name away.
        const std::int64_t time = Qor::File::GetLastWriteTime(PathOf(listed));
        saves.push_back({std::move(listed), time});
    }
    // List returns sorted names and the stable sort keeps that order among equal times, so of "A"
    // and "B" written at the same time "A" wins.
    std::stable_sort(saves.begin(), saves.end(), [](const Listed& a, const Listed& b) { return a.Time > b.Time; });
    if (saves.empty()) {
        return std::nullopt;
    }
    return saves.front().Name;
}

} // namespace Qor::Game::Flow
