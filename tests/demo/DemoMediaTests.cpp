// The demo campaign's movies, slides, intro splash and score-page head read back through the
// game's own readers: the closing MVE movie with its palette fades, moving ship and sound, the
// numbered GIF slides, the splash's packed picture and two palettes, and the head model with its
// palette and texture as the heads view builds them; and every file the release's game reads is
// in the folder.

#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/geometry/Model.h"
#include "formats/geometry/TextureArchive.h"
#include "formats/media/Gif.h"
#include "formats/media/Mve.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Fti.h"
#include "formats/pictures/Texture.h"
#include "game/menu/HeadsView.h"
#include "game/menu/IntroSplash.h"
#include "game/menu/MovieFiles.h"
#include "runtime/io/File.h"

#include "DemoData.h"

#include "fixtures/RecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace {

using Bytes = Formats::ByteVector;

constexpr std::size_t PaletteBytes = 768;
// The system colours the text of every picture is drawn in.
constexpr std::size_t SystemColourBytes = 64 * 3;

Bytes SystemPalette() { return Formats::Fti::Load(Tests::DemoFile("MISC/QORFONT.FTI"))->GetBytes("SYS_PAL"); }

std::size_t ColoursUsed(Formats::ByteSpan pixels) { return std::set<std::uint8_t>(pixels.begin(), pixels.end()).size(); }

// The share of pixels whose palette colour is not black (a channel of 16 or more).
double LitShare(Formats::ByteSpan pixels, Formats::ByteSpan rgb) {
    std::size_t lit = 0;
    for (const std::uint8_t p : pixels) {
        const std::uint8_t* c = &rgb[static_cast<std::size_t>(p) * 3];
        lit += std::max({c[0], c[1], c[2]}) >= 16 ? 1 : 0;
    }
    return static_cast<double>(lit) / static_cast<double>(pixels.size());
}

std::size_t Differences(Formats::ByteSpan a, Formats::ByteSpan b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

struct MovieFrame {
    Bytes Pixels;
    Bytes Palette;
    std::size_t Sound = 0;
};

std::vector<MovieFrame> Frames(Formats::Mve& movie) {
    std::vector<MovieFrame> frames;
    while (movie.NextFrame()) {
        frames.push_back({Bytes(movie.Frame().begin(), movie.Frame().end()),
                          Bytes(movie.PaletteRgb().begin(), movie.PaletteRgb().end()), movie.Samples().size()});
    }
    return frames;
}

TEST(DemoMediaTests, ClosingMovieFadesInShowsTheShipClimbingWithItsSoundAndFadesOut) {
    const std::string path = Tests::DemoFile(Game::Menu::MovieFiles::EndMve);
    EXPECT_LT(File::ReadAllBytes(path).size(), 1000u * 1000);
    const auto movie = Formats::Mve::Open(path);
    ASSERT_NE(movie, nullptr);
    const std::vector<MovieFrame> frames = Frames(*movie);
    // A few seconds of pictures, which the video player centres in its 640 x 480 canvas, with a
    // sound track as long as they are.
    const double seconds = static_cast<double>(frames.size()) * movie->FrameTime() / 1e6;
    EXPECT_GE(seconds, 3.0);
    EXPECT_LE(seconds, 10.0);
    ASSERT_GE(frames.size(), 40u);
    EXPECT_EQ(movie->Width(), 640);
    EXPECT_EQ(movie->Height(), 480);
    ASSERT_GT(movie->SampleRate(), 0);
    const double perFrame = movie->SampleRate() * (movie->FrameTime() / 1e6);
    std::size_t samples = 0;
    for (const MovieFrame& frame : frames) {
        EXPECT_NEAR(static_cast<double>(frame.Sound), perFrame, 1.0);
        samples += frame.Sound;
    }
    EXPECT_NEAR(static_cast<double>(samples) / movie->SampleRate(), seconds, 0.01);
    // Black at both ends, and in between the scene over the whole picture in many colours.
    EXPECT_LT(LitShare(frames.front().Pixels, frames.front().Palette), 0.01);
    EXPECT_LT(LitShare(frames.back().Pixels, frames.back().Palette), 0.01);
    const MovieFrame& middle = frames[frames.size() / 4];
    EXPECT_GT(LitShare(middle.Pixels, middle.Palette), 0.9);
    EXPECT_GE(ColoursUsed(middle.Pixels), 50u);
    // The text's system colours as the menus have them, but for the format's six bits.
    const Bytes system = SystemPalette();
    EXPECT_TRUE(std::equal(system.begin() + 3, system.begin() + SystemColourBytes, middle.Palette.begin() + 3,
                           [](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= 3; }));
    // The ship moves a little every frame; the sky and the planet stay.
    for (std::size_t f = frames.size() / 8; f < frames.size() / 2; ++f) {
        const std::size_t changed = Differences(frames[f].Pixels, frames[f + 1].Pixels);
        EXPECT_GT(changed, 100u) << f;
        EXPECT_LT(changed, frames[f].Pixels.size() / 20) << f;
    }
}

TEST(DemoMediaTests, SlidesAreNumberedFromOneAndEachShowsAScene) {
    const Bytes system = SystemPalette();
    std::vector<Bytes> pictures;
    for (std::int32_t n = 1;; ++n) {
        const std::string name = fmt::format(fmt::runtime(Game::Menu::MovieFiles::Slide), n);
        if (!File::Exists(Tests::DemoFile(name))) {
            break;
        }
        SCOPED_TRACE(name);
        const auto slide = Formats::Gif::Open(Tests::DemoFile(name));
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->Width(), 640);
        EXPECT_EQ(slide->Height(), 480);
        EXPECT_GE(ColoursUsed(slide->Pixels()), 50u);
        EXPECT_GT(LitShare(slide->Pixels(), slide->PaletteRgb()), 0.9);
        EXPECT_TRUE(std::equal(system.begin() + 3, system.begin() + SystemColourBytes, slide->PaletteRgb().begin() + 3));
        pictures.emplace_back(slide->Pixels().begin(), slide->Pixels().end());
    }
    ASSERT_EQ(pictures.size(), 3u);
    for (std::size_t a = 0; a < pictures.size(); ++a) {
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            EXPECT_GT(Differences(pictures[a], pictures[b]), pictures[a].size() / 4) << a << " and " << b;
        }
    }
}

TEST(DemoMediaTests, SplashPacksTheWholePictureAndCrossFadesFromNightToDawn) {
    const auto options = Formats::Bni::Load(Tests::DemoFile(Game::Menu::MovieFiles::OptionsArchive));
    const Bytes entry = options->GetBytes(Game::Menu::MovieFiles::SplashEntry);
    ASSERT_GT(entry.size(), 2 * PaletteBytes);
    const std::size_t area = static_cast<std::size_t>(Game::Menu::IntroSplash::Width) * Game::Menu::IntroSplash::Height;
    const Bytes pixels = Game::Menu::IntroSplash::Unpack(entry, 2 * PaletteBytes, area);
    // The runs end with their end mark exactly where the picture does: asked for more, the
    // reader finds nothing after it.
    const Bytes longer = Game::Menu::IntroSplash::Unpack(entry, 2 * PaletteBytes, area + 100);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), longer.begin()));
    const auto zero = [](std::uint8_t p) { return p == 0; };
    EXPECT_TRUE(std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(area), longer.end(), zero));
    EXPECT_EQ(entry.back(), 0);
    // The planet's horizon fills the last row; the title stands in the system's gold (16 to 31).
    const std::size_t width = Game::Menu::IntroSplash::Width;
    EXPECT_TRUE(std::none_of(pixels.end() - static_cast<std::ptrdiff_t>(width), pixels.end(), zero));
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p >= 16 && p < 32; }), 2000);
    EXPECT_GE(ColoursUsed(pixels), 50u);
    const Bytes night(entry.begin(), entry.begin() + PaletteBytes);
    const Bytes dawn(entry.begin() + PaletteBytes, entry.begin() + 2 * PaletteBytes);
    EXPECT_GT(LitShare(pixels, night), 0.9);
    EXPECT_GT(LitShare(pixels, dawn), 0.9);
    EXPECT_GT(Differences(night, dawn), 300u);
    const Bytes system = SystemPalette();
    EXPECT_TRUE(std::equal(system.begin() + 3, system.begin() + SystemColourBytes, night.begin() + 3));
    EXPECT_TRUE(std::equal(system.begin() + 3, system.begin() + SystemColourBytes, dawn.begin() + 3));
}

// Every edge of the part, as a pair of vertex indices, with the number of triangles that share it.
std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> Edges(const Formats::Model::Part& part) {
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> edges;
    for (std::size_t t = 0; t < part.Indices.size(); t += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::int32_t a = part.Indices[t + k], b = part.Indices[t + (k + 1) % 3];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    return edges;
}

TEST(DemoMediaTests, HeadIsAClosedOutwardFacingModelThatTheHeadsViewBuildsFromItsTextureAndColours) {
    const auto stats = Formats::Bni::Load(Tests::DemoFile("MISC/STATS.BNI"));
    const auto& index = *stats->Index();
    ASSERT_TRUE(index.Contains(Game::Menu::HeadsView::ModelEntry));
    const auto model = Formats::Model::Read(std::string(Game::Menu::HeadsView::ModelEntry), *index.Bytes(),
                                            index.Find(Game::Menu::HeadsView::ModelEntry).Offset, true);
    ASSERT_EQ(model->Parts.size(), 2u);
    const Formats::Model::Part& head = *model->Parts[0];
    EXPECT_EQ(head.Name, "HEAD");
    const auto edges = Edges(head);
    EXPECT_TRUE(std::all_of(edges.begin(), edges.end(), [](const auto& edge) { return edge.second == 2; }))
        << "every edge of a closed surface joins two triangles";
    // Each triangle is seen from outside: cross(c - a, b - a) points away from the middle.
    Vector3 middle{0, 0, 0};
    for (const Vector3& v : head.Vertices) {
        middle = middle + v * (1.0f / static_cast<float>(head.Vertices.size()));
    }
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (std::size_t t = 0; t < head.Indices.size(); t += 3) {
        const Vector3 a = head.Vertices[static_cast<std::size_t>(head.Indices[t])];
        const Vector3 ab = head.Vertices[static_cast<std::size_t>(head.Indices[t + 1])] - a;
        const Vector3 ac = head.Vertices[static_cast<std::size_t>(head.Indices[t + 2])] - a;
        EXPECT_GT(Vector3::Dot(Vector3::Cross(ac, ab), a - middle), 0.0f) << "triangle " << t / 3;
        low = {std::min(low.X, a.X), std::min(low.Y, a.Y), std::min(low.Z, a.Z)};
        high = {std::max(high.X, a.X), std::max(high.Y, a.Y), std::max(high.Z, a.Z)};
    }
    // Small enough that a row of eight heads, 2.5 units apart and drawn at 0.8, leaves gaps.
    EXPECT_LT(high.X - low.X, 2.5f);
    EXPECT_LT(high.Z - low.Z, 2.5f);
    EXPECT_EQ(stats->GetBytes(Game::Menu::HeadsView::PaletteEntry).size(), PaletteBytes);
    const auto textures = Formats::TextureArchive::Load(Tests::DemoFile(Game::Menu::HeadsView::TextureFile), false);
    std::shared_ptr<const Formats::Texture> skin;
    ASSERT_TRUE(textures->Textures.TryGetValue("XGSKIN", skin));
    EXPECT_GE(ColoursUsed(skin->Pixels), 50u);
    EXPECT_TRUE(std::all_of(skin->Pixels.begin(), skin->Pixels.end(), [](std::uint8_t p) { return p >= 64; }))
        << "the screen draws the head's colours 64 and up";

    Tests::RecordingRenderTarget target;
    const Formats::QorData data(Tests::DemoDataFolder());
    const Game::Menu::HeadsView view(target, *stats, [](Formats::ByteSpan rgb) { return Bytes(rgb.begin(), rgb.end()); },
                                     data);
    EXPECT_GE(view.Mesh(), 0);
    // The skin texture and the antenna's two colours, every triangle of both parts kept.
    ASSERT_EQ(view.Items().size(), 3u);
    std::int32_t corners = 0;
    for (const Game::Menu::HeadsView::Item& item : view.Items()) {
        corners += item.Count;
    }
    EXPECT_EQ(corners, 3 * (head.TriangleCount() + model->Parts[1]->TriangleCount()));
    EXPECT_GE(view.Items()[0].Material.Texture, 0);
}

TEST(DemoMediaTests, EveryFileTheGameReadsIsInTheFolder) {
    namespace Files = Formats::GameFiles;
    namespace Movies = Game::Menu::MovieFiles;
    std::vector<std::string> names = {
        std::string(Files::SpriteArchive), std::string(Files::FontArchive), std::string(Files::MenuSoundArchive),
        std::string(Files::SharedSoundArchive), std::string(Files::OptionsArchive), std::string(Files::FallArchive),
        "FALL3D/FALL3D.SNI", "STREAM/STREAM.BNI", "STREAM/STREAM.MTI", "MISC/STATS.BNI",
        std::string(Game::Menu::HeadsView::TextureFile), std::string(Movies::TitleFlic), std::string(Movies::FinishArchive),
        std::string(Movies::EndFlic), std::string(Movies::EndMve), fmt::format(fmt::runtime(Movies::Slide), 1)};
    for (std::int32_t n = 1; n <= Files::FallPaletteCount; ++n) {
        names.push_back(fmt::format("FALL3D/FALL3D_{}.MTI", n));
    }
    for (const std::int32_t level : {3, 4, 5, 6, 7, 8}) {
        for (const std::string_view suffix :
             {Files::LevelDescriptionSuffix, Files::LevelArenasSuffix, Files::LevelTexturesSuffix,
              Files::LevelSoundsSuffix, Files::LevelObjectsSuffix, Files::LevelScriptsSuffix}) {
            names.push_back(Files::LevelFile(level, suffix));
        }
        names.push_back(fmt::format(fmt::runtime(Files::LoadingPicture), level));
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(File::Exists(Tests::DemoFile(name))) << name;
    }
    const auto options = Formats::Bni::Load(Tests::DemoFile(Files::OptionsArchive));
    for (const std::string_view entry : {Files::OptionsPictureEntry, Movies::TitleMusicEntry, Movies::SplashEntry}) {
        EXPECT_TRUE(options->Index()->Contains(entry)) << entry;
    }
    const auto fonts = Formats::Fti::Load(Tests::DemoFile(Files::FontArchive));
    EXPECT_FALSE(fonts->GetText("LOAD_MSG").empty()) << "the loading screen's message";
}

} // namespace
} // namespace Qor
