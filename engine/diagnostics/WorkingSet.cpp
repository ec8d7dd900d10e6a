#include "engine/diagnostics/WorkingSet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <limits>

namespace Qor::Engine::Diagnostics {

std::int64_t ResidentBytesOf(const char* statm, std::int64_t pageSize) {
    std::int64_t pages = 0;
    std::int64_t resident = 0;
    if (std::sscanf(statm, "%" SCNd64 " %" SCNd64, &pages, &resident) != 2 || resident < 0 || pageSize <= 0 ||
        resident > std::numeric_limits<std::int64_t>::max() / pageSize) {
        return 0;
    }
    return resident * pageSize;
}

namespace {

// The process's statm file, opened once and kept for the process's life: opening it costs several
// times what reading it again from the start does, and each such read makes its text anew. (A
// child made by fork alone would read its parent's; the program starts children only through
// exec, which closes it.)
int StatmFile() {
    static const int file = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    return file;
}

} // namespace

std::int64_t WorkingSet() {
    // One short line of page counts, far cheaper for the kernel to make than the status file.
    const int file = StatmFile();
    if (file < 0) {
        return 0;
    }
    char text[128];
    const ssize_t read = ::pread(file, text, sizeof text - 1, 0);
    if (read <= 0) {
        return 0;
    }
    text[read] = '\0';
    return ResidentBytesOf(text, ::sysconf(_SC_PAGESIZE));
}

} // namespace Qor::Engine::Diagnostics
