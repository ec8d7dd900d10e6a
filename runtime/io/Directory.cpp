/*
 * Lists, tests, creates and deletes folders on top of std::filesystem, with Path converting
 * between text and native paths. Both listings run through List, which walks the folder, lets
 * Collect decide on entries by name, type and pattern, and returns the kept paths sorted. A
 * missing folder makes a listing throw, whereas file system errors while creating or deleting are
 * not passed on. No state is kept between calls.
 */
#include "runtime/io/Directory.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Qor {
namespace {

namespace fs = std::filesystem;

constexpr const char* FolderNotFound = "Could not find a part of the path '{}'.";

enum class EntryKind { File, Folder };

// stat follows links, so a link to a folder counts as a folder; a failed call reads as no folder.
bool IsFolder(const NativePath& native) {
    struct stat status {};
    return ::stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Folds only a to z, independent of the locale; other bytes, including those of multi-byte UTF-8
// characters, must match exactly.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The folder text, one separator (none when the folder text already ends in one) and the
// entry's path below the folder. The parts are joined as they are: a name such as "c:x" or one
// that holds a "\" must not read as a rooted path and lose the folder in front of it.
std::string KeptPath(const std::string& folderText, const NativePath& root, const NativePath& entry) {
    // The iterators build entry paths on top of root, so cutting by length is enough. With root
    // "/data" and entry "/data/a/b" the rest is "/a/b", whose leading separator goes because one
    // is added after the folder text below.
    std::string below = entry.native().substr(root.native().size());
    if (!below.empty() && below.front() == '/') {
        below.erase(0, 1);
    }
    std::string kept = folderText;
    if (!kept.empty() && kept.back() != '/') {
        kept += '/';
    }
    return kept + Path::FromNative(NativePath(below));
}

// Keeps one entry when its type (links followed) and name fit.
void Collect(const fs::directory_entry& entry, const NativePath& root, const std::string& folderText,
             std::string_view pattern, EntryKind kind, Directory::NamesWithoutUtf8 names,
             std::vector<std::string>& kept) {
    if (names == Directory::NamesWithoutUtf8::Skip && !Path::TryFromNative(entry.path().filename())) {
        return;
    }
    std::error_code error;
    const fs::file_status status = entry.status(error);
    // An entry whose status cannot be read is passed over, and the listing goes on.
    if (error) {
        return;
    }
    const bool wanted = kind == EntryKind::File ? fs::is_regular_file(status) : fs::is_directory(status);
    if (!wanted || !Directory::MatchPattern(Path::FromNative(entry.path().filename()), pattern)) {
        return;
    }
    kept.push_back(KeptPath(folderText, root, entry.path()));
}

std::vector<std::string> List(std::string_view folder, std::string_view pattern, EntryKind kind,
                              bool recursive, Directory::NamesWithoutUtf8 names = Directory::NamesWithoutUtf8::Throw) {
    const NativePath root = Path::ToNative(folder);
    // Tested up front because the iterators below only record an opening error, which would come
    // out as an empty list.
    if (!IsFolder(root)) {
        throw DirectoryNotFoundException(fmt::format(FolderNotFound, folder));
    }
    const std::string folderText = Path::FromNative(root);
    std::vector<std::string> kept;
    std::error_code error;
    if (recursive) {
        fs::recursive_directory_iterator entries(root, fs::directory_options::skip_permission_denied, error);
        for (; !error && entries != fs::recursive_directory_iterator(); ++entries) {
            if (names == Directory::NamesWithoutUtf8::Skip && !Path::TryFromNative(entries->path().filename())) {
                // Collect tests only the last part of a path, so a folder with such a name must
                // not be entered, or entries below it would pass that test.
                entries.disable_recursion_pending();
                continue;
            }
            Collect(*entries, root, folderText, pattern, kind, names, kept);
        }
    } else {
        fs::directory_iterator entries(root, error);
        for (; !error && entries != fs::directory_iterator(); ++entries) {
            Collect(*entries, root, folderText, pattern, kind, names, kept);
        }
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace

bool Directory::Exists(std::string_view path) {
    return IsFolder(Path::ToNative(path));
}

void Directory::CreateDirectory(std::string_view path) {
    std::error_code error;
    // Missing parent folders are created too, and the error_code overload keeps a failure from
    // throwing.
    fs::create_directories(Path::ToNative(path), error);
}

void Directory::Delete(std::string_view path, bool recursive) {
    const NativePath native = Path::ToNative(path);
    std::error_code error;
    if (recursive) {
        fs::remove_all(native, error);
    } else {
        // Unlike remove_all, this takes away a folder only when it is empty.
        fs::remove(native, error);
    }
}

std::vector<std::string> Directory::GetFiles(std::string_view folder, std::string_view pattern, bool recursive,
                                             NamesWithoutUtf8 names) {
    return List(folder, pattern, EntryKind::File, recursive, names);
}

std::vector<std::string> Directory::GetDirectories(std::string_view folder, std::string_view pattern,
                                                   NamesWithoutUtf8 names) {
    return List(folder, pattern, EntryKind::Folder, false, names);
}

bool Directory::MatchPattern(std::string_view name, std::string_view pattern) {
    std::size_t i = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starName = 0;
    while (i < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || AsciiUpper(pattern[p]) == AsciiUpper(name[i]))) {
            ++i;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p;
            starName = i;
            ++p;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes in one more character and matching resumes right
            // after it. For "a.txt" against "*t", the first "t" matches but leaves "xt" over, so
            // the star grows until the final "t" ends both texts.
            p = star + 1;
            i = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty rest.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// Finds out by writing an empty probe file and deleting it again, so the answer comes from the
// file system itself. Only an IOException counts as not writable; other exceptions reach the
// caller.
bool Directory::IsWritable(std::string_view folder) {
    const std::string probe = Path::Combine(folder, WriteProbeFileName);
    try {
        File::WriteAllBytes(probe, {});
    } catch (const IOException&) {
        return false;
    }
    File::Delete(probe);
    return true;
}

} // namespace Qor
