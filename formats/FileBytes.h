#pragma once
// Whole-file reads for the picture and movie readers.

#include "runtime/Bytes.h"

#include <string>

namespace Qor::Formats {

// Reads the whole file into memory; a file that cannot be opened throws
// Qor::FileNotFoundException "Could not find file '<path>'.".
ByteVector ReadFileBytes(const std::string& path);

} // namespace Qor::Formats
