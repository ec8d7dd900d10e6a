/*
 * Writes finished files below one root folder and keeps count of them.
 */
#include "tools/demo/DemoFolder.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Qor::Demo {

DemoFolder::DemoFolder(std::string root) : m_root(std::move(root)) {}

void DemoFolder::Write(std::string_view relative, const Bytes& bytes) {
    const std::filesystem::path path = std::filesystem::path(m_root) / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        throw std::runtime_error(fmt::format("Cannot make the folder {}: {}", path.parent_path().string(), error.message()));
    }
    // Written beside the target first, so that an interrupted run leaves no half file.
    const std::filesystem::path part = path.string() + ".part";
    {
        // The block ends the stream's life, closing the file before it is renamed.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error(fmt::format("Cannot write {}", path.string()));
        }
    }
    std::filesystem::rename(part, path, error);
    if (error) {
        throw std::runtime_error(fmt::format("Cannot write {}: {}", path.string(), error.message()));
    }
    // Counted after the rename, so a failed write adds nothing; writing one name twice counts
    // twice.
    ++m_files;
    m_bytes += bytes.size();
}

} // namespace Qor::Demo
