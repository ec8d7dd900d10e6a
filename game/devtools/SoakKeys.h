#pragma once
// The soak run's key presser: with --soak the game plays itself. It holds random combinations of
// game actions for random stretches of game time, as a player mashing the controls would, and on
// a run that began on a menu-like screen it also taps random menu keys. It only feeds the input
// layer (virtual holds and injected menu-key presses); every screen reacts as to a player.
//
// The seed fixes the sequence of choices; their times follow the game clock, so two runs repeat
// exactly only when their frame steps repeat (the fixed-step capture mode).

#include "engine/platform/Action.h"
#include "runtime/math/Random.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_set>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game {

class SoakKeys {
public:
    using Action = Engine::Platform::Action;
    using MenuKey = Engine::Platform::MenuKey;

    // The draw tables; Forward, Down and Accept stand twice to double their chance.
    static constexpr std::array<Action, 5> Movement = {Action::Forward, Action::Forward, Action::Back,
                                                       Action::StrafeLeft, Action::StrafeRight};
    static constexpr std::array<Action, 2> Turning = {Action::TurnLeft, Action::TurnRight};
    static constexpr std::array<Action, 6> Taps = {Action::UseItem, Action::ItemNext, Action::ItemPrevious,
                                                   Action::Sniper,  Action::ZoomIn,   Action::ZoomOut};
    static constexpr std::array<MenuKey, 8> MenuKeys = {MenuKey::Up,    MenuKey::Down,   MenuKey::Down,
                                                        MenuKey::Left,  MenuKey::Right,  MenuKey::Accept,
                                                        MenuKey::Accept, MenuKey::Back};
    // A tap is held for this long after the combination's change: one short press.
    static constexpr float TapSeconds = 0.1f;
    static constexpr float MenuTapSeconds = 0.3f;

    // The 15 actions whose virtual holds the presser sets or clears every frame: the movement
    // table without repeats, the turning and tap tables, then Turbo, Fire and Jump.
    static std::span<const Action> ControlledActions();

    explicit SoakKeys(std::int32_t seed);

    // Once per frame before the screen's update, t the sum of the frame steps so far.
    void Update(Engine::Platform::Input& input, float t);
    // After Update, only for a run that began on a menu-like screen: one menu key every 0.3 s.
    void UpdateMenu(Engine::Platform::Input& input, float t);

private:
    void ChangeCombination(float t);

    Qor::Random m_random;
    std::unordered_set<Action> m_held;
    std::int32_t m_tapAction = 0;
    std::int32_t m_tapOn = 0;
    float m_lastChange = -std::numeric_limits<float>::infinity();
    float m_nextChange = -std::numeric_limits<float>::infinity();
    float m_nextMenuTap = 0;
};

} // namespace Qor::Game
