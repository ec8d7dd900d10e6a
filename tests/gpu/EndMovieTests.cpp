// The end movie over the real renderer and a muted audio engine: the cues of the first movie and
// their voices, the white flash with its hold, long frames, missing files, Back and Leave, the
// second movie without cues or flash, and presented frames compared with PIL's decoding of the
// movie file.

#include "MovieRig.h"

#include "game/flow/EngineLinks.h"
#include "game/menu/EndMovie.h"
#include "game/menu/VideoPlayer.h"

#include "tools/authoring/pictures/ArchiveWriter.h"
#include "fixtures/MovieFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::Menu::EndMovie;

// Drives the end movie screen one update at a time and reads the outcome from its kept picture,
// voices, whiteness and hold. A test first writes its movie and cue files, then constructs the
// screen, which at once shows picture 1 and starts the opening cue if both files are there. RunTo
// steps on to a chosen picture, and Step pairs an update with the end of the frame. The small
// movies carry their picture number in their pixels, which tells a test where it stands; two tests
// also compare captured frames with PIL's decoding.
constexpr float FlcStep = 0.034f;
// Shorter than one picture of the FLC, so a single step of this length can leave the same picture
// on screen.
constexpr float Frame60 = 1.0f / 60;

class EndMovieTests : public MovieRig {
protected:
    // The base goes first because the presenter is built on its ui; TearDown takes them down in
    // the reverse order.
    void SetUp() override {
        MovieRig::SetUp();
        presenter = std::make_unique<Game::Flow::FramePresenter>(*ui);
    }
    void TearDown() override {
        presenter.reset();
        MovieRig::TearDown();
    }

    // Call this before Screen(), since the looped cue already starts in the constructor. All five
    // entries hold the same wave, so tests tell the cues apart by name and voice handle, not by
    // sound.
    void WriteCues() {
        std::vector<Authoring::ArchiveEntry> entries;
        for (const char* name : {"DOGSHIP", "DROP", "FLYBY", "EXPLODE1", "ENDEXP"}) {
            entries.push_back({name, CueWave()});
        }
        data.File("MISC/FINISH.BNI", Authoring::BniFile(entries));
    }

    std::unique_ptr<EndMovie> Screen() { return std::make_unique<EndMovie>(*ui, *presenter); }

    // The picture number on screen: frame f of the small movies shows index f mod 256 in its
    // first pixel and f / 256 in the last one of the FLC.
    static std::int32_t FrameShown(const EndMovie& screen) {
        // Kept() is dereferenced unchecked, so a picture must have been shown. Picture 260 of an
        // FLC has 4 in its first pixel and 1 in its last: 4 + 256 * 1 = 260. For the other canvas
        // the first pixel stands alone, which is unambiguous up to 255.
        const std::vector<std::uint8_t>& pixels = screen.Video().Kept()->Pixels;
        return pixels.front() + (screen.Video().MovieCanvas() == Game::Menu::VideoPlayer::FlcCanvas ? 256 * pixels.back() : 0);
    }

    // Returns what Update gave: 0 while the movies run, 2 once they have ended. A capture path
    // makes that update's frame land in a file.
    std::int32_t Step(EndMovie& screen, float dt, const std::string* capture = nullptr) {
        const std::int32_t result = screen.Update(dt, capture);
        EndFrame(dt);
        return result;
    }

    // Frames of 0.034 s (one picture each) until that picture is on screen.
    void RunTo(EndMovie& screen, std::int32_t frame) {
        // Pictures can't be run backwards: a target already passed skips the loop and fails the
        // assertion below. The guard ends the loop if the movie stops advancing.
        for (int guard = 0; FrameShown(screen) < frame && guard < 2000; ++guard) {
            // During a hold the step is the whole remaining hold, so the one second at picture 233
            // doesn't cost dozens of short steps.
            Step(screen, screen.Video().HoldTime > 0 ? screen.Video().HoldTime : FlcStep);
        }
        ASSERT_EQ(FrameShown(screen), frame);
    }

    // A handle whose voice has stopped finds nothing, so old handles can still be asked about.
    bool Playing(std::int32_t voice) const { return audio->FindVoice(voice) != nullptr; }

    std::unique_ptr<Game::Flow::FramePresenter> presenter;
};

TEST_F(EndMovieTests, TheLoopedCueRunsFromTheFirstPictureToPicture188) {
    WriteCues();
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(260));
    const auto screen = Screen();
    ASSERT_EQ(FrameShown(*screen), 1) << "the first picture during construction";
    ASSERT_TRUE(screen->Voices().contains("DOGSHIP"));
    const std::int32_t dogship = screen->Voices().at("DOGSHIP");
    ASSERT_TRUE(Playing(dogship));
    EXPECT_EQ(audio->FindVoice(dogship)->Sound->Loop, 1);
    // 186 steps of 0.034 s are about 6.3 s, several times the length of the wave, so a voice still
    // playing here must have looped.
    RunTo(*screen, 187);
    EXPECT_TRUE(Playing(dogship)) << "looped past its 1 s length";
    RunTo(*screen, 188);
    EXPECT_FALSE(Playing(dogship));
    EXPECT_EQ(screen->Describe(), std::vector<std::string>{"end movies"});
}

TEST_F(EndMovieTests, ARepeatedCueKeepsItsSecondHandleWhileBothPlay) {
    WriteCues();
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(260));
    const auto screen = Screen();
    RunTo(*screen, 133);
    // Entries stay in Voices after their sound has stopped, so this shows that the cue has
    // started, not that it is still heard.
    EXPECT_TRUE(screen->Voices().contains("DROP"));
    EXPECT_TRUE(screen->Voices().contains("FLYBY"));
    RunTo(*screen, 186);
    const std::int32_t first = screen->Voices().at("EXPLODE1");
    ASSERT_NE(first, 0);
    EXPECT_EQ(audio->FindVoice(first)->Sound->Loop, 0);
    // Ten pictures take 0.34 s, less than the 1 s wave, so the first explosion is still sounding
    // when the second starts. The map keeps one handle per name, and the later start replaces the
    // earlier.
    RunTo(*screen, 196);
    const std::int32_t second = screen->Voices().at("EXPLODE1");
    EXPECT_NE(second, first);
    EXPECT_TRUE(Playing(first));
    EXPECT_TRUE(Playing(second));
    EXPECT_TRUE(screen->Voices().contains("ENDEXP"));
}

TEST_F(EndMovieTests, TheFlashWhitensPictures210To260AndHolds233ForASecond) {
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(260));
    const auto screen = Screen();
    // The levels are linear ramps rounded to whole steps: up over 23 pictures from 210 to 233,
    // down over 27 to 260. Picture 221 gives 255 * 11 / 23 = 121.96, so 122; picture 245 gives 255
    // * 15 / 27 = 141.67, so 142. Keep the list in rising order, as RunTo can't go back.
    const std::vector<std::pair<std::int32_t, int>> levels = {
        {209, 0}, {210, 0}, {221, 122}, {232, 244}, {233, 255}, {234, 246}, {245, 142}, {260, 0}};
    for (const auto& [frame, level] : levels) {
        RunTo(*screen, frame);
        EXPECT_EQ(screen->Video().Whiteness(), static_cast<float>(level) / 255) << frame;
        if (frame == 233) {
            EXPECT_EQ(screen->Video().HoldTime, 1.0f);
            // The white picture stays for one second of frames.
            float held = 0;
            // The loop ends on the update that shows 234, the next entry of the list, so the
            // following RunTo has nothing left to step.
            while (FrameShown(*screen) == 233) {
                Step(*screen, Frame60);
                held += Frame60;
            }
            EXPECT_GE(held, 1.0f);
            // The allowance beyond the hold is one picture's time plus two frames, as the end of
            // the hold needn't fall on a frame boundary.
            EXPECT_LE(held, 1.0f + FlcStep + 2 * Frame60);
        }
    }
}

TEST_F(EndMovieTests, ALongFrameDecodesSeveralPicturesEachWithItsCuesUntilTheHold) {
    WriteCues();
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(260));
    const auto screen = Screen();
    const std::int32_t dogship = screen->Voices().at("DOGSHIP");
    RunTo(*screen, 180);
    ASSERT_FALSE(screen->Voices().contains("EXPLODE1"));
    // 29 pictures, 181 to 209, in one frame: every cue of those pictures starts.
    Step(*screen, 1.0f);
    // 1 / 0.034 is 29.4, so 29 whole pictures fit: 180 + 29 = 209.
    EXPECT_EQ(FrameShown(*screen), 209);
    EXPECT_TRUE(screen->Voices().contains("EXPLODE1"));
    EXPECT_TRUE(screen->Voices().contains("ENDEXP"));
    // The loop's end at 188 lies inside the skipped stretch and must take effect although that
    // picture was never presented.
    EXPECT_FALSE(Playing(dogship));
    // From 210 the hold set at 233 stops the decoding within the frame.
    RunTo(*screen, 215);
    Step(*screen, 1.0f);
    // Without the hold the same second would reach 244. Picture 233 comes after 18 pictures, or
    // 0.612 s, and the rest of the frame's time isn't taken off the hold, which is still a full
    // second.
    EXPECT_EQ(FrameShown(*screen), 233);
    EXPECT_EQ(screen->Video().Whiteness(), 1.0f);
    EXPECT_EQ(screen->Video().HoldTime, 1.0f);
}

TEST_F(EndMovieTests, MissingFilesAndBackEndTheScreen) {
    // FirstResult is what the very first update returns: 2 at once when there is nothing to play,
    // otherwise 0.
    struct Case {
        const char* Name;
        bool Cues;
        bool Flc;
        bool Mve;
        std::int32_t FirstResult;
    };
    const Case cases[] = {
        {"neither movie", true, false, false, 2},
        {"only the first movie, silent", false, true, false, 0},
        {"only the second movie", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DataFolderBuilder folder;
        folder.FontArchive("MISC/QORFONT.FTI");
        if (c.Cues) {
            std::vector<Authoring::ArchiveEntry> entries = {{"DOGSHIP", CueWave()}};
            folder.File("MISC/FINISH.BNI", Authoring::BniFile(entries));
        }
        if (c.Flc) {
            folder.File("MISC/FLIC/QOREND.FLC", SmallFlc(5));
        }
        if (c.Mve) {
            folder.File("MISC/FLIC/QORBZK.MVE", SmallMve(15, 66666, true));
        }
        // Each case has its own data folder and so needs its own Ui and presenter; window,
        // renderer and audio engine are the fixture's. The screen is declared last and so
        // destroyed before the two it refers to.
        Game::Menu::Ui moviesUi(std::make_shared<const Formats::QorData>(folder.Root()), *window, *renderer, *audio,
                                input, settings, user.Path());
        Game::Flow::FramePresenter moviesPresenter(moviesUi);
        EndMovie screen(moviesUi, moviesPresenter);
        // The cue belongs to the first movie: with a cue archive but no FLC it must not start.
        EXPECT_EQ(screen.Voices().contains("DOGSHIP"), c.Flc && c.Cues);
        EXPECT_EQ(screen.Update(Frame60, nullptr), c.FirstResult);
        EndFrame(Frame60);
        if (c.Flc && !c.Cues) {
            EXPECT_EQ(audio->ActiveCount(), 0) << "no cue sounds";
        }
        std::int32_t result = c.FirstResult;
        // 600 frames are 10 s, a bound that turns a movie that never ends into a failure instead
        // of a hang.
        for (int frame = 0; frame < 600 && result == 0; ++frame) {
            result = screen.Update(Frame60, nullptr);
            EndFrame(Frame60);
        }
        EXPECT_EQ(result, 2) << "the movies end";
        EXPECT_EQ(screen.Describe(), std::vector<std::string>{"end movies: done"});
        // The audio engine is shared between the cases, so a voice left over here would also upset
        // the next one.
        screen.Leave();
        EXPECT_EQ(audio->ActiveCount(), 0);
    }
}

TEST_F(EndMovieTests, BackEndsTheMoviesAndLeaveSilencesEverything) {
    WriteCues();
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(260));
    const auto screen = Screen();
    RunTo(*screen, 130);
    EXPECT_EQ(Step(*screen, Frame60), 0);
    // The looped cue and at least one more are sounding, so the zero after Leave means something.
    EXPECT_GE(audio->ActiveCount(), 2);
    input.PressMenuKey(Engine::Platform::MenuKey::Back);
    EXPECT_EQ(Step(*screen, Frame60), 2);
    // No key is pressed for this update; the screen must remember that it has ended.
    EXPECT_EQ(Step(*screen, Frame60), 2) << "the result stays";
    screen->Leave();
    EXPECT_EQ(audio->ActiveCount(), 0);
    EXPECT_FALSE(screen->Video().IsPlaying());
}

TEST_F(EndMovieTests, TheSecondMovieStartsNoCueAndShowsNoFlash) {
    WriteCues();
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(3));
    // 240 pictures run past the numbers at which the first movie starts cues and flashes, so a
    // wrong reaction to them would show. The count stays below 256 because FrameShown reads one
    // pixel here.
    data.File("MISC/FLIC/QORBZK.MVE", SmallMve(240, 66666, false));
    const auto screen = Screen();
    const std::int32_t dogship = screen->Voices().at("DOGSHIP");
    RunTo(*screen, 3);
    Step(*screen, FlcStep);
    ASSERT_TRUE(screen->Video().IsPlaying());
    EXPECT_EQ(screen->Video().MovieCanvas(), Game::Menu::VideoPlayer::MveCanvas);
    EXPECT_FALSE(Playing(dogship)) << "the first movie's cues stop";
    std::int32_t result = 0;
    for (int frame = 0; frame < 1200 && result == 0; ++frame) {
        result = Step(*screen, Frame60);
        EXPECT_EQ(screen->Video().Whiteness(), 0.0f) << FrameShown(*screen);
        EXPECT_EQ(audio->ActiveCount(), 0) << FrameShown(*screen);
    }
    EXPECT_EQ(FrameShown(*screen), 240);
    EXPECT_EQ(result, 2);
    // The stopped cue's old handle is still in the map; a restart would have replaced it.
    EXPECT_EQ(screen->Voices().at("DOGSHIP"), dogship) << "no cue started again";
}

TEST_F(EndMovieTests, PresentedFramesShowTheMoviesColoursAsPilDecodesThem) {
    data.File("MISC/FLIC/QOREND.FLC", SquaresFlc(6));
    const PilFrames pil = ReadFramesWithPil(data.PathOf("MISC/FLIC/QOREND.FLC"), 320 * 200);
    ASSERT_TRUE(pil.Ok) << pil.Output;
    ASSERT_EQ(pil.Frames.size(), 6u);
    const auto screen = Screen();
    const std::string path = shots / "end.bmp";
    // Frame 1 is shown at construction; each update of 0.034 s shows the next.
    for (std::size_t frame = 1; frame <= 6; ++frame) {
        if (frame > 1) {
            Step(*screen, FlcStep, &path);
        } else {
            // A step of no time presents the picture from construction without moving on to the
            // second.
            Step(*screen, 0, &path);
        }
        const PilImage image = ReadWithPil(path);
        ASSERT_TRUE(image.Ok) << image.Output;
        // The centres of a few squares of the picture, which lies at (140, 80) of the canvas.
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{8, 8}, {152, 104}, {312, 196}, {40, 184}}) {
            // PIL's frames count from 0 and the movie's pictures from 1. The square at (152, 104)
            // is byte 104 * 320 + 152 = 33432.
            const std::uint8_t index = pil.Frames[frame - 1][static_cast<std::size_t>(y * 320 + x)];
            // The added half aims at the middle of a picture pixel, away from its edges: (8, 8) is
            // looked up at (148.5, 88.5).
            const auto [px, py] = PixelOf(140.5f + static_cast<float>(x), 80.5f + static_cast<float>(y));
            EXPECT_EQ(image.At(px, py), Rgb(pil.Palette, index)) << "frame " << frame << " at " << x << ", " << y;
        }
    }
}

TEST_F(EndMovieTests, Picture221ShowsTheMoviesColoursRaisedBy122) {
    data.File("MISC/FLIC/QOREND.FLC", SmallFlc(260));
    const PilFrames pil = ReadFramesWithPil(data.PathOf("MISC/FLIC/QOREND.FLC"), 64);
    ASSERT_TRUE(pil.Ok) << pil.Output;
    ASSERT_EQ(pil.Frames.size(), 260u);
    const auto screen = Screen();
    RunTo(*screen, 220);
    const std::string path = shots / "flash.bmp";
    Step(*screen, FlcStep, &path);
    ASSERT_EQ(FrameShown(*screen), 221);
    const PilImage image = ReadWithPil(path);
    ASSERT_TRUE(image.Ok) << image.Output;
    // Entry 220 is picture 221. The index comes from the first pixel but the screen is read at the
    // picture's centre, so the test relies on SmallFlc giving both the same index.
    const std::uint8_t index = pil.Frames[220][0];
    ASSERT_EQ(index, 221);
    std::vector<std::uint8_t> expected = Rgb(pil.Palette, index);
    for (auto& byte : expected) {
        // The flash adds to each channel and stops at white: 100 becomes 222, while 200 would be
        // 322 and becomes 255. The sum is limited as an int, before the cast could wrap it.
        byte = static_cast<std::uint8_t>(std::min(255, byte + 122));
    }
    // The 8 x 8 picture at (296, 176) of the 600 x 360 canvas.
    const auto [px, py] = PixelOf(300, 180);
    EXPECT_EQ(image.At(px, py), expected);
}

} // namespace
} // namespace Qor::Tests
