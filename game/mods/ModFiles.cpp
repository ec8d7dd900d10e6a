#include "game/mods/ModFiles.h"

#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <functional>

namespace Qor::Game::Mods {
namespace {

constexpr const char* NotInMod = "Could not find file '{}'.";
constexpr const char* NameNotUtf8 = "Mod {}: a name that is not UTF-8 was left out";

} // namespace

std::size_t ModFileHash::operator()(const ModFile& file) const {
    const std::size_t source = std::hash<const ModFiles*>{}(file.Source.get());
    const std::size_t path = std::hash<std::string>{}(file.Path);
    return source ^ (path + 0x9e3779b97f4a7c15ULL + (source << 6) + (source >> 2));
}

bool IsInsideMod(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) {
        return false;
    }
    for (const std::string& part : String::Split(path, '/')) {
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    return true;
}

ModFilesPtr FolderFiles::Make(std::string_view folder) {
    return std::make_shared<FolderFiles>(Path::GetFileName(folder), Path::GetFullPath(folder));
}

FolderFiles::FolderFiles(std::string key, std::string root) : ModFiles(std::move(key)), Root(std::move(root)) {}

bool FolderFiles::Exists(std::string_view path) const {
    return IsInsideMod(path) && File::Exists(FullPath(path));
}

std::vector<std::string> FolderFiles::List(std::string_view folder) const {
    if (!folder.empty() && !IsInsideMod(folder)) {
        return {};
    }
    const std::string full = FullPath(folder);
    if (!Directory::Exists(full)) {
        return {};
    }
    const std::string prefix = Root.ends_with('/') ? Root : Root + "/";
    std::vector<std::string> paths;
    bool skipped = false;
    const std::vector<std::string> files = ListUtf8Names(
        [&full](Directory::NamesWithoutUtf8 names) { return Directory::GetFiles(full, "*", true, names); }, skipped);
    if (skipped && !m_reportedNames.exchange(true)) {
        Console::Error().WriteLine(fmt::format(NameNotUtf8, Key));
    }
    for (const std::string& file : files) {
        if (String::StartsWith(file, prefix)) {
            paths.push_back(String::Replace(std::string_view(file).substr(prefix.size()), "\\", "/"));
        }
    }
    return paths;
}

Formats::ByteVector FolderFiles::ReadAll(std::string_view path) const {
    if (!IsInsideMod(path)) {
        throw FileNotFoundException(fmt::format(NotInMod, FullPath(path)));
    }
    return File::ReadAllBytes(FullPath(path));
}

std::vector<std::string> ListUtf8Names(
    const std::function<std::vector<std::string>(Directory::NamesWithoutUtf8)>& list, bool& skipped) {
    try {
        return list(Directory::NamesWithoutUtf8::Throw);
    } catch (const DirectoryNotFoundException&) {
        throw;
    } catch (const std::runtime_error&) { // the conversion of a name without a UTF-8 form
        skipped = true;
        return list(Directory::NamesWithoutUtf8::Skip);
    }
}

std::string FolderFiles::FullPath(std::string_view path) const {
    return Path::Combine(Root, path);
}

} // namespace Qor::Game::Mods
