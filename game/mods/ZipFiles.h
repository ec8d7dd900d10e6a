#pragma once
// A mod held in a zip archive. Opening reads only the central directory and builds an index of
// the entries under fixed limits on their number, names and sizes; the mod's root folder is taken
// off every name when it holds the mod's description. Reading an entry checks its sizes again and
// unpacks it whole into memory, one read of the archive at a time.

#include "game/mods/ModFiles.h"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Mods {

class ZipFiles final : public ModFiles {
public:
    // Limits of an archive: its number of entries, one entry's unpacked size, the ratio of
    // unpacked to packed size above MaxRatioFreeSize, and the accepted entries' total.
    static constexpr std::int64_t MaxEntries = 100'000;
    static constexpr std::int64_t Megabyte = 1'048'576;
    static constexpr std::int64_t MaxEntryMegabytes = 256;
    static constexpr std::int64_t MaxEntrySize = MaxEntryMegabytes * Megabyte;
    static constexpr std::int64_t MaxRatio = 100;
    static constexpr std::int64_t MaxRatioFreeSize = Megabyte;
    static constexpr std::int64_t MaxTotalMegabytes = 2048;
    static constexpr std::int64_t MaxTotalSize = MaxTotalMegabytes * Megabyte;

    // One entry of the central directory, as read while indexing.
    struct Entry {
        std::string StoredName;
        std::int64_t UnpackedSize = 0;
        std::int64_t PackedSize = 0;
    };

    // Relative path -> stored name (the path's key is its ASCII upper-case form, so look-ups ignore
    // ASCII case), and the relative paths in archive order.
    struct Index {
        std::unordered_map<std::string, std::string> Entries;
        std::vector<std::string> Names;
    };
    // The key of a relative path in Index::Entries.
    static std::string EntryKey(std::string_view path);

    // Called on entering (true) and leaving (false) every positioned read of an archive; for tests
    // that watch how reads overlap. Null by default.
    using ReadHook = void (*)(const ZipFiles& archive, bool entering);
    static void SetReadHook(ReadHook hook);

    // The indexed archive, or null after writing why it cannot serve as a mod.
    static std::shared_ptr<ZipFiles> Open(std::string_view zipPath);

    // The index of the entries, or nothing after writing why the whole archive is refused.
    static std::optional<Index> BuildIndex(std::string_view displayName, const std::vector<Entry>& entries);
    // Whether a stored name stays inside the mod.
    static bool IsSafeName(std::string_view name);
    // The root folder (with its "/") that every name loses, or the empty text.
    static std::string FindRoot(const std::vector<std::string_view>& names);
    // Why an entry of these sizes is refused, or nothing.
    static std::optional<std::string> CheckSize(std::int64_t unpacked, std::int64_t packed);

    ZipFiles(std::string key, std::string zipPath, Index index);
    ~ZipFiles() override;

    bool Exists(std::string_view path) const override;
    std::vector<std::string> List(std::string_view folder) const override;
    Formats::ByteVector ReadAll(std::string_view path) const override;
    // Refuses an entry that declares more than limit bytes before unpacking any of it.
    Formats::ByteVector ReadAtMost(std::string_view path, std::size_t limit) const override;
    // The archive's path, ":" and the path: for messages and cache keys, never opened.
    std::string FullPath(std::string_view path) const override;
    void Close() override;

    // Whether the archive is open now.
    bool IsOpen() const;

    const std::string ZipPath;

private:
    struct Archive;

    // Unpacks an entry of at most limit declared bytes. The buffer grows as the data arrives, so
    // an entry that declares more than it holds costs no more memory than it holds.
    Formats::ByteVector ReadEntry(std::string_view path, std::int64_t limit) const;

    const Index m_index;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Archive> m_archive;
};

} // namespace Qor::Game::Mods
