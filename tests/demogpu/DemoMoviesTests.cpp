// The program on the demo campaign's pictures between the levels: the intro splash before the
// main menu, the first slide after the title movie, the closing movie after the end movie and
// the score page with its spinning heads, each caught in a frame at a fixed game time and held
// against its golden picture. Every folder the program touches is in the test's tree; the demo
// itself is shared and only read.

#include "formats/geometry/TextureArchive.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Texture.h"
#include "game/menu/HeadsView.h"
#include "runtime/io/Directory.h"

#include "demo/DemoData.h"
#include "demogpu/DemoProgramTree.h"
#include "gpu/GoldenPicture.h"
#include "gpu/ProgramProcess.h"

#include "fixtures/PilImage.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace Qor {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

class DemoMoviesTests : public Tests::DemoProgramTree {
protected:
    // The frame at the given game time, ten steps a second whatever the machine.
    Tests::PilImage Shot(std::vector<std::string> arguments, const std::string& wait) {
        arguments.insert(arguments.end(), {"--size=640x480", "--fps=10", "--screenshot=shot.bmp", "--wait=" + wait});
        const Tests::ProgramResult result = Run(arguments);
        EXPECT_TRUE(result.Ended) << result.Out << result.Error;
        EXPECT_EQ(result.Code, 0u) << result.Out << result.Error;
        EXPECT_EQ(result.Error, "");
        Out = result.Out;
        return Picture("shot.bmp");
    }

    std::string Out;
};

struct PictureFacts {
    double LitShare = 0; // of the pixels with a channel of 16 or more
    std::size_t Colours = 0;
};

PictureFacts Facts(const Tests::PilImage& image) {
    PictureFacts facts;
    std::set<Rgb> colours;
    std::size_t lit = 0;
    for (std::size_t i = 0; i + 2 < image.Rgb.size(); i += 3) {
        const Rgb pixel{image.Rgb[i], image.Rgb[i + 1], image.Rgb[i + 2]};
        colours.insert(pixel);
        lit += std::max({pixel[0], pixel[1], pixel[2]}) >= 16 ? 1 : 0;
    }
    facts.LitShare = static_cast<double>(lit) / static_cast<double>(image.Width * image.Height);
    facts.Colours = colours.size();
    return facts;
}

struct PictureCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Wait;
    const char* Golden;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.Name; }

class DemoPictureTests : public DemoMoviesTests, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(DemoPictureTests, FrameShowsThePictureOverMostOfTheWindowInManyColours) {
    const PictureCase& c = GetParam();
    const Tests::PilImage image = Shot(c.Arguments, c.Wait);
    ASSERT_TRUE(image.Ok) << image.Output << Out;
    const PictureFacts facts = Facts(image);
    EXPECT_GE(facts.LitShare, 0.2);
    EXPECT_GE(facts.Colours, 50u);
    Tests::ExpectGoldenPicture(image, c.Golden, 8, image.Width * image.Height / 200);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DemoPictureTests,
    testing::Values(
        // One second into the hold of the night palette.
        PictureCase{"IntroSplash", {"--menu", "--splash"}, "2", "demo_splash"},
        // After the cross-fade of seconds 4 to 6, in the hold of the dawn palette.
        PictureCase{"IntroSplashAtDawn", {"--menu", "--splash"}, "7", "demo_splash_dawn"},
        // The title movie is over after 1.6 s; the first slide follows five seconds later.
        PictureCase{"FirstSlide", {"--menu"}, "8", "demo_slide"},
        // The end movie is over after 2.6 s; 1.4 s into the closing movie the ship climbs.
        PictureCase{"ClosingMovie", {"--end"}, "4", "demo_closing_movie"}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.Name); });

// The head's skin colours as the score page draws them: the texture's indices in the head's
// palette, which the screen keeps from colour 64 on.
std::set<Rgb> SkinColours() {
    const auto stats = Formats::Bni::Load(Tests::DemoFile("MISC/STATS.BNI"));
    const auto rgb = stats->GetBytes(Game::Menu::HeadsView::PaletteEntry);
    const auto textures = Formats::TextureArchive::Load(Tests::DemoFile(Game::Menu::HeadsView::TextureFile), false);
    std::shared_ptr<const Formats::Texture> skin;
    EXPECT_TRUE(textures->Textures.TryGetValue("XGSKIN", skin));
    std::set<Rgb> colours;
    for (const std::uint8_t i : std::set<std::uint8_t>(skin->Pixels.begin(), skin->Pixels.end())) {
        colours.insert({rgb[i * 3u], rgb[i * 3u + 1], rgb[i * 3u + 2]});
    }
    return colours;
}

TEST_F(DemoMoviesTests, ScorePageShowsAHeadForEachHeadShotUnderItsBars) {
    // Ten shots with five hits, no sniper shot, three kills of four enemies and seven head shots:
    // the bars have counted after about 15 s, then one head comes each second.
    const Tests::PilImage image = Shot({"--stats=7", "--phase=1", "--counts=10,5,0,0,3,4,7"}, "25");
    ASSERT_TRUE(image.Ok) << image.Output << Out;
    EXPECT_NE(Out.find("Dirir-I-raviz: 10/10, 50/100, 0/0, 0/100, 3/4, heads 7"), std::string::npos) << Out;
    // The page is black but for its texts, bars and heads, by design: the heads are looked for
    // in their rows below the bars.
    const std::set<Rgb> skin = SkinColours();
    std::size_t heads = 0;
    for (int y = image.Height * 3 / 5; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const std::vector<std::uint8_t> p = image.At(x, y);
            heads += std::any_of(skin.begin(), skin.end(), [&](const Rgb& c) {
                return std::abs(c[0] - p[0]) <= 6 && std::abs(c[1] - p[1]) <= 6 && std::abs(c[2] - p[2]) <= 6;
            }) ? 1 : 0;
        }
    }
    EXPECT_GE(heads, 7u * 600) << "seven heads of the skin's colours";
    Tests::ExpectGoldenPicture(image, "demo_score_heads", 8, image.Width * image.Height / 200);
}

} // namespace
} // namespace Qor
