#pragma once
// The record of an HD textures mod folder (manifest.txt): with which tool model and at which scale
// its pictures were made, and one entry per made picture.

#include "runtime/text/Dictionary.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Qor::Game::HdTextures {

class HdManifest {
public:
    // One made picture.
    struct Entry {
        std::string Key;         // the content key, 16 lower-case hex digits
        std::int32_t Level = 0;  // the level it was made under; 0 outside the levels
        std::string Name;        // the picture's name in the game data
        std::int32_t Width = 0;  // the unscaled size of one frame
        std::int32_t Height = 0;
        std::int32_t Frames = 0; // frames stacked vertically in the file
        std::string File;        // the PNG's path relative to the mod folder, "/"-separated

        bool operator==(const Entry&) const = default;
    };

    static constexpr std::int32_t CurrentFormat = 1;

    // The layout version of the mod; only CurrentFormat is kept by OpenOrCreate.
    std::int32_t format = CurrentFormat;
    // The made pictures by content key.
    Dictionary<std::string, Entry> entries;
    // The tool model the pictures were made with; empty when the file named none.
    std::string model;
    std::int32_t scale = 0;

    // The manifest of folder/manifest.txt; empty when the file is missing or lacks a usable format
    // or scale line. Entry lines that do not read are skipped.
    static std::shared_ptr<HdManifest> Load(std::string_view folder);

    // One entry line: seven fields separated by single spaces, a content key of 16 lower-case
    // hexadecimal digits, the four numbers not negative, and a file that stays inside the mod
    // folder; no "=" and no control character anywhere, so every entry read is one Save writes
    // back and Load reads again.
    static std::optional<Entry> ParseLine(std::string_view line);

    // Writes folder/manifest.txt whole: the three setting lines, then the entries sorted by file.
    // Blanks, "=" and control characters of a name are written as "_"; an entry whose line would
    // still not read back (a key or file ParseLine refuses) is left out.
    void Save(std::string_view folder) const;

    // The manifest to work with: the folder's own when it was made in the current format with this
    // model and scale; otherwise a new empty one, after deleting every file the old one lists.
    static std::shared_ptr<HdManifest> OpenOrCreate(std::string_view modFolder, std::string_view model,
                                                    std::int32_t scale);
};

} // namespace Qor::Game::HdTextures
