#include "runtime/compression/ZipFile.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/io/TemporaryFile.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Compression {
namespace {

namespace fs = std::filesystem;
using ByteVector = std::vector<std::uint8_t>;

namespace Message {
constexpr const char* OutsideDestination =
    "Extracting Zip entry would have resulted in a file outside the specified destination directory.";
constexpr const char* AlreadyExists = "The file '{}' already exists.";
constexpr const char* NotWritten = "Could not write '{}'";
constexpr const char* NotCreated = "Could not create file '{}'";
constexpr const char* ArchiveError = "{}: {}";
constexpr const char* EntryError = "{}: {}: {}";
} // namespace Message

constexpr std::uint32_t kDosFolderAttribute = 0x10;
// Compression methods the extraction reads: stored and deflate.
constexpr std::uint16_t kStored = ZIP_CM_STORE;
constexpr std::uint16_t kDeflated = ZIP_CM_DEFLATE;
// No deflate stream expands by more than this factor; larger stated sizes are inconsistent.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Entries are inflated and written in blocks of this size, whatever their size.
constexpr std::size_t kBlockSize = 1 << 16;
constexpr mode_t kAccessBits = 0777;

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryStream = std::unique_ptr<zip_file_t, EntryCloser>;
// Builds the exception for a failure of one entry from the zip library's text.
using EntryFailure = std::function<IOException(const std::string&)>;

std::string ErrorText(zip_error_t& error) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return ErrorText(error);
}

Archive OpenArchive(const ByteVector& bytes, std::string_view zipPath) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        throw IOException(fmt::format(Message::ArchiveError, zipPath, ErrorText(error)));
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        throw IOException(fmt::format(Message::ArchiveError, zipPath, ErrorText(error)));
    }
    zip_error_fini(&error);
    return Archive(archive);
}

// The destination made absolute and lexically normal, without a trailing separator.
fs::path RootOf(std::string_view destination) {
    fs::path root = fs::absolute(Path::ToNative(destination)).lexically_normal();
    if (!root.has_filename() && root != root.root_path()) {
        root = root.parent_path();
    }
    return root;
}

bool LeavesRoot(const fs::path& relative) {
    return relative.empty() || *relative.begin() == "..";
}

// An entry name that starts at a root ("/" or "\") is refused even when it names a place inside
// the destination: names from an archive are always taken relative to it.
bool IsAbsoluteName(const fs::path& name) {
    return name.has_root_directory();
}

// True when a folder or file on the way from the root to the target is a symbolic link: writing
// through it could land anywhere. Checking stops at the first element that does not exist.
bool PassesThroughLink(const fs::path& root, const fs::path& relative) {
    fs::path walk = root;
    for (const fs::path& element : relative) {
        if (element.empty() || element == ".") {
            continue;
        }
        walk /= element;
        std::error_code error;
        fs::file_status status = fs::symlink_status(walk, error);
        if (error || !fs::exists(status)) {
            return false;
        }
        if (fs::is_symlink(status)) {
            return true;
        }
    }
    return false;
}

bool IsFolderEntry(zip_t* archive, zip_uint64_t index, std::string_view name) {
    if (!name.empty() && name.back() == '/') {
        return true;
    }
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    return (attributes & kDosFolderAttribute) != 0;
}

bool AnythingAt(const fs::path& target) {
    std::error_code error;
    return fs::exists(fs::symlink_status(target, error));
}

// Checks the stated size against what the compressed data can hold, before anything is written.
void CheckStatedSize(const zip_stat_t& stat, std::size_t archiveSize, const EntryFailure& fail) {
    if (stat.comp_method != kStored && stat.comp_method != kDeflated) {
        throw fail(ErrorText(ZIP_ER_COMPNOTSUPP));
    }
    const std::uint64_t most = stat.comp_method == kStored ? stat.comp_size : stat.comp_size * kMaxDeflateRatio;
    if (stat.comp_size > archiveSize || stat.size > most) {
        throw fail(ErrorText(ZIP_ER_INCONS));
    }
}

// Inflates the entry block by block into the file; the entry is read to its end so that the library
// compares the size and checksum.
void CopyEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, TemporaryFile& file,
               const std::string& target, const EntryFailure& fail) {
    EntryStream entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        throw fail(zip_strerror(archive));
    }
    std::vector<std::uint8_t> block(kBlockSize);
    std::uint64_t got = 0;
    for (;;) {
        const std::uint64_t wanted = std::min<std::uint64_t>(block.size(), stat.size - got);
        // Once the stated size is reached, one more byte is asked for: there must be none.
        const zip_int64_t n = zip_fread(entry.get(), block.data(), wanted == 0 ? 1 : wanted);
        if (n < 0) {
            throw fail(zip_error_strerror(zip_file_get_error(entry.get())));
        }
        if (wanted == 0 && n == 0) {
            return;
        }
        if (n == 0 || wanted == 0) {
            throw fail(ErrorText(ZIP_ER_INCONS));
        }
        file.Write(std::span(block.data(), static_cast<std::size_t>(n)));
        if (file.Error() != 0) {
            throw IOException(fmt::format(Message::NotWritten, target));
        }
        got += static_cast<std::uint64_t>(n);
    }
}

// Writes the entry the way whole files are written: into a temporary file beside the target,
// renamed over it at the end. Whatever stands at the target (a file, a hard link to a file
// elsewhere, a pipe) is replaced, never written through or opened, and a failure leaves it as it
// was. An existing file keeps its access mode.
void ExtractEntry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, std::size_t archiveSize,
                  std::string_view zipPath, const fs::path& target, bool overwrite) {
    const EntryFailure fail = [&](const std::string& text) {
        return IOException(fmt::format(Message::EntryError, zipPath, stat.name, text));
    };
    if (stat.size != 0) {
        CheckStatedSize(stat, archiveSize, fail);
    }
    const std::string path = target.string();
    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        throw IOException(fmt::format(Message::NotCreated, path));
    }
    TemporaryFile file(path);
    if (file.Error() != 0) {
        throw IOException(fmt::format(Message::NotCreated, path));
    }
    if (stat.size != 0) {
        CopyEntry(archive, index, stat, file, path, fail);
    }
    file.SetMode(exists && S_ISREG(existing.st_mode) ? existing.st_mode & kAccessBits
                                                     : FileDescriptors::NewFileMode());
    file.Commit(path, overwrite);
    if (file.Error() != 0) {
        throw IOException(fmt::format(Message::NotWritten, path));
    }
}

zip_stat_t StatEntry(zip_t* archive, zip_uint64_t index, std::string_view zipPath) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        throw IOException(fmt::format(Message::ArchiveError, zipPath, zip_strerror(archive)));
    }
    return stat;
}

} // namespace

void ZipFile::ExtractToDirectory(std::string_view zipPath, std::string_view destination, bool overwrite) {
    const ByteVector bytes = File::ReadAllBytes(zipPath);
    Archive archive = OpenArchive(bytes, zipPath);
    const fs::path root = RootOf(destination);
    fs::create_directories(root);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const zip_stat_t stat = StatEntry(archive.get(), index, zipPath);
        const std::string name = stat.name;
        // Both separators split names, as everywhere in the path helpers.
        const fs::path entryPath = Path::ToNative(name);
        const fs::path target = (root / entryPath).lexically_normal();
        const fs::path relative = target.lexically_relative(root);
        if (IsAbsoluteName(entryPath) || LeavesRoot(relative) || PassesThroughLink(root, relative)) {
            throw IOException(Message::OutsideDestination);
        }
        if (IsFolderEntry(archive.get(), index, name)) {
            fs::create_directories(target);
            continue;
        }
        if (!overwrite && AnythingAt(target)) {
            throw IOException(fmt::format(Message::AlreadyExists, target.string()));
        }
        fs::create_directories(target.parent_path());
        ExtractEntry(archive.get(), index, stat, bytes.size(), zipPath, target, overwrite);
    }
}

} // namespace Qor::Compression
