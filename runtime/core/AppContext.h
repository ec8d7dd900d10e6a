#pragma once
// The program's place on this machine: the folder that holds the program file and the per-user
// application-data folders. Tests can point all three elsewhere, so that nothing they run writes
// beside the real program or into the real home folder.

#include <optional>
#include <string>

namespace Qor {

class AppContext {
public:
    // The folder of the running program file, "/"-separated, without a trailing separator (except
    // for the root itself). The empty text when it cannot be read. Never throws.
    static std::string GetBaseDirectory();
    // The per-user folder for data that follows the user: $XDG_DATA_HOME, else ~/.local/share.
    static std::string GetRoamingDataDirectory();
    // The per-user folder for data of this machine only: $XDG_STATE_HOME, else ~/.local/state.
    // Both are always absolute: relative or unreadable settings are passed over.
    static std::string GetLocalDataDirectory();

    // Folders that replace the real ones while set; a field left empty keeps the real folder.
    struct Folders {
        std::optional<std::string> BaseDirectory;
        std::optional<std::string> RoamingDataDirectory;
        std::optional<std::string> LocalDataDirectory;
    };
    static void SetOverride(const Folders& folders);
    static void ClearOverride();

    // Sets an override for the lifetime of the object and restores the previous one afterwards.
    class ScopedOverride {
    public:
        explicit ScopedOverride(const Folders& folders);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        Folders m_previous;
    };
};

} // namespace Qor
