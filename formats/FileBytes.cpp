/*
 * Loads a whole file with one read into a buffer sized beforehand, reporting a failed open, size
 * query or read alike as file not found.
 */
#include "formats/FileBytes.h"

#include <fstream>

namespace Qor::Formats {

ByteVector ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        throw FileNotFoundException("Could not find file '" + path + "'.");
    }
    std::streamoff length = file.tellg();
    if (length < 0) {
        throw FileNotFoundException("Could not find file '" + path + "'.");
    }
    ByteVector bytes(static_cast<std::size_t>(length));
    file.seekg(0);
    // An empty file skips the read; one that shrank since it was measured fails here.
    if (length > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), length)) {
        throw FileNotFoundException("Could not find file '" + path + "'.");
    }
    return bytes;
}

} // namespace Qor::Formats
