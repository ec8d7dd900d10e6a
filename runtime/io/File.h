#pragma once
// Whole files: reads, atomic whole-file writes, copy, move, delete, size, time and streams. Paths
// are UTF-8 text; failures throw the exception classes with fixed texts that quote the path as the
// caller passed it.

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Qor {

class File {
public:
    // True for an existing regular file (links followed). Never throws for file-system reasons.
    static bool Exists(std::string_view path);

    // The whole file in raw bytes; FileNotFoundException when it cannot be opened.
    static std::vector<std::uint8_t> ReadAllBytes(std::string_view path);
    // The whole file as text, without a leading UTF-8 byte-order mark.
    static std::string ReadAllText(std::string_view path);
    // The whole file's text split into lines (see SplitLines).
    static std::vector<std::string> ReadAllLines(std::string_view path);

    // Writes the file whole: the bytes go to a fresh temporary file in the target's folder, which
    // then replaces the target by one rename, so the target holds either its old or its new content.
    // A symbolic link is followed to the file it names, also when that file does not exist yet, so
    // the link stays; a device or pipe is written in place. IOException when the file cannot be
    // written; missing parent folders are not created.
    static void WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes);
    static void WriteAllText(std::string_view path, std::string_view text);
    // Every line followed by "\r\n" (the last one too).
    static void WriteAllLines(std::string_view path, const std::vector<std::string>& lines);

    // Removes the file; a missing file or any error is ignored.
    static void Delete(std::string_view path);
    // Copies the file; without overwrite an existing target is an error. IOException.
    static void Copy(std::string_view source, std::string_view target, bool overwrite = false);
    // Moves the file, replacing an existing target by one rename whatever the flag; across file
    // systems the file is copied beside the target, renamed over it and the source then removed.
    // IOException.
    static void Move(std::string_view source, std::string_view target, bool overwrite = false);

    // The size in bytes (links followed); FileNotFoundException on any error, a folder included.
    static std::int64_t GetLength(std::string_view path);
    // Seconds since 1970-01-01 UTC of the last write; 0 on any error.
    static std::int64_t GetLastWriteTime(std::string_view path);

    // An output stream in raw byte mode, creating or truncating the file. IOException.
    static std::ofstream Create(std::string_view path);
    // An input stream in raw byte mode. FileNotFoundException.
    static std::ifstream OpenRead(std::string_view path);

    // Splits text into lines at LF, CR or CR LF; a final line break adds no empty line.
    static std::vector<std::string> SplitLines(std::string_view text);
};

} // namespace Qor
