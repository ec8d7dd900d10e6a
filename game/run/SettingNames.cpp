/*
 * Builds the name tables of two engine enumerations and turns values back into names. Each table
 * is filled on first use and kept in a function-local static, so the returned spans stay valid
 * afterwards.
 */
#include "game/run/SettingNames.h"

#include "engine/platform/Action.h"
#include "engine/render/StereoMode.h"

#include <string>

namespace Qor::Game::Flow::SettingNames {

namespace {

// Casts 0 to Count - 1 to the enumeration, so its values must run from 0 without gaps for a
// position to equal its value.
template <typename TEnum, std::size_t Count, typename TName>
std::array<std::string_view, Count> NamesOf(TName name) {
    std::array<std::string_view, Count> names{};
    for (std::size_t i = 0; i < Count; ++i) {
        names[i] = name(static_cast<TEnum>(i));
    }
    return names;
}

} // namespace

std::span<const std::string_view> Actions() {
    using Qor::Engine::Platform::Action;
    static const auto names = NamesOf<Action, Qor::Engine::Platform::ActionCount>(
        [](Action action) { return Qor::Engine::Platform::ActionName(action); });
    return names;
}

std::span<const std::string_view> StereoModes() {
    using Qor::Engine::Render::StereoMode;
    static const auto names =
        NamesOf<StereoMode, 9>([](StereoMode mode) { return Qor::Engine::Render::StereoModeName(mode); });
    return names;
}

std::string NameOf(std::span<const std::string_view> names, std::int32_t value) {
    // The sign is tested before the cast, which would turn a negative value into a huge index.
    // With OffOn, 1 gives "On" and 2 gives "2".
    if (value >= 0 && static_cast<std::size_t>(value) < names.size()) {
        return std::string(names[static_cast<std::size_t>(value)]);
    }
    return std::to_string(value);
}

} // namespace Qor::Game::Flow::SettingNames
