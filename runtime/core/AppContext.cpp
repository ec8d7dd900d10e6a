/*
 * Finds the folder of the running program and the per-user data folders through /proc/self/exe,
 * environment variables and the password database. Each getter first asks for its own field of the
 * override and works out the real path only when that field is empty. Real paths are not cached,
 * so a changed variable takes effect on the next call. The override is one process-wide set of
 * folders behind a mutex, and it is replaced as a whole.
 */
#include "runtime/core/AppContext.h"

#include "runtime/io/Path.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace Qor {
namespace {

constexpr const char* ProgramFileLink = "/proc/self/exe";
constexpr const char* HomeVariable = "HOME";
constexpr const char* RoamingVariable = "XDG_DATA_HOME";
constexpr const char* LocalVariable = "XDG_STATE_HOME";
constexpr const char* RoamingBelowHome = ".local/share";
constexpr const char* LocalBelowHome = ".local/state";
constexpr std::size_t ProgramPathBufferSize = 4096;
constexpr std::size_t ProgramPathLimit = 1 << 20;

// A function-local static is built on first use, so the lock is ready even for callers that run
// during static initialization.
std::mutex& OverrideLock() {
    static std::mutex lock;
    return lock;
}

AppContext::Folders& CurrentOverride() {
    static AppContext::Folders folders;
    return folders;
}

// The member pointer selects the folder, and the result is copied while the lock is held, so a
// later override cannot change it under the caller.
std::optional<std::string> Overridden(std::optional<std::string> AppContext::Folders::*field) {
    const std::lock_guard<std::mutex> guard(OverrideLock());
    return CurrentOverride().*field;
}

// An absolute folder from outside (environment, password database), or nothing when the text is
// missing, relative or not UTF-8.
std::optional<std::string> AbsoluteFolder(const char* text) {
    if (text == nullptr || text[0] != '/') {
        return std::nullopt;
    }
    try {
        return Path::FromNative(NativePath(text));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::string HomeFolder() {
    if (auto home = AbsoluteFolder(std::getenv(HomeVariable))) {
        return *home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry {};
    passwd* found = nullptr;
    // A user without an entry gives 0 with a null result, hence both tests. The strings of the
    // entry lie in buffer, which must live until pw_dir has been converted.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        if (auto home = AbsoluteFolder(found->pw_dir)) {
            return *home;
        }
    }
    // No home folder at all: keep the folders absolute by placing them in the temporary folder.
    return Path::GetTempPath();
}

std::string DataFolder(const char* variable, const char* belowHome) {
    if (auto folder = AbsoluteFolder(std::getenv(variable))) {
        return *folder;
    }
    return Path::Combine(HomeFolder(), belowHome);
}

std::string ProgramFile() {
    std::vector<char> buffer(ProgramPathBufferSize);
    while (buffer.size() <= ProgramPathLimit) {
        const ssize_t length = ::readlink(ProgramFileLink, buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may hold only part of it and is doubled for another try, up to 1 MiB.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

} // namespace

std::string AppContext::GetBaseDirectory() {
    if (auto folder = Overridden(&Folders::BaseDirectory)) {
        return *folder;
    }
    try {
        const std::string program = Path::FromNative(NativePath(ProgramFile()));
        const std::size_t separator = program.rfind('/');
        if (separator == std::string::npos) {
            return {};
        }
        // "/opt/app/tool" gives "/opt/app"; for "/tool" the separator is at 0 and substr would
        // return the empty text, so the root is spelled out.
        return separator == 0 ? "/" : program.substr(0, separator);
    } catch (const std::exception&) {
        return {};
    }
}

std::string AppContext::GetRoamingDataDirectory() {
    if (auto folder = Overridden(&Folders::RoamingDataDirectory)) {
        return *folder;
    }
    return DataFolder(RoamingVariable, RoamingBelowHome);
}

std::string AppContext::GetLocalDataDirectory() {
    if (auto folder = Overridden(&Folders::LocalDataDirectory)) {
        return *folder;
    }
    return DataFolder(LocalVariable, LocalBelowHome);
}

void AppContext::SetOverride(const Folders& folders) {
    const std::lock_guard<std::mutex> guard(OverrideLock());
    CurrentOverride() = folders;
}

void AppContext::ClearOverride() {
    SetOverride(Folders{});
}

AppContext::ScopedOverride::ScopedOverride(const Folders& folders) {
    // One lock covers both saving and replacing, so no other thread's override can slip in
    // between. The mutex is not recursive, so SetOverride must not be called while it is held.
    const std::lock_guard<std::mutex> guard(OverrideLock());
    m_previous = CurrentOverride();
    CurrentOverride() = folders;
}

AppContext::ScopedOverride::~ScopedOverride() {
    // Puts back the whole saved set, so nested scopes must end in reverse order, and a SetOverride
    // made inside the scope is lost.
    SetOverride(m_previous);
}

} // namespace Qor
