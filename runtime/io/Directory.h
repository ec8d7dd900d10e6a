#pragma once
// Folders: existence, creation, deletion, sorted listings with wildcard patterns and the
// writability probe. Paths are UTF-8 text; listings return "/"-separated paths sorted byte-wise.

#include <string>
#include <string_view>
#include <vector>

namespace Qor {

class Directory {
public:
    // The probe file that IsWritable writes and deletes again.
    static constexpr const char* WriteProbeFileName = ".write-test";

    // True for an existing folder (links followed). Never throws for file-system reasons.
    static bool Exists(std::string_view path);
    // Creates the folder and every missing parent; existing folders and errors are ignored.
    static void CreateDirectory(std::string_view path);
    // With recursive, removes the folder and everything below it; otherwise removes an empty
    // folder (or a file). Errors are ignored.
    static void Delete(std::string_view path, bool recursive = false);

    // What a listing does with an entry whose name has no UTF-8 form: throw the conversion's
    // std::runtime_error, or leave the entry out (a folder with everything below it).
    enum class NamesWithoutUtf8 { Throw, Skip };

    // The regular files in the folder (and, with recursive, in every folder below it, links to
    // folders not followed) whose names match the pattern. DirectoryNotFoundException when the
    // folder is not an existing folder.
    static std::vector<std::string> GetFiles(std::string_view folder, std::string_view pattern = "*",
                                             bool recursive = false,
                                             NamesWithoutUtf8 names = NamesWithoutUtf8::Throw);

    // The folders directly in the folder whose names match the pattern.
    static std::vector<std::string> GetDirectories(std::string_view folder, std::string_view pattern = "*",
                                                   NamesWithoutUtf8 names = NamesWithoutUtf8::Throw);

    // "?" matches one byte, "*" any run of bytes; letters match without regard to ASCII case.
    static bool MatchPattern(std::string_view name, std::string_view pattern);

    // True when an empty probe file can be written in the folder (and is deleted again). The
    // folder is never created.
    static bool IsWritable(std::string_view folder);
};

} // namespace Qor
