/*
 * Reads one mod's folder and keeps paths from leading out of it. A path passes two tests:
 * IsInsideMod looks at its spelling, and IsWithin compares the real locations once links are
 * resolved. Exists, List and, through Readable, both read methods apply the two, so a new way to
 * reach a file has to do the same. ListUtf8Names stands apart and serves directory listings that
 * may meet names without a UTF-8 form.
 */
#include "game/mods/ModFiles.h"

#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace Qor::Game::Mods {
namespace {

constexpr const char* NotInMod = "Could not find file '{}'.";
constexpr const char* TooLarge = "{} is too large";
constexpr const char* NotRead = "Could not read file '{}'.";
constexpr std::size_t ReadChunk = 65536;

// The path with every symbolic link resolved, as far as the path exists; empty when that fails
// (a loop of links, a part that cannot be read).
std::filesystem::path Resolved(std::string_view path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(Path::ToNative(path), error);
    return error ? std::filesystem::path() : resolved;
}

// Whether the resolved path is the resolved folder or lies below it.
bool IsWithin(const std::filesystem::path& folder, const std::filesystem::path& path) {
    // An empty path means that resolving failed, and it must count as outside.
    if (folder.empty() || path.empty()) {
        return false;
    }
    // Compares whole components, not characters: "/mods/ab" does not lie in "/mods/a", although
    // the text begins the same.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}
constexpr const char* NameNotUtf8 = "Mod {}: a name that is not UTF-8 was left out";

} // namespace

Formats::ByteVector ModFiles::ReadAtMost(std::string_view path, std::size_t limit) const {
    Formats::ByteVector bytes = ReadAll(path);
    if (bytes.size() > limit) {
        throw InvalidDataException(fmt::format(TooLarge, path));
    }
    return bytes;
}

// Uses the same two parts as ModFile's ==, the source's address and the path's text, because equal
// values must hash alike.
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
        // Rejects "a/../b" too, although it would stay inside the mod.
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
    // The spelling is tested first, so a rejected path never reaches the file system.
    return IsInsideMod(path) && File::Exists(FullPath(path)) && IsWithin(Resolved(Root), Resolved(FullPath(path)));
}

std::vector<std::string> FolderFiles::List(std::string_view folder) const {
    if (!folder.empty() && !IsInsideMod(folder)) {
        return {};
    }
    const std::string full = FullPath(folder);
    if (!Directory::Exists(full)) {
        return {};
    }
    // The prefix ends in a slash whether or not Root does, so that cutting it off leaves a
    // relative path: under the root "/mods/a", "/mods/a/x/y.png" becomes "x/y.png".
    const std::string prefix = Root.ends_with('/') ? Root : Root + "/";
    const std::filesystem::path root = Resolved(Root);
    std::vector<std::string> paths;
    bool skipped = false;
    const std::vector<std::string> files = ListUtf8Names(
        [&full](Directory::NamesWithoutUtf8 names) { return Directory::GetFiles(full, "*", true, names); }, skipped);
    // exchange returns false to one caller only, so the message appears once even when several
    // threads list the same source.
    if (skipped && !m_reportedNames.exchange(true)) {
        Console::Error().WriteLine(fmt::format(NameNotUtf8, Key));
    }
    for (const std::string& file : files) {
        if (!String::StartsWith(file, prefix)) {
            continue;
        }
        // The listing spells a backslash in a name as "/". Such a name is no path of the mod: its
        // spelling names another file, which is listed once when it exists, or nothing.
        std::string relative = file.substr(prefix.size());
        // Looks only at the path added last, so it relies on equal spellings following each other
        // in the listing.
        if (!paths.empty() && paths.back() == relative) {
            continue;
        }
        if (IsInsideMod(relative) && File::Exists(file) && IsWithin(root, Resolved(file))) {
            paths.push_back(std::move(relative));
        }
    }
    return paths;
}

// Tests where the path leads, not whether a file is there; a missing file shows only in the read
// that follows.
std::string FolderFiles::Readable(std::string_view path) const {
    std::string full = FullPath(path);
    if (!IsInsideMod(path) || !IsWithin(Resolved(Root), Resolved(full))) {
        throw FileNotFoundException(fmt::format(NotInMod, full));
    }
    return full;
}

Formats::ByteVector FolderFiles::ReadAll(std::string_view path) const {
    return File::ReadAllBytes(Readable(path));
}

Formats::ByteVector FolderFiles::ReadAtMost(std::string_view path, std::size_t limit) const {
    const std::string full = Readable(path);
    std::ifstream stream = File::OpenRead(full);
    Formats::ByteVector bytes;
    while (stream && bytes.size() <= limit) {
        const std::size_t at = bytes.size();
        // One byte beyond the limit is enough to know that the file is too large. With a limit of
        // 100000 the reads ask for 65536 and then 34465 bytes, 100001 in total.
        const std::size_t wanted = std::min(ReadChunk, limit + 1 - at);
        bytes.resize(at + wanted);
        stream.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(wanted));
        // Cuts off what the read did not fill, so that the size again equals the bytes read so
        // far.
        bytes.resize(at + static_cast<std::size_t>(stream.gcount()));
    }
    // Reaching the end of the file also sets the fail bit, which is normal here; the bad bit alone
    // marks a read error.
    if (stream.bad()) {
        throw IOException(fmt::format(NotRead, full));
    }
    if (bytes.size() > limit) {
        throw InvalidDataException(fmt::format(TooLarge, path));
    }
    return bytes;
}

std::vector<std::string> ListUtf8Names(
    const std::function<std::vector<std::string>(Directory::NamesWithoutUtf8)>& list, bool& skipped) {
    try {
        return list(Directory::NamesWithoutUtf8::Throw);
    } catch (const DirectoryNotFoundException&) {
        // This handler stands before the wider one so that a missing folder reaches the caller and
        // is not taken for a bad name.
        throw;
    } catch (const std::runtime_error&) { // the conversion of a name without a UTF-8 form
        skipped = true;
        // The listing starts over from the beginning, so list must be a function that can be
        // called twice.
        return list(Directory::NamesWithoutUtf8::Skip);
    }
}

std::string FolderFiles::FullPath(std::string_view path) const {
    return Path::Combine(Root, path);
}

} // namespace Qor::Game::Mods
