/*
 * One table ties each stereo mode to its name, its accepted texts and its composition, and every
 * function here is a linear search through it. Parsing is lenient and works on the texts, while
 * the lookup by name is exact. A new mode needs a row here to be parsed, named or composed.
 */
#include "engine/render/StereoMode.h"

#include "runtime/text/String.h"

#include <array>

namespace Qor::Engine::Render {
namespace {

struct ModeEntry {
    StereoMode Mode;
    std::string_view Name;
    std::array<std::string_view, 5> Texts; // empty entries unused
    StereoComposition Composition;
};

// Off has to stay first, since StereoModeName falls back to the name in row 0.
constexpr std::array<ModeEntry, 9> Modes{{
    {StereoMode::Off, "Off", {"off"}, {StereoLayout::None, false, false}},
    {StereoMode::Sbs, "Sbs", {"sbs", "sidebyside"}, {StereoLayout::SideBySide, false, false}},
    {StereoMode::SbsFull, "SbsFull", {"sbsfull", "sidebysidefull"}, {StereoLayout::SideBySide, false, true}},
    {StereoMode::CrossView, "CrossView", {"cross", "crossview"}, {StereoLayout::SideBySide, true, true}},
    {StereoMode::Interlaced, "Interlaced", {"int", "interlaced"}, {StereoLayout::Rows, false, false}},
    {StereoMode::InterlacedReversed, "InterlacedReversed", {"intr", "interlacedreversed", "interlacedreverse"},
     {StereoLayout::Rows, true, false}},
    {StereoMode::Tab, "Tab", {"tab", "topandbottom", "overunder"}, {StereoLayout::TopAndBottom, false, false}},
    {StereoMode::TabReversed, "TabReversed",
     {"tabr", "tabreversed", "topandbottomreversed", "topandbottomreverse", "overunderreversed"},
     {StereoLayout::TopAndBottom, true, false}},
    {StereoMode::Vr, "Vr", {"vr", "vrviewer", "vrviewerphone"}, {StereoLayout::VrViewer, false, true}},
}};

const ModeEntry* EntryOf(StereoMode mode) {
    for (const ModeEntry& entry : Modes) {
        if (entry.Mode == mode) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

bool ParseStereoMode(std::string_view text, StereoMode& mode) {
    std::string key = String::ToLowerInvariant(String::Trim(text));
    // "Side_By Side" becomes "sidebyside" and selects Sbs. Hyphens are kept, so "side-by-side"
    // does not match.
    key = String::Replace(String::Replace(key, "_", ""), " ", "");
    for (const ModeEntry& entry : Modes) {
        for (std::string_view accepted : entry.Texts) {
            // Unused slots are empty views; without the first test a blank text would match one in
            // the Off row and count as a success.
            if (!accepted.empty() && key == accepted) {
                mode = entry.Mode;
                return true;
            }
        }
    }
    mode = StereoMode::Off;
    return false;
}

std::string_view StereoModeName(StereoMode mode) {
    const ModeEntry* entry = EntryOf(mode);
    return entry ? entry->Name : Modes[0].Name;
}

bool StereoModeFromName(std::string_view name, StereoMode& mode) {
    for (const ModeEntry& entry : Modes) {
        if (entry.Name == name) {
            mode = entry.Mode;
            return true;
        }
    }
    // Unlike ParseStereoMode, a failure here leaves the caller's mode untouched.
    return false;
}

StereoComposition CompositionOf(StereoMode mode) {
    const ModeEntry* entry = EntryOf(mode);
    // A value without a row composes like Off: no layout and no swap.
    return entry ? entry->Composition : StereoComposition{};
}

} // namespace Qor::Engine::Render
