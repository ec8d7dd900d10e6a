/*
 * Finds the beta demo's folder and reads files by names relative to it. Locate walks the
 * candidates in order and keeps the first that passes the test-file check. The readers are static
 * and take the root as an argument, so they share no state. ReadScreen, ReadTeleports and ReadCon
 * build or pick a file name and end in ReadBytes, which turns a missing file or a name leading
 * outside into empty bytes, so the parsers simply get empty text.
 */
#include "formats/beta/BetaDemo.h"

#include "formats/beta/BetaFiles.h"
#include "formats/data/GameFiles.h"
#include "formats/data/PathResolver.h"
#include "formats/data/PathsConfig.h"
#include "formats/data/QorData.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Environment.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

namespace Qor::Formats {
namespace {

// The fixed folder names beside a base folder, and the same names beside its parent. The
// names are matched without regard to case, like every name under the beta folder; a name
// that matches nothing keeps the fixed spelling.
void AddFixedFolders(std::vector<std::string>& candidates, std::string_view base) {
    if (base.empty()) {
        return;
    }
    // For each name the folder beside the base comes before the one beside its parent, and both
    // come before the next name, so the order of FolderNames decides first.
    for (std::string_view name : BetaFiles::FolderNames) {
        candidates.push_back(PathResolver::Resolve(base, name));
        candidates.push_back(Path::GetFullPath(PathResolver::Resolve(Path::Combine(base, BetaFiles::ParentFolder), name)));
    }
}

} // namespace

std::vector<std::string> BetaDemo::CandidateFolders(const std::shared_ptr<const QorData>& data) {
    std::vector<std::string> candidates;
    std::optional<std::string> variable = Environment::GetEnvironmentVariable(BetaFiles::FolderVariable);
    if (variable && !variable->empty()) {
        candidates.push_back(*variable);
    }
    std::string configured = PathsConfig::GetValue(GameFiles::BetaFolderKey);
    if (!configured.empty()) {
        candidates.push_back(configured);
    }
    // Without game data the search still covers the program folder below.
    if (data) {
        AddFixedFolders(candidates, data->Root());
    }
    AddFixedFolders(candidates, AppContext::GetBaseDirectory());
    return candidates;
}

bool BetaDemo::HoldsBetaDemo(std::string_view folder) {
    return File::Exists(PathResolver::Resolve(folder, BetaFiles::TestFile));
}

std::shared_ptr<const BetaDemo> BetaDemo::Locate(const std::shared_ptr<const QorData>& data) {
    for (const std::string& candidate : CandidateFolders(data)) {
        if (HoldsBetaDemo(candidate)) {
            return std::make_shared<const BetaDemo>(candidate);
        }
    }
    return nullptr;
}

// Only resolves the name; one taken from a beta text file has to pass StaysInsideFolder first, as
// ReadBytes ensures.
std::string BetaDemo::GetPath(std::string_view root, std::string_view relative) {
    return PathResolver::Resolve(root, relative);
}

bool BetaDemo::StaysInsideFolder(std::string_view relative) {
    if (Path::IsRooted(relative)) {
        return false;
    }
    // Both slash kinds separate components, and a ".." is refused wherever it stands, even in
    // "A/../B", which would end inside the folder.
    for (const std::string& component : String::Split(relative, "/\\", StringSplitOptions::RemoveEmptyEntries)) {
        // A drive-like component ("C:...") would replace everything joined before it.
        if (component == BetaFiles::ParentFolder || Path::IsRooted(component)) {
            return false;
        }
    }
    return true;
}

ByteVector BetaDemo::ReadBytes(std::string_view root, std::string_view relative) {
    if (!StaysInsideFolder(relative)) {
        return {};
    }
    std::string path = GetPath(root, relative);
    if (!File::Exists(path)) {
        return {};
    }
    return File::ReadAllBytes(path);
}

std::string BetaDemo::ReadText(std::string_view root, std::string_view relative) {
    return Bytes::ToAsciiString(ReadBytes(root, relative));
}

std::string BetaDemo::LevelFolder(std::int32_t level) {
    return fmt::format(fmt::runtime(BetaFiles::LevelFolder), level);
}

std::int32_t BetaDemo::ScreenNumber(std::int32_t level) {
    switch (level) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 6:
        return 3;
    default:
        // ReadScreen still formats a name with this 0, so a level without a picture reads as empty
        // bytes when no such file exists.
        return 0;
    }
}

ByteVector BetaDemo::ReadScreen(std::string_view root, std::int32_t level) {
    return ReadBytes(root, fmt::format(fmt::runtime(BetaFiles::ScreenPicture), ScreenNumber(level)));
}

std::vector<BetaDemo::Teleport> BetaDemo::ReadTeleports(std::string_view root) {
    return ParseTeleports(ReadText(root, BetaFiles::TeleportList));
}

std::vector<std::string> BetaDemo::ReadCon(std::string_view root, std::int32_t level) {
    return ParseCon(ReadText(root, LevelFolder(level) + fmt::format(fmt::runtime(BetaFiles::ArenaList), level)));
}

} // namespace Qor::Formats
