/*
 * Holds the command line's options as a constant table and the developer keys as a list built on
 * first use, and renders both as Markdown tables. Option rows go through OptionForm, which joins
 * name and value, then through Code and Cell, which make the text fit a table cell. The key list
 * looks its names up in the platform's binding tables, so the key table follows a change of the
 * default bindings, whereas the option table is written by hand.
 */
#include "game/flow/OptionList.h"

#include "engine/platform/Action.h"
#include "engine/platform/Bindings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Qor::Game::Flow {

namespace {

using Engine::Platform::Action;
using Engine::Platform::ConsoleKey;

// The rows are printed in this order, so a new option belongs in its group. The value column
// follows a convention that OptionForm relies on: empty for a flag, a leading "[" when the whole
// value may be left out. A bracket further in, as in "DIR,COUNT[,STEP]", marks only an optional
// tail and is printed as it stands.
constexpr OptionEntry Options[] = {
    // One-shot modes.
    {"help", "", "this list's short form, then quit (also -h)"},
    {"download-test", "URL", "download the address into a temporary file, print its size and SHA-256, then quit"},
    {"upscale-textures", "[3,7]", "make the HD textures of these levels (all six without a list), then quit"},
    {"hd-model", "general|anime", "the upscaler's model for --upscale-textures"},
    {"hd-scale", "2|4", "the upscaler's scale for --upscale-textures"},
    {"export-assets", "DIR", "write the textures, images and models for modding into DIR, then quit"},
    // The first screen.
    {"level", "N", "play level N at once (3-8; 961, 963, 966: the 1996 demo's)"},
    {"stats", "N", "start on the statistics screen after level N"},
    {"briefing", "N", "start on the briefing of level N"},
    {"stream", "N", "start on the stream ride before level N"},
    {"fall", "N", "start on the free fall into level N"},
    {"end", "", "start on the end movie"},
    {"menu", "", "the main menu without the splash"},
    {"splash", "", "with --menu: the splash all the same"},
    {"options", "", "open the main menu's options page"},
    {"controls", "", "open the keyboard and mouse page"},
    {"gamepad", "", "open the gamepad page"},
    {"beta-levels", "", "open the 1996 demo's levels page"},
    {"touch-layout", "", "open the options page, then the touch-layout editor"},
    {"load", "NAME", "start from the saved game NAME"},
    {"save", "NAME", "save the first level as NAME at its start"},
    {"phase", "N", "the statistics screen's start phase"},
    {"counts", "A,B,...", "the statistics screen's counts"},
    {"towns", "N", "the statistics screen's towns"},
    {"health", "N", "the player's health in a stream started from the command line"},
    // The run.
    {"mute", "", "no sound"},
    {"mod", "a,b", "only these mods on, for this run"},
    {"hidden", "", "a hidden window of fixed size (also QOR_HIDDEN)"},
    {"size", "WxH", "the hidden window's frame size (a value it cannot read is ignored)"},
    {"swapchain", "", "present through the swapchain even when hidden"},
    {"gpu", "d3d12|vulkan|metal", "the GPU backend (not saved)"},
    {"record-audio", "FILE", "record the mixed sound output into a WAV file"},
    // The look.
    {"enhanced", "", "the enhanced look (not saved)"},
    {"original", "", "the original look (not saved)"},
    {"bloodyes", "", "gore on"},
    {"nobloodno", "", "gore off"},
    {"stereo", "MODE", "3D stereo: off, sbs, sbsfull, crossview, int, intr, tab, tabr, vr"},
    {"stereo-separation", "X", "the stereo eyes' separation"},
    {"stereo-convergence", "X", "the stereo convergence"},
    {"gamma", "X", "the gamma for this run"},
    {"quality", "Full|Mobile", "the renderer's quality level"},
    // Capture and measurement.
    {"screenshot", "FILE", "take one picture after --wait seconds, then quit"},
    {"frames", "DIR,COUNT[,STEP]", "save every STEP-th frame (4 without) as frame000.bmp ... into DIR until COUNT exist"},
    {"fps", "N", "a fixed frame rate for a capture run"},
    {"wait", "SECONDS", "game-time seconds before a capture; without one, the run's length"},
    {"press", "ACTION@SECONDS,...", "scripted presses of actions and menu keys at those times"},
    {"console", "LINE", "run one console line when the first screen is ready"},
    {"perf", "[SECONDS]", "log the frame timings after this warm-up (2 without)"},
    {"profile", "", "the level screen's profile lines"},
    {"trace", "", "the level screen's trace lines"},
    {"soak", "[SEED]", "random key presses with this seed (1 without)"},
    {"tour", "", "with --soak: the soak test tours the level's spots"},
    // Where the level starts.
    {"at", "X,Y,Z[,YAW]", "the level's start position and heading"},
    {"pitch", "X", "the start pitch"},
    {"teleport", "NAME,X,Y,Z", "move to that arena and position at the start"},
    {"beta-teleport", "N", "move to the 1996 demo level's spot N at the start"},
    // Test drivers of the level screen.
    {"walk", "SECONDS", "walk forward for that long"},
    {"look", "X", "the follow camera's pitch offset"},
    {"delay", "SECONDS", "wait before the test drivers start"},
    {"jump", "", "jump"},
    {"fire", "", "fire"},
    {"give", "A,B,...", "give these items"},
    {"use", "", "use the item"},
    {"fly", "", "free flight from the start"},
    {"sniper", "[A[,B]]", "the sniper scope"},
    {"zoom", "X", "zoom the scope"},
    {"sniper-fire", "", "fire in the scope"},
    {"strike", "[dive]", "call the air strike (dive: the diving strike)"},
    {"die", "", "the player dies"},
    {"event", "N", "send the level's scripts event N"},
    {"kill", "NAME", "kill the object NAME at the start"},
    {"ride", "NAME", "mount the ride NAME at the start"},
    {"bomber", "[drop]", "the bomber test (drop: drop bombs)"},
    {"snapshot", "NAME", "save the level's state text as the saved game NAME"},
    {"roll", "[left]", "roll (right without left)"},
};

// The keys of the developer tools and of capture, as the default bindings name them.
std::vector<KeyEntry> MakeDeveloperKeys() {
    // Searches a table of key and meaning pairs backwards, from the meaning to its key. It is
    // generic because the tables hold either ConsoleKey or Action values. When several keys share
    // a meaning, the first in the table's order is named; a meaning without a key gives "-", so
    // its row stays in the list.
    const auto keyOf = [](const auto& table, auto value) {
        const auto found = std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.second == value; });
        return found == table.end() ? std::string("-") : Engine::Platform::ScancodeName(found->first);
    };
    using Engine::Platform::ConsoleKeyTable;
    using Engine::Platform::DefaultKeyBindings;
    using Engine::Platform::FlyKeys;
    // Up and Down are looked up in the free-flight table, not in the default bindings, because
    // their rows describe the keys that work during free flight.
    return {
        {keyOf(ConsoleKeyTable(), ConsoleKey::Toggle), "open or close the developer console"},
        {keyOf(ConsoleKeyTable(), ConsoleKey::Overlay), "show or hide the developer overlay"},
        {keyOf(ConsoleKeyTable(), ConsoleKey::Complete), "in the console: complete the command"},
        {keyOf(ConsoleKeyTable(), ConsoleKey::HistoryBack), "in the console: the earlier line"},
        {keyOf(ConsoleKeyTable(), ConsoleKey::PageUp), "in the console: scroll up"},
        {keyOf(DefaultKeyBindings(), Action::Fly), "free flight on or off in a level"},
        {keyOf(FlyKeys(), Action::Up), "in free flight: up"},
        {keyOf(FlyKeys(), Action::Down), "in free flight: down"},
        {keyOf(DefaultKeyBindings(), Action::Screenshot), "save a screenshot"},
        {keyOf(DefaultKeyBindings(), Action::QuickSave), "quick save"},
        {keyOf(DefaultKeyBindings(), Action::QuickLoad), "quick load"},
    };
}

// "--name", "--name=VALUE" or, for a value that may be left out, "--name[=VALUE]".
std::string OptionForm(const OptionEntry& entry) {
    // This test must come first, since front() below may not be called on an empty view.
    if (entry.Value.empty()) {
        return fmt::format("--{}", entry.Name);
    }
    // The equals sign has to move inside the bracket, because it is left out together with the
    // value. For "[3,7]" the first character is dropped and "[=" written instead, which gives
    // "--upscale-textures[=3,7]"; the closing bracket comes from the value itself. Nested forms
    // work the same way: "[A[,B]]" gives "--sniper[=A[,B]]".
    if (entry.Value.front() == '[') {
        return fmt::format("--{}[={}", entry.Name, entry.Value.substr(1));
    }
    return fmt::format("--{}={}", entry.Name, entry.Value);
}

// A table cell's text, its bars escaped.
std::string Cell(std::string_view text) {
    std::string cell;
    for (const char c : text) {
        // An unescaped bar would end the cell, even within inline code, and push the rest of the
        // text into another column.
        if (c == '|') {
            cell += '\\';
        }
        cell += c;
    }
    return cell;
}

// The text as inline code in a table cell; a text holding a backtick is fenced with two.
std::string Code(std::string_view text) {
    const std::string cell = Cell(text);
    // A single backtick as fence would be closed by the one in the text. The spaces inside the
    // double fence keep the text's own backtick from joining it, and Markdown strips them when
    // rendering, so the key "`" comes out as "`` ` ``".
    return text.find('`') == std::string_view::npos ? fmt::format("`{}`", cell) : fmt::format("`` {} ``", cell);
}

} // namespace

std::span<const OptionEntry> OptionList() {
    // The span views the constant array, so it stays valid for the whole run.
    return Options;
}

bool IsListedOption(std::string_view name) {
    // Compares whole names and respects case: "level" is found, "Level" and "--level" are not.
    return std::any_of(std::begin(Options), std::end(Options), [&](const OptionEntry& entry) { return entry.Name == name; });
}

std::span<const KeyEntry> DeveloperKeys() {
    // Built on the first call, so the binding tables are not read while the program's static
    // objects are being set up. The vector is not changed afterwards, which keeps every returned
    // span valid.
    static const std::vector<KeyEntry> keys = MakeDeveloperKeys();
    return keys;
}

std::string OptionTableText() {
    std::string text = "| option | what it does |\n|---|---|\n";
    for (const OptionEntry& entry : Options) {
        // The option form needs both steps and the meaning only the escaping. The "gpu" entry
        // becomes "| `--gpu=d3d12\|vulkan\|metal` | the GPU backend (not saved) |".
        text += fmt::format("| {} | {} |\n", Code(OptionForm(entry)), Cell(entry.Meaning));
    }
    return text;
}

std::string DeveloperKeyTableText() {
    std::string text = "| key | what it does |\n|---|---|\n";
    for (const KeyEntry& entry : DeveloperKeys()) {
        // Key names are fenced as code too, because a key's name may itself be a character with a
        // meaning in Markdown.
        text += fmt::format("| {} | {} |\n", Code(entry.Key), Cell(entry.Meaning));
    }
    return text;
}

} // namespace Qor::Game::Flow
