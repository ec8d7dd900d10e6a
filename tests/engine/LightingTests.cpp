/*
 * Checks the light data of the enhanced renderer with plain numbers and small arenas built by the
 * fixtures. The LightSet tests follow lights from Add, which filters and caps them, to Nearest,
 * which ranks them around a point. The SunMatrix tests check that the shadow square moves in whole
 * texels. The AreaLight tests go from palette colours and triangles to the sun, sky, ground and
 * exposure of an area, with the ceiling test deciding between outdoor and indoor. The last tests
 * cover target sizes and the choice of sample count.
 */
#include "fixtures/AreaLightFixtures.h"

#include "engine/render/AreaLight.h"
#include "engine/render/EnhancedTargets.h"
#include "engine/render/LightSet.h"
#include "engine/render/SunMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Qor::Engine::Render {
namespace {

constexpr float Tolerance = 1e-5f;

// Compares component by component. A failure is reported at these lines and not at the caller, so
// loops need a SCOPED_TRACE to show which case failed.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = Tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// A white light on the x axis; its x tells the lights apart when their order is checked.
Light At(float x, float radius = 1) {
    return {{x, 0, 0}, {1, 1, 1}, radius};
}

TEST(LightSetTests, KeepsTheFirstSixtyFourInGatheringOrder) {
    LightSet set;
    for (int i = 0; i < 70; ++i) {
        set.Add(At(static_cast<float>(i)));
    }
    ASSERT_EQ(set.Size(), LightSet::Capacity);
    // Lights 64 to 69 are dropped. If the newest pushed out the oldest, the first entry would be
    // At(6).
    EXPECT_EQ(set[0], At(0));
    EXPECT_EQ(set[63], At(63));
    set.Clear();
    EXPECT_EQ(set.Size(), 0);
}

TEST(LightSetTests, EmptyLightsAreNeverAddedButNotANumberCounts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Render::Light Value;
        bool Added;
    };
    // A light is dropped when its radius is zero or less, or its colour is all zero, where -0.0
    // equals zero. Not-a-number fails each such comparison and gets in, so turning the test round
    // to "keep if greater than zero" would change the last case.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 1, 1}, 0}, false},
        {{{0, 0, 0}, {1, 1, 1}, -2}, false},
        {{{0, 0, 0}, {0, 0, 0}, 5}, false},
        {{{0, 0, 0}, {-0.0f, 0, 0}, 5}, false},
        {{{0, 0, 0}, {0, 0, 0.001f}, 5}, true},
        {{{0, 0, 0}, {nan, 0, 0}, 5}, true},
        {{{0, 0, 0}, {1, 1, 1}, nan}, true},
    };
    for (const Case& c : cases) {
        LightSet set;
        set.Add(c.Value);
        EXPECT_EQ(set.Size(), c.Added ? 1 : 0) << c.Value.Radius << " " << c.Value.Colour.X;
    }
}

TEST(LightSetTests, NearestOrdersByDistanceLessRadiusAndTiesKeepTheFirst) {
    LightSet set;
    set.Add(At(10, 1));  // score 9
    set.Add(At(-6, 2));  // score 4, tie with the next
    set.Add(At(5, 1));   // score 4
    set.Add(At(20, 19)); // score 1
    // The size of the output is the limit. With three places for four lights, the one with score 9
    // is left out.
    std::vector<Light> out(3);
    ASSERT_EQ(set.Nearest({0, 0, 0}, out), 3);
    EXPECT_EQ(out[0], At(20, 19));
    EXPECT_EQ(out[1], At(-6, 2));
    EXPECT_EQ(out[2], At(5, 1));

    std::vector<Light> all(16);
    EXPECT_EQ(set.Nearest({0, 0, 0}, all), 4);
    EXPECT_EQ(all[3], At(10, 1));
}

TEST(LightSetTests, NearestLeavesOutLightsThatCannotBePlaced) {
    LightSet set;
    // Add accepts this light and the not-a-number one below, but their distance less radius is
    // infinite or not a number. Nearest has to skip them, as such scores cannot be ordered against
    // real ones.
    set.Add({{std::numeric_limits<float>::infinity(), 0, 0}, {1, 1, 1}, 1});
    set.Add(At(3));
    set.Add({{0, 0, 0}, {1, 1, 1}, std::numeric_limits<float>::quiet_NaN()});
    std::vector<Light> out(16);
    ASSERT_EQ(set.Nearest({0, 0, 0}, out), 1);
    EXPECT_EQ(out[0], At(3));
}

TEST(SunMatrixTests, ShadowSquareMovesInWholeTexels) {
    const Vector3 sun = Lighting::SunDirection();
    // The square reaches 300 units to each side of its centre, so 600 units are spread over 2048
    // texels, about 0.293 each.
    const float texel = 600.0f / 2048.0f;
    // The light's x axis in world space is the first column of its view.
    Matrix4x4 view = Matrix4x4::CreateLookAt({0, 0, 0}, Vector3::Normalize(sun), {0, 0, 1});
    Vector3 right{view.M11, view.M21, view.M31};
    Vector3 upAxis{view.M12, view.M22, view.M32};
    Vector3 centre{1000, -2000, 50};
    // Start from a centre in the middle of a texel so that small moves stay inside it.
    Vector3 q = Vector3::Transform(centre, view);
    centre += right * ((std::nearbyint(q.X / texel) * texel) - q.X) + upAxis * ((std::nearbyint(q.Y / texel) * texel) - q.Y);
    Matrix4x4 base = SunMatrix(sun, centre, 300, 2048);

    // A shift of 0.3 texel rounds back to the same grid position, so the translation must be
    // identical and not merely close. Shadow edges would shimmer if it followed such small moves.
    EXPECT_EQ(SunMatrix(sun, centre + right * (0.3f * texel) + upAxis * (-0.3f * texel), 300, 2048).M41, base.M41);
    // The square's centre lands on the snapped centre: clip (0, 0).
    Vector3 clip = Vector3::Transform(centre, base);
    EXPECT_NEAR(clip.X, 0, 1e-3f);
    EXPECT_NEAR(clip.Y, 0, 1e-3f);
    EXPECT_GE(clip.Z, 0.0f);
    EXPECT_LE(clip.Z, 1.0f);

    // One texel along the light's x or y moves a fixed point by one texel (2/2048 in clip).
    Vector3 fixed{1100, -1900, 0};
    for (Vector3 axis : {right, upAxis}) {
        for (int steps : {1, 3}) {
            // Clip space spans 2 units over the 600 of the square, so one texel is 2/2048, about
            // 0.00098, and three are 0.0029. The tolerance of 0.0002 is small enough to notice a
            // missing step.
            Matrix4x4 moved = SunMatrix(sun, centre + axis * (texel * static_cast<float>(steps)), 300, 2048);
            Vector3 before = Vector3::Transform(fixed, base);
            Vector3 after = Vector3::Transform(fixed, moved);
            // The square moves forward along the axis, so the fixed point moves back in clip
            // space; before minus after is positive.
            float shift = axis == right ? before.X - after.X : before.Y - after.Y;
            EXPECT_NEAR(shift, 2.0f * static_cast<float>(steps) / 2048.0f, 2e-4f);
        }
    }
}

TEST(SunMatrixTests, StraightDownLightUsesTheYAxisAsUp) {
    // The light is parallel to the usual up vector (0, 0, 1), whose cross product with it is zero;
    // normalising that would fill the matrix with not-a-number.
    Matrix4x4 m = SunMatrix({0, 0, -1}, {0, 0, 0}, 100, 1024);
    Vector3 p = Vector3::Transform({50, 0, 0}, m);
    EXPECT_FALSE(std::isnan(p.X));
    // 50 units of an extent of 100 are 0.5 in clip space. The sum of both axes leaves open which
    // one the point falls on and its sign.
    EXPECT_NEAR(std::fabs(p.X) + std::fabs(p.Y), 0.5f, 1e-4f);
}

TEST(AreaLightTests, SunDirectionIsHeadingThirtyFiveElevationMinusFiftyFive) {
    // With elevation -55, Z is -sin 55 = -0.819 and the level part is cos 55 = 0.574. Heading 35
    // splits that into X = -0.574 * sin 35 = -0.329 and Y = 0.574 * cos 35 = 0.470.
    ExpectNear(Lighting::SunDirection(), {-0.32898998f, 0.46984631f, -0.81915206f}, 1e-7f);
    EXPECT_NEAR(Lighting::SunDirection().Length(), 1.0f, 1e-6f);
}

TEST(AreaLightTests, FloorUnderASkyIsOutdoorWithItsSunAndShadows) {
    auto dti = Tests::SkyDti({{200, 150, 100}, {50, 100, 50}, {255, 255, 255}}, 1, 2, 3);
    AreaLight light = BuildAreaLight(*dti, *Tests::FloorArena("FLOOR"));
    ExpectNear(light.SunColour, {1.1611032f, 0.9683160f, 0.8394715f});
    ExpectNear(light.SkyColour, {0.7159943f, 0.5771875f, 0.4844195f});
    ExpectNear(light.GroundColour, {0.2744036f, 0.3801033f, 0.2744036f});
    // Sun and sky have luminance 1 and 0.6 here, and the floor faces the sun by 0.819: 1.15 / (0.7
    // * 0.819 * 1 + 0.6) = 0.980.
    EXPECT_NEAR(light.Exposure, 0.9800526f, Tolerance);
    EXPECT_EQ(light.Shadows, 1);
    EXPECT_EQ(light.SunDirection, Lighting::SunDirection());
    EXPECT_EQ(light.ShadowExtent, 300.0f);
    EXPECT_EQ(light.Glow, 0.0f);
    // Haze is the palette colour over 255, without the 2.2 power that the sky averages use.
    ExpectNear(light.HazeColour, {50 / 255.0f, 100 / 255.0f, 50 / 255.0f}, 1e-7f);
    EXPECT_EQ(light.Reserved, 1.0f);
    EXPECT_EQ(light.HazeDensity, 0.0002f);
}

TEST(AreaLightTests, BoxedRoomIsIndoorLitFromTheLowerSky) {
    auto dti = Tests::SkyDti({{200, 150, 100}, {50, 100, 50}}, 1, 2, 1);
    AreaLight light = BuildAreaLight(*dti, *Tests::BoxedRoom("ROOM"));
    EXPECT_EQ(light.Shadows, 0);
    EXPECT_EQ(light.SunColour, Vector3::Zero());
    // Tint of the lower colour at 0.15: 0.85 + 0.15 c / L, L its luminance.
    Vector3 g = Lighting::SkyAverages(*dti).Lower;
    float l = 0.2126f * g.X + 0.7152f * g.Y + 0.0722f * g.Z;
    Vector3 tint = Vector3::One() * 0.85f + g * (0.15f / l);
    ExpectNear(light.SkyColour, tint);
    ExpectNear(light.GroundColour, tint * 0.7f);
    // A tint has luminance 1, and with no sun the exposure meets half sky and half ground.
    EXPECT_NEAR(light.Exposure, 1.15f / 0.85f, Tolerance);
}

TEST(AreaLightTests, CeilingTestCountsOnlyTheTrianglesThatStand) {
    auto floor = Tests::FloorArena("A");
    EXPECT_FALSE(Lighting::HasCeiling(*floor));
    // A ceiling of half the floor's area makes it indoor.
    auto half = Tests::FloorArena("B");
    Tests::AddTriangle(*half, {0, 0, 5}, {10, 0, 5}, {10, 10, 5});
    EXPECT_TRUE(Lighting::HasCeiling(*half));
    // A marked triangle, one left out by the skip flags and one without area do not count.
    auto skipped = Tests::FloorArena("C");
    Tests::AddTriangle(*skipped, {0, 0, 5}, {100, 0, 5}, {100, 100, 5}, 0, true);
    Tests::AddLevelSquare(*skipped, 10, 5, false, 0x4);
    Tests::AddTriangle(*skipped, {0, 0, 5}, {1, 0, 5}, {2, 0, 5});
    // One shared bit is enough to skip: 0x4 & 0x6 is not zero. With the mask at 0 the square
    // counts again and cancels the floor, so the mean normal drops from 1 to 0, while the marked
    // triangle stays out.
    skipped->SkipFlags = 0x6;
    EXPECT_FALSE(Lighting::HasCeiling(*skipped));
    EXPECT_NEAR(Lighting::MeanNormalZ(*skipped), 1.0f, Tolerance);
    skipped->SkipFlags = 0;
    EXPECT_TRUE(Lighting::HasCeiling(*skipped));
    EXPECT_NEAR(Lighting::MeanNormalZ(*skipped), 0.0f, Tolerance);
    // Corners outside the vertex list, and a palette index outside the palette, read as nothing.
    auto broken = Tests::FloorArena("D");
    Tests::AddTriangle(*broken, {0, 0, 5}, {100, 0, 5}, {100, 100, 5});
    // This triangle is far larger than the floor and would make the arena indoor if its bad corner
    // were not noticed.
    broken->Indices.back() = 99;
    broken->Indices.push_back(0); // a stray index without its triangle
    EXPECT_FALSE(Lighting::HasCeiling(*broken));
    auto dti = Tests::SkyDti({{10, 10, 10}}, 1, 1, 1);
    dti->BottomColour = 300;
    // Leaves no sky rows below the horizon, so the lower average falls back on the bottom colour,
    // which is outside the palette and reads as black.
    dti->HorizonRow = 4;
    AreaLight light = BuildAreaLight(*dti, *broken);
    EXPECT_EQ(light.HazeColour, Vector3::Zero());
    EXPECT_EQ(Lighting::SkyAverages(*dti).Lower, Vector3::Zero());
    // No triangles: no ceiling, no mean normal, no facing.
    Formats::Arena empty;
    EXPECT_FALSE(Lighting::HasCeiling(empty));
    EXPECT_EQ(Lighting::MeanNormalZ(empty), 0.0f);
    EXPECT_EQ(Lighting::SunFacing(empty, Lighting::SunDirection()), 0.0f);
    EXPECT_NEAR(Lighting::SunFacing(*floor, Lighting::SunDirection()), 0.81915206f, Tolerance);
}

TEST(AreaLightTests, BlackSkyTintsToWhite) {
    auto dti = Tests::SkyDti({{0, 0, 0}}, 1, 1, 1);
    AreaLight light = BuildAreaLight(*dti, *Tests::FloorArena("F"));
    // The luminance is nearly zero, so the tint is white instead of a division by almost nothing.
    ExpectNear(Lighting::Tint({0, 0, 0.0001f}, 0.3f), Vector3::One());
    // Luminance 0: k = 0.4, so the sun is 0.4 white, the sky 0.6 and the ground 0.35.
    ExpectNear(light.SunColour, Vector3::One() * 0.4f);
    ExpectNear(light.SkyColour, Vector3::One() * 0.6f);
    ExpectNear(light.GroundColour, Vector3::One() * 0.35f);
    EXPECT_NEAR(light.Exposure, 1.15f / (0.7f * 0.81915206f * 0.4f + 0.6f), Tolerance);
}

// Palette bytes to linear light with a plain 2.2 power: 255 gives 1 and 100 gives about 0.128.
Vector3 Linear(float r, float g, float b) {
    return {std::pow(r / 255.0f, 2.2f), std::pow(g / 255.0f, 2.2f), std::pow(b / 255.0f, 2.2f)};
}

TEST(AreaLightTests, SkyBandsAtTheEdgesOfThePanoramaTakeTheFixedColours) {
    auto dti = Tests::SkyDti({{200, 150, 100}, {50, 100, 50}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}}, 1, 2, 3);
    // The fixture's colours count from 1, so 4 is red and 5 is blue.
    dti->TopColour = 4;
    dti->BottomColour = 5;
    // The columns past the wrap (index 3, white) never count.
    const Vector3 upper = Linear(200, 150, 100);
    const Vector3 lower = Linear(50, 100, 50);
    const Vector3 both = (upper + lower) * 0.5f;
    struct Case {
        std::int32_t HorizonRow;
        Vector3 Upper;
        Vector3 Lower;
    };
    // The panorama has four rows, two of each colour. At horizon 1 one upper and two lower rows
    // lie below it, hence the division by 3. At 0 or less nothing lies above, and at 4 or more
    // nothing below, so that side takes the fixed colour and the other averages all four rows.
    const Case cases[] = {
        {2, upper, lower},          {0, {1, 0, 0}, both}, {-3, {1, 0, 0}, both},
        {4, both, {0, 0, 1}},       {9, both, {0, 0, 1}}, {1, upper, (upper + lower * 2) / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HorizonRow);
        dti->HorizonRow = c.HorizonRow;
        Lighting::SkyBands bands = Lighting::SkyAverages(*dti);
        ExpectNear(bands.Upper, c.Upper);
        ExpectNear(bands.Lower, c.Lower);
    }
}

TEST(EnhancedTargetTests, SizesOfTheOffScreenTargets) {
    // Levels come from halving the shorter side down to 1, at most 6: 20, 10, 5, 2, 1 makes 5 for
    // 40 x 20.
    EXPECT_EQ(SceneColourLevels(1920, 1080), 6);
    EXPECT_EQ(SceneColourLevels(40, 20), 5);
    EXPECT_EQ(SceneColourLevels(1, 1), 1);
    EXPECT_EQ(SceneColourLevels(64, 48), 6);
    EXPECT_EQ(SceneColourLevels(31, 100), 5);
    // Halving rounds up, (1919 + 1) / 2 = 960, which also keeps a 1 x 1 target from becoming
    // empty.
    EXPECT_EQ(OcclusionSize(1919, 1079, Quality::Mobile), (TargetSize{960, 540}));
    EXPECT_EQ(OcclusionSize(1919, 1079, Quality::Full), (TargetSize{1919, 1079}));
    EXPECT_EQ(OcclusionSize(1, 1, Quality::Mobile), (TargetSize{1, 1}));
    EXPECT_EQ(ShadowMapSize(Quality::Full), 2048);
    EXPECT_EQ(ShadowMapSize(Quality::Mobile), 1024);
}

TEST(EnhancedTargetTests, SampleCountHalvesUntilTheDeviceSupportsIt) {
    struct Case {
        std::int32_t Antialiasing;
        std::vector<std::int32_t> Supported;
        std::int32_t Expected;
        std::vector<std::int32_t> Asked;
    };
    // Setting 2 starts at 4 samples and setting 1 at 2; other values mean 1. One sample is never
    // asked about, and the search does not go up: setting 1 with only 4 supported gives 1.
    const Case cases[] = {
        {2, {4, 2}, 4, {4}},     {2, {2}, 2, {4, 2}},  {2, {}, 1, {4, 2}}, {1, {2, 4}, 2, {2}},
        {1, {4}, 1, {2}},        {0, {2, 4}, 1, {}},   {3, {2, 4}, 1, {}}, {-1, {2, 4}, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> asked;
        std::int32_t chosen = ChooseSampleCount(c.Antialiasing, [&](std::int32_t samples) {
            asked.push_back(samples);
            return std::find(c.Supported.begin(), c.Supported.end(), samples) != c.Supported.end();
        });
        EXPECT_EQ(chosen, c.Expected) << c.Antialiasing;
        EXPECT_EQ(asked, c.Asked) << c.Antialiasing;
    }
}

} // namespace
} // namespace Qor::Engine::Render
