/*
 * Turns one seeded random stream into player input. Update draws a new combination when the
 * current one has run out, then writes a hold of 1 or 0 for each controlled action, so an action
 * dropped from the combination is released in the same call. UpdateMenu presses single menu keys
 * on its own clock but draws from the same stream, so its calls shift the combinations that
 * follow.
 */
#include "game/devtools/SoakKeys.h"

#include "engine/platform/Input.h"

#include <vector>

namespace Qor::Game {

namespace {

constexpr std::int32_t NoEntry = 5;     // Next(6) of the movement table past its five entries
constexpr std::int32_t NoTurn = 2;      // Next(3) of the turning table past its two entries
constexpr float ShortestCombination = 0.2f;
constexpr float CombinationSpread = 1.3f;
constexpr double TurboChance = 0.3;
constexpr double FireChance = 0.4;
constexpr double JumpChance = 0.1;
constexpr double TapChance = 0.25;

} // namespace

std::span<const SoakKeys::Action> SoakKeys::ControlledActions() {
    // Made on first use; a function-local static is initialised once, thread-safely.
    static const std::vector<Action> actions = [] {
        std::vector<Action> list;
        // The movement table's repeats stand next to each other.
        for (const Action action : Movement) {
            if (list.empty() || list.back() != action)
                list.push_back(action);
        }
        list.insert(list.end(), Turning.begin(), Turning.end());
        list.insert(list.end(), Taps.begin(), Taps.end());
        list.insert(list.end(), {Action::Turbo, Action::Fire, Action::Jump});
        return list;
    }();
    return actions;
}

SoakKeys::SoakKeys(std::int32_t seed) : m_random(seed) {}

void SoakKeys::Update(Engine::Platform::Input& input, float t) {
    // The next change starts at minus infinity, so the first call draws a combination whatever the
    // time is.
    if (t >= m_nextChange)
        ChangeCombination(t);
    // A tap lasts 0.1 s and a combination at least 0.2 s, so a tap is over before the next change
    // is due.
    const bool tapping = m_tapOn == 1 && t < m_lastChange + TapSeconds;
    for (const Action action : ControlledActions()) {
        const bool on = m_held.contains(action) || (tapping && static_cast<std::int32_t>(action) == m_tapAction);
        input.SetVirtualHold(action, on ? 1 : 0);
    }
}

void SoakKeys::UpdateMenu(Engine::Platform::Input& input, float t) {
    if (t < m_nextMenuTap)
        return;
    // Counts from this call, not from the missed time: after a long frame one key is pressed, not
    // several to catch up.
    m_nextMenuTap = t + MenuTapSeconds;
    const std::int32_t key = m_random.Next(static_cast<std::int32_t>(MenuKeys.size()));
    input.PressMenuKey(MenuKeys[static_cast<std::size_t>(key)]);
}

// The draws stay in this order: the seed's sequence depends on it.
void SoakKeys::ChangeCombination(float t) {
    m_held.clear();
    m_lastChange = t;
    // Between 0.2 s and just under 1.5 s; a draw of 0.5 gives 0.85 s.
    m_nextChange = t + ShortestCombination + CombinationSpread * static_cast<float>(m_random.NextDouble());
    // Six equal draws over five entries: Forward comes up two times in six, no movement once in
    // six.
    const std::int32_t move = m_random.Next(NoEntry + 1);
    if (move < NoEntry)
        m_held.insert(Movement[static_cast<std::size_t>(move)]);
    const std::int32_t turn = m_random.Next(NoTurn + 1);
    if (turn < NoTurn)
        m_held.insert(Turning[static_cast<std::size_t>(turn)]);
    if (m_random.NextDouble() < TurboChance)
        m_held.insert(Action::Turbo);
    if (m_random.NextDouble() < FireChance)
        m_held.insert(Action::Fire);
    if (m_random.NextDouble() < JumpChance)
        m_held.insert(Action::Jump);
    if (m_random.NextDouble() < TapChance) {
        const std::int32_t tap = m_random.Next(static_cast<std::int32_t>(Taps.size()));
        m_tapAction = static_cast<std::int32_t>(Taps[static_cast<std::size_t>(tap)]);
        m_tapOn = 1;
    } else {
        m_tapAction = 0;
        m_tapOn = 0;
    }
}

} // namespace Qor::Game
