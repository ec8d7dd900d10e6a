#include "game/hdtextures/HdManifest.h"

#include "game/hdtextures/HdFiles.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Qor::Game::HdTextures {
namespace {

constexpr std::size_t EntryFields = 7;
constexpr char FieldSeparator = ' ';
constexpr char SettingSeparator = '=';
constexpr char FolderSeparator = '/';
constexpr char NameFiller = '_';
constexpr char FirstPrintable = ' ';
constexpr std::size_t KeyDigits = 16;

std::int32_t NumberOrMinusOne(std::string_view text) {
    std::int32_t value = 0;
    return Int32::TryParse(text, value) ? value : -1;
}

// The mod folder's files are deleted and replaced by what a manifest names, and a manifest can come
// with any folder of that name: only plain relative paths below the mod folder are taken.
bool StaysInsideModFolder(std::string_view file) {
    if (file.empty() || Path::IsRooted(file)) {
        return false;
    }
    for (const char c : file) {
        if (static_cast<unsigned char>(c) < FirstPrintable || c == '\\') {
            return false;
        }
    }
    for (const std::string& component : String::Split(file, FolderSeparator)) {
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
    }
    return true;
}

// A content key as ContentKey makes it: 16 lower-case hexadecimal digits.
bool IsContentKey(std::string_view key) {
    return key.size() == KeyDigits &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < FirstPrintable;
}

// A name as one field of an entry line: blanks, line breaks and other control characters would
// split the line differently when it is read again, and "=" would make it a setting line.
std::string NameField(std::string_view name) {
    std::string field(name);
    std::replace_if(
        field.begin(), field.end(), [](char c) { return c == FieldSeparator || c == SettingSeparator || IsControl(c); },
        NameFiller);
    return field;
}

bool TryGetNumber(const std::map<std::string, std::string>& settings, const char* name, std::int32_t& value) {
    const auto found = settings.find(name);
    return found != settings.end() && Int32::TryParse(found->second, value);
}

} // namespace

std::shared_ptr<HdManifest> HdManifest::Load(std::string_view folder) {
    const std::string path = Path::Combine(folder, HdFiles::Manifest);
    if (!File::Exists(path)) {
        return nullptr;
    }
    std::map<std::string, std::string> settings;
    std::vector<Entry> kept;
    for (const std::string& line : File::ReadAllLines(path)) {
        std::vector<std::string> parts = String::Split(line, SettingSeparator, 2);
        if (parts.size() == 2) {
            settings[parts[0]] = std::move(parts[1]);
        } else if (std::optional<Entry> entry = ParseLine(line)) {
            kept.push_back(std::move(*entry));
        }
    }
    std::int32_t format = 0;
    std::int32_t scale = 0;
    if (!TryGetNumber(settings, HdFiles::FormatSetting, format) || !TryGetNumber(settings, HdFiles::ScaleSetting, scale)) {
        return nullptr;
    }
    auto manifest = std::make_shared<HdManifest>();
    manifest->format = format;
    manifest->scale = scale;
    if (const auto model = settings.find(HdFiles::ModelSetting); model != settings.end()) {
        manifest->model = model->second;
    }
    for (Entry& entry : kept) {
        // A repeated key keeps the slot of its first line and takes the values of its last.
        manifest->entries.GetOrAdd(entry.Key) = std::move(entry);
    }
    return manifest;
}

std::optional<HdManifest::Entry> HdManifest::ParseLine(std::string_view line) {
    // Such a line would not come back: Load reads a line with "=" as a setting, and the line
    // reader splits at line breaks.
    if (line.find(SettingSeparator) != std::string_view::npos || std::any_of(line.begin(), line.end(), IsControl)) {
        return std::nullopt;
    }
    const std::vector<std::string> parts = String::Split(line, FieldSeparator);
    if (parts.size() != EntryFields) {
        return std::nullopt;
    }
    Entry entry{parts[0],
                NumberOrMinusOne(parts[1]),
                parts[2],
                NumberOrMinusOne(parts[3]),
                NumberOrMinusOne(parts[4]),
                NumberOrMinusOne(parts[5]),
                parts[6]};
    if (!IsContentKey(entry.Key) || entry.Level < 0 || entry.Width < 0 || entry.Height < 0 || entry.Frames < 0 ||
        !StaysInsideModFolder(entry.File)) {
        return std::nullopt;
    }
    return entry;
}

void HdManifest::Save(std::string_view folder) const {
    std::vector<const Entry*> sorted;
    sorted.reserve(static_cast<std::size_t>(entries.Count()));
    for (const auto& [key, entry] : entries) {
        sorted.push_back(&entry);
    }
    // Byte order of the files; a file that starts another comes first, equal files stay in slot order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->File < b->File; });

    std::vector<std::string> lines;
    lines.reserve(sorted.size() + 3);
    lines.push_back(fmt::format("{}={}", HdFiles::FormatSetting, format));
    lines.push_back(fmt::format("{}={}", HdFiles::ModelSetting, model));
    lines.push_back(fmt::format("{}={}", HdFiles::ScaleSetting, scale));
    for (const Entry* entry : sorted) {
        std::string line = fmt::format("{} {} {} {} {} {} {}", entry->Key, entry->Level, NameField(entry->Name),
                                       entry->Width, entry->Height, entry->Frames, entry->File);
        // An entry that would not read back is left out: its picture counts as not made.
        if (ParseLine(line)) {
            lines.push_back(std::move(line));
        }
    }
    // Written whole: a fresh temporary file renamed over manifest.txt.
    File::WriteAllLines(Path::Combine(folder, HdFiles::Manifest), lines);
}

std::shared_ptr<HdManifest> HdManifest::OpenOrCreate(std::string_view modFolder, std::string_view model,
                                                     std::int32_t scale) {
    std::shared_ptr<HdManifest> manifest = Load(modFolder);
    if (manifest && manifest->format == CurrentFormat && manifest->model == model && manifest->scale == scale) {
        return manifest;
    }
    if (manifest) {
        for (const auto& [key, entry] : manifest->entries) {
            File::Delete(Path::Combine(modFolder, entry.File));
        }
    }
    auto fresh = std::make_shared<HdManifest>();
    fresh->format = CurrentFormat;
    fresh->model = std::string(model);
    fresh->scale = scale;
    return fresh;
}

} // namespace Qor::Game::HdTextures
