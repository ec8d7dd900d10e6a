#pragma once
// Resolves relative game-file names under a root folder one component at a time, matching each
// component against the folder's actual entries without regard to ASCII case, so data copied
// onto a case-sensitive file system is still found. Nothing is cached.

#include <string>
#include <string_view>

namespace Qor::Formats {

class PathResolver {
public:
    // The root joined with each component of the relative name ("/" or "\" between them) as the
    // folder lists it; components that match nothing keep the caller's letters. Never fails for a
    // missing file.
    static std::string Resolve(std::string_view root, std::string_view relative);

    // The name under which the entry is listed in the folder: an exact match first, else the
    // first entry equal without regard to ASCII case, else the given name.
    static std::string FindEntry(std::string_view folder, std::string_view name);
};

} // namespace Qor::Formats
