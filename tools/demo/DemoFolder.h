#pragma once
// The data folder being written: every file is made whole in memory and then written under its
// relative name, with the folders on the way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Demo {

using Bytes = std::vector<std::uint8_t>;

class DemoFolder {
public:
    explicit DemoFolder(std::string root);

    // Writes the file at the relative name; a failure throws naming the file.
    void Write(std::string_view relative, const Bytes& bytes);

    const std::string& Root() const { return m_root; }
    std::size_t FileCount() const { return m_files; }
    std::size_t ByteCount() const { return m_bytes; }

private:
    std::string m_root;
    std::size_t m_files = 0;
    std::size_t m_bytes = 0;
};

} // namespace Qor::Demo
