/*
 * Gives each action its settings name and checks that a number is an action at all; the name
 * lookup relies on that check before it indexes.
 */
#include "engine/platform/Action.h"

#include <array>

namespace Qor::Engine::Platform {
namespace {

// Indexed by the enum's value, so the order must match Action exactly.
constexpr std::array<std::string_view, ActionCount> kActionNames{
    "Forward", "Back", "StrafeLeft", "StrafeRight", "TurnLeft", "TurnRight", "Jump", "Turbo",
    "Fire", "UseItem", "ItemNext", "ItemPrevious", "Item1", "Item2", "Item3", "Item4",
    "Item5", "Up", "Down", "Escape", "Screenshot", "Fly", "Sniper", "ZoomIn",
    "ZoomOut", "RollLeft", "RollRight", "Teleport", "QuickSave", "QuickLoad", "AlwaysRun",
};

} // namespace

bool IsValidAction(Action action) {
    auto value = static_cast<std::int32_t>(action);
    return value >= 0 && value < ActionCount;
}

std::string_view ActionName(Action action) {
    return IsValidAction(action) ? kActionNames[static_cast<std::size_t>(action)] : std::string_view();
}

} // namespace Qor::Engine::Platform
