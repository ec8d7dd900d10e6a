#include "runtime/io/TemporaryFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Qor {
namespace {

constexpr const char* NameMarker = ".qor-tmp-";
constexpr const char* RandomSuffix = "XXXXXX";
// Numbered names tried before a random one: one per writer of the same target at the same time.
constexpr int NameSlots = 16;
constexpr int AttemptsPerSlot = 4;
// The target's name is cut to this many bytes in the temporary name, to stay below NAME_MAX.
constexpr std::size_t MaxNameInTemporary = 200;
constexpr int MaxLinkHops = 40;
constexpr mode_t TemporaryMode = 0600;
constexpr std::size_t CopyBlockSize = 1 << 16;
constexpr const char* ProcessStatusFile = "/proc/self/status";
constexpr const char* UmaskField = "Umask:";
constexpr mode_t FallbackUmask = 022;
constexpr mode_t OrdinaryFileMode = 0666;
constexpr mode_t AccessBits = 0777;

// Renames without replacing an existing target, atomically where the file system supports it.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // No RENAME_NOREPLACE here: a hard link also refuses an existing name atomically.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The folder and the start of every temporary name of a target: ".NAME.qor-tmp-". A long name is
// cut at a character boundary, so that the temporary name stays UTF-8 text like the target's.
std::string TemporaryPrefix(const std::string& target) {
    const std::size_t separator = target.rfind('/');
    std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
    if (name.size() > MaxNameInTemporary) {
        std::size_t cut = MaxNameInTemporary;
        while (cut > 0 && IsContinuationByte(name[cut])) {
            --cut;
        }
        name.resize(cut);
    }
    std::string prefix = separator == std::string::npos ? std::string() : target.substr(0, separator + 1);
    return prefix + "." + name + NameMarker;
}

// Takes the advisory lock of an open file: 0, EWOULDBLOCK when another holds it, or the errno of
// a file system that has no such locks.
int Lock(int descriptor) {
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

// Takes the lock of a freshly created file and checks that the name still refers to it: a writer
// of the same target may have found it unlocked in the moment between creation and locking, taken
// it for stale and removed it. On a file system without locks the file is used unlocked (and a
// stale one there is never removed).
bool HoldLock(int descriptor, const std::string& name) {
    if (Lock(descriptor) == EWOULDBLOCK) {
        return false;
    }
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(opened, named);
}

// Removes the temporary file of the name when no writer holds its lock any more: it was left by a
// writer that was killed. Anything else (a held file, a folder, a pipe, a file of another user that
// cannot be opened) stays. True when the name is free afterwards.
bool RemoveIfStale(const std::string& name) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT;
    }
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) && Lock(descriptor) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && SameFile(opened, named)) {
        removed = ::unlink(name.c_str()) == 0;
    }
    ::close(descriptor);
    return removed;
}

// Follows a chain of links to the path it ends at; a link whose end does not exist ends at the
// name it gives. Returns 0 or the errno (ELOOP for too many links).
int FollowLinks(std::string& path) {
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return 0;
        }
        std::vector<char> text(PATH_MAX);
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= text.size()) {
            return length < 0 ? errno : ENAMETOOLONG;
        }
        const std::string next(text.data(), static_cast<std::size_t>(length));
        const std::string folder = FileDescriptors::FolderOf(path);
        path = next.front() == '/' || folder.empty() ? next : (folder == "/" ? "/" : folder + "/") + next;
    }
    return ELOOP;
}

} // namespace

WriteTarget PlaceWriteTarget(const std::string& native) {
    WriteTarget target{native};
    if (const int error = FollowLinks(target.Path)) {
        target.Error = error;
        return target;
    }
    struct stat status {};
    if (::stat(target.Path.c_str(), &status) != 0) {
        target.Mode = FileDescriptors::NewFileMode();
        return target;
    }
    target.Mode = status.st_mode & AccessBits;
    if (S_ISDIR(status.st_mode)) {
        target.Error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        target.InPlace = true;
    } else if (::access(target.Path.c_str(), W_OK) != 0) {
        // A file that may not be written stays as it is, although its folder would allow the rename.
        target.Error = errno;
    }
    return target;
}

namespace FileDescriptors {

std::string FolderOf(const std::string& native) {
    const std::size_t separator = native.rfind('/');
    if (separator == std::string::npos) {
        return {};
    }
    return separator == 0 ? "/" : native.substr(0, separator);
}

int WriteAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int CopyAll(int from, int to) {
    std::vector<std::uint8_t> block(CopyBlockSize);
    for (;;) {
        const ssize_t count = ::read(from, block.data(), block.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (count == 0) {
            return 0;
        }
        if (const int error = WriteAll(to, std::span(block.data(), static_cast<std::size_t>(count)))) {
            return error;
        }
    }
}

void SyncFolder(const std::string& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

mode_t ProcessUmask() {
    static const mode_t mask = [] {
        const int descriptor = ::open(ProcessStatusFile, O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return FallbackUmask;
        }
        char buffer[4096];
        const ssize_t count = ::read(descriptor, buffer, sizeof(buffer) - 1);
        ::close(descriptor);
        if (count <= 0) {
            return FallbackUmask;
        }
        buffer[count] = '\0';
        const char* field = ::strstr(buffer, UmaskField);
        if (field == nullptr) {
            return FallbackUmask;
        }
        return static_cast<mode_t>(std::strtoul(field + ::strlen(UmaskField), nullptr, 8) & AccessBits);
    }();
    return mask;
}

mode_t NewFileMode() {
    return OrdinaryFileMode & ~ProcessUmask();
}

} // namespace FileDescriptors

TemporaryFile::TemporaryFile(const std::string& target) {
    const std::string prefix = TemporaryPrefix(target);
    for (int slot = 0; slot < NameSlots; ++slot) {
        if (TryCreate(prefix + std::to_string(slot))) {
            return;
        }
    }
    // Every numbered name is held by a running writer: a random name, which no stale check visits.
    m_name = prefix + RandomSuffix;
    m_descriptor = ::mkostemp(m_name.data(), O_CLOEXEC);
    if (m_descriptor < 0) {
        m_error = errno;
        m_owned = false; // nothing was created, so there is nothing to remove
    }
}

// Creates the file under the name, removing a stale file of that name first. False when the name
// is held by a running writer; true when the file was created or creation failed for good.
bool TemporaryFile::TryCreate(const std::string& name) {
    for (int attempt = 0; attempt < AttemptsPerSlot; ++attempt) {
        const int descriptor =
            ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, TemporaryMode);
        if (descriptor >= 0) {
            if (HoldLock(descriptor, name)) {
                m_name = name;
                m_descriptor = descriptor;
                return true;
            }
            ::close(descriptor);
            continue;
        }
        if (errno != EEXIST) {
            m_name = name;
            m_error = errno;
            m_owned = false;
            return true;
        }
        if (!RemoveIfStale(name)) {
            return false;
        }
    }
    return false;
}

TemporaryFile::~TemporaryFile() {
    Remove();
    Close();
}

void TemporaryFile::Fail(int error) {
    if (m_error == 0) {
        m_error = error;
    }
}

// Removed while still open and locked: once closed, the name may already belong to another writer.
void TemporaryFile::Remove() {
    if (m_owned) {
        ::unlink(m_name.c_str());
        m_owned = false;
    }
}

void TemporaryFile::Close() {
    if (m_descriptor >= 0) {
        // After the rename the content is on the disk already; a late close error changes nothing.
        if (::close(m_descriptor) != 0 && errno != EINTR && !m_committed) {
            Fail(errno);
        }
        m_descriptor = -1;
    }
}

void TemporaryFile::Write(std::span<const std::uint8_t> bytes) {
    if (m_error == 0) {
        Fail(FileDescriptors::WriteAll(m_descriptor, bytes));
    }
}

void TemporaryFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (m_error == 0 && done < bytes.size()) {
        const ssize_t written = ::pwrite(m_descriptor, bytes.data() + done, bytes.size() - done,
                                         static_cast<off_t>(offset + done));
        if (written < 0) {
            if (errno != EINTR) {
                Fail(errno);
            }
            continue;
        }
        done += static_cast<std::size_t>(written);
    }
}

void TemporaryFile::CopyFrom(int descriptor) {
    if (m_error == 0) {
        Fail(FileDescriptors::CopyAll(descriptor, m_descriptor));
    }
}

void TemporaryFile::SetMode(mode_t mode) {
    if (m_error == 0 && ::fchmod(m_descriptor, mode) != 0) {
        Fail(errno);
    }
}

void TemporaryFile::SetTimes(const struct stat& status) {
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (m_error == 0 && ::futimens(m_descriptor, times) != 0) {
        Fail(errno);
    }
}

void TemporaryFile::Commit(const std::string& target, bool replace) {
    if (m_error == 0 && ::fdatasync(m_descriptor) != 0) {
        Fail(errno);
    }
    if (m_error == 0) {
        // Renamed while still open and locked, so that no other writer takes it for stale.
        const int error = replace ? (::rename(m_name.c_str(), target.c_str()) == 0 ? 0 : errno)
                                  : RenameWithoutReplacing(m_name, target);
        Fail(error);
        m_committed = error == 0;
        m_owned = !m_committed;
    }
    Remove();
    Close();
}

} // namespace Qor
