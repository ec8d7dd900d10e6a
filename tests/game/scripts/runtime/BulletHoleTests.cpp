/*
 * Stamps bullet holes into the wall texture of a target and checks the result texel by texel. The
 * rig places a shot on a known spot of the model, StampBulletHole turns it into texture
 * coordinates, and the texture hook hands the changed texture back to the rig. Stamping works on a
 * copy that later look-ups return, so the decoded texture stays as loaded. The last two tests call
 * the static helpers for stamping and triangle weights on their own, without a level.
 */
#include "RuntimeRig.h"

#include "fixtures/RuntimeFeatureLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace Qor::Game::Scripts::RuntimeTests {
namespace {

// Each image uses its own texel value, so a single texel tells whether the wall, the hole or the
// clean hole is there.
constexpr std::uint8_t kWallTexel = 1;
constexpr std::uint8_t kHoleTexel = 9;
constexpr std::uint8_t kCleanHoleTexel = 5;

// A target in HALL whose last shot struck its wall triangle where the texture coordinates are
// (1, 1); the texture hook records what it is handed.
struct HoleRig : RuntimeRig {
    HoleRig() : RuntimeRig(Tests::RuntimeFeatureLevel()) {
        auto controller = Runtime->ArenaStateOf("HALL")->Controller;
        Target = Runtime->SpawnObject(*controller, "TARGET", {20, 30, 0}, 0, -1, 0, 0);
        // Parts count from 1 here: 0, -1 and 2 leave no hole in the tests below.
        Target->ShotPart = 1;
        Target->ShotPoint = Target->Position + Vector3{4.5f, -1, 1};
        // The pointer is kept to compare identity, while the pixels are copied to hold the state
        // at the latest stamp. The hook captures this, so the rig must stay where it was built.
        Runtime->OnTextureChanged = [this](const Formats::Texture& texture) {
            Changed.push_back(&texture);
            Pixels = texture.Pixels;
        };
    }

    std::uint8_t Texel(std::int32_t x, std::int32_t y) const {
        // Texels are stored row by row, and at() throws for a position past the end of the pixels.
        return Pixels.at(static_cast<std::size_t>(y * Tests::WallSize + x));
    }

    std::shared_ptr<Objects::QorObject> Target;
    std::vector<const Formats::Texture*> Changed;
    Formats::ByteVector Pixels;
};

TEST(BulletHoleTests, AHoleWrapsRoundTheTextureEdgeIntoTheSessionsCopy) {
    HoleRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    // Fetched before the stamp, since afterwards the same look-up returns the copy.
    const auto original = runtime.FindArenaTexture("HALL", "WALL");
    ASSERT_TRUE(original);
    runtime.StampBulletHole(*rig.Target);

    ASSERT_EQ(rig.Changed.size(), 1u);
    EXPECT_NE(rig.Changed[0], original.get()) << "the hook sees the copy";
    EXPECT_EQ(runtime.FindArenaTexture("HALL", "WALL").get(), rig.Changed[0]) << "the look-up gives the copy";
    EXPECT_EQ(rig.Changed[0]->Name, "WALL");
    EXPECT_TRUE(std::all_of(original->Pixels.begin(), original->Pixels.end(),
                            [](std::uint8_t texel) { return texel == kWallTexel; }))
        << "the decoded texture is unchanged";

    // The 5 x 5 image centred at (1, 1) covers columns and rows 63, 0, 1, 2, 3; its corners
    // are transparent.
    const std::set<std::int32_t> covered = {63, 0, 1, 2, 3};
    const std::set<std::pair<std::int32_t, std::int32_t>> corners = {{63, 63}, {3, 63}, {63, 3}, {3, 3}};
    std::size_t holes = 0;
    for (std::int32_t y = 0; y < Tests::WallSize; ++y) {
        for (std::int32_t x = 0; x < Tests::WallSize; ++x) {
            const bool inside = covered.contains(x) && covered.contains(y) && !corners.contains({x, y});
            EXPECT_EQ(rig.Texel(x, y), inside ? kHoleTexel : kWallTexel) << x << ", " << y;
            holes += inside ? 1 : 0;
        }
    }
    // 25 covered texels less the 4 transparent corners.
    EXPECT_EQ(holes, 21u);

    // A second hole goes into the same copy.
    rig.Target->ShotPoint = rig.Target->Position + Vector3{4.5f + 2, -1, 1 + 2};
    runtime.StampBulletHole(*rig.Target);
    ASSERT_EQ(rig.Changed.size(), 2u);
    EXPECT_EQ(rig.Changed[1], rig.Changed[0]);
    // The shot moved by 2 along x and 2 along z, which shifts the centre by 4 columns and 2 rows,
    // from (1, 1) to (5, 3).
    EXPECT_EQ(rig.Texel(5, 3), kHoleTexel) << "centred at (5, 3)";
    EXPECT_EQ(rig.Texel(1, 1), kHoleTexel) << "the first hole stays";
}

TEST(BulletHoleTests, WithGoreOffTheCleanImageIsUsed) {
    HoleRig rig;
    rig.Runtime->Option = 0;
    rig.Runtime->StampBulletHole(*rig.Target);
    ASSERT_EQ(rig.Changed.size(), 1u);
    EXPECT_EQ(rig.Texel(1, 1), kCleanHoleTexel);
    // The other hole image does cover (0, 0), as the first test shows, so this also tells the two
    // images apart.
    EXPECT_EQ(rig.Texel(0, 0), kWallTexel);
}

TEST(BulletHoleTests, NoPartNoVisibleVerticesOrNoTexturedTriangleLeaveNoHole) {
    HoleRig rig;
    ScriptRuntime& runtime = *rig.Runtime;
    for (std::int32_t part : {0, 2, -1}) {
        rig.Target->ShotPart = part;
        runtime.StampBulletHole(*rig.Target);
    }
    rig.Target->ShotPart = 1;
    // HiddenParts is a bit mask from bit 0, so the value 1 hides part 1, the one that was shot.
    rig.Target->HiddenParts = 1;
    runtime.StampBulletHole(*rig.Target);
    rig.Target->HiddenParts = 0;
    // Outside the level's arenas only the level's shared textures count, and they have no wall.
    rig.Target->Arena = "NOWHERE";
    runtime.StampBulletHole(*rig.Target);
    EXPECT_TRUE(rig.Changed.empty());
    // A shot that marks nothing must not leave an unused copy behind either.
    EXPECT_TRUE(runtime.StampedTextures.empty());

    // Every arena of the level finds HALL's texture; nearest to the colour-only triangle, the
    // shot still marks the wall.
    rig.Target->Arena = "CAVE";
    rig.Target->ShotPoint = rig.Target->Position + Vector3{1, -1, 1};
    runtime.StampBulletHole(*rig.Target);
    EXPECT_EQ(rig.Changed.size(), 1u);
}

TEST(BulletHoleTests, TheShotPointIsTurnedAndScaledIntoTheModel) {
    HoleRig rig;
    rig.Target->Yaw = 90;
    rig.Target->Scale = 2;
    // Local (4.5, -1, 1) scaled by 2 and turned by 90 degrees.
    rig.Target->ShotPoint = rig.Target->Position + Vector3{2, 9, 2};
    // Scaling gives (9, -2, 2), and the quarter turn takes (x, y) to (-y, x), which makes (2, 9,
    // 2). The stamp has to undo both to land on (1, 1) again.
    rig.Runtime->StampBulletHole(*rig.Target);
    ASSERT_EQ(rig.Changed.size(), 1u);
    EXPECT_EQ(rig.Texel(1, 1), kHoleTexel);
    // The hole reaches column and row 3, so (4, 4) lies just outside: the object's scale does not
    // enlarge the hole.
    EXPECT_EQ(rig.Texel(4, 4), kWallTexel);
}

TEST(BulletHoleTests, StampingLeavesTexturesWithoutTexelsAlone) {
    Formats::Texture empty;
    empty.Width = 0;
    empty.Height = 4;
    Formats::Texture hole;
    hole.Width = 1;
    hole.Height = 1;
    hole.Pixels = {3};
    // With a width of 0 there is no column to wrap into, so the stamp must leave before touching
    // any texel.
    ScriptRuntime::StampTexture(empty, 1, 1, hole);
    EXPECT_TRUE(empty.Pixels.empty());

    Formats::Texture small;
    small.Width = 2;
    small.Height = 2;
    small.Pixels = {1, 1, 1, 1};
    // The huge v saturates at the largest integer, which is odd and so wraps to row 1 of 2; row 1,
    // column 0 is index 2.
    ScriptRuntime::StampTexture(small, std::nanf(""), 1e20f, hole);
    EXPECT_EQ(small.Pixels, (Formats::ByteVector{1, 1, 3, 1})) << "NaN is column 0; a huge v saturates and wraps";
}

TEST(BulletHoleTests, WeightsAreClampedAndSumToOne) {
    const Vector3 a{0, 0, 0};
    const Vector3 b{4, 0, 0};
    const Vector3 c{0, 4, 0};
    struct Case {
        Vector3 Point;
        ScriptRuntime::Weights Expected;
    };
    // At (4, 4) the raw weights are -1, 1 and 1; the negative one becomes 0 and the other two are
    // scaled to 0.5 each. At (8, 0) they are -1, 2 and 0, which ends as 0, 1, 0.
    const Case cases[] = {
        {{1, 1, 0}, {0.5f, 0.25f, 0.25f}},
        {{0, 0, 0}, {1, 0, 0}},
        {{8, 0, 0}, {0, 1, 0}},
        {{-4, -4, 0}, {1, 0, 0}},
        {{4, 4, 0}, {0, 0.5f, 0.5f}},
    };
    for (const Case& k : cases) {
        const auto w = ScriptRuntime::TriangleWeights(k.Point, a, b, c);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(w[i], k.Expected[i], 1e-6f) << k.Point.X << ", " << k.Point.Y << " weight " << i;
        }
    }
}

} // namespace
} // namespace Qor::Game::Scripts::RuntimeTests
