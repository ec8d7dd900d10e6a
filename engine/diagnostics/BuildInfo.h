#pragma once
// The program's version and build identity, as the banner, the console's title and the main menu
// show them.

#include <string>
#include <string_view>

namespace Qor::Engine::Diagnostics {

struct BuildInfo {
    // The program's full version text, which may carry a build suffix after a "+".
    static constexpr std::string_view InformationalVersion = "2.0.0";

    // Fills the record for this build and the SDL library linked at run time.
    BuildInfo();

    // The version text up to its first "+" (the whole text without one).
    static std::string VersionOf(std::string_view informational);

    std::string Version;
    // The compiler that built the program and its three version numbers, "gcc 12.2.0".
    std::string Compiler;
    // "major.minor.patch" of the linked SDL.
    std::string Sdl;
};

} // namespace Qor::Engine::Diagnostics
