/*
 * Compares two display settings, counting an exclusive size even when the kind is not exclusive.
 */
#include "engine/platform/DisplayMode.h"

namespace Qor::Engine::Platform {

bool SameDisplayMode(const DisplayMode& a, const DisplayMode& b) {
    if (a.Kind != b.Kind || a.WindowWidth != b.WindowWidth || a.WindowHeight != b.WindowHeight) {
        return false;
    }
    // With neither size set, leftover width and height values are ignored.
    if (!a.ExclusiveSizeSet && !b.ExclusiveSizeSet) {
        return true;
    }
    return a.ExclusiveSizeSet && b.ExclusiveSizeSet && a.ExclusiveWidth == b.ExclusiveWidth &&
           a.ExclusiveHeight == b.ExclusiveHeight;
}

} // namespace Qor::Engine::Platform
