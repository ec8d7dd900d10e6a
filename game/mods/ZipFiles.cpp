/*
 * Serves a mod's files out of a zip archive through libzip. ZipFiles::Open uses a short-lived
 * Archive to collect the entry statistics, closes it, and lets BuildIndex turn them into a fixed
 * table from upper-case relative path to stored name. Look-ups and listings work from that table
 * alone, while ReadEntry opens a second, longer-lived Archive on first use and keeps it until
 * Close. That archive, with its stream, read-ahead block and position, is shared state and is used
 * only under m_mutex; the table is const and needs no lock. Size rules are applied twice, once
 * while indexing and again on the sizes found at each read.
 */
#include "game/mods/ZipFiles.h"

#include "game/mods/FileFamily.h"
#include "game/mods/ModNames.h"

#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace Qor::Game::Mods {
namespace {

namespace Message {
constexpr const char* Refused = "Mod {}: {}";
constexpr const char* NotOpened = "Could not open '{}'";
constexpr const char* TooManyEntries = "Mod {}: over {} entries, ignored";
constexpr const char* Outside = "Mod {}: {} entries outside the mod ignored";
constexpr const char* NameNotUtf8 = "Mod {}: a name that is not UTF-8 was left out";
constexpr const char* EntryRefused = "Mod {}: {} {}, ignored";
// This text and the next are sentence endings made by CheckSize: BuildIndex puts them after the
// entry's name in EntryRefused, while ReadEntry throws them as they are.
constexpr const char* TooLarge = "is {} MB unpacked, over {} MB";
constexpr const char* Ratio = "unpacks over {} times its size";
constexpr const char* TotalTooLarge = "Mod {}: {} MB unpacked, over {} MB, ignored";
constexpr const char* NoEntry = "no {}";
constexpr const char* Broken = "unpacks larger than it declares, or broken: {}";
constexpr const char* TooLargeToRead = "{} is too large";
} // namespace Message

// The piece of an entry unpacked at a time.
constexpr std::size_t ReadChunk = 1 << 20;

// One hook for all archives. It is atomic because SetReadHook may run while another thread is
// inside ReadAt.
std::atomic<ZipFiles::ReadHook> g_readHook{nullptr};

// The zip library's text of an error, which it then forgets.
std::string ErrorText(zip_error_t& error) {
    // The text may live inside the error, so it is copied into a string before zip_error_fini
    // releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return ErrorText(error);
}

// The text of a failed read of an entry: the zip library's own, or its word for an inconsistent
// archive when the data simply ran past the declared size (which the library does not call an
// error).
std::string ReadErrorText(zip_file_t* file) {
    zip_error_t* error = zip_file_get_error(file);
    if (zip_error_code_zip(error) == ZIP_ER_OK) {
        return ErrorText(ZIP_ER_INCONS);
    }
    // This error belongs to the open file, so unlike in ErrorText it is not finalised here; the
    // returned string is a copy that outlives the file.
    return zip_error_strerror(error);
}

// Lets a unique_ptr close the entry on every way out of ReadEntry, including the throws in the
// middle of unpacking.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

// An open archive: the file stream and the zip library's reader over it, fed by positioned reads.
struct ZipFiles::Archive {
    explicit Archive(const ZipFiles* owner) : Owner(owner) { zip_error_init(&Error); }
    // Zip goes first: discarding it can still call Callback with this object, so the stream and
    // Error must be alive at that point. Zip is null when Open failed before the reader existed.
    ~Archive() {
        if (Zip != nullptr) {
            zip_discard(Zip);
        }
        zip_error_fini(&Error);
    }
    // libzip holds this object's address as the callback's user pointer, so the object must stay
    // where it was created.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Reads up to count bytes at offset; the number actually read. The zip library reads the
    // central directory in many small pieces (a record, then its name, then its extra field), so
    // small reads are served from one block read ahead.
    std::int64_t ReadAt(std::int64_t offset, void* data, std::int64_t count) {
        // Loaded once, so the entering and leaving calls reach the same hook even if SetReadHook
        // runs in between. The archive used for indexing has no owner and reports nothing.
        const ReadHook hook = g_readHook.load();
        if (hook != nullptr && Owner != nullptr) {
            hook(*Owner, true);
        }
        std::int64_t read = 0;
        if (count >= BlockSize) {
            read = ReadStream(offset, static_cast<char*>(data), count);
        } else {
            // The block serves a request only if it holds the whole range; otherwise it is
            // refilled starting at offset. As count is below BlockSize here, a refilled block
            // covers the request unless the file ends first.
            if (offset < BlockOffset || offset + count > BlockOffset + BlockLength) {
                Block.resize(BlockSize);
                BlockOffset = offset;
                BlockLength = ReadStream(offset, reinterpret_cast<char*>(Block.data()), BlockSize);
            }
            // Cuts the request at the end of the file. In a file of 100,000 bytes, a request for
            // 30 bytes at 99,990 fills the block with 10 bytes and returns 10; at or past the end
            // the result is 0.
            read = std::clamp<std::int64_t>(BlockOffset + BlockLength - offset, 0, count);
            std::copy_n(Block.begin() + (offset - BlockOffset), read, static_cast<std::uint8_t*>(data));
        }
        if (hook != nullptr && Owner != nullptr) {
            hook(*Owner, false);
        }
        return read;
    }

    std::int64_t ReadStream(std::int64_t offset, char* data, std::int64_t count) {
        // A read that hit the end of the file leaves the stream's fail bit set, and without
        // clearing it every later seek and read would fail. A failed seek shows up as a count of
        // 0.
        Stream.clear();
        Stream.seekg(offset);
        Stream.read(data, count);
        return Stream.gcount();
    }

    // The data source libzip drives in place of a file of its own. READ and SEEK share Position,
    // so the calls for one archive must not overlap; ReadEntry's lock sees to that.
    static zip_int64_t Callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        auto& archive = *static_cast<Archive*>(user);
        switch (command) {
        case ZIP_SOURCE_OPEN: archive.Position = 0; return 0;
        case ZIP_SOURCE_READ: {
            // The length is unsigned, so it is capped before the cast to keep the count from
            // turning negative.
            const auto count = static_cast<std::int64_t>(std::min<zip_uint64_t>(length, INT64_MAX));
            const std::int64_t read = archive.ReadAt(archive.Position, data, count);
            archive.Position += read;
            return read;
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(archive.Size);
            // libzip looks only at the fields flagged in valid, so the size would be ignored
            // without this bit.
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&archive.Error, data, length);
        // Nothing to release: the Archive is owned by the unique_ptr from Open, not by the source.
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t position = zip_source_seek_compute_offset(
                static_cast<zip_uint64_t>(archive.Position), static_cast<zip_uint64_t>(archive.Size), data, length,
                &archive.Error);
            // The helper has already stored the reason in Error, where libzip fetches it through
            // ZIP_SOURCE_ERROR. Position keeps its old value.
            if (position < 0) {
                return -1;
            }
            archive.Position = position;
            return 0;
        }
        case ZIP_SOURCE_TELL: return archive.Position;
        case ZIP_SOURCE_SUPPORTS:
            // Must name the same commands as the cases above, and the list must end in -1. No
            // write command is offered, so the source is read-only.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default: zip_error_set(&archive.Error, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

    // Opens the file and starts the reader over it, without the library's consistency check: the
    // index rules decide what is refused.
    static std::unique_ptr<Archive> Open(std::string_view path, const ZipFiles* owner) {
        // Held by pointer from the start, because the address given to the callback below must
        // stay valid after the return.
        auto archive = std::make_unique<Archive>(owner);
        archive->Stream.open(Path::ToNative(path), std::ios::binary | std::ios::in);
        if (!archive->Stream.good()) {
            throw IOException(fmt::format(Message::NotOpened, path));
        }
        archive->Stream.seekg(0, std::ios::end);
        // tellg gives -1 on failure, which becomes a size of 0.
        archive->Size = std::max<std::int64_t>(archive->Stream.tellg(), 0);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_function_create(&Archive::Callback, archive.get(), &error);
        if (source == nullptr) {
            throw InvalidDataException(ErrorText(error));
        }
        archive->Zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (archive->Zip == nullptr) {
            // A failed open leaves the source with the caller, so it is freed here, while the
            // archive its callback points to still exists. On success Zip owns it and zip_discard
            // releases it.
            zip_source_free(source);
            throw InvalidDataException(ErrorText(error));
        }
        zip_error_fini(&error);
        return archive;
    }

    // The library's text of the archive's last error.
    std::string LastError() const { return zip_strerror(Zip); }

    static constexpr std::int64_t BlockSize = 64 * 1024;

    const ZipFiles* Owner;
    std::ifstream Stream;
    std::vector<std::uint8_t> Block;
    std::int64_t BlockOffset = 0;
    std::int64_t BlockLength = 0;
    std::int64_t Size = 0;
    std::int64_t Position = 0;
    zip_error_t Error;
    zip_t* Zip = nullptr;
};

namespace {

// The statistics of every entry; past the entry limit no further entry is read, since the archive
// is refused whatever they hold.
std::vector<ZipFiles::Entry> ReadEntries(zip_t* zip) {
    const zip_int64_t count = std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0);
    // One entry past the limit is enough for BuildIndex to see the excess: an archive of 250,000
    // entries yields 100,001 here and is refused there.
    const zip_int64_t read = std::min<zip_int64_t>(count, ZipFiles::MaxEntries + 1);
    std::vector<ZipFiles::Entry> entries;
    entries.reserve(static_cast<std::size_t>(read));
    for (zip_int64_t i = 0; i < read; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        constexpr zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        // Raw names are the bytes as stored, without libzip's conversion. ReadEntry looks entries
        // up with the same flag, so both sides must keep it.
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 ||
            (stat.valid & needed) != needed) {
            throw InvalidDataException(zip_strerror(zip));
        }
        // Sizes beyond the signed range are capped, not wrapped to negative numbers, so that they
        // still fail CheckSize.
        entries.push_back({stat.name, static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.size, INT64_MAX)),
                           static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX))});
    }
    return entries;
}

} // namespace

void ZipFiles::SetReadHook(ReadHook hook) { g_readHook.store(hook); }

std::shared_ptr<ZipFiles> ZipFiles::Open(std::string_view zipPath) {
    const std::string display = Path::GetFileName(zipPath);
    std::vector<Entry> entries;
    try {
        // No ZipFiles exists yet, hence the null owner. The archive closes at the end of the try
        // block, so the file is not held open by a mod that is only indexed.
        std::unique_ptr<Archive> archive = Archive::Open(zipPath, nullptr);
        entries = ReadEntries(archive->Zip);
    } catch (...) {
        Console::Error().WriteLine(fmt::format(Message::Refused, display, FileFamilyMessage(std::current_exception())));
        return nullptr;
    }
    std::optional<Index> index = BuildIndex(display, entries);
    if (!index) {
        return nullptr;
    }
    return std::make_shared<ZipFiles>(Path::GetFileNameWithoutExtension(zipPath), std::string(zipPath),
                                      std::move(*index));
}

// Works in two passes, since the root can only be judged once all usable names are known. Names
// dropped in the first pass therefore have no say in FindRoot, and a single refused entry does not
// cost the mod its other files.
std::optional<ZipFiles::Index> ZipFiles::BuildIndex(std::string_view displayName, const std::vector<Entry>& entries) {
    if (static_cast<std::int64_t>(entries.size()) > MaxEntries) {
        Console::Error().WriteLine(fmt::format(Message::TooManyEntries, displayName, MaxEntries));
        return std::nullopt;
    }
    std::vector<const Entry*> kept;
    std::vector<std::string_view> keptNames;
    std::int64_t unsafe = 0;
    bool notUtf8 = false;
    for (const Entry& entry : entries) {
        // A trailing slash marks a folder entry, which holds no data; it is passed over without a
        // message.
        if (String::EndsWith(entry.StoredName, "/")) {
            continue;
        }
        if (!Path::TryFromNative(NativePath(entry.StoredName))) {
            notUtf8 = true;
            continue;
        }
        if (!IsSafeName(entry.StoredName)) {
            ++unsafe;
            continue;
        }
        kept.push_back(&entry);
        keptNames.push_back(entry.StoredName);
    }
    if (notUtf8) {
        Console::Error().WriteLine(fmt::format(Message::NameNotUtf8, displayName));
    }
    if (unsafe > 0) {
        Console::Error().WriteLine(fmt::format(Message::Outside, displayName, unsafe));
    }
    const std::string root = FindRoot(keptNames);
    Index index;
    index.Entries.reserve(kept.size());
    std::int64_t total = 0;
    for (const Entry* entry : kept) {
        if (!String::StartsWithIgnoreCase(entry->StoredName, root)) {
            continue;
        }
        if (std::optional<std::string> reason = CheckSize(entry->UnpackedSize, entry->PackedSize)) {
            Console::Error().WriteLine(fmt::format(Message::EntryRefused, displayName, entry->StoredName, *reason));
            continue;
        }
        // Cannot overflow: at most 100,000 entries of at most 256 MB each get this far. Entries
        // refused by CheckSize are not counted, but a repeated name is.
        total += entry->UnpackedSize;
        // The root is cut by length because its case may differ from name to name: with the root
        // "Pack/", the name "pack/a.png" becomes "a.png". The stored name is kept whole as the
        // map's value, since that is what the archive is searched for.
        std::string relative = entry->StoredName.substr(root.size());
        // Of names that differ only in ASCII case the first in archive order wins, and only that
        // one is listed, so Names and Entries stay in step.
        if (index.Entries.emplace(EntryKey(relative), entry->StoredName).second) {
            index.Names.push_back(std::move(relative));
        }
    }
    if (total > MaxTotalSize) {
        Console::Error().WriteLine(fmt::format(Message::TotalTooLarge, displayName, total / Megabyte, MaxTotalMegabytes));
        return std::nullopt;
    }
    return index;
}

bool ZipFiles::IsSafeName(std::string_view name) {
    if (name.find(':') != std::string_view::npos) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        // char may be signed, and bytes from 0x80 up would then be negative and count as below 32.
        const auto byte = static_cast<std::uint8_t>(name[i]);
        if (byte < 32 || byte == 127) {
            return false;
        }
        // The control characters U+0080 to U+009F are written in UTF-8 as C2 followed by 80 to 9F;
        // U+0085, for instance, is C2 85. The name "é" (C3 A9) is not affected.
        if (byte == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<std::uint8_t>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return false;
            }
        }
    }
    return IsInsideMod(name);
}

std::string ZipFiles::FindRoot(const std::vector<std::string_view>& names) {
    std::vector<std::string> tops;
    bool infoAtTop = false;
    for (const std::string_view name : names) {
        if (String::EqualsIgnoreCase(name, ModNames::InfoFile)) {
            infoAtTop = true;
        }
        const std::size_t slash = name.find('/');
        // A file outside any folder gives an empty top, which counts as a top of its own.
        // "Pack/a.png" beside "b.txt" therefore makes two tops, and no root is taken off.
        std::string top(slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1));
        const bool known = std::any_of(tops.begin(), tops.end(),
                                       [&](const std::string& seen) { return String::EqualsIgnoreCase(seen, top); });
        if (!known) {
            tops.push_back(std::move(top));
        }
    }
    if (infoAtTop || tops.size() != 1 || tops.front().empty()) {
        return {};
    }
    const std::string info = tops.front() + std::string(ModNames::InfoFile);
    const bool hasInfo = std::any_of(names.begin(), names.end(),
                                     [&](const std::string_view name) { return String::EqualsIgnoreCase(name, info); });
    // A single shared folder is not enough: without the info file directly inside it, the folder
    // is part of the mod's own paths and stays.
    return hasInfo ? tops.front() : std::string();
}

std::optional<std::string> ZipFiles::CheckSize(std::int64_t unpacked, std::int64_t packed) {
    if (unpacked > MaxEntrySize) {
        return fmt::format(Message::TooLarge, unpacked / Megabyte, MaxEntryMegabytes);
    }
    // unpacked > MaxRatio * packed, without the product's overflow.
    const bool overRatio = unpacked / MaxRatio > packed || (unpacked / MaxRatio == packed && unpacked % MaxRatio != 0);
    // With 20,000 packed bytes, 2,000,000 unpacked pass, while 2,000,001 leave a remainder of 1
    // and are refused. A packed size of 0 is refused for anything above MaxRatioFreeSize, and
    // smaller entries may have any ratio.
    if (unpacked > MaxRatioFreeSize && overRatio) {
        return fmt::format(Message::Ratio, MaxRatio);
    }
    return std::nullopt;
}

ZipFiles::ZipFiles(std::string key, std::string zipPath, Index index)
    : ModFiles(std::move(key)), ZipPath(std::move(zipPath)), m_index(std::move(index)) {}

ZipFiles::~ZipFiles() = default;

std::string ZipFiles::EntryKey(std::string_view path) {
    return String::ToUpperInvariant(path);
}

bool ZipFiles::Exists(std::string_view path) const {
    return m_index.Entries.contains(EntryKey(path));
}

std::vector<std::string> ZipFiles::List(std::string_view folder) const {
    // The slash keeps "maps" from matching "maps2/a.png". Files in deeper folders are included.
    const std::string prefix = std::string(folder) + "/";
    std::vector<std::string> paths;
    for (const std::string& name : m_index.Names) {
        if (String::StartsWithIgnoreCase(name, prefix)) {
            paths.push_back(name);
        }
    }
    return paths;
}

Formats::ByteVector ZipFiles::ReadAll(std::string_view path) const {
    return ReadEntry(path, MaxEntrySize);
}

Formats::ByteVector ZipFiles::ReadAtMost(std::string_view path, std::size_t limit) const {
    // Capped before the cast, so that a huge limit does not become a negative one that refuses
    // every entry.
    return ReadEntry(path, static_cast<std::int64_t>(std::min<std::size_t>(limit, INT64_MAX)));
}

Formats::ByteVector ZipFiles::ReadEntry(std::string_view path, std::int64_t limit) const {
    const auto found = m_index.Entries.find(EntryKey(path));
    if (found == m_index.Entries.end()) {
        throw FileNotFoundException(fmt::format(Message::NoEntry, path));
    }
    // Held until the return, because the archive has one stream position and one block for all its
    // entries. The file below is declared later, so it closes before the lock is released.
    std::lock_guard lock(m_mutex);
    // Opened by the first read and again by the first one after Close. If opening throws,
    // m_archive stays null and the next read tries again.
    if (!m_archive) {
        m_archive = Archive::Open(ZipPath, this);
    }
    zip_t* zip = m_archive->Zip;
    // The file has been opened anew since indexing, so the entry is found by name and its sizes
    // are read and checked again instead of being taken from the index.
    const zip_int64_t index = zip_name_locate(zip, found->second.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE)) != (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE)) {
        throw FileNotFoundException(fmt::format(Message::NoEntry, path));
    }
    const auto unpacked = static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
    const auto packed = static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.comp_size, INT64_MAX));
    if (std::optional<std::string> reason = CheckSize(unpacked, packed)) {
        throw InvalidDataException(*reason);
    }
    if (unpacked > limit) {
        throw InvalidDataException(fmt::format(Message::TooLargeToRead, path));
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        throw InvalidDataException(fmt::format(Message::Broken, m_archive->LastError()));
    }
    const auto size = static_cast<std::size_t>(unpacked);
    Formats::ByteVector bytes;
    while (bytes.size() < size) {
        const std::size_t done = bytes.size();
        const std::size_t wanted = std::min(ReadChunk, size - done);
        // For an entry of 5 MB read in full pieces, the capacity requested goes 1, 2, 4 and then 5
        // MB.
        if (bytes.capacity() < done + wanted) {
            // Doubling, but never past the declared size.
            bytes.reserve(std::min(size, std::max(2 * done, done + wanted)));
        }
        bytes.resize(done + wanted);
        const zip_int64_t read = zip_fread(file.get(), bytes.data() + done, wanted);
        // Zero is a failure here too: the data ended before the declared size.
        if (read <= 0) {
            throw InvalidDataException(fmt::format(Message::Broken, ReadErrorText(file.get())));
        }
        // A read may return less than asked; trimming to what arrived makes the next piece follow
        // on without a gap.
        bytes.resize(done + static_cast<std::size_t>(read));
    }
    // The end of the data, where the library checks the CRC-32; one byte more is data the entry
    // does not declare.
    std::uint8_t extra = 0;
    // An empty entry skips the loop, so this is its only read.
    if (zip_fread(file.get(), &extra, 1) != 0) {
        throw InvalidDataException(fmt::format(Message::Broken, ReadErrorText(file.get())));
    }
    return bytes;
}

std::string ZipFiles::FullPath(std::string_view path) const {
    return ZipPath + ":" + std::string(path);
}

// Waits for a read in progress. The index remains, so look-ups still work and a later read reopens
// the archive.
void ZipFiles::Close() {
    std::lock_guard lock(m_mutex);
    m_archive.reset();
}

bool ZipFiles::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_archive != nullptr;
}

} // namespace Qor::Game::Mods
