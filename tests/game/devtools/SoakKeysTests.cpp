// The soak key presser: its holds and menu taps are predicted by a generator of the same seed
// drawing in the presser's documented order (combination length, movement, turning, Turbo, Fire,
// Jump, tap, then a menu key after each combination that a menu tap follows).

#include "game/devtools/SoakKeys.h"

#include "engine/platform/Input.h"
#include "runtime/math/Random.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace Qor::Tests {
namespace {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;
using Game::SoakKeys;
using Holds = std::set<Action>;

// One combination as the generator gives it.
struct Combination {
    float Next = 0;
    Holds Held;
    std::optional<Action> Tap;
};

// Makes the same draws as the presser makes for one combination. Their order and number are part
// of the prediction: one draw too many or too few shifts every later combination and menu key.
Combination Draw(Qor::Random& random, float t) {
    Combination c;
    // The first draw sets the length, from 0.2 up to 1.5 seconds after t; a draw of 0.5 at t 5
    // gives 5.85. It must be taken even where only the holds are compared.
    c.Next = t + 0.2f + 1.3f * static_cast<float>(random.NextDouble());
    // Forward stands twice, so it has two of the six chances in the draw below and the others have
    // one each; a 5 means no movement.
    const Action movement[] = {Action::Forward, Action::Forward, Action::Back, Action::StrafeLeft, Action::StrafeRight};
    const Action turning[] = {Action::TurnLeft, Action::TurnRight};
    const Action taps[] = {Action::UseItem, Action::ItemNext, Action::ItemPrevious,
                           Action::Sniper,  Action::ZoomIn,   Action::ZoomOut};
    if (const std::int32_t m = random.Next(6); m <= 4)
        c.Held.insert(movement[m]);
    // 0 turns left, 1 turns right and 2 does not turn. The draw uses up a number of the sequence
    // even when it adds no hold.
    if (const std::int32_t r = random.Next(3); r <= 1)
        c.Held.insert(turning[r]);
    if (random.NextDouble() < 0.3)
        c.Held.insert(Action::Turbo);
    if (random.NextDouble() < 0.4)
        c.Held.insert(Action::Fire);
    if (random.NextDouble() < 0.1)
        c.Held.insert(Action::Jump);
    // The index is drawn only when the first number is below 0.25, so a combination with a tap
    // uses one draw more than one without.
    if (random.NextDouble() < 0.25)
        c.Tap = taps[random.Next(6)];
    return c;
}

MenuKey DrawMenuKey(Qor::Random& random) {
    const MenuKey keys[] = {MenuKey::Up,   MenuKey::Down,   MenuKey::Down,   MenuKey::Left,
                            MenuKey::Right, MenuKey::Accept, MenuKey::Accept, MenuKey::Back};
    return keys[random.Next(8)];
}

Holds HeldOf(const Engine::Platform::Input& input) { return {input.VirtualHeld.begin(), input.VirtualHeld.end()}; }

Holds Expected(const Combination& c, bool tapping) {
    Holds held = c.Held;
    if (c.Tap && tapping)
        held.insert(*c.Tap);
    return held;
}

// A seed whose first combination taps.
std::int32_t SeedWithTap() {
    for (std::int32_t seed = 1;; ++seed) {
        Qor::Random random(seed);
        if (Draw(random, 0).Tap)
            return seed;
    }
}

TEST(SoakKeysTests, TheFifteenControlledActionsInTheirOrder) {
    const std::vector<Action> expected = {Action::Forward,  Action::Back,     Action::StrafeLeft,   Action::StrafeRight,
                                          Action::TurnLeft, Action::TurnRight, Action::UseItem,     Action::ItemNext,
                                          Action::ItemPrevious, Action::Sniper, Action::ZoomIn,     Action::ZoomOut,
                                          Action::Turbo,    Action::Fire,     Action::Jump};
    const auto actions = SoakKeys::ControlledActions();
    EXPECT_EQ(std::vector<Action>(actions.begin(), actions.end()), expected);
    // Built once: the same list on every call.
    EXPECT_EQ(SoakKeys::ControlledActions().data(), actions.data());
}

TEST(SoakKeysTests, TheFirstFrameChoosesACombinationAndTapsAMenuKey) {
    for (const std::int32_t seed : {1, 7, 42, 123456, -5}) {
        Qor::Random random(seed);
        // Update draws the combination before UpdateMenu draws the key, both from one sequence, so
        // the prediction must take them in this order.
        const Combination first = Draw(random, 0);
        const MenuKey key = DrawMenuKey(random);

        Engine::Platform::Input input;
        SoakKeys keys(seed);
        keys.Update(input, 0);
        keys.UpdateMenu(input, 0);
        EXPECT_EQ(HeldOf(input), Expected(first, true)) << seed;
        EXPECT_EQ(input.PressedMenuKeys, Engine::Platform::Input::MenuKeySet{key}) << seed;
    }
}

TEST(SoakKeysTests, TheSameSeedAndTimesGiveTheSameHoldsAndTaps) {
    // Uneven frame steps, some longer than a combination.
    std::vector<float> times;
    float t = 0;
    // Every seventh step, from i 3 on, is 1.7 seconds, more than the longest combination of under
    // 1.5; the others run from 0.016 to 0.08 seconds. So some frames stay within a combination and
    // others leave it.
    for (std::int32_t i = 0; i < 400; ++i) {
        times.push_back(t);
        t += (i % 7 == 3) ? 1.7f : 0.016f * static_cast<float>(1 + i % 5);
    }
    struct Frame {
        Holds Held;
        Engine::Platform::Input::MenuKeySet Keys;
    };
    auto run = [&](std::int32_t seed) {
        Engine::Platform::Input input;
        SoakKeys keys(seed);
        std::vector<Frame> frames;
        for (const float time : times) {
            // Starts the frame without the last frame's menu presses; otherwise PressedMenuKeys
            // would gather keys over the run.
            input.BeginFrame();
            keys.Update(input, time);
            keys.UpdateMenu(input, time);
            frames.push_back({HeldOf(input), input.PressedMenuKeys});
        }
        return frames;
    };
    const std::vector<Frame> a = run(31);
    const std::vector<Frame> b = run(31);
    ASSERT_EQ(a.size(), b.size());
    std::int32_t changes = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Held, b[i].Held) << i;
        EXPECT_EQ(a[i].Keys, b[i].Keys) << i;
        changes += (i > 0 && a[i].Held != a[i - 1].Held) ? 1 : 0;
    }
    // The 57 long steps each force a new combination, but two in a row may hold the same actions,
    // so the test asks for far fewer changes.
    EXPECT_GT(changes, 20);
    // Another seed presses otherwise.
    const std::vector<Frame> other = run(32);
    // std::equal gets no end for the second run; this works because each run has one frame per
    // entry of times.
    EXPECT_FALSE(std::equal(a.begin(), a.end(), other.begin(),
                            [](const Frame& x, const Frame& y) { return x.Held == y.Held && x.Keys == y.Keys; }));
}

TEST(SoakKeysTests, ATapIsHeldOnlyDuringTheFirstTenthOfItsCombination) {
    const std::int32_t seed = SeedWithTap();
    Qor::Random random(seed);
    const Combination c = Draw(random, 5.0f);
    ASSERT_TRUE(c.Tap);

    Engine::Platform::Input input;
    SoakKeys keys(seed);
    // The tap ends 0.1 seconds after the start whatever the combination's length, and 5.1 itself
    // is already too late. The last frame at 5.15 comes before the earliest possible end at 5.2,
    // so the other holds cannot change.
    const std::pair<float, bool> frames[] = {
        {5.0f, true}, {5.05f, true}, {5.0999f, true}, {5.1f, false}, {5.15f, false}};
    for (const auto& [t, tapping] : frames) {
        keys.Update(input, t);
        EXPECT_EQ(HeldOf(input), Expected(c, tapping)) << t;
    }
}

TEST(SoakKeysTests, StepsLongerThanACombinationChangeItEveryFrame) {
    for (const std::int32_t seed : {3, 99}) {
        Qor::Random random(seed);
        Engine::Platform::Input input;
        SoakKeys keys(seed);
        for (std::int32_t frame = 0; frame < 40; ++frame) {
            // A step of 1.6 seconds exceeds the longest combination, so each Update draws exactly
            // one and each frame is the start of one, with its tap held. UpdateMenu is not called,
            // so no menu key draws come between.
            const float t = 1.6f * static_cast<float>(frame);
            const Combination c = Draw(random, t);
            keys.Update(input, t);
            ASSERT_EQ(HeldOf(input), Expected(c, true)) << seed << " frame " << frame;
        }
    }
}

TEST(SoakKeysTests, EveryFrameSetsOrClearsAllFifteenHoldsAndLeavesTheOthers) {
    Qor::Random random(11);
    const Combination c = Draw(random, 0);
    Engine::Platform::Input input;
    // All fifteen start held, so the first Update must clear the ones its combination leaves out,
    // not just set the drawn ones.
    for (const Action action : SoakKeys::ControlledActions())
        input.SetVirtualHold(action, 1);
    input.SetVirtualHold(Action::Item3, 1);
    input.SetVirtualHold(Action::QuickSave, 1);

    SoakKeys keys(11);
    keys.Update(input, 0);
    Holds expected = Expected(c, true);
    expected.insert({Action::Item3, Action::QuickSave});
    EXPECT_EQ(HeldOf(input), expected);

    // A hold set elsewhere between frames is overridden by the next frame.
    for (const Action action : SoakKeys::ControlledActions()) {
        if (!c.Held.contains(action))
            input.SetVirtualHold(action, 1);
    }
    // At 0.01 seconds the first combination and its tap still run, so the expected holds are the
    // same as before.
    keys.Update(input, 0.01f);
    EXPECT_EQ(HeldOf(input), expected);
}

TEST(SoakKeysTests, AtMostOneMenuPressPerThreeTenthsOfASecondAndPerFrame) {
    Engine::Platform::Input input;
    SoakKeys keys(5);
    std::vector<float> pressed;
    for (std::int32_t frame = 0; frame <= 200; ++frame) {
        const float t = 0.05f * static_cast<float>(frame);
        input.BeginFrame();
        keys.UpdateMenu(input, t);
        keys.UpdateMenu(input, t); // a second call in the same frame presses nothing more
        ASSERT_LE(input.PressedMenuKeys.size(), 1u);
        if (!input.PressedMenuKeys.empty())
            pressed.push_back(t);
    }
    // Gaps of 0.3 seconds would give 34 presses in ten seconds, gaps of 0.35 only 29; at least 30
    // means that not every press comes a frame late.
    ASSERT_GE(pressed.size(), 30u);
    EXPECT_EQ(pressed.front(), 0.0f);
    for (std::size_t i = 1; i < pressed.size(); ++i) {
        EXPECT_GE(pressed[i] - pressed[i - 1], 0.3f - 1e-4f) << i;
        // Rounding of the frame times may leave a frame just short of 0.3 seconds, and the press
        // then waits for the next frame, 0.05 later.
        EXPECT_LE(pressed[i] - pressed[i - 1], 0.35f + 1e-4f) << i;
    }

    // Frames a second apart: one press each.
    Engine::Platform::Input slow;
    SoakKeys slowKeys(5);
    for (std::int32_t frame = 0; frame < 10; ++frame) {
        slow.BeginFrame();
        slowKeys.UpdateMenu(slow, static_cast<float>(frame));
        EXPECT_EQ(slow.PressedMenuKeys.size(), 1u) << frame;
    }
}

TEST(SoakKeysTests, MenuKeysFollowTheCombinationsInTheGeneratorsOrder) {
    // Combination, then menu key, frame after frame, from one sequence.
    Qor::Random random(8);
    Engine::Platform::Input input;
    SoakKeys keys(8);
    for (std::int32_t frame = 0; frame < 12; ++frame) {
        // Two seconds exceed both the longest combination and the gap between menu presses, so
        // each frame draws one combination and one key.
        const float t = 2.0f * static_cast<float>(frame);
        const Combination c = Draw(random, t);
        const MenuKey key = DrawMenuKey(random);
        input.BeginFrame();
        keys.Update(input, t);
        keys.UpdateMenu(input, t);
        EXPECT_EQ(HeldOf(input), Expected(c, true)) << frame;
        EXPECT_EQ(input.PressedMenuKeys, Engine::Platform::Input::MenuKeySet{key}) << frame;
    }
}

} // namespace
} // namespace Qor::Tests
