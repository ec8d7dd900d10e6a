/*
 * Reads, writes, copies, moves and queries whole files through POSIX calls. The public methods
 * turn the path text into native form with Path::ToNative, call helpers that return 0 or an errno
 * value, and turn a failure into an exception that quotes the path as it was passed. Replacing
 * writes and copies go through TemporaryFile, where the data is written under another name and
 * Commit renames it into place; PlaceWriteTarget decides beforehand whether that is possible or
 * the target has to be written in place. Text reading and writing is layered on the byte versions,
 * so it shares their error handling.
 */
#include "runtime/io/File.h"

#include "runtime/core/Exceptions.h"
#include "runtime/core/LargePages.h"
#include "runtime/io/Path.h"
#include "runtime/io/TemporaryFile.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string.h>
#include <system_error>

namespace Qor {
namespace {

namespace Texts {
constexpr const char* NotFound = "Could not find file '{}'.";
constexpr const char* NotWritten = "Could not write '{}'.";
constexpr const char* NotRead = "Could not read '{}'.";
constexpr const char* NotCopied = "Could not copy '{}' to '{}': {}";
constexpr const char* NotMoved = "Could not move '{}' to '{}': {}";
constexpr const char* NotCreated = "Could not create file '{}'";
constexpr const char* NotOpened = "Could not find file '{}'";
constexpr const char* LineEnd = "\r\n";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
} // namespace Texts

// The read, write and execute bits of owner, group and others. Masking with it drops set-user-ID,
// set-group-ID and sticky bits, so a source with mode 04755 gives a copy with mode 0755.
constexpr mode_t AccessBits = 0777;
constexpr std::size_t ReadBlockSize = 1 << 14;

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

// Owns one descriptor and closes it at the end of the scope, so the early returns below leak
// nothing. A negative value, as a failed open returns, is held without being closed, which leaves
// errno untouched for the caller to return.
class Descriptor {
public:
    explicit Descriptor(int value) : m_value(value) {}
    ~Descriptor() {
        if (m_value >= 0) {
            ::close(m_value);
        }
    }
    // A copy would close the same descriptor number twice, and by then the number could belong to
    // another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_value; }
    bool IsOpen() const { return m_value >= 0; }

private:
    int m_value;
};

bool IsFolder(const std::string& native) {
    struct stat status {};
    return ::stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Without O_CREAT, only an existing target is opened. There is no rename here, so a failure midway
// leaves whatever was written so far.
int WriteInPlace(const std::string& native, std::span<const std::uint8_t> bytes) {
    const Descriptor file(::open(native.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    return file.IsOpen() ? FileDescriptors::WriteAll(file.Get(), bytes) : errno;
}

// Returns 0 or the errno of the first step that failed. TemporaryFile remembers that first error
// and skips the later steps, so it is enough to ask for it once after Commit.
int WriteWhole(const std::string& native, std::span<const std::uint8_t> bytes) {
    const WriteTarget placement = PlaceWriteTarget(native);
    if (placement.Error != 0) {
        return placement.Error;
    }
    if (placement.InPlace) {
        return WriteInPlace(placement.Path, bytes);
    }
    TemporaryFile file(placement.Path);
    file.Write(bytes);
    // The temporary file is created with mode 0600, so the mode chosen for the target must be set
    // before the rename makes the file visible under its final name.
    file.SetMode(placement.Mode);
    file.Commit(placement.Path, true);
    return file.Error();
}

// Copies a regular file whole, keeping its mode and times, into the placement by one rename.
int CopyWhole(const std::string& source, const WriteTarget& placement, bool overwrite) {
    const Descriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!input.IsOpen()) {
        return errno;
    }
    struct stat status {};
    if (::fstat(input.Get(), &status) != 0) {
        return errno;
    }
    // Opening a folder read-only succeeds on Linux, so a folder has to be refused explicitly.
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    // This check uses lstat, so a link counts as an existing target even when it points nowhere.
    // It saves copying the data in vain; a target that appears later is still refused by Commit,
    // which gets the same overwrite flag.
    struct stat existing {};
    if (!overwrite && ::lstat(placement.Path.c_str(), &existing) == 0) {
        return EEXIST;
    }
    if (placement.Error != 0) {
        return placement.Error;
    }
    if (placement.InPlace) {
        const Descriptor output(::open(placement.Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        return output.IsOpen() ? FileDescriptors::CopyAll(input.Get(), output.Get()) : errno;
    }
    TemporaryFile file(placement.Path);
    file.CopyFrom(input.Get());
    file.SetMode(status.st_mode & AccessBits);
    // The times are set after the content, because writing would move the modification time again.
    file.SetTimes(status);
    file.Commit(placement.Path, overwrite);
    return file.Error();
}

// A rename cannot cross file systems: the file is copied beside the target, renamed over it, and
// only then is the source removed, so a failure never loses either file.
int MoveAcrossFileSystems(const std::string& source, const std::string& target) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) {
        return errno;
    }
    // Only regular files are copied. A folder, link or device gives back the EXDEV of the failed
    // rename and stays where it is.
    if (!S_ISREG(status.st_mode)) {
        return EXDEV;
    }
    // Like the rename it stands in for, this replaces the target entry itself (a link included).
    if (const int error = CopyWhole(source, WriteTarget{target}, true)) {
        return error;
    }
    // The new folder entry is flushed before the source is unlinked, so that a crash in between
    // does not leave both names missing. If the unlink fails, its errno is returned and both files
    // exist.
    FileDescriptors::SyncFolder(FileDescriptors::FolderOf(target));
    return ::unlink(source.c_str()) == 0 ? 0 : errno;
}

// Only EXDEV leads to the copying path; after other errors a copy is not tried, and the errno goes
// back to Move.
int RenameOrCopy(const std::string& source, const std::string& target) {
    if (::rename(source.c_str(), target.c_str()) == 0) {
        FileDescriptors::SyncFolder(FileDescriptors::FolderOf(target));
        return 0;
    }
    return errno == EXDEV ? MoveAcrossFileSystems(source, target) : errno;
}

// Reads a descriptor to its end: one read into a buffer of the length the file announced, then
// blocks for whatever the length did not announce (files under /proc report none). A large buffer
// is put on large pages before it is first written, which saves most of the cost of faulting in a
// fresh buffer page by page.
int ReadToEnd(int descriptor, std::size_t announced, std::vector<std::uint8_t>& bytes) {
    if (announced > 0) {
        // The order matters: reserve allocates without writing, the advice is given on that
        // untouched memory, and resize then zero-fills it, which is the first write to the pages.
        bytes.reserve(announced);
        LargePages::Advise(bytes.data(), bytes.capacity());
        bytes.resize(announced);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        // The file ended before the announced length, for example after being shortened meanwhile.
        // The zero-filled rest is cut off: 100 bytes announced and 60 read leave 60.
        if (count == 0) {
            bytes.resize(done);
            return 0;
        }
        done += static_cast<std::size_t>(count);
    }
    // This loop also runs when the announced length was read in full. Usually its first read
    // returns 0 and confirms the end; if the file has grown since fstat, the extra bytes are
    // appended.
    std::uint8_t block[ReadBlockSize];
    for (;;) {
        const ssize_t count = ::read(descriptor, block, sizeof(block));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return errno;
        }
        if (count == 0) {
            return 0;
        }
        bytes.insert(bytes.end(), block, block + count);
    }
}

} // namespace

// ToNative still throws for text that is not valid UTF-8 or holds a NUL character.
bool File::Exists(std::string_view path) {
    struct stat status {};
    return ::stat(Path::ToNative(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::vector<std::uint8_t> File::ReadAllBytes(std::string_view path) {
    const std::string native = Path::ToNative(path);
    const Descriptor file(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // Any failure to open, missing permission included, is reported as a file not found. Errors
    // after this point become IOException.
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        throw FileNotFoundException(fmt::format(Texts::NotFound, path));
    }
    std::vector<std::uint8_t> bytes;
    // Only a regular file's size is used as its length. Pipes and devices start from 0 and are
    // read block by block until they end.
    const std::size_t announced = S_ISREG(status.st_mode) && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    if (ReadToEnd(file.Get(), announced, bytes) != 0) {
        throw IOException(fmt::format(Texts::NotRead, path));
    }
    return bytes;
}

std::string File::ReadAllText(std::string_view path) {
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The mark is three bytes long, so a file holding nothing else gives empty text.
    if (text.size() > 2 && text.starts_with(Texts::ByteOrderMark)) {
        text.remove_prefix(Texts::ByteOrderMark.size());
    }
    return std::string(text);
}

std::vector<std::string> File::ReadAllLines(std::string_view path) {
    return SplitLines(ReadAllText(path));
}

// Each break closes the current line, so empty lines in the middle are kept: "a\r\n\nb" gives "a",
// "" and "b", while "a\n" gives just "a".
std::vector<std::string> File::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is collected.
            line.clear();
            // Skips the LF of a CR LF pair, which would otherwise count as a second break and add
            // an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

void File::WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes) {
    if (WriteWhole(Path::ToNative(path), bytes) != 0) {
        throw IOException(fmt::format(Texts::NotWritten, path));
    }
}

void File::WriteAllText(std::string_view path, std::string_view text) {
    WriteAllBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void File::WriteAllLines(std::string_view path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += Texts::LineEnd;
    }
    WriteAllText(path, text);
}

void File::Delete(std::string_view path) {
    ::unlink(Path::ToNative(path).c_str());
}

void File::Copy(std::string_view source, std::string_view target, bool overwrite) {
    const std::string native = Path::ToNative(target);
    // With overwrite, links are followed, so the file behind a link is replaced and the link
    // stays. Without it the path is taken as given, so that an existing link is itself refused.
    const WriteTarget placement = overwrite ? PlaceWriteTarget(native) : WriteTarget{native};
    if (const int error = CopyWhole(Path::ToNative(source), placement, overwrite)) {
        throw IOException(fmt::format(Texts::NotCopied, source, target, ErrorText(error)));
    }
}

void File::Move(std::string_view source, std::string_view target, bool /*overwrite*/) {
    // The rename replaces an existing target atomically whatever the flag: deleting the target
    // first would lose it whenever the rename then failed.
    if (const int error = RenameOrCopy(Path::ToNative(source), Path::ToNative(target))) {
        throw IOException(fmt::format(Texts::NotMoved, source, target, ErrorText(error)));
    }
}

std::int64_t File::GetLength(std::string_view path) {
    struct stat status {};
    if (::stat(Path::ToNative(path).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        throw FileNotFoundException(fmt::format(Texts::NotFound, path));
    }
    return static_cast<std::int64_t>(status.st_size);
}

// Whole seconds, with the fraction dropped. Folders are accepted here, unlike in GetLength.
std::int64_t File::GetLastWriteTime(std::string_view path) {
    struct stat status {};
    if (::stat(Path::ToNative(path).c_str(), &status) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

std::ofstream File::Create(std::string_view path) {
    const NativePath native = Path::ToNative(path);
    std::ofstream stream;
    if (!IsFolder(native)) {
        stream.open(native, std::ios::binary | std::ios::out | std::ios::trunc);
    }
    if (!stream.is_open()) {
        throw IOException(fmt::format(Texts::NotCreated, path));
    }
    return stream;
}

std::ifstream File::OpenRead(std::string_view path) {
    const NativePath native = Path::ToNative(path);
    std::ifstream stream;
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so it is
    // refused here and reported like a missing file.
    if (!IsFolder(native)) {
        stream.open(native, std::ios::binary | std::ios::in);
    }
    if (!stream.is_open()) {
        throw FileNotFoundException(fmt::format(Texts::NotOpened, path));
    }
    return stream;
}

} // namespace Qor
