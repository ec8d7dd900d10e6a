/*
 * Finds the installed mods and answers which of them the settings turn on. Load fills Sources,
 * folders first and archives second, then reads one ModInfo per source into Mods and sorts that
 * list. From then on Mods gives the order and Sources the files, joined by the key, so the two
 * must hold the same keys. The queries filter Mods by the settings passed in and store no result,
 * so a changed setting counts from the next call on.
 */
#include "game/mods/ModCatalog.h"

#include "game/run/Settings.h"
#include "game/mods/FileFamily.h"
#include "game/mods/ModImages.h"
#include "game/mods/ModNames.h"
#include "game/mods/ZipFiles.h"

#include "runtime/core/Console.h"
#include "runtime/io/Directory.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::Mods {
namespace {

namespace Message {
constexpr const char* FolderWins = "Mod {}: the folder wins over {}";
constexpr const char* Unreadable = "Mod {}: {}";
constexpr const char* NameNotUtf8 = "Mods: a name that is not UTF-8 was left out";
} // namespace Message

constexpr std::uint8_t ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Names that begin with a dot, such as ".git", are passed over in both scans.
bool IsHidden(std::string_view path) {
    return String::StartsWith(Path::GetFileName(path), ".");
}

// Compares with On alone, so a mod with another value counts as not enabled.
bool IsOn(const Flow::Settings& settings, const ModInfo& info) {
    return settings.ModValue(info.Key) == static_cast<std::int32_t>(Flow::ModState::On);
}

} // namespace

std::string ModCatalog::Folder(std::string_view userFolder) {
    return Path::Combine(userFolder, ModNames::ModsFolder);
}

std::shared_ptr<ModCatalog> ModCatalog::Load(std::string_view modsFolder) {
    auto catalog = std::make_shared<ModCatalog>();
    if (!Directory::Exists(modsFolder)) {
        return catalog;
    }
    // Both scans share the flag, so the message appears at most once per load.
    bool skipped = false;
    // Folders must come first: AddZips passes over a key that is already taken, which is how a
    // folder wins over an archive of the same name.
    catalog->AddFolders(modsFolder, skipped);
    catalog->AddZips(modsFolder, skipped);
    if (skipped) {
        Console::Error().WriteLine(Message::NameNotUtf8);
    }
    for (const auto& [key, source] : catalog->Sources) {
        catalog->Mods.push_back(ReadInfo(*source));
    }
    // Priorities of 5 for "b", 5 for "A" and 9 for "z" give the order z, A, b.
    std::stable_sort(catalog->Mods.begin(), catalog->Mods.end(), [](const ModInfo& a, const ModInfo& b) {
        if (a.Priority != b.Priority) {
            return a.Priority > b.Priority;
        }
        return String::CompareIgnoreCase(a.Key, b.Key) < 0;
    });
    return catalog;
}

void ModCatalog::AddFolders(std::string_view modsFolder, bool& skipped) {
    const std::vector<std::string> folders = ListUtf8Names(
        [modsFolder](Directory::NamesWithoutUtf8 names) { return Directory::GetDirectories(modsFolder, "*", names); },
        skipped);
    for (const std::string& folder : folders) {
        if (!IsHidden(folder)) {
            const std::string key = Path::GetFileName(folder);
            // Keys are compared without regard to case, so where the file system allows both "Map"
            // and "map", the one listed first stays.
            if (!Sources.contains(key)) {
                Sources.emplace(key, FolderFiles::Make(folder));
            }
        }
    }
}

void ModCatalog::AddZips(std::string_view modsFolder, bool& skipped) {
    std::vector<std::string> zips;
    const std::vector<std::string> files = ListUtf8Names(
        [modsFolder](Directory::NamesWithoutUtf8 names) { return Directory::GetFiles(modsFolder, "*", false, names); },
        skipped);
    for (const std::string& file : files) {
        if (!IsHidden(file) && String::EndsWithIgnoreCase(file, ModNames::ZipExtension)) {
            zips.push_back(file);
        }
    }
    // Sorting makes the result independent of the listing's order when two keys differ only in
    // case: "A.zip" sorts before "a.zip" and takes the key.
    std::sort(zips.begin(), zips.end());
    for (const std::string& zip : zips) {
        const std::string key = Path::GetFileNameWithoutExtension(zip);
        if (Sources.contains(key)) {
            Console::Error().WriteLine(fmt::format(Message::FolderWins, key, Path::GetFileName(zip)));
            continue;
        }
        // A null source adds no entry, so such an archive does not show up among the mods.
        if (std::shared_ptr<ZipFiles> source = ZipFiles::Open(zip)) {
            Sources.emplace(key, std::move(source));
        }
    }
}

ModInfo ModCatalog::ReadInfo(const ModFiles& source) {
    std::string text;
    try {
        if (source.Exists(ModNames::InfoFile)) {
            const Formats::ByteVector bytes = source.ReadAtMost(ModNames::InfoFile, ModInfo::MaxFileSize);
            // The size is tested first because std::equal reads three bytes of the data without
            // checking that they exist.
            const bool marked = bytes.size() >= 3 && std::equal(std::begin(ByteOrderMark), std::end(ByteOrderMark),
                                                                bytes.begin());
            text.assign(bytes.begin() + (marked ? 3 : 0), bytes.end());
        }
    } catch (...) {
        // A failed read costs the mod only its description: it stays in the list with what Parse
        // makes of an empty text, just as when the file is missing.
        Console::Error().WriteLine(
            fmt::format(Message::Unreadable, source.Key, FileFamilyMessage(std::current_exception())));
        text.clear();
    }
    return ModInfo::Parse(source.Key, text);
}

std::vector<ModInfo> ModCatalog::EnabledMods(const Flow::Settings& settings) const {
    std::vector<ModInfo> enabled;
    std::copy_if(Mods.begin(), Mods.end(), std::back_inserter(enabled),
                 [&](const ModInfo& info) { return IsOn(settings, info); });
    return enabled;
}

std::vector<ModFilesPtr> ModCatalog::EnabledFiles(const Flow::Settings& settings) const {
    std::vector<ModFilesPtr> files;
    for (const ModInfo& info : EnabledMods(settings)) {
        // A key without a source would throw std::out_of_range here, so Mods must not gain entries
        // that Sources lacks.
        files.push_back(Sources.at(info.Key));
    }
    return files;
}

std::shared_ptr<ModImages> ModCatalog::LoadImages(const Flow::Settings& settings,
                                                  std::optional<std::int32_t> level) const {
    return ModImages::Load(EnabledFiles(settings), level);
}

void ModCatalog::Close() {
    for (const auto& [key, source] : Sources) {
        source->Close();
    }
}

// Writes a state for each installed mod and leaves other entries of the settings alone. A name
// that matches no mod has no effect, and an empty list turns the installed mods off.
void ModCatalog::EnableOnly(Flow::Settings& settings, const std::vector<std::string>& names) const {
    for (const ModInfo& info : Mods) {
        const bool named = std::any_of(names.begin(), names.end(),
                                       [&](const std::string& name) { return String::EqualsIgnoreCase(name, info.Key); });
        settings.Mods[info.Key] = named ? Flow::ModState::On : Flow::ModState::Off;
    }
}

bool ModCatalog::Has(std::string_view key) const {
    return Sources.contains(std::string(key));
}

} // namespace Qor::Game::Mods
