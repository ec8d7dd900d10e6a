#include "runtime/io/TemporaryFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Qor {
namespace {

constexpr const char* NameTemplate = ".qor-tmp-XXXXXX";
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

} // namespace

namespace FileDescriptors {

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

TemporaryFile::TemporaryFile(const std::string& folder) {
    m_name = folder.empty() ? std::string(NameTemplate) : folder;
    if (!folder.empty()) {
        if (m_name.back() != '/') {
            m_name += '/';
        }
        m_name += NameTemplate;
    }
    m_descriptor = ::mkostemp(m_name.data(), O_CLOEXEC);
    if (m_descriptor < 0) {
        m_error = errno;
        m_committed = true; // nothing was created, so there is nothing to remove
    }
}

TemporaryFile::~TemporaryFile() {
    Close();
    if (!m_committed) {
        ::unlink(m_name.c_str());
    }
}

void TemporaryFile::Fail(int error) {
    if (m_error == 0) {
        m_error = error;
    }
}

void TemporaryFile::Close() {
    if (m_descriptor >= 0) {
        if (::close(m_descriptor) != 0 && errno != EINTR) {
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
    Close();
    if (m_error != 0) {
        return;
    }
    const int error = replace ? (::rename(m_name.c_str(), target.c_str()) == 0 ? 0 : errno)
                              : RenameWithoutReplacing(m_name, target);
    Fail(error);
    m_committed = error == 0;
}

} // namespace Qor
