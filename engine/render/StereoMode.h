#pragma once
// The stereoscopic modes: their names, the texts the command line and console accept, and how
// each composes the two eye images.

#include <cstdint>
#include <string_view>

namespace Qor::Engine::Render {

enum class StereoMode : std::int32_t {
    Off = 0,
    Sbs = 1,
    SbsFull = 2,
    CrossView = 3,
    Interlaced = 4,
    InterlacedReversed = 5,
    Tab = 6,
    TabReversed = 7,
    Vr = 8,
};

// Composition layouts of the stereo program.
enum class StereoLayout : std::int32_t {
    None = -1,
    SideBySide = 0,
    Rows = 1,
    TopAndBottom = 2,
    VrViewer = 3,
};

struct StereoComposition {
    StereoLayout Layout = StereoLayout::None;
    bool Swap = false;         // the right eye takes the left eye's place
    bool AspectHalved = false; // each eye image is shown half as wide as the target
};

// The usage line of a bad --stereo value.
inline constexpr std::string_view StereoModeUsage =
    "--stereo: off, sbs, sbsfull, crossview, int, intr, tab, tabr or vr";

// Trims the text, lower-cases it, drops underscores and blanks and matches it against the
// accepted texts. On failure mode is Off.
bool ParseStereoMode(std::string_view text, StereoMode& mode);

// The enumerator name the settings file uses ("Off", "Sbs", ...); "Off" for unknown values.
std::string_view StereoModeName(StereoMode mode);
// The inverse of StereoModeName (exact match); false for any other text.
bool StereoModeFromName(std::string_view name, StereoMode& mode);

StereoComposition CompositionOf(StereoMode mode);

} // namespace Qor::Engine::Render
