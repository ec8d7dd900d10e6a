/*
 * Collects the version, compiler and SDL texts when a BuildInfo is constructed.
 */
#include "engine/diagnostics/BuildInfo.h"

#include "engine/platform/PlatformInfo.h"

#include <fmt/format.h>

namespace Qor::Engine::Diagnostics {
namespace {

// Clang is tested first because it defines __GNUC__ too.
std::string CompilerText() {
#if defined(__clang__)
    return fmt::format("clang {}.{}.{}", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
    return fmt::format("gcc {}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
    return "unknown compiler";
#endif
}

} // namespace

BuildInfo::BuildInfo()
    : Version(VersionOf(InformationalVersion)), Compiler(CompilerText()), Sdl(Platform::SdlVersionText()) {}

// Without a "+", find returns npos and substr keeps everything; "2.0.0+abc" gives "2.0.0".
std::string BuildInfo::VersionOf(std::string_view informational) {
    return std::string(informational.substr(0, informational.find('+')));
}

} // namespace Qor::Engine::Diagnostics
