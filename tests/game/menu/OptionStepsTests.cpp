// The options pages' value arithmetic: wrapping positions, list steps by exact equality with the
// unlisted position, and the volumes' steps of ten with values off the tens.

#include "game/menu/OptionSteps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace Qor::Game::Menu::OptionSteps {
namespace {

TEST(OptionSteps, WrapTakesTheRemainderNonNegative) {
    EXPECT_EQ(Wrap(-1, 3), 2);
    EXPECT_EQ(Wrap(3, 3), 0);
    EXPECT_EQ(Wrap(-7, 3), 2);
    EXPECT_EQ(Wrap(4, 9), 4);
}

TEST(OptionSteps, ListStepsFindTheValueOrStartFromTheUnlistedPosition) {
    constexpr std::array<std::int32_t, 4> limits{0, 60, 120, 144};
    struct Case {
        std::int32_t Value;
        std::int32_t Step;
        std::int32_t Unlisted;
        std::int32_t Expected;
    };
    const std::vector<Case> cases{
        {144, 1, -1, 0}, {0, -1, -1, 144}, {60, 1, -1, 120},
        // Unlisted before the first entry: up gives the first, down the one before the last.
        {90, 1, -1, 0},  {90, -1, -1, 120},
        // Unlisted at a chosen position.
        {90, 1, 2, 144}, {90, -1, 2, 60},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepInList<std::int32_t>(limits, c.Value, c.Step, c.Unlisted), c.Expected)
            << c.Value << " " << c.Step;
    }
    EXPECT_EQ(StepInList<std::int32_t>({}, 7, 1, -1), 7) << "an empty list leaves the value";
    // Floats are found by exact equality: a value a rounding away counts as unlisted.
    constexpr std::array<float, 3> tenths{0.9f, 1.0f, 1.1f};
    EXPECT_EQ(StepInList<float>(tenths, 1.0f, 1, 0), 1.1f);
    EXPECT_EQ(StepInList<float>(tenths, std::nextafter(1.0f, 2.0f), 1, 0), 1.0f);
}

TEST(OptionSteps, VolumesStepByTensAndReachTheTensFromOtherValues) {
    struct Case {
        std::int32_t Value;
        std::int32_t Step;
        std::int32_t Expected;
    };
    const std::vector<Case> cases{
        {50, 1, 60}, {50, -1, 40}, {100, 1, 0}, {0, -1, 100}, {90, 1, 100}, {10, -1, 0},
        {75, 1, 80}, {75, -1, 70}, {95, 1, 100}, {5, -1, 0},  {99, 1, 100}, {1, 1, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepVolume(c.Value, c.Step), c.Expected) << c.Value << " " << c.Step;
    }
}

} // namespace
} // namespace Qor::Game::Menu::OptionSteps
