#include "formats/data/PathResolver.h"

#include "runtime/io/Directory.h"
#include "runtime/io/Path.h"
#include "runtime/text/String.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace Qor::Formats {

std::string PathResolver::Resolve(std::string_view root, std::string_view relative) {
    std::string result(root);
    for (const std::string& component : String::Split(relative, "/\\", StringSplitOptions::RemoveEmptyEntries)) {
        result = Path::Combine(result, FindEntry(result, component));
    }
    return result;
}

std::string PathResolver::FindEntry(std::string_view folder, std::string_view name) {
    if (!Directory::Exists(folder)) {
        return std::string(name);
    }
    std::error_code opened;
    std::filesystem::directory_iterator listing(Path::ToNative(folder), opened);
    if (opened) {
        return std::string(name); // a listing that cannot be opened counts as empty
    }
    std::optional<std::string> folded;
    // Listing order, unsorted; an error while advancing reaches the caller.
    for (const auto& entry : listing) {
        // A name without a UTF-8 form can never be the one asked for: it is passed over.
        std::optional<std::string> converted = Path::TryFromNative(entry.path().filename());
        if (!converted) {
            continue;
        }
        std::string listed = std::move(*converted);
        if (listed == name) {
            return listed;
        }
        if (!folded && String::EqualsIgnoreCase(listed, name)) {
            folded = std::move(listed);
        }
    }
    return folded ? *folded : std::string(name);
}

} // namespace Qor::Formats
