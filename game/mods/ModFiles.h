#pragma once
// The read-only file source of one mod, a folder or a zip archive, addressed by "/"-separated
// paths relative to the mod's root, and one file of one mod as a value.

#include "runtime/io/Bytes.h"
#include "runtime/io/Directory.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Mods {

class ModFiles {
public:
    explicit ModFiles(std::string key) : Key(std::move(key)) {}
    virtual ~ModFiles() = default;
    ModFiles(const ModFiles&) = delete;
    ModFiles& operator=(const ModFiles&) = delete;

    // Whether the mod holds the file.
    virtual bool Exists(std::string_view path) const = 0;
    // Every file below the folder (given without a trailing "/"), as paths relative to the root.
    virtual std::vector<std::string> List(std::string_view folder) const = 0;
    // The file's bytes; FileNotFoundException for a file the mod does not hold.
    virtual Formats::ByteVector ReadAll(std::string_view path) const = 0;
    // The file's bytes when it holds at most limit bytes; a larger file throws
    // InvalidDataException "<path> is too large". The folder and the archive find that out
    // without reading more than limit + 1 bytes; other sources read the file whole.
    virtual Formats::ByteVector ReadAtMost(std::string_view path, std::size_t limit) const;
    // The file's path for messages and cache keys.
    virtual std::string FullPath(std::string_view path) const = 0;
    // Lets go of open files; the next read opens them again.
    virtual void Close() {}

    // The mod key: the folder's name, or the archive's name without its extension.
    const std::string Key;
};

using ModFilesPtr = std::shared_ptr<ModFiles>;

// One file of one mod: equal when both name the same source object and byte-equal paths.
struct ModFile {
    ModFilesPtr Source;
    std::string Path;

    bool operator==(const ModFile& other) const { return Source == other.Source && Path == other.Path; }
};

struct ModFileHash {
    std::size_t operator()(const ModFile& file) const;
};

// A mod folder. A path that is absolute, holds a backslash, or has an empty, "." or ".."
// component names no file of the mod: Exists answers false and ReadAll throws
// FileNotFoundException, so a name from outside never reaches beyond the folder. The same holds
// for a path whose symbolic links, resolved, lead out of the folder. List leaves out the files
// that these rules make unreadable.
class FolderFiles final : public ModFiles {
public:
    // A source over a sub-folder of the mods folder; never fails.
    static ModFilesPtr Make(std::string_view folder);

    FolderFiles(std::string key, std::string root);

    bool Exists(std::string_view path) const override;
    std::vector<std::string> List(std::string_view folder) const override;
    Formats::ByteVector ReadAll(std::string_view path) const override;
    Formats::ByteVector ReadAtMost(std::string_view path, std::size_t limit) const override;
    // The root and the path joined with "/", the native separator.
    std::string FullPath(std::string_view path) const override;

    // The absolute, lexically normal path of the folder.
    const std::string Root;

private:
    // The full path of a relative path of the mod; FileNotFoundException when it names no file
    // of the mod.
    std::string Readable(std::string_view path) const;
    // A name without a UTF-8 form is reported once per source.
    mutable std::atomic<bool> m_reportedNames{false};
};

// The names a listing gives, without those that have no UTF-8 form; skipped is set when one was
// left out (and kept otherwise).
std::vector<std::string> ListUtf8Names(
    const std::function<std::vector<std::string>(Directory::NamesWithoutUtf8)>& list, bool& skipped);

// Whether a relative path stays inside its mod: not empty, not rooted, no backslash, no ":",
// no control character, and no empty, "." or ".." component.
bool IsInsideMod(std::string_view path);

} // namespace Qor::Game::Mods
