#include "formats/data/QorData.h"

#include "formats/data/GameFiles.h"
#include "formats/data/PathResolver.h"
#include "formats/data/PathsConfig.h"
#include "runtime/core/AppContext.h"
#include "runtime/io/Directory.h"
#include "runtime/core/Environment.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <filesystem>

namespace Qor::Formats {
namespace {

std::string Slashed(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

// The root of its own text: "/" or a drive root such as "C:/".
bool IsRoot(std::string_view path) {
    return path == "/" || (path.size() == 3 && path[1] == ':' && path[2] == '/');
}

// The parent of a "/"-separated folder; a root is its own parent; a single relative component
// has the empty parent.
std::string ParentFolder(std::string_view folder) {
    if (IsRoot(folder)) {
        return std::string(folder);
    }
    std::size_t last = folder.find_last_of('/');
    if (last == std::string_view::npos) {
        return {};
    }
    std::string parent(folder.substr(0, last));
    if (parent.empty()) {
        return "/";
    }
    if (parent.size() == 2 && parent[1] == ':') {
        return parent + "/";
    }
    return parent;
}

// The program folder without a trailing separator (a root keeps its own).
std::string ProgramFolder() {
    std::string folder = Slashed(AppContext::GetBaseDirectory());
    while (!folder.empty() && folder.back() == '/' && !IsRoot(folder)) {
        folder.pop_back();
    }
    return folder;
}

void AddProgramFolderAndAbove(std::vector<std::string>& candidates) {
    std::string current = ProgramFolder();
    if (current.empty()) {
        return;
    }
    for (;;) {
        candidates.push_back(current);
        std::string parent = ParentFolder(current);
        if (parent.empty() || parent == current) {
            return;
        }
        current = std::move(parent);
    }
}

} // namespace

std::vector<std::string> QorData::CandidateFolders() {
    std::vector<std::string> candidates;
    std::optional<std::string> variable = Environment::GetEnvironmentVariable(GameFiles::DataFolderVariable);
    if (variable && !variable->empty()) {
        candidates.push_back(*variable);
    }
    std::string configured = PathsConfig::GetValue(GameFiles::DataFolderKey);
    if (!configured.empty()) {
        candidates.push_back(configured);
    }
    AddProgramFolderAndAbove(candidates);
    candidates.insert(candidates.end(), GameFiles::StoreFolders.begin(), GameFiles::StoreFolders.end());
    return candidates;
}

// A candidate that cannot be read (a path that is not UTF-8 text or holds a NUL, a folder whose
// listing fails) fails the test like a missing one, and the search goes on.
bool QorData::HoldsGameData(std::string_view folder) {
    try {
        return File::Exists(PathResolver::Resolve(folder, GameFiles::SpriteArchive));
    } catch (const std::runtime_error&) {
    } catch (const ArgumentException&) {
    }
    return false;
}

std::shared_ptr<const QorData> QorData::Locate() {
    for (const std::string& candidate : CandidateFolders()) {
        if (HoldsGameData(candidate)) {
            return std::make_shared<const QorData>(candidate);
        }
    }
    return nullptr;
}

std::shared_ptr<const QorData> QorData::FromFolder(std::string_view folder) {
    try {
        if (HoldsGameData(folder)) {
            return std::make_shared<const QorData>(std::string(folder));
        }
        for (const std::string& subfolder :
             Directory::GetDirectories(folder, "*", Directory::NamesWithoutUtf8::Skip)) {
            if (HoldsGameData(subfolder)) {
                return std::make_shared<const QorData>(subfolder);
            }
        }
    } catch (const std::runtime_error&) {
    } catch (const ArgumentException&) {
    }
    return nullptr;
}

std::string QorData::GetPath(std::string_view relative) const {
    return PathResolver::Resolve(m_root, relative);
}

ByteVector QorData::ReadAllBytes(std::string_view relative) const {
    return File::ReadAllBytes(GetPath(relative));
}

} // namespace Qor::Formats
