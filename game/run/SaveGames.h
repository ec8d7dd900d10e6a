#pragma once
// The saves folder of the user folder: one "<name>.sav" file per saved game, written whole.
//
// A save name is one file name: names that are absolute, hold a path separator or ".." are
// refused (they read as missing, write as a failure), so a name typed on the command line or in
// the console never reaches outside the folder.

#include "game/run/SaveGame.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Flow {

class SaveGames {
public:
    // The automatic save after the player's death.
    static constexpr std::string_view LastGame = "LASTGAME";
    static constexpr std::string_view Extension = ".sav";

    explicit SaveGames(std::string_view userFolder);

    const std::string& Folder() const { return m_folder; }
    // False for a name that would leave the saves folder.
    static bool IsValidName(std::string_view name);
    // The file of a save; ArgumentException for a name IsValidName refuses.
    std::string PathOf(std::string_view name) const;

    // Creates the folder when missing and replaces the file whole; false on an I/O failure, for a
    // refused name and for a snapshot that is not a JSON object (it would make the file unreadable).
    bool Write(std::string_view name, const SaveGame& save) const { return !TryWrite(name, save); }
    // Write that says why it failed: none when the file was written, else the reason.
    std::optional<std::string> TryWrite(std::string_view name, const SaveGame& save) const;
    // None when the file is missing or not a saved game; an unreadable file throws IOException.
    // A file nested too deeply to read is reported on the error console.
    std::optional<SaveGame> Read(std::string_view name) const;
    void Delete(std::string_view name) const;
    // The names of the ".sav" files in byte order (names IsValidName refuses left out); empty
    // without a folder.
    std::vector<std::string> List() const;
    // The given name when its file exists, else the save written last (ties in name order).
    std::optional<std::string> Newest(const std::optional<std::string>& name) const;

private:
    std::string m_folder;
};

} // namespace Qor::Game::Flow
