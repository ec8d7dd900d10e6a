// The movie player and the slideshow over the real renderer and a muted audio engine: FLC pacing
// with holds, MVE pacing by the clock and by the queued sound, the white flash, where pictures
// land on the screen, the images reused across picture sizes, and the slides' timing.

#include "MovieRig.h"

#include "formats/media/Flc.h"
#include "game/menu/Slideshow.h"
#include "game/menu/VideoPlayer.h"

#include "tools/authoring/media/FlcWriter.h"
#include "fixtures/MovieFixtures.h"
#include "tools/authoring/media/MveWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Qor::Tests {
namespace {

using Game::Menu::Slideshow;
using Game::Menu::VideoPlayer;

// Plays small generated movies and slides against a simulated clock and compares times, counts and
// pixels with worked-out values. Player makes a player whose callbacks add to shown and ends; Run
// moves now on by a frame, updates the player, notes how many pictures came and ends the frame.
// The first picture comes from Play itself, so it is in shown but not in the counts that Run
// returns. A test that counts several movies has to clear shown, ends and now between them. The
// slideshow tests use the same fixture and start from the picture a player kept.
constexpr float Frame60 = 1.0f / 60;

// The pictures a player shows: each callback's number with the time it came at.
struct Shown {
    std::int32_t Frame = 0;
    float Time = 0;
};

class VideoPlayerTests : public MovieRig {
protected:
    // A player that records its callbacks against the simulated time.
    std::unique_ptr<VideoPlayer> Player() {
        auto player = std::make_unique<VideoPlayer>(*ui);
        // Records the clock as it stands, so now has to be moved on before Update. Play calls this
        // too, at the time before the first frame.
        player->FrameCallback = [this](std::int32_t frame) { shown.push_back({frame, now}); };
        player->EndCallback = [this] { ++ends; };
        return player;
    }

    // Frames of dt until the movie has ended or the time is up; returns the pictures each frame
    // showed.
    std::vector<int> Run(VideoPlayer& player, float dt, float seconds) {
        std::vector<int> perFrame;
        // The limit is a reading of now, not a length: a call with 30 after one second already
        // played runs for about 29 more at the longest. It ends the loop when a movie does not.
        while (player.IsPlaying() && now < seconds) {
            const std::size_t before = shown.size();
            now += dt;
            player.Update(dt);
            perFrame.push_back(static_cast<int>(shown.size() - before));
            EndFrame(dt);
        }
        return perFrame;
    }

    std::vector<Shown> shown;
    int ends = 0;
    float now = 0;
};

TEST_F(VideoPlayerTests, FlcMoviesPlayOnePicturePer34Milliseconds) {
    data.File("MISC/FLIC/HUNDRED.FLC", SmallFlc(100));
    auto player = Player();
    ASSERT_TRUE(player->Play("MISC/FLIC/HUNDRED.FLC"));
    ASSERT_EQ(shown.size(), 1u) << "the first picture comes at once";
    // Counted after Play, so the first picture's own image is already in the number.
    const std::size_t textures = renderer->Textures.size();
    const std::vector<int> perFrame = Run(*player, Frame60, 10);
    ASSERT_EQ(shown.size(), 100u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].Frame, static_cast<std::int32_t>(i + 1));
    }
    // 100 pictures have 99 gaps, 99 x 0.034 = 3.366 s, give or take the one frame by which a
    // picture may wait for the next update.
    EXPECT_NEAR(shown.back().Time - shown.front().Time, 99 * 0.034f, Frame60);
    for (int count : perFrame) {
        EXPECT_LE(count, 1) << "at 60 frames a second never two pictures in a frame";
    }
    int withPicture = 0;
    for (int count : perFrame) {
        withPicture += count;
    }
    // A picture lasts 0.034 x 60 = 2.04 frames on average. The sum leaves out the first picture,
    // which Play showed, and so counts the gaps.
    EXPECT_NEAR(static_cast<float>(perFrame.size()) / static_cast<float>(withPicture), 2.04f, 0.1f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(renderer->Textures.size(), textures) << "one image for one picture size";
    ASSERT_TRUE(player->Kept());
    EXPECT_EQ(player->Kept()->Pixels[0], 100) << "the last picture is kept";
}

TEST_F(VideoPlayerTests, FlcHoldsLongFramesAndShortData) {
    struct Case {
        const char* Name;
        std::uint16_t Frames;
        std::uint16_t HeaderFrames;
        // A hold set by the callback of that picture.
        std::int32_t HoldAt;
        float Dt;
        std::size_t PicturesAfterOneUpdate;
        std::size_t Pictures;
    };
    // The picture shown by Play counts as well: 1 s holds 29 steps of 0.034 s (0.986 s), which
    // makes 30. In the second case picture 12 sets the hold, and the rest of that second's
    // pictures stay back until later updates. The third ends at the tenth picture whatever the
    // header says, and the last starts but has nothing to show.
    const Case cases[] = {
        {"a 1 s frame decodes 29 pictures", 100, 0, 0, 1.0f, 30, 100},
        {"a hold stops the loop at its picture", 100, 0, 12, 1.0f, 12, 100},
        {"a header with more frames than the data", 10, 40, 0, 1.0f, 10, 10},
        {"no frame at all", 0, 0, 0, Frame60, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        data.File("MISC/FLIC/CASE.FLC", SmallFlc(c.Frames, c.HeaderFrames));
        shown.clear();
        ends = 0;
        now = 0;
        auto player = Player();
        // Takes the place of the recorder from Player, so it has to fill shown itself. HoldTime is
        // set from inside the callback, while Update is still working through its pictures, and
        // has to take effect before the next one.
        player->FrameCallback = [&, hold = c.HoldAt](std::int32_t frame) {
            shown.push_back({frame, now});
            if (frame == hold) {
                player->HoldTime = 1.0f;
            }
        };
        ASSERT_TRUE(player->Play("MISC/FLIC/CASE.FLC"));
        if (c.Frames > 0) {
            now += c.Dt;
            player->Update(c.Dt);
        }
        EXPECT_EQ(shown.size(), c.PicturesAfterOneUpdate);
        Run(*player, Frame60, 30);
        EXPECT_EQ(shown.size(), c.Pictures);
        EXPECT_EQ(ends, 1) << "one end, also for a movie without pictures";
    }
}

TEST_F(VideoPlayerTests, AHoldFreezesOnePictureForItsTime) {
    data.File("MISC/FLIC/HUNDRED.FLC", SmallFlc(40));
    auto player = Player();
    player->FrameCallback = [&](std::int32_t frame) {
        shown.push_back({frame, now});
        if (frame == 10) {
            player->HoldTime = 1.0f;
        }
    };
    ASSERT_TRUE(player->Play("MISC/FLIC/HUNDRED.FLC"));
    Run(*player, Frame60, 10);
    ASSERT_EQ(shown.size(), 40u);
    const float held = shown[10].Time - shown[9].Time;
    EXPECT_GE(held, 1.0f);
    // The hold, one picture's own 0.034 s and two frames of waiting for an update: 1.067 s at the
    // longest.
    EXPECT_LE(held, 1.0f + 0.034f + 2 * Frame60);
    EXPECT_NEAR(shown[39].Time - shown[10].Time, 29 * 0.034f, Frame60) << "the pictures after it follow at 0.034 s";
}

TEST_F(VideoPlayerTests, AMissingOrDamagedMovieEndsWithoutStoppingTheProgram) {
    // Of five frames the third, the last in the file, holds byte runs that stop short of the
    // picture's rows.
    Authoring::FlcWriter writer(5, 8, 8);
    for (int f = 1; f <= 2; ++f) {
        writer.Frame({{15, Authoring::FlcByteRuns(Authoring::ByteWriter::Bytes(64, 9), 8, 8)}});
    }
    writer.Frame({{15, Authoring::ByteWriter::Bytes{1}}});
    data.File("MISC/FLIC/BROKEN.FLC", writer.Take());
    data.File("MISC/FLIC/JUNK.MVE", MovieBytes{'O', 's', 't', 'r', 'a', 'v', 'i', 'n', 'e'});
    auto player = Player();
    EXPECT_FALSE(player->Play("MISC/FLIC/NONE.FLC"));
    EXPECT_FALSE(player->PlayMve("MISC/FLIC/NONE.MVE"));
    EXPECT_FALSE(player->PlayMve("MISC/FLIC/JUNK.MVE"));
    // A movie that does not start runs no end callback. The same player goes on to the next movie,
    // so the failed starts must leave nothing behind that hinders it.
    EXPECT_EQ(ends, 0);
    ScopedErrorCapture errors;
    ASSERT_TRUE(player->Play("MISC/FLIC/BROKEN.FLC"));
    Run(*player, Frame60, 5);
    EXPECT_EQ(shown.size(), 2u) << "the movie ends where it stands";
    EXPECT_EQ(ends, 1);
    EXPECT_NE(errors.Text().find("MISC/FLIC/BROKEN.FLC"), std::string::npos) << errors.Text();
    // One line break means one message: after the damaged frame the player stops and does not
    // report the same frame again on each update.
    EXPECT_EQ(std::count(errors.Text().begin(), errors.Text().end(), '\n'), 1) << errors.Text();
}

TEST_F(VideoPlayerTests, MveMoviesKeepAQuarterSecondOfSoundQueued) {
    // 2 s at 15 frames a second with 22,050 Hz sound in every frame.
    data.File("MISC/FLIC/SOUND.MVE", SmallMve(30, 66666, true));
    auto player = Player();
    ASSERT_TRUE(player->PlayMve("MISC/FLIC/SOUND.MVE"));
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(player->SoundVoice(), 0);
    EXPECT_EQ(player->MovieCanvas(), VideoPlayer::MveCanvas);
    while (player->IsPlaying() && now < 5) {
        now += Frame60;
        player->Update(Frame60);
        const auto pictures = static_cast<float>(shown.size());
        // The sound is kept a quarter second ahead, and the pictures with it: at 1 s there have to
        // be at least 15 and at most 15 x 1.25 + 1 = 19.75, so 19.
        EXPECT_GE(pictures, 15 * now) << now;
        EXPECT_LE(pictures, 15 * (now + 0.25f) + 1) << now;
        // After the last picture nothing more is queued, so the reserve may run down and is not
        // checked.
        if (shown.size() < 30) {
            EXPECT_GE(audio->StreamPosition(player->SoundVoice()), 0.25f) << now;
        }
        EndFrame(Frame60);
    }
    EXPECT_EQ(shown.size(), 30u);
    EXPECT_EQ(ends, 1);
    // What is queued plays out after the end.
    EXPECT_NE(audio->FindVoice(player->SoundVoice()), nullptr);
}

TEST_F(VideoPlayerTests, MveMoviesWithoutSoundFollowTheClockAlone) {
    data.File("MISC/FLIC/QUIET.MVE", SmallMve(30, 66666, false));
    auto player = Player();
    ASSERT_TRUE(player->PlayMve("MISC/FLIC/QUIET.MVE"));
    EXPECT_EQ(player->SoundVoice(), 0);
    const std::vector<int> perFrame = Run(*player, Frame60, 5);
    ASSERT_EQ(shown.size(), 30u);
    for (int count : perFrame) {
        EXPECT_LE(count, 1);
    }
    for (std::size_t k = 0; k < shown.size(); ++k) {
        // Picture k is due at k x 66666 microseconds, the last one (k = 29) at 1.933 s. It may
        // wait up to one frame for an update but must not come early; 1e-4 allows for the rounding
        // in the summed clock.
        const float due = static_cast<float>(k) * 0.066666f;
        EXPECT_GE(shown[k].Time, due - 1e-4f) << k;
        EXPECT_LT(shown[k].Time, due + Frame60 + 1e-4f) << k;
    }
    EXPECT_EQ(audio->ActiveCount(), 0) << "no streaming voice";
    EXPECT_EQ(ends, 1);
}

TEST_F(VideoPlayerTests, AnMveWhoseFirstFrameDoesNotDecodeIsDropped) {
    data.File("MISC/FLIC/UNSHOWN.MVE", UnshownMve());
    // A chunk whose opcode lies past the end of the file.
    Authoring::MveWriter damaged;
    damaged.Raw({100, 0, 0, 0});
    data.File("MISC/FLIC/DAMAGED.MVE", damaged.Take());
    // A picture shown before the video set-up gives it a size.
    Authoring::MveWriter sizeless;
    sizeless.Chunk({Authoring::MveOps::Show()});
    data.File("MISC/FLIC/SIZELESS.MVE", sizeless.Take());
    auto player = Player();
    ScopedErrorCapture errors;
    EXPECT_FALSE(player->PlayMve("MISC/FLIC/UNSHOWN.MVE"));
    // This one is refused without a message, unlike the two after it. The capture keeps its text,
    // so the later checks look for each file's own name.
    EXPECT_TRUE(errors.Text().empty());
    EXPECT_FALSE(player->PlayMve("MISC/FLIC/DAMAGED.MVE"));
    EXPECT_NE(errors.Text().find("MISC/FLIC/DAMAGED.MVE"), std::string::npos) << errors.Text();
    EXPECT_FALSE(player->PlayMve("MISC/FLIC/SIZELESS.MVE"));
    EXPECT_NE(errors.Text().find("MISC/FLIC/SIZELESS.MVE"), std::string::npos) << errors.Text();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(audio->ActiveCount(), 0);
}

TEST_F(VideoPlayerTests, AMoviePlaysAgainAfterItsEnd) {
    data.File("MISC/FLIC/SOUND.MVE", SmallMve(20, 66666, true));
    data.File("MISC/FLIC/QUIET.MVE", SmallMve(20, 66666, false));
    data.File("MISC/FLIC/BENCH.MVE", BenchMve(60));
    for (const char* movie : {"MISC/FLIC/SOUND.MVE", "MISC/FLIC/QUIET.MVE", "MISC/FLIC/BENCH.MVE"}) {
        SCOPED_TRACE(movie);
        // Each round plays the movie twice on one player, and the second round does so with a new
        // player, so something left over in the player or in the shared audio and renderer would
        // show as a wrong count.
        for (int round = 0; round < 2; ++round) {
            shown.clear();
            ends = 0;
            now = 0;
            auto player = Player();
            ASSERT_TRUE(player->PlayMve(movie));
            Run(*player, Frame60, 5);
            EXPECT_EQ(shown.size(), std::string(movie).find("BENCH") != std::string::npos ? 60u : 20u) << round;
            EXPECT_EQ(ends, 1) << round;
            player->Stop();
            shown.clear();
            ends = 0;
            now = 0;
            ASSERT_TRUE(player->PlayMve(movie));
            Run(*player, Frame60, 5);
            EXPECT_EQ(shown.size(), std::string(movie).find("BENCH") != std::string::npos ? 60u : 20u) << "played again, round " << round;
            EXPECT_EQ(ends, 1);
        }
    }
}

TEST_F(VideoPlayerTests, WhitenessRaisesEveryPaletteByteAndCaps) {
    struct Case {
        float Whiteness;
        int Raise;
    };
    // 0.5 x 255 = 127.5 rounds to the even 128.
    const Case cases[] = {{0, 0}, {0.5f, 128}, {1.0f, 255}, {3.0f, 255}, {-1.0f, 0}, {1.0f / 255, 1}, {NAN, 0}};
    data.File("MISC/FLIC/ONE.FLC", SmallFlc(1));
    auto player = Player();
    ASSERT_TRUE(player->Play("MISC/FLIC/ONE.FLC"));
    const Game::Menu::RgbPalette palette = player->Kept()->Palette;
    for (const Case& c : cases) {
        player->SetWhiteness(c.Whiteness);
        const Game::Menu::RgbPalette whitened = player->Whiten(palette);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            ASSERT_EQ(whitened[i], std::min(255, palette[i] + c.Raise)) << c.Whiteness << " byte " << i;
        }
    }
}

TEST_F(VideoPlayerTests, PicturesAreCentredInTheirMoviesCanvas) {
    data.File("MISC/FLIC/SQUARES.FLC", SquaresFlc(2));
    data.File("MISC/FLIC/BORDER.MVE", BorderMve());
    const std::vector<std::uint8_t> flcPalette = MoviePalette(40);
    const std::vector<std::uint8_t> mvePalette = [] {
        std::vector<std::uint8_t> rgb = MoviePalette(80);
        for (auto& byte : rgb) {
            // Keeps the upper six bits and copies the top two into the lowest, as a six-bit colour
            // spread over eight bits: 200 becomes 200 | 3 = 203, and 255 stays 255.
            byte = static_cast<std::uint8_t>((byte >> 2) << 2 | (byte >> 6));
        }
        return rgb;
    }();
    auto player = Player();
    ASSERT_TRUE(player->Play("MISC/FLIC/SQUARES.FLC"));
    player->Draw();
    PilImage image = Capture();
    ASSERT_TRUE(image.Ok);
    // The 320 x 200 picture's top left corner at (140, 80) of the 600 x 360 canvas: inside it the
    // first square (index 5 in frame 1), outside it the black of the cleared frame.
    const auto [left, top] = PixelOf(140, 80);
    EXPECT_EQ(image.At(left + 2, top + 2), Rgb(flcPalette, 5));
    EXPECT_EQ(image.At(left - 2, top + 2), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(image.At(left + 2, top - 2), (std::vector<std::uint8_t>{0, 0, 0}));
    const auto [right, bottom] = PixelOf(460, 280);
    // Index 19 + 3 x 12 + 5 = 60, for the square in the last column and row.
    EXPECT_EQ(image.At(right - 2, bottom - 2), Rgb(flcPalette, static_cast<std::uint8_t>(19 + 3 * 12 + 5)));
    EXPECT_EQ(image.At(right + 2, bottom - 2), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_FLOAT_EQ(ui->View->Scale, 0.8f) << "drawing ends on the 600 x 360 canvas";

    // The 640 x 480 MVE fills its 640 x 480 canvas, which fills this 4:3 window.
    ASSERT_TRUE(player->PlayMve("MISC/FLIC/BORDER.MVE"));
    player->Draw();
    image = Capture();
    ASSERT_TRUE(image.Ok);
    EXPECT_EQ(image.At(1, Height / 2), Rgb(mvePalette, 1));
    EXPECT_EQ(image.At(Width - 2, Height / 2), Rgb(mvePalette, 2));
    EXPECT_EQ(image.At(Width / 2, 1), Rgb(mvePalette, 3));
    EXPECT_EQ(image.At(Width / 2, Height - 2), Rgb(mvePalette, 4));
    EXPECT_EQ(image.At(Width / 2, Height / 2), Rgb(mvePalette, 5));
    // The player goes back to the 600 x 360 canvas after drawing on the MVE's larger one.
    EXPECT_FLOAT_EQ(ui->View->Scale, 0.8f);
}

class SlideshowTests : public VideoPlayerTests {
protected:
    // The player after a short movie, its last picture kept.
    std::unique_ptr<VideoPlayer> PlayedMovie() {
        // Run to its end, so the kept picture is the second of the two, and playing has stopped
        // before a slideshow takes over.
        data.File("MISC/FLIC/MENU.FLC", SmallFlc(2));
        auto player = Player();
        EXPECT_TRUE(player->Play("MISC/FLIC/MENU.FLC"));
        Run(*player, Frame60, 1);
        return player;
    }

    // Times at which the slideshow's index changed over frames of 1/60 s, with the new index.
    std::vector<std::pair<float, std::int32_t>> Changes(Slideshow& show, float seconds) {
        std::vector<std::pair<float, std::int32_t>> changes;
        // Its own clock from 0 on each call, so the times count from the call and not from the
        // start of the show. At most one change a frame can be noted, which is enough as long as a
        // wait is longer than 1/60 s.
        float time = 0;
        while (time < seconds) {
            const std::int32_t before = show.Index();
            time += Frame60;
            show.Update(Frame60);
            if (show.Index() != before) {
                changes.emplace_back(time, show.Index());
            }
        }
        return changes;
    }
};

TEST_F(SlideshowTests, SlidesFollowTheKeptPictureAtTheirWaits) {
    data.File("MISC/QORS_001.GIF", SlideGif(16, 8, 1));
    data.File("MISC/QORS_002.GIF", SlideGif(16, 8, 2));
    data.File("MISC/QORS_003.GIF", SlideGif(16, 8, 3));
    auto player = PlayedMovie();
    const Game::Menu::MoviePicture movie = *player->Kept();
    Slideshow show(*ui, *player);
    show.Start();
    ASSERT_EQ(show.SlideCount(), 3u);
    const auto changes = Changes(show, 19);
    // The picture at index 0 stays 5 s, the slides 4, 2 and 2 s: changes at 5, 9, 11 and 13, then
    // from index 0 again 5 s to 18.
    const std::vector<std::pair<float, std::int32_t>> expected = {{5, 1}, {9, 2}, {11, 3}, {13, 0}, {18, 1}};
    ASSERT_EQ(changes.size(), expected.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].second, expected[i].second) << i;
        // Each change may come up to a frame late and drops the rest of that frame.
        EXPECT_GE(changes[i].first, expected[i].first - 1e-3f) << i;
        // The lateness adds up, so the allowance grows by a frame with each change: the fifth may
        // come as late as 18 + 5/60 = 18.083 s.
        EXPECT_LE(changes[i].first, expected[i].first + static_cast<float>(i + 1) * Frame60 + 1e-3f) << i;
    }
    // Back at index 0 the movie's picture showed again, and at 1 the first slide.
    EXPECT_EQ(player->Kept()->Width, 16);
    ASSERT_EQ(player->Kept()->Pixels.size(), 128u);
    // From index 1 over 2 and 3 back to 0, where the movie's picture has to be put back byte for
    // byte.
    show.Next();
    show.Next();
    show.Next();
    ASSERT_EQ(show.Index(), 0);
    EXPECT_EQ(player->Kept()->Pixels, movie.Pixels);
    EXPECT_EQ(player->Kept()->Palette, movie.Palette);
}

TEST_F(SlideshowTests, SkipEndsTheFirstSlideAndRestartsOtherWaits) {
    data.File("MISC/QORS_001.GIF", SlideGif(16, 8, 1));
    data.File("MISC/QORS_002.GIF", SlideGif(16, 8, 2));
    auto player = PlayedMovie();
    Slideshow show(*ui, *player);
    show.Start();
    // At index 0, 3 s in: the 5 s wait starts again.
    Changes(show, 3);
    show.Skip();
    // Had the wait gone on, the change would come after 2 s; started anew it comes after 5.
    auto changes = Changes(show, 5.5f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].first, 5, 2 * Frame60);
    EXPECT_EQ(show.Index(), 1);
    // At index 1 the next Update moves on.
    show.Skip();
    show.Update(Frame60);
    EXPECT_EQ(show.Index(), 2);
    // At index 2, 1.5 s in: 2 s more.
    Changes(show, 1.5f);
    show.Skip();
    // Again counted from the skip: 2 s, not the 0.5 s that were left. There are two slides, so
    // index 2 leads back to 0.
    changes = Changes(show, 2.5f);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].first, 2, 2 * Frame60);
    EXPECT_EQ(show.Index(), 0);
}

TEST_F(SlideshowTests, TheListEndsAtTheFirstMissingOrUnreadableSlide) {
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, MovieBytes>> Files;
        std::size_t Slides;
    };
    MovieBytes damaged = SlideGif(16, 8, 2);
    damaged.resize(damaged.size() - 20);
    const Case cases[] = {
        {"no first slide", {{"MISC/QORS_002.GIF", SlideGif(16, 8, 2)}}, 0},
        {"slide 2 is no GIF", {{"MISC/QORS_001.GIF", SlideGif(16, 8, 1)}, {"MISC/QORS_002.GIF", {'n', 'o'}},
                               {"MISC/QORS_003.GIF", SlideGif(16, 8, 3)}}, 1},
        {"slide 2 is damaged", {{"MISC/QORS_001.GIF", SlideGif(16, 8, 1)}, {"MISC/QORS_002.GIF", damaged},
                                {"MISC/QORS_003.GIF", SlideGif(16, 8, 3)}}, 1},
        {"a gap after slide 1", {{"MISC/QORS_001.GIF", SlideGif(16, 8, 1)}, {"MISC/QORS_003.GIF", SlideGif(16, 8, 3)}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder and a Ui for each case, so that no slide of an earlier case can be found;
        // window, renderer and audio are the fixture's.
        DataFolderBuilder folder;
        folder.FontArchive("MISC/QORFONT.FTI");
        for (const auto& [name, bytes] : c.Files) {
            folder.File(name, bytes);
        }
        folder.File("MISC/FLIC/MENU.FLC", SmallFlc(1));
        Game::Menu::Ui slidesUi(std::make_shared<const Formats::QorData>(folder.Root()), *window, *renderer, *audio,
                                input, settings, user.Path());
        VideoPlayer player(slidesUi);
        ASSERT_TRUE(player.Play("MISC/FLIC/MENU.FLC"));
        const Game::Menu::MoviePicture movie = *player.Kept();
        Slideshow show(slidesUi, player);
        ScopedErrorCapture errors;
        show.Start();
        EXPECT_EQ(show.SlideCount(), c.Slides);
        // 20 s is longer than a full round with three slides (13 s), so an empty list has ample
        // time to move on and must not.
        Changes(show, 20);
        if (c.Slides == 0) {
            EXPECT_EQ(show.Index(), 0);
            EXPECT_EQ(player.Kept()->Pixels, movie.Pixels) << "the movie's picture stays";
        }
    }
}

TEST_F(SlideshowTests, ASlideShowsTheGifsPixelsAndPaletteAsPilDecodesThem) {
    data.File("MISC/QORS_001.GIF", SlideGif(24, 10, 7));
    auto player = PlayedMovie();
    Slideshow show(*ui, *player);
    show.Start();
    show.Next();
    ASSERT_EQ(show.Index(), 1);
    // A second decoder reads the same file, so the expected values do not rest on the GIF reader
    // under test. Each frame is 24 x 10 = 240 palette indices.
    const PilFrames pil = ReadFramesWithPil(data.PathOf("MISC/QORS_001.GIF"), 24 * 10);
    ASSERT_TRUE(pil.Ok) << pil.Output;
    ASSERT_EQ(pil.Frames.size(), 1u);
    ASSERT_TRUE(player->Kept());
    EXPECT_EQ(player->Kept()->Width, 24);
    EXPECT_EQ(player->Kept()->Height, 10);
    EXPECT_EQ(player->Kept()->Pixels, pil.Frames[0]);
    EXPECT_EQ(std::vector<std::uint8_t>(player->Kept()->Palette.begin(), player->Kept()->Palette.end()), pil.Palette);
}

TEST_F(SlideshowTests, CyclingPicturesOfTwoSizesMakesTexturesOnlyOnce) {
    data.File("MISC/QORS_001.GIF", SlideGif(16, 8, 1));
    data.File("MISC/QORS_002.GIF", SlideGif(24, 10, 2));
    auto player = PlayedMovie();
    Slideshow show(*ui, *player);
    show.Start();
    std::vector<std::size_t> counts;
    for (int cycle = 0; cycle < 10; ++cycle) {
        // Three steps are one full round: both slides and the movie's picture.
        for (int step = 0; step < 3; ++step) {
            show.Next();
            player->Draw();
            ui->Present(std::nullopt);
        }
        counts.push_back(renderer->Textures.size());
    }
    // The first round may make the textures it needs; each later one has to end with the same
    // number.
    for (std::size_t cycle = 1; cycle < counts.size(); ++cycle) {
        EXPECT_EQ(counts[cycle], counts[0]) << cycle;
    }
}

} // namespace
} // namespace Qor::Tests
