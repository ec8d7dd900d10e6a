#pragma once
// Mod folders and archives for the mods tests: zip files written by Python's zipfile (with the
// central directory patched where a case needs one that lies) and PNG files written by PIL.

#include "game/mods/ModFiles.h"
#include "game/mods/ModImages.h"

#include "fixtures/ExternalTool.h"
#include "fixtures/TempFolder.h"

#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Tests {

// An archive at path; see tests/fixtures/zip/mod_zip.py for the entry forms.
inline std::string MakeModZip(const std::string& path, const std::vector<std::string>& entries) {
    std::vector<std::string> words = {Python, FixturePath("zip/mod_zip.py"), path};
    words.insert(words.end(), entries.begin(), entries.end());
    const ToolRun run = RunTool(words);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    return path;
}

// PNG files of flat colours: each item is PATH=WIDTHxHEIGHT:RRGGBBAA.
inline void MakePngs(const std::vector<std::string>& files) {
    std::vector<std::string> words = {Python, FixturePath("png/pil_flat.py")};
    words.insert(words.end(), files.begin(), files.end());
    const ToolRun run = RunTool(words);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
}

// Writes the text as a file, making its folders first.
inline void WriteText(const std::string& path, const std::string& text) {
    Directory::CreateDirectory(Path::GetDirectoryName(path));
    File::WriteAllText(path, text);
}

// The images of one folder mod at folder holding the PNG files (MakePngs items with paths inside
// the mod), loaded for the level.
inline std::shared_ptr<Game::Mods::ModImages> FolderModImages(const std::string& folder,
                                                              const std::vector<std::string>& files,
                                                              std::optional<std::int32_t> level = std::nullopt) {
    std::vector<std::string> paths;
    for (const std::string& file : files) {
        paths.push_back(Path::Combine(folder, file));
    }
    MakePngs(paths);
    return Game::Mods::ModImages::Load({Game::Mods::FolderFiles::Make(folder)}, level);
}

} // namespace Qor::Tests
