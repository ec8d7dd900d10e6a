/*
 * Holds the default bindings as fixed tables and translates mouse and pad inputs to and from their
 * names. Keys are SDL scancodes, mouse inputs are small numbers, and pad buttons index a table of
 * rows that carry name, action and menu key together. Each table is a function-local static, built
 * by its first call and then handed out by reference. The initializer near the end makes those
 * first calls before main, so later callers only read.
 */
#include "engine/platform/Bindings.h"

#include "runtime/core/Exceptions.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <array>

namespace Qor::Engine::Platform {
namespace {

using A = Action;

// The action and the menu key are independent: A has both, X only an action, and Back neither.
struct PadRow {
    std::string_view Name;
    std::optional<Action> DefaultAction;
    std::optional<MenuKey> DefaultMenuKey;
};

const std::array<PadRow, PadButtonCount>& PadRows() {
    // Rows stand in the order of PadButton, because the lookups index by its value and
    // PadButtonFromName turns a row's index back into a button.
    static const std::array<PadRow, PadButtonCount> rows{{
        {"A", A::Jump, MenuKey::Accept},
        {"B", A::Turbo, MenuKey::Back},
        {"X", A::UseItem, std::nullopt},
        {"Y", A::ItemNext, std::nullopt},
        {"Back", std::nullopt, std::nullopt},
        {"Start", A::Escape, MenuKey::Back},
        {"L3", A::AlwaysRun, std::nullopt},
        {"R3", std::nullopt, std::nullopt},
        {"LB", A::ItemPrevious, std::nullopt},
        {"RB", A::ItemNext, std::nullopt},
        {"D-pad up", A::ZoomIn, MenuKey::Up},
        {"D-pad down", A::ZoomOut, MenuKey::Down},
        {"D-pad left", A::ItemPrevious, MenuKey::Left},
        {"D-pad right", A::ItemNext, MenuKey::Right},
        {"LT", A::Sniper, std::nullopt},
        {"RT", A::Fire, std::nullopt},
    }};
    return rows;
}

const CodeTable<std::string_view>& MouseNames() {
    static const CodeTable<std::string_view> names{
        {MouseLeft, "Left mouse"}, {MouseRight, "Right mouse"}, {MouseMiddle, "Middle mouse"},
        {MouseWheelUp, "Wheel up"}, {MouseWheelDown, "Wheel down"},
    };
    return names;
}

constexpr std::string_view kMousePrefix = "Mouse ";

// An enum can hold a number outside its named values, so this check has to come before a row is
// indexed.
bool IsPadButton(PadButton button) {
    auto value = static_cast<std::int32_t>(button);
    return value >= 0 && value < PadButtonCount;
}

} // namespace

// Several keys may share an action, as W and the up arrow do for Forward. Zooming and flying up or
// down have no key here; their keys are in the two tables that follow.
const CodeTable<Action>& DefaultKeyBindings() {
    static const CodeTable<Action> table{
        {SDL_SCANCODE_W, A::Forward}, {SDL_SCANCODE_UP, A::Forward},
        {SDL_SCANCODE_S, A::Back}, {SDL_SCANCODE_DOWN, A::Back},
        {SDL_SCANCODE_A, A::StrafeLeft}, {SDL_SCANCODE_D, A::StrafeRight},
        {SDL_SCANCODE_LEFT, A::TurnLeft}, {SDL_SCANCODE_RIGHT, A::TurnRight},
        {SDL_SCANCODE_SPACE, A::Jump},
        {SDL_SCANCODE_LSHIFT, A::Turbo}, {SDL_SCANCODE_RSHIFT, A::Turbo},
        {SDL_SCANCODE_CAPSLOCK, A::AlwaysRun},
        {SDL_SCANCODE_LCTRL, A::Fire}, {SDL_SCANCODE_RCTRL, A::Fire},
        {SDL_SCANCODE_RETURN, A::UseItem}, {SDL_SCANCODE_E, A::UseItem},
        {SDL_SCANCODE_TAB, A::ItemNext}, {SDL_SCANCODE_RIGHTBRACKET, A::ItemNext},
        {SDL_SCANCODE_LEFTBRACKET, A::ItemPrevious},
        {SDL_SCANCODE_1, A::Item1}, {SDL_SCANCODE_2, A::Item2}, {SDL_SCANCODE_3, A::Item3},
        {SDL_SCANCODE_4, A::Item4}, {SDL_SCANCODE_5, A::Item5},
        {SDL_SCANCODE_ESCAPE, A::Escape}, {SDL_SCANCODE_AC_BACK, A::Escape},
        {SDL_SCANCODE_F12, A::Screenshot}, {SDL_SCANCODE_F1, A::Fly},
        {SDL_SCANCODE_Z, A::RollLeft}, {SDL_SCANCODE_C, A::RollRight},
        {SDL_SCANCODE_T, A::Teleport}, {SDL_SCANCODE_LALT, A::Teleport}, {SDL_SCANCODE_RALT, A::Teleport},
        {SDL_SCANCODE_F2, A::QuickSave}, {SDL_SCANCODE_F9, A::QuickLoad},
    };
    return table;
}

const CodeTable<Action>& DefaultZoomKeys() {
    static const CodeTable<Action> table{
        {SDL_SCANCODE_PAGEUP, A::ZoomIn}, {SDL_SCANCODE_EQUALS, A::ZoomIn},
        {SDL_SCANCODE_PAGEDOWN, A::ZoomOut}, {SDL_SCANCODE_MINUS, A::ZoomOut},
    };
    return table;
}

// E means Up here but UseItem in DefaultKeyBindings, so the two tables cannot simply be merged.
const CodeTable<Action>& FlyKeys() {
    static const CodeTable<Action> table{{SDL_SCANCODE_E, A::Up}, {SDL_SCANCODE_Q, A::Down}};
    return table;
}

// The middle button has a name but no default action.
const CodeTable<Action>& DefaultMouseBindings() {
    static const CodeTable<Action> table{
        {MouseLeft, A::Fire}, {MouseRight, A::Sniper}, {MouseWheelUp, A::ItemPrevious}, {MouseWheelDown, A::ItemNext},
    };
    return table;
}

// Menus read the same scancodes with other meanings: Return is Accept here and UseItem in
// DefaultKeyBindings. A key's meaning therefore depends on which table is asked.
const CodeTable<MenuKey>& MenuKeyTable() {
    static const CodeTable<MenuKey> table{
        {SDL_SCANCODE_UP, MenuKey::Up}, {SDL_SCANCODE_DOWN, MenuKey::Down},
        {SDL_SCANCODE_LEFT, MenuKey::Left}, {SDL_SCANCODE_RIGHT, MenuKey::Right},
        {SDL_SCANCODE_RETURN, MenuKey::Accept}, {SDL_SCANCODE_KP_ENTER, MenuKey::Accept},
        {SDL_SCANCODE_SPACE, MenuKey::Accept}, {SDL_SCANCODE_ESCAPE, MenuKey::Back},
        {SDL_SCANCODE_AC_BACK, MenuKey::Back}, {SDL_SCANCODE_BACKSPACE, MenuKey::Backspace},
        {SDL_SCANCODE_DELETE, MenuKey::Delete}, {SDL_SCANCODE_HOME, MenuKey::Home}, {SDL_SCANCODE_END, MenuKey::End},
    };
    return table;
}

// The arrows step through the history here, and Escape closes the console instead of going back.
const CodeTable<ConsoleKey>& ConsoleKeyTable() {
    static const CodeTable<ConsoleKey> table{
        {SDL_SCANCODE_GRAVE, ConsoleKey::Toggle}, {SDL_SCANCODE_F3, ConsoleKey::Overlay},
        {SDL_SCANCODE_TAB, ConsoleKey::Complete}, {SDL_SCANCODE_RETURN, ConsoleKey::Submit},
        {SDL_SCANCODE_KP_ENTER, ConsoleKey::Submit}, {SDL_SCANCODE_BACKSPACE, ConsoleKey::Erase},
        {SDL_SCANCODE_UP, ConsoleKey::HistoryBack}, {SDL_SCANCODE_DOWN, ConsoleKey::HistoryForward},
        {SDL_SCANCODE_PAGEUP, ConsoleKey::PageUp}, {SDL_SCANCODE_PAGEDOWN, ConsoleKey::PageDown},
        {SDL_SCANCODE_ESCAPE, ConsoleKey::Close},
    };
    return table;
}

// Known codes get their word and others a number, so 256 gives "Wheel up" and 4 gives "Mouse 4".
// Codes 1 to 257 can be read back by MouseCodeFromName; 0, negative codes and those above 257
// produce text that it refuses.
std::string MouseInputName(std::int32_t code) {
    for (const auto& [known, name] : MouseNames()) {
        if (known == code) {
            return std::string(name);
        }
    }
    return std::string(kMousePrefix) + std::to_string(code);
}

// Tries the exact, case-sensitive names first and then the numbered form. "Mouse 1" is accepted as
// well as "Left mouse" and yields the same code.
std::optional<std::int32_t> MouseCodeFromName(std::string_view text) {
    for (const auto& [code, name] : MouseNames()) {
        if (name == text) {
            return code;
        }
    }
    // The prefix without a digit after it is no name; the loop below would otherwise run zero
    // times.
    if (!text.starts_with(kMousePrefix) || text.size() == kMousePrefix.size()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    for (char c : text.substr(kMousePrefix.size())) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the value from overflowing on long input, as it never
        // exceeds 255 * 10 + 9. It also keeps the wheel codes 256 and 257 reachable by their names
        // only: "Mouse 256" is refused.
        if (value >= 256) {
            return std::nullopt;
        }
    }
    // "Mouse 0" ends here, while leading zeros pass, so "Mouse 04" is 4.
    if (value == 0) {
        return std::nullopt;
    }
    return value;
}

std::string PadButtonName(PadButton button) {
    if (!IsPadButton(button)) {
        throw std::out_of_range(Messages::KeyNotFound);
    }
    return std::string(PadRows()[static_cast<std::size_t>(button)].Name);
}

// The match is exact and case-sensitive, so "D-pad up" is found and "d-pad up" is not.
std::optional<PadButton> PadButtonFromName(std::string_view text) {
    const auto& rows = PadRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Name == text) {
            return static_cast<PadButton>(i);
        }
    }
    return std::nullopt;
}

// Unlike PadButtonName, this does not throw for a value out of range; the result is the same empty
// one that Back and R3 give for having no default.
std::optional<Action> DefaultPadAction(PadButton button) {
    return IsPadButton(button) ? PadRows()[static_cast<std::size_t>(button)].DefaultAction : std::nullopt;
}

std::optional<MenuKey> DefaultPadMenuKey(PadButton button) {
    return IsPadButton(button) ? PadRows()[static_cast<std::size_t>(button)].DefaultMenuKey : std::nullopt;
}

// Built before the program's entry runs, in the order the bindings need them.
[[maybe_unused]] const bool kBindingTablesBuilt =
    (DefaultKeyBindings(), DefaultZoomKeys(), FlyKeys(), DefaultMouseBindings(), MenuKeyTable(), ConsoleKeyTable(),
     MouseNames(), PadRows(), true);

std::string ScancodeName(std::int32_t scancode) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    // A std::string must not be built from a null pointer, hence the test.
    return name ? std::string(name) : std::string();
}

} // namespace Qor::Engine::Platform
