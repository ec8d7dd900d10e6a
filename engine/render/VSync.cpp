/*
 * Gives a present mode its name and the ordered list of modes to try for it.
 */
#include "engine/render/VSync.h"

namespace Qor::Engine::Render {

std::string VSyncName(VSync mode) {
    switch (mode) {
    case VSync::IMMEDIATE:
        return "IMMEDIATE";
    case VSync::MAILBOX:
        return "MAILBOX";
    default:
        return "VSYNC";
    }
}

std::vector<VSync> VSyncFallbacks(VSync mode) {
    switch (mode) {
    case VSync::IMMEDIATE:
        return {VSync::IMMEDIATE, VSync::MAILBOX, VSync::VSYNC};
    case VSync::MAILBOX:
        return {VSync::MAILBOX, VSync::VSYNC};
    default:
        // Each list ends in VSYNC, which SDL supports for every window.
        return {VSync::VSYNC};
    }
}

} // namespace Qor::Engine::Render
