/*
 * Gives a draw kind's name from a table indexed by its value, so the names must keep the
 * enumeration's order.
 */
#include "engine/render/DrawKind.h"

#include <array>
#include <string_view>

namespace Qor::Engine::Render {

std::string DrawKindName(DrawKind kind) {
    static constexpr std::array<std::string_view, 6> kNames{"Solid", "DoubleSided", "Mirror",
                                                            "Blended", "OnTop", "Overlay"};
    auto value = static_cast<std::int32_t>(kind);
    // The enumeration can hold other integers, so both ends are checked.
    if (value >= 0 && static_cast<std::size_t>(value) < kNames.size()) {
        return std::string(kNames[static_cast<std::size_t>(value)]);
    }
    return std::to_string(value);
}

} // namespace Qor::Engine::Render
