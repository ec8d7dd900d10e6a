// The Touch page's opacity step: the four listed values in a circle, any other value as 100.

#include "game/menu/MenuItems.h"

#include <gtest/gtest.h>

#include <vector>

namespace Qor::Game::Menu {
namespace {

TEST(TouchOpacity, StepsWrapThroughTheFourValues) {
    struct Case {
        std::int32_t Value;
        std::int32_t Step;
        std::int32_t Expected;
    };
    const std::vector<Case> cases{
        {25, 1, 50}, {50, 1, 75}, {75, 1, 100}, {100, 1, 25}, {25, -1, 100}, {50, -1, 25},
        {60, 1, 25}, {60, -1, 75}, {0, 1, 25},  {-7, -1, 75}, {100, 5, 25},  {25, -6, 75},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuItems::StepTouchOpacity(c.Value, c.Step), c.Expected) << c.Value << " " << c.Step;
    }
}

} // namespace
} // namespace Qor::Game::Menu
