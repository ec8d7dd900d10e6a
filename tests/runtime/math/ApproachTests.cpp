#include "runtime/math/Approach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Qor {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct StepCase {
    const char* name;
    float value;
    float target;
    float step;
    float expected;  // NaN: the result is NaN
};

// The forms for values from outside agree with the strict ones on numbers and take no step on a
// NaN difference, where the strict ones throw.
TEST(ApproachTests, TheFormsForValuesFromOutsideTakeNoStepOnNaN) {
    const StepCase cases[] = {
        {"up by a step", 0, 10, 3, 3},
        {"down by a step", 0, -10, 3, -3},
        {"onto the target within the step", 9, 10, 3, 10},
        {"already there", 5, 5, 3, 5},
        {"toward a NaN target", 4, NaN, 3, 4},
        {"from a NaN value", NaN, 4, 3, NaN},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float moved = ScalarMath::MoveTowardsOrStay(c.value, c.target, c.step);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(moved));
            EXPECT_THROW(ScalarMath::MoveTowards(c.value, c.target, c.step), std::domain_error);
        } else if (std::isnan(c.target)) {
            EXPECT_EQ(moved, c.expected);
            EXPECT_THROW(ScalarMath::MoveTowards(c.value, c.target, c.step), std::domain_error);
        } else {
            EXPECT_EQ(moved, c.expected);
            EXPECT_EQ(ScalarMath::MoveTowards(c.value, c.target, c.step), c.expected);
        }
    }
    EXPECT_EQ(ScalarMath::SignOrZero(-0.5f), -1);
    EXPECT_EQ(ScalarMath::SignOrZero(2), 1);
    EXPECT_EQ(ScalarMath::SignOrZero(-0.0f), 0);
    EXPECT_EQ(ScalarMath::SignOrZero(NaN), 0);
}

} // namespace
} // namespace Qor
