#pragma once
// A fresh folder on the memory file system (/dev/shm), removed at the end: the benchmarks that
// write many files use it so that the disk's flush of each whole-file write is not measured.

#include "runtime/io/Directory.h"
#include "runtime/io/Path.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace Qor::Bench {

class MemoryFolder {
public:
    MemoryFolder() {
        std::string pattern = "/dev/shm/qor-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no folder in /dev/shm");
        }
        m_path = pattern;
    }
    ~MemoryFolder() { Directory::Delete(m_path, true); }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;

    std::string operator/(std::string_view name) const { return Qor::Path::Combine(m_path, name); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace Qor::Bench
