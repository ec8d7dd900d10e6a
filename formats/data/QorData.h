#pragma once
// The located data folder of the installed game. It holds only the root folder, spelled as the
// search found it, and resolves relative game-file names under it without regard to case.
// Immutable once made; shared by pointer.

#include "runtime/io/Bytes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Formats {

class QorData {
public:
    explicit QorData(std::string root) : m_root(std::move(root)) {}

    // The first candidate folder that holds the game's data, or nothing. Reports nothing.
    static std::shared_ptr<const QorData> Locate();
    // The folders Locate tests, in order: QOR_DATA_DIR, the paths file's "qor" value, the
    // program folder and each folder above it, then the fixed store folders. Not de-duplicated.
    static std::vector<std::string> CandidateFolders();
    // The folder itself when it holds the data, else its first sorted subfolder that does (names
    // without a UTF-8 form are passed over); nothing when none does or the folder cannot be read.
    static std::shared_ptr<const QorData> FromFolder(std::string_view folder);
    // True when the sprite archive resolves to an existing file under the folder; false also for a
    // folder that cannot be read or a path that is not UTF-8 text.
    static bool HoldsGameData(std::string_view folder);

    const std::string& Root() const { return m_root; }
    // The full path of a relative name ("/" between components), resolved without regard to
    // case; it need not exist.
    std::string GetPath(std::string_view relative) const;
    // The whole file; Qor::FileNotFoundException when it is missing.
    ByteVector ReadAllBytes(std::string_view relative) const;

private:
    std::string m_root;
};

} // namespace Qor::Formats
