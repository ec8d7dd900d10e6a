#include "engine/diagnostics/WorkingSet.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace Qor::Engine::Diagnostics {

std::int64_t ResidentBytesOf(const char* status) {
    const char* line = std::strstr(status, "VmRSS:");
    if (line == nullptr) {
        return 0;
    }
    long long kilobytes = 0;
    char unit[8] = {};
    if (std::sscanf(line, "VmRSS: %lld %7s", &kilobytes, unit) != 2 || std::strcmp(unit, "kB") != 0 ||
        kilobytes < 0 || kilobytes > std::numeric_limits<std::int64_t>::max() / 1024) {
        return 0;
    }
    return static_cast<std::int64_t>(kilobytes) * 1024;
}

std::int64_t WorkingSet() {
    std::FILE* file = std::fopen("/proc/self/status", "rb");
    if (file == nullptr) {
        return 0;
    }
    std::string text;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, read);
    }
    (void)std::fclose(file);
    return ResidentBytesOf(text.c_str());
}

} // namespace Qor::Engine::Diagnostics
