/*
 * Checks a pie-wedge fill of 8-bit images by comparing whole destination buffers with predictions.
 * Filled prepares a 64 x 64 buffer of Before, has FillArc copy a uniform Source image into it
 * between two angles in radians, and returns the buffer, so a written pixel shows as Source. The
 * later tests call WrapAngle and EdgeStep directly for the numeric limits: angles beyond a turn,
 * NaN and steps too large for 32 bits.
 */
#include "game/hud/PieWedge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Qor::Game::Hud {
namespace {

// Neither index may be 0, because the fill skips source pixels of 0, and the two must differ or a
// written pixel would look untouched.
constexpr std::uint8_t Source = 5;
constexpr std::uint8_t Before = 1;

Formats::Texture Image(std::int32_t width, std::int32_t height, std::uint8_t index = Source) {
    Formats::Texture texture;
    texture.Width = width;
    texture.Height = height;
    texture.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), index);
    return texture;
}

// The pixels that the wedge wrote on a 64 x 64 image.
std::vector<std::uint8_t> Filled(float from, float to) {
    std::vector<std::uint8_t> destination(64 * 64, Before);
    FillArc(destination, Image(64, 64), from, to);
    return destination;
}

struct WedgeCase {
    std::string Name;
    float From;
    float To;
    std::function<bool(int row, int column)> Written;
};

TEST(PieWedgeTests, WedgesOfA64By64ImageFillTheirRowsAndColumns) {
    const std::vector<WedgeCase> cases = {
        {"UpperRightQuarter", 0, Pi / 2, [](int row, int column) { return row >= 1 && row <= 32 && column >= 32; }},
        {"WholeTurnAllButRowZero", 0, TwoPi, [](int row, int) { return row >= 1; }},
        {"EmptyWedge", 1, 1, [](int, int) { return false; }},
        {"BackwardsWedge", 5, 1, [](int, int) { return false; }},
    };
    for (const WedgeCase& c : cases) {
        const std::vector<std::uint8_t> pixels = Filled(c.From, c.To);
        int wrong = 0;
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 64; ++column) {
                const std::uint8_t expected = c.Written(row, column) ? Source : Before;
                wrong += pixels[static_cast<std::size_t>(row * 64 + column)] != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << c.Name;
    }
}

TEST(PieWedgeTests, AnglesBeyondATurnAreWrappedFirst) {
    EXPECT_NEAR(WrapAngle(7.0f), 0.7168145f, 1e-6f);
    EXPECT_NEAR(WrapAngle(-1.0f), TwoPi - 1, 1e-6f);
    // A full turn stays a full turn. If it became 0, a wedge from 0 to TwoPi would have equal ends
    // and draw nothing, as EmptyWedge shows.
    EXPECT_EQ(WrapAngle(TwoPi), TwoPi);
    EXPECT_EQ(WrapAngle(0), 0);
    const std::vector<std::uint8_t> wrapped = Filled(7.0f, 8.0f);
    EXPECT_EQ(wrapped, Filled(7.0f - TwoPi, 8.0f - TwoPi));
    EXPECT_NE(wrapped, Filled(1, 1)); // something was drawn
    // About 0.717 to 1.717: the row above the centre reaches from left of the centre column (past
    // the vertical), and row 20 stops well short of the right edge.
    EXPECT_EQ(wrapped[31 * 64 + 32], Source);
    EXPECT_EQ(wrapped[20 * 64 + 63], Before);
}

TEST(PieWedgeTests, TransparentSourcePixelsAndFlatImagesLeaveTheDestination) {
    Formats::Texture checker = Image(8, 8);
    // With an even width of 8, clearing the even indexes empties whole columns, so the parity of i
    // alone decides the expected value below.
    for (std::size_t i = 0; i < checker.Pixels.size(); i += 2) {
        checker.Pixels[i] = 0;
    }
    std::vector<std::uint8_t> destination(64, Before);
    FillArc(destination, checker, 0, TwoPi);
    for (std::size_t i = 8; i < destination.size(); ++i) { // row 0 is never reached
        EXPECT_EQ(destination[i], i % 2 == 0 ? Before : Source) << i;
    }

    // The buffer matches the 64 x 1 image in size, so a size check is not what protects it: the
    // only row is row 0.
    std::vector<std::uint8_t> flat(64, Before);
    FillArc(flat, Image(64, 1), 0, TwoPi);
    EXPECT_EQ(flat, std::vector<std::uint8_t>(64, Before));
}

TEST(PieWedgeTests, MismatchedSizesAndNonFiniteAnglesChangeNothing) {
    const std::vector<std::uint8_t> untouched(64 * 64, Before);
    std::vector<std::uint8_t> destination = untouched;
    FillArc(destination, Image(32, 32), 0, TwoPi); // a smaller source
    EXPECT_EQ(destination, untouched);
    std::vector<std::uint8_t> small(16, Before);
    FillArc(small, Image(64, 64), 0, TwoPi); // a larger source must not write past the buffer
    EXPECT_EQ(small, std::vector<std::uint8_t>(16, Before));

    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [from, to] : std::vector<std::pair<float, float>>{{0, infinity}, {-infinity, 1}, {nan, 2}, {0, nan}}) {
        EXPECT_EQ(Filled(from, to), untouched) << from << " -> " << to;
    }
}

TEST(PieWedgeTests, HugeAnglesReturnWrappedByWholeTurns) {
    // Floats near 1e20 lie about 8.8e12 apart, so subtracting one turn at a time would never
    // change the value and such a loop would not end.
    const float huge = 1e20f;
    const float wrapped = WrapAngle(huge);
    EXPECT_GE(wrapped, 0);
    EXPECT_LE(wrapped, TwoPi);
    EXPECT_EQ(wrapped, std::fmod(huge, TwoPi));
    // fmod keeps the sign of the dividend, so a negative remainder needs one added turn.
    EXPECT_EQ(WrapAngle(-huge), std::fmod(-huge, TwoPi) + TwoPi);
    Filled(0, huge); // returns
}

TEST(PieWedgeTests, EdgeStepsAreVerticalAlongTheRowOrTheCotangentAndSaturate) {
    EXPECT_EQ(EdgeStep(Pi / 2, 64), 0);
    // The cotangent is infinite here, so the step becomes the width in 1/65536 columns.
    EXPECT_EQ(EdgeStep(0, 64), 64 * 65536);
    EXPECT_EQ(EdgeStep(Pi, 64), -64 * 65536);
    EXPECT_NEAR(EdgeStep(Pi / 4, 64), 65536, 1); // 65536 / tan(pi / 4) truncated
    EXPECT_NEAR(EdgeStep(3 * Pi / 4, 64), -65536, 1);
    EXPECT_EQ(EdgeStep(std::numeric_limits<float>::quiet_NaN(), 64), 0);
    // 40000 * 65536 = 2621440000 exceeds the 32-bit maximum of 2147483647, so the step saturates.
    EXPECT_EQ(EdgeStep(0, 40000), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(EdgeStep(Pi, 40000), std::numeric_limits<std::int32_t>::min());
    // The width does not cap a small non-zero angle: 65536 / 0.0001 = 655360000, far above 64 *
    // 65536 = 4194304. Floats of this size are 64 apart, hence the wide tolerance.
    EXPECT_NEAR(EdgeStep(1e-4f, 64), 655360000, 256);
}

TEST(PieWedgeTests, WideImagesStepWithoutOverflow) {
    std::vector<std::uint8_t> destination(40000 * 4, Before);
    FillArc(destination, Image(40000, 4), 0, TwoPi);
    EXPECT_EQ(std::count(destination.begin(), destination.end(), Source), 40000 * 3);
}

} // namespace
} // namespace Qor::Game::Hud
