/*
 * Checks the 4x4 matrix operations against hand-computed elements and against their effect on
 * points. Vectors are rows multiplied from the left, so translation sits in the fourth row and the
 * left factor of a product acts first. Projections are judged after the divide by w, which Project
 * performs, with depth running from 0 at the near plane to 1 at the far plane. Exact comparisons
 * are used where the arithmetic leaves no rounding or must repeat the same float values, and
 * tolerances elsewhere.
 */
#include "MathExpectations.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace Qor {
namespace {

using MathTesting::Elements;
using MathTesting::ExpectNear;

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float Inf = std::numeric_limits<float>::infinity();

// The rows differ by a constant step, so the first minus twice the second plus the third is zero.
// The matrix is therefore singular, which the inversion test relies on; changing its elements
// would affect that test as well as the products.
const Matrix4x4 Counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Matrix4x4 Mixed = {2, 0, -1, 1, 0, 3, 1, 0, 1, -2, 0, 4, -1, 1, 2, 0};

// Projects a view-space point and divides by w.
Vector3 Project(Vector3 v, const Matrix4x4& m) {
    // This is the row vector (v, 1) times the fourth column. For the perspective matrices below,
    // M34 is -1 and M44 is 0, so w is the distance in front of the camera: z = -101 gives w = 101.
    const float w = v.X * m.M14 + v.Y * m.M24 + v.Z * m.M34 + m.M44;
    return Vector3::Transform(v, m) / w;
}

TEST(Matrix4x4Tests, MultiplyAndAddWorkRowByRow) {
    // Each element is a row of the left factor times a column of the right one. The first is 1*2 +
    // 2*0 + 3*1 + 4*(-1) = 1; with the factors swapped below it is 2*1 + 0*5 - 1*9 + 1*13 = 6, so
    // a reversed product cannot pass.
    EXPECT_EQ(Matrix4x4::Multiply(Counting, Mixed),
              (Matrix4x4{1, 4, 9, 13, 9, 12, 17, 33, 17, 20, 25, 53, 25, 28, 33, 73}));
    EXPECT_EQ(Mixed * Counting,
              (Matrix4x4{6, 8, 10, 12, 24, 28, 32, 36, 43, 46, 49, 52, 22, 24, 26, 28}));
    EXPECT_EQ(Counting * Matrix4x4::Identity(), Counting);
    EXPECT_EQ(Matrix4x4::Add(Counting, Mixed),
              (Matrix4x4{3, 2, 2, 5, 5, 9, 8, 8, 10, 8, 11, 16, 12, 15, 17, 16}));
    EXPECT_EQ(Counting + Mixed, Matrix4x4::Add(Counting, Mixed));
}

TEST(Matrix4x4Tests, TheFirstTransformOfAProductActsFirst) {
    const Matrix4x4 moveThenScale = Matrix4x4::CreateTranslation({1, 0, 0}) * Matrix4x4::CreateScale(2, 3, 4);
    // The point moves to (1, 1, 1) and is then scaled to (2, 3, 4). Scaling first would give (1,
    // 3, 4).
    EXPECT_EQ(Vector3::Transform({0, 1, 1}, moveThenScale), Vector3(2, 3, 4));
    const Matrix4x4 turnThenMove = Matrix4x4::CreateRotationZ(Pi / 2) * Matrix4x4::CreateTranslation({0, 0, 5});
    ExpectNear(Vector3::Transform({1, 0, 0}, turnThenMove), {0, 1, 5});
}

TEST(Matrix4x4Tests, TranslationAndScale) {
    const Matrix4x4 t = Matrix4x4::CreateTranslation({1, 2, 3});
    EXPECT_EQ(t, (Matrix4x4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
    EXPECT_EQ(Vector3::Transform({-4, 5, 0.5f}, t), Vector3(-3, 7, 3.5f));
    // Directions ignore the translation row, so the same input comes back unchanged.
    EXPECT_EQ(Vector3::TransformNormal({-4, 5, 0.5f}, t), Vector3(-4, 5, 0.5f));
    EXPECT_EQ(Matrix4x4::CreateScale(2, -3, 0.5f),
              (Matrix4x4{2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}));
}

TEST(Matrix4x4Tests, AxisRotationsAreRightHanded) {
    struct Case {
        Matrix4x4 M;
        Vector3 V;
        Vector3 Expected;
    };
    const float c = std::cos(0.6f);
    const float s = std::sin(0.6f);
    const std::vector<Case> cases = {
        {Matrix4x4::CreateRotationX(Pi / 2), {0, 1, 0}, {0, 0, 1}},
        {Matrix4x4::CreateRotationX(Pi / 2), {0, 0, 1}, {0, -1, 0}},
        {Matrix4x4::CreateRotationY(Pi / 2), {0, 0, 1}, {1, 0, 0}},
        {Matrix4x4::CreateRotationY(Pi / 2), {1, 0, 0}, {0, 0, -1}},
        {Matrix4x4::CreateRotationZ(Pi / 2), {1, 0, 0}, {0, 1, 0}},
        {Matrix4x4::CreateRotationZ(Pi / 2), {0, 1, 0}, {-1, 0, 0}},
        {Matrix4x4::CreateRotationZ(0.6f), {2, 0, 7}, {2 * c, 2 * s, 7}},
        {Matrix4x4::CreateRotationX(-0.6f), {7, 0, 2}, {7, 2 * s, 2 * c}},
    };
    for (const Case& k : cases) {
        ExpectNear(Vector3::Transform(k.V, k.M), k.Expected);
    }
    const Matrix4x4 x = Matrix4x4::CreateRotationX(0.6f);
    // Each row is the image of a unit vector: y turns towards z about x, z towards x about y, and
    // x towards y about z. That is why the negative sine sits in the third, first and second row
    // respectively. The comparison is exact, so the matrices must hold the same float cosine and
    // sine as c and s.
    EXPECT_EQ(x, (Matrix4x4{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Matrix4x4::CreateRotationY(0.6f), (Matrix4x4{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Matrix4x4::CreateRotationZ(0.6f), (Matrix4x4{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(Matrix4x4Tests, CreateFromAxisAngleRotatesAboutTheAxis) {
    ExpectNear(Matrix4x4::CreateFromAxisAngle(Vector3::UnitX(), 0.6f), Matrix4x4::CreateRotationX(0.6f));
    ExpectNear(Matrix4x4::CreateFromAxisAngle(Vector3::UnitY(), -1.3f), Matrix4x4::CreateRotationY(-1.3f));
    ExpectNear(Matrix4x4::CreateFromAxisAngle(Vector3::UnitZ(), 2.2f), Matrix4x4::CreateRotationZ(2.2f));

    // Unit axis (1, 2, 3) / sqrt(14), angle 0.8: rows are the images of the unit vectors from
    // Rodrigues' formula.
    const Matrix4x4 m = Matrix4x4::CreateFromAxisAngle({0.267261242f, 0.534522484f, 0.801783726f}, 0.8f);
    // For example, M11 is cos + x * x * (1 - cos), or 0.6967 + 0.0714 * 0.3033 = 0.7184. An axis
    // with three different components exposes swapped or wrongly signed sine terms that the
    // coordinate axes above could miss.
    ExpectNear(m, {0.718370516f, 0.618492052f, -0.31845154f, 0,
                   -0.531836826f, 0.783361935f, 0.321704319f, 0,
                   0.448434379f, -0.0617386409f, 0.891680968f, 0,
                   0, 0, 0, 1});
}

TEST(Matrix4x4Tests, CreateFromQuaternionMatchesTheQuaternionRotation) {
    // A quaternion holds the sine and cosine of half the angle; for a quarter turn both are
    // sqrt(0.5).
    const float h = std::sqrt(0.5f);
    ExpectNear(Matrix4x4::CreateFromQuaternion({0, 0, h, h}), Matrix4x4::CreateRotationZ(Pi / 2));
    EXPECT_EQ(Matrix4x4::CreateFromQuaternion(Quaternion::Identity()), Matrix4x4::Identity());
    const std::vector<Quaternion> rotations = {
        Quaternion::CreateFromYawPitchRoll(0.3f, -0.7f, 1.1f),
        Quaternion::CreateFromYawPitchRoll(2.5f, 0.4f, -3.0f),
        Quaternion::Normalize({0.3f, -0.5f, 0.1f, 0.8f}),
    };
    for (const Quaternion& q : rotations) {
        const Matrix4x4 m = Matrix4x4::CreateFromQuaternion(q);
        for (Vector3 v : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(4, -5, 6)}) {
            // The tolerance is wider than the default because (4, -5, 6) has a length of about
            // 8.8, which scales the rounding error.
            ExpectNear(Vector3::Transform(v, m), Vector3::Transform(v, q), 1e-5f);
        }
        EXPECT_EQ(m.M14, 0);
        EXPECT_EQ(m.M41, 0);
        EXPECT_EQ(m.M44, 1);
    }
    // Yaw of a quarter turn about y, as in the rotation matrix.
    ExpectNear(Matrix4x4::CreateFromQuaternion(Quaternion::CreateFromYawPitchRoll(Pi / 2, 0, 0)),
               Matrix4x4::CreateRotationY(Pi / 2));
}

TEST(Matrix4x4Tests, CreateLookAtPutsTheCameraAtTheOriginLookingDownMinusZ) {
    // The eye at z = 5 must land on the origin, so the fourth row carries -5. The rotation part is
    // the identity because the camera already looks down -z with y up.
    EXPECT_EQ(Matrix4x4::CreateLookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0}),
              (Matrix4x4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1}));
    // Looking along +x with z up: x becomes -z, y becomes -x (left), z becomes y (up).
    ExpectNear(Matrix4x4::CreateLookAt({0, 0, 0}, {10, 0, 0}, {0, 0, 1}),
               {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});

    const Vector3 eye(1, 2, 3);
    const Vector3 target(4, -2, 9);
    const Matrix4x4 view = Matrix4x4::CreateLookAt(eye, target, {0, 0, 1});
    ExpectNear(Vector3::Transform(eye, view), {0, 0, 0}, 1e-5f);
    // The target lies at (3, -4, 6) from the eye, a distance of sqrt(61) = 7.81025, and must
    // appear straight ahead on the negative z axis.
    ExpectNear(Vector3::Transform(target, view), {0, 0, -7.81024968f}, 1e-5f);
    // The up vector is not perpendicular to the viewing direction here, so its image may have a z
    // part. Only a zero x and a positive y are required.
    const Vector3 up = Vector3::TransformNormal({0, 0, 1}, view);
    EXPECT_NEAR(up.X, 0, 1e-6f);
    EXPECT_GT(up.Y, 0);
    EXPECT_NEAR(view.M14, 0, 0);
    EXPECT_EQ(view.M44, 1);
}

TEST(Matrix4x4Tests, PerspectiveFieldOfViewMapsNearToZeroAndFarToOne) {
    const Matrix4x4 p = Matrix4x4::CreatePerspectiveFieldOfView(Pi / 2, 2, 1, 101);
    // With near 1 and far 101, M33 is 101 / (1 - 101) = -1.01 and M43 is the near distance times
    // that. The quarter-turn field of view gives M22 = 1, and the aspect ratio of 2 halves it for
    // M11.
    ExpectNear(p, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.01f, -1, 0, 0, -1.01f, 0});
    EXPECT_NEAR(Project({0, 0, -1}, p).Z, 0, 1e-6f);
    EXPECT_NEAR(Project({0, 0, -101}, p).Z, 1, 1e-6f);
    ExpectNear(Project({2, 1, -1}, p), {1, 1, 0}, 1e-6f);

    const Matrix4x4 endless = Matrix4x4::CreatePerspectiveFieldOfView(Pi / 3, 16.0f / 9, 0.25f, Inf);
    // Putting infinity into far / (near - far) would give NaN, so the limit -1 is required, and
    // M43 becomes minus the near distance. Depth then approaches 1 without reaching it: at
    // distance 1000 it is (1000 - 0.25) / 1000 = 0.99975.
    EXPECT_EQ(endless.M33, -1);
    EXPECT_EQ(endless.M43, -0.25f);
    EXPECT_EQ(endless.M34, -1);
    EXPECT_EQ(Project({0, 0, -0.25f}, endless).Z, 0);
    EXPECT_NEAR(Project({0, 0, -1000}, endless).Z, 0.99975f, 1e-6f);
    EXPECT_NEAR(endless.M22, std::sqrt(3.0f), 1e-6f);
    EXPECT_NEAR(endless.M11, std::sqrt(3.0f) * 9 / 16, 1e-6f);
}

TEST(Matrix4x4Tests, PerspectiveOffCenterMapsTheNearRectangleToTheUnitSquare) {
    const Matrix4x4 p = Matrix4x4::CreatePerspectiveOffCenter(-1, 3, -2, 1, 2, 10);
    // The rectangle is 4 wide and 3 high at distance 2, so the scales are 2 * 2 / 4 = 1 and 2 * 2
    // / 3. Its off-center position appears in the third row as (-1 + 3) / 4 = 0.5 and (-2 + 1) / 3
    // = -1/3.
    ExpectNear(p, {1, 0, 0, 0, 0, 4.0f / 3, 0, 0, 0.5f, -1.0f / 3, -1.25f, -1, 0, 0, -2.5f, 0});
    ExpectNear(Project({-1, -2, -2}, p), {-1, -1, 0});
    ExpectNear(Project({3, 1, -2}, p), {1, 1, 0});
    // The far corner is the near corner (3, 1) scaled by 10 / 2.
    ExpectNear(Project({15, 5, -10}, p), {1, 1, 1});
    // The symmetric frustum is the field-of-view projection.
    ExpectNear(Matrix4x4::CreatePerspectiveOffCenter(-2, 2, -1, 1, 1, 50),
               Matrix4x4::CreatePerspectiveFieldOfView(Pi / 2, 2, 1, 50));
    const Matrix4x4 endless = Matrix4x4::CreatePerspectiveOffCenter(-1, 1, -1, 1, 0.5f, Inf);
    EXPECT_EQ(endless.M33, -1);
    EXPECT_EQ(endless.M43, -0.5f);
}

TEST(Matrix4x4Tests, OrthographicOffCenterMapsTheBoxToTheUnitCube) {
    const Matrix4x4 o = Matrix4x4::CreateOrthographicOffCenter(0, 640, 360, 0, -1, 1);
    // The bottom is 360 and the top 0, so the y scale is 2 / (0 - 360) = -1/180 and y = 0 lands at
    // +1. The near plane -1 lies at z = +1, where depth is -0.5 + 0.5 = 0.
    ExpectNear(o, {1.0f / 320, 0, 0, 0, 0, -1.0f / 180, 0, 0, 0, 0, -0.5f, 0, -1, 1, 0.5f, 1});
    ExpectNear(Vector3::Transform({0, 0, 1}, o), {-1, 1, 0});
    ExpectNear(Vector3::Transform({640, 360, -1}, o), {1, -1, 1});
    ExpectNear(Vector3::Transform({320, 180, 0}, o), {0, 0, 0.5f});
}

TEST(Matrix4x4Tests, InvertGivesTheInverseOfARegularMatrix) {
    Matrix4x4 result;
    ASSERT_TRUE(Matrix4x4::Invert(Matrix4x4::Identity(), result));
    EXPECT_EQ(result, Matrix4x4::Identity());

    // Determinant -40; the inverse in exact fractions, worked out by cofactors in rationals.
    const Matrix4x4 m = {2, 0, 1, 3, 1, 3, 0, 2, 0, 1, 4, 1, 5, 2, 1, 6};
    ASSERT_TRUE(Matrix4x4::Invert(m, result));
    ExpectNear(result, {-1.375f, -0.625f, 0.125f, 0.875f,
                        -0.425f, 0.225f, 0.075f, 0.125f,
                        -0.225f, -0.175f, 0.275f, 0.125f,
                        1.325f, 0.475f, -0.175f, -0.625f});
    ExpectNear(m * result, Matrix4x4::Identity(), 1e-5f);

    const Matrix4x4 camera = Matrix4x4::CreateRotationY(0.7f) * Matrix4x4::CreateTranslation({3, -4, 5});
    ASSERT_TRUE(Matrix4x4::Invert(camera, result));
    ExpectNear(Vector3::Transform(Vector3::Transform({1, 2, 3}, camera), result), {1, 2, 3}, 1e-5f);

    // Just above the singular limit still inverts.
    ASSERT_TRUE(Matrix4x4::Invert(Matrix4x4::CreateScale(0.005f, 0.005f, 0.005f), result));
    // The determinant is 0.005 cubed, 1.25e-7, barely over 2^-23, which is about 1.19e-7.
    EXPECT_NEAR(result.M11, 200, 1e-3f);
}

TEST(Matrix4x4Tests, InvertOfASingularMatrixGivesNaNsAndFalse) {
    const std::vector<Matrix4x4> singular = {
        {1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16},  // a zero row
        Counting,                                                // rows in arithmetic progression
        Matrix4x4::CreateScale(0.004f, 0.004f, 0.004f),          // determinant 6.4e-8 < 2^-23
        Matrix4x4{},
    };
    for (const Matrix4x4& m : singular) {
        // Starting from the identity makes the NaN check fail if Invert returns false without
        // writing its output.
        Matrix4x4 result = Matrix4x4::Identity();
        EXPECT_FALSE(Matrix4x4::Invert(m, result));
        for (float e : Elements(result)) {
            EXPECT_TRUE(std::isnan(e));
        }
    }
}

} // namespace
} // namespace Qor
