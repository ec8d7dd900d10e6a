/*
 * Pins Matrix3x2::CreateRotation against literal cosine and sine values in two groups. Angles
 * within the snapping range of a quarter turn must give exact 0, 1 and -1 elements, while other
 * angles are compared with a small tolerance. Both groups check the layout cos, sin, -sin, cos
 * with a zero translation row.
 */
#include "MathExpectations.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace Qor {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

TEST(Matrix3x2Tests, CreateRotationSnapsQuarterTurnsAndReducesTheAngle) {
    struct Case {
        float Angle;
        float Cosine;
        float Sine;
    };
    // Exact results near the quarter turns (within 0.001 degree), reduced by 2 pi first.
    const std::vector<Case> exact = {
        {0, 1, 0},
        {1e-5f, 1, 0},
        {Pi / 2, 0, 1},
        {Pi / 2 + 1e-5f, 0, 1},
        {-Pi / 2, 0, -1},
        {Pi, -1, 0},
        {-Pi, -1, 0},
        {2 * Pi + 1e-6f, 1, 0},
        {-2 * Pi, 1, 0},
        {5 * Pi / 2, 0, 1},
        {-7 * Pi / 2, 0, 1},
    };
    for (const Case& c : exact) {
        SCOPED_TRACE(testing::Message() << "angle " << c.Angle);
        const Matrix3x2 m = Matrix3x2::CreateRotation(c.Angle);
        EXPECT_EQ(m, (Matrix3x2{c.Cosine, c.Sine, -c.Sine, c.Cosine, 0, 0}));
    }
}

TEST(Matrix3x2Tests, CreateRotationUsesTheLibraryFunctionsElsewhere) {
    struct Case {
        float Angle;
        float Cosine;
        float Sine;
    };
    // cos and sin in double precision of the angles (7 is first reduced to 7 - 2 pi).
    const std::vector<Case> cases = {
        {0.5f, 0.877582562f, 0.479425539f},
        {-2.0f, -0.416146837f, -0.909297427f},
        {7.0f, 0.753902254f, 0.656986599f},
        {Pi / 2 + 1e-4f, -1e-4f, 1.0f},
    };
    // The last case lies 1e-4 radians, about 0.0057 degree, past the quarter turn. That is outside
    // the 0.001 degree snapping range, so its cosine must stay near -1e-4 instead of becoming 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.Angle);
        const Matrix3x2 m = Matrix3x2::CreateRotation(c.Angle);
        EXPECT_NEAR(m.M11, c.Cosine, 2e-6f);
        EXPECT_NEAR(m.M12, c.Sine, 2e-6f);
        // The second row must reuse the very cosine and sine of the first, so these comparisons
        // need no tolerance.
        EXPECT_EQ(m.M21, -m.M12);
        EXPECT_EQ(m.M22, m.M11);
        EXPECT_EQ(m.M31, 0);
        EXPECT_EQ(m.M32, 0);
    }
    // Counter-clockwise: x turns towards y.
    MathTesting::ExpectNear(Vector2::Transform({1, 0}, Matrix3x2::CreateRotation(Pi / 2)), {0, 1}, 0);
}

} // namespace
} // namespace Qor
