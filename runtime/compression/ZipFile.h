#pragma once
// Extraction of every entry of a zip archive into a folder.

#include <string_view>

namespace Qor::Compression {

class ZipFile {
public:
    // Extracts the archive's entries, in their order, below the destination folder (made absolute
    // and lexically normal, and created when missing). An entry whose path leaves the folder, or
    // passes through a symbolic link that already exists below it, is refused before anything is
    // written for it. Without overwrite an existing target stops the extraction. Each entry is
    // inflated in blocks (bounded memory whatever its size) into a temporary file beside its target,
    // which then replaces the target by one rename: a failed entry leaves the old file whole, and
    // whatever stood at the target (a hard link, a pipe) is replaced, never written through. Failures throw
    // IOException (FileNotFoundException for a missing archive, the file-system error when a
    // folder cannot be created); entries extracted before a failure stay on disk.
    static void ExtractToDirectory(std::string_view zipPath, std::string_view destination, bool overwrite);
};

} // namespace Qor::Compression
