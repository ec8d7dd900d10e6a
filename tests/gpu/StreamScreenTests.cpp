// The stream screen over the stream fixtures in a temporary data folder, on the real window
// under a private X server, the renderer on software Vulkan (validation layer on) and a muted
// audio engine that mixes what the test's frame clock asks for. Keys are pushed into SDL's queue
// and pumped into the menu services' input; the ride's generator is seeded 1.

#include "GpuTestSupport.h"
#include "GoldenPicture.h"
#include "RealGameParts.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/flow/EngineLinks.h"
#include "game/run/Event.h"
#include "game/flow/Game.h"
#include "game/flow/SavePromptScreen.h"
#include "game/run/Settings.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"
#include "game/stream/StreamScreen.h"
#include "game/stream/WatcomRandom.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Path.h"
#include "runtime/text/NumberFormatting.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/PilImage.h"
#include "fixtures/StatsFixtures.h"
#include "fixtures/StatsScreenFixtures.h"
#include "fixtures/StreamFixtures.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Qor::Game::Stream {
namespace {

using Engine::Platform::Window;
using Tests::ScopedOutCapture;

// The window and the renderer's offscreen target share this size, so a captured picture has 320 x
// 240 = 76,800 pixels; the golden picture and the pixel counts rest on it.
constexpr int Width = 320;
constexpr int Height = 240;
// The tests measure ride time by counting frames of this length: 30 frames are one second, and a
// limit of 3000 frames is 100 seconds of ride.
constexpr float Frame = 1.0f / 30.0f;

// Only queues the event. The key reaches the input at the next PumpEvents, so it acts in the frame
// run after this call. The function returns void because ASSERT_TRUE needs that, and a failed push
// leaves this helper but not the calling test.
void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = scancode;
    event.key.down = down;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

// Searches again from one character past each match, so overlapping matches count: "aa" is found
// twice in "aaa". An empty part would match at each position and at the end, giving the text's
// length plus one.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Builds window, renderer and audio for each test, but leaves the menu services and the screen to
// MakeUi and Make, so that a test can first change the settings or the data files.
class StreamScreenTests : public ::testing::Test {
protected:
    // Takes whatever the validation layer reported before this suite and drops it, so that the
    // check in TearDown speaks for these tests alone.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        // The window comes first because the renderer is built on it.
        window = std::make_unique<Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
    }
    void TearDown() override {
        // Users go before what they use: the screen was built on the services, and the services on
        // audio, renderer and window. Resetting by hand, and not leaving it to the destructors,
        // lets the validation check below also cover what is reported while the renderer is
        // destroyed.
        screen.reset();
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The menu services over the stream files, with those entries replaced or left out.
    void MakeUi(const std::vector<Authoring::ArchiveEntry>& extra = {}, const std::vector<std::string>& without = {}) {
        // The files have to be in the folder before QorData is built over it. A repeated call
        // writes them again, which also brings back a file that a test has removed.
        Tests::WriteStreamFiles(data, extra, without);
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer,
                                        *audio, input, settings, user.Path());
    }

    // Keeps services that a test has already made, so call MakeUi first to ride over altered
    // files. Each ride gets a fresh generator with the same seed. The new screen is built before
    // the old one is destroyed: if construction throws, the old screen stays, and if it succeeds,
    // references from earlier calls are dead.
    StreamScreen& Make(std::int32_t level, std::int32_t health = 100) {
        if (!ui) {
            MakeUi();
        }
        screen = std::make_unique<StreamScreen>(*ui, level, health, std::make_shared<WatcomRandom>(1));
        return *screen;
    }

    // One frame as the game's loop runs it: events pumped, the screen updated, the audio mixed.
    std::int32_t RunFrame(float dt = Frame, const std::string* capture = nullptr) {
        // Pumping before the update lets a key pushed by the test count in this very frame. Mixing
        // after it means the update sees the voices as the previous frame left them, and sounds it
        // starts are mixed at once.
        window->PumpEvents(input);
        const std::int32_t event = screen->Update(dt, capture);
        audio->Mix(dt);
        return event;
    }

    // Frames until the screen returns an event, at most limit; the event, 0 for none.
    std::int32_t RunUntilEvent(int limit) {
        // An event of 0 means "go on", so a result of 0 tells the caller that the limit ran out
        // before the ride ended.
        for (int frame = 0; frame < limit; ++frame) {
            if (const std::int32_t event = RunFrame()) {
                return event;
            }
        }
        return 0;
    }

    // Ask right after RunFrame: the tests treat the list as the events of the latest update, and
    // count hits by asking once per frame.
    bool SimHas(std::int32_t event) const {
        const auto& events = screen->Sim().Events;
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    // Taking a picture runs a full frame, so the ride moves on by 1/30 s and callers run one frame
    // fewer beforehand. A failed read is only a non-fatal failure here, as ASSERT cannot be used
    // in a function that returns a value; callers check Ok themselves.
    Tests::PilImage Shoot() {
        const std::string path = Path::Combine(folder.Path(), "stream" + std::to_string(++shots) + ".bmp");
        RunFrame(Frame, &path);
        Tests::PilImage image = Tests::ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        return image;
    }

    Tests::DataFolderBuilder data;
    // Handed to the menu services as the user's folder; captured pictures go into the separate
    // folder below.
    Tests::TempFolder user;
    Tests::TempFolder folder;
    int shots = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    // Input and settings are declared before the services and the screen, and so outlive them.
    Engine::Platform::Input input;
    Flow::Settings settings;
    std::unique_ptr<Menu::Ui> ui;
    std::unique_ptr<StreamScreen> screen;
};

TEST_F(StreamScreenTests, TheVariantFollowsThePlayOrder) {
    struct Case {
        std::int32_t Level;
        std::int32_t Index;
        bool Pelmar;
    };
    // Not in the order; the first; the fourth; the fifth and the sixth.
    const std::vector<Case> cases = {{99, 0, false}, {7, 0, false}, {4, 3, false}, {8, 4, true}, {5, 4, true}};
    // Levels 8 and 5 share index 4 and both give the Pelmar ride, while a level outside the order
    // falls back to index 0, the same as the first level.
    for (const Case& c : cases) {
        EXPECT_EQ(StreamScreen::StreamIndexOf(c.Level), c.Index) << c.Level;
        EXPECT_EQ(StreamScreen::IsPelmarRide(c.Level), c.Pelmar) << c.Level;
    }
    for (const std::int32_t level : {99, 5}) {
        const bool pelmar = level == 5;
        StreamScreen& ride = Make(level);
        EXPECT_EQ(ride.Sim().Pelmar, pelmar ? 1 : 0);
        EXPECT_EQ(ride.ChasedModel(), pelmar ? "PELMA" : "SWH150");
        EXPECT_EQ(ride.ChasedAnimation(), pelmar ? "PELMANIM" : "SWHANM");
        EXPECT_EQ(ride.Sim().ChasedTiming.FrameCount, Tests::StreamChasedFrames);
        EXPECT_EQ(ride.Sim().ZibboTiming.FrameCount, Tests::StreamZibboFrames);
        EXPECT_EQ(ride.Sim().YeltTiming.FrameCount, Tests::StreamYeltFrames);
    }
}

TEST_F(StreamScreenTests, ConstructionLogsTheTubeAndStartsTheWind) {
    // Capturing has to begin before Make, because the constructor itself writes the line.
    ScopedOutCapture out;
    settings.Difficulty = Flow::Difficulty::Normal;
    StreamScreen& ride = Make(7);
    const StreamTube& tube = *ride.Sim().Tube;
    const Vector3 centre = tube.Centres[30];
    // Turn and radius are fixed in the expected text, while the light count and the ring's centre
    // are read back from the ride, so this checks how they are logged and not their values.
    const std::string expected =
        fmt::format("Stream after LEVEL7: Normal, turn 8, radius 10-17, {} lights, ring 30 at {:.3f} {:.3f} {:.3f}\n",
                    ride.Sim().LightCount, centre.X, centre.Y, centre.Z);
    EXPECT_EQ(out.Text(), expected);
    EXPECT_EQ(tube.Next, 31);
    // The wind plays, looped, and is no voice of the screen's own.
    EXPECT_EQ(audio->ActiveCount(), 1);
    EXPECT_TRUE(ride.Voices().empty());
    // Relative mouse on outside the capture window.
    EXPECT_EQ(window->LookMode(), 1);
    // Leave gives the mouse back without destroying the screen, which can still be described
    // afterwards.
    ride.Leave();
    EXPECT_EQ(window->LookMode(), 0);

    EXPECT_EQ(ride.Describe(),
              (std::vector<std::string>{"stream after LEVEL7 segment 0 t 0.0 speed 6.000 health 100"}));
    EXPECT_FALSE(ride.IsTextEntryActive());
    EXPECT_EQ(ride.Health(), 100);
}

TEST_F(StreamScreenTests, EscapeInTheFirstFrameEndsTheRideAtOnce) {
    StreamScreen& ride = Make(7, 64);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    // Started after Make, so the line logged by the constructor stays out of the text compared
    // below.
    ScopedOutCapture out;
    EXPECT_EQ(RunFrame(), static_cast<std::int32_t>(Flow::Event::AfterStream));
    EXPECT_TRUE(ride.Sim().Ended);
    EXPECT_EQ(ride.Health(), 64);
    EXPECT_EQ(ride.RemainingHealth(), 64);
    EXPECT_EQ(out.Text(), "Stream ended after LEVEL7: Survived, health 64, segment 0, 0.0 s\n");
    // It keeps returning its event.
    EXPECT_EQ(RunFrame(), static_cast<std::int32_t>(Flow::Event::AfterStream));
}

TEST_F(StreamScreenTests, WallHitsLogOnceAndPlayOneHitSoundAtATime) {
    ScopedOutCapture out;
    // The high starting health leaves room for several hits; a Normal ride at low health would
    // bring Zibbo in.
    StreamScreen& ride = Make(7, 1000);
    PushKey(SDL_SCANCODE_RIGHT, true); // turning right into the wall
    int hits = 0;
    int hitSounds = 0;
    int overlapping = 0;
    std::int32_t lastVoice = 0;
    for (int frame = 0; frame < 600 && hits < 6; ++frame) {
        // Has to be asked before the frame runs, since the update may replace the hit voice. This
        // is the state the update will find.
        const bool previousPlaying = audio->FindVoice(ride.HitVoice()) != nullptr;
        RunFrame();
        if (!SimHas(WallHit)) {
            continue;
        }
        ++hits;
        if (hits == 1) {
            EXPECT_NE(out.Text().find(fmt::format("Stream: first wall hit at segment {}, t ", ride.Sim().Tube->First)),
                      std::string::npos)
                << out.Text();
        }
        // A changed voice number means this hit started a sound, which is allowed only if the
        // previous one had ended. An unchanged number means the hit stayed silent, which is right
        // only while the earlier sound still plays. Both numbers start at 0, so the first sound
        // counts as new.
        if (ride.HitVoice() != lastVoice) {
            ++hitSounds;
            EXPECT_FALSE(previousPlaying) << "a second HITSIDE while the first plays";
            lastVoice = ride.HitVoice();
        } else {
            EXPECT_TRUE(previousPlaying);
            ++overlapping;
        }
    }
    PushKey(SDL_SCANCODE_RIGHT, false);
    ASSERT_GE(hits, 3);
    // At least three hits took place, yet the whole log mentions a wall hit just once.
    EXPECT_EQ(CountOf(out.Text(), "wall hit"), 1u) << out.Text();
    EXPECT_GE(hitSounds, 1);
    EXPECT_EQ(hitSounds + overlapping, hits);
    EXPECT_LT(ride.Health(), 1000);
}

TEST_F(StreamScreenTests, EightOneShotVoicesDropTheFramesOtherSounds) {
    // Hurt sounds long enough to outlast the test, so each hit's sound keeps its voice.
    std::vector<Authoring::ArchiveEntry> longHurts;
    for (int i = 1; i <= 7; ++i) {
        longHurts.push_back({"HURT" + std::to_string(i), Tests::StreamSound(60)});
    }
    MakeUi(longHurts);
    // Enough health to take hits until the voice limit is reached.
    StreamScreen& ride = Make(7, 100000);
    PushKey(SDL_SCANCODE_RIGHT, true);
    std::size_t queued = 0;
    std::size_t mostVoices = 0;
    bool droppedAtTheLimit = false;
    for (int frame = 0; frame < 3000 && !droppedAtTheLimit; ++frame) {
        // Taken before the frame, to compare with the count after it: with 8 voices before and one
        // name queued, there must still be 8 afterwards.
        const std::size_t before = ride.Voices().size();
        RunFrame();
        const std::size_t names = ride.Sim().Sounds.size();
        queued += names;
        mostVoices = std::max(mostVoices, ride.Voices().size());
        if (before >= 8 && names > 0) {
            EXPECT_EQ(ride.Voices().size(), before) << "a name was played over the limit";
            droppedAtTheLimit = true;
        }
    }
    PushKey(SDL_SCANCODE_RIGHT, false);
    EXPECT_TRUE(droppedAtTheLimit) << queued << " names queued";
    // Equality checks both sides: the limit was reached, and no frame went beyond it.
    EXPECT_EQ(mostVoices, 8u);
    // The wind, the hit sound at most, and the eight hurt sounds.
    EXPECT_LE(audio->ActiveCount(), 10);
}

TEST_F(StreamScreenTests, APelmarDeathReturnsTheMainMenuAndASurvivedRideAfterStream) {
    ScopedOutCapture out;
    StreamScreen& ride = Make(8, 1);
    PushKey(SDL_SCANCODE_RIGHT, true);
    const std::int32_t died = RunUntilEvent(3000);
    PushKey(SDL_SCANCODE_RIGHT, false);
    EXPECT_EQ(died, static_cast<std::int32_t>(Flow::Event::MainMenu));
    EXPECT_EQ(ride.Health(), 0);
    // The seed-1 Pelmar tube: the first hit kills, and the ride ends two seconds later.
    EXPECT_EQ(out.Text(), "Stream after LEVEL8: Pelmar, turn 12, radius 8-13, 27 lights, ring 30 at -79.963 249.386 "
                          "101.282\n"
                          "Stream: first wall hit at segment 3, t 4.350 x 8.720 z -0.277 yaw 134.98 speed 5.400 "
                          "health 0\n"
                          "Stream: Yelt died at segment 3, 0.6 s\n"
                          "Stream ended after LEVEL8: Died, health 0, segment 15, 2.6 s\n");

    // A Normal ride at health 1 is rescued at once and ends well.
    out.Clear();
    // Replaces the screen, so ride must not be used from here on; the last check goes through
    // screen instead.
    Make(7, 1);
    EXPECT_EQ(RunUntilEvent(3000), static_cast<std::int32_t>(Flow::Event::AfterStream));
    EXPECT_NE(out.Text().find("Stream: Zibbo comes at segment 0, health 1, 0.0 s\n"), std::string::npos)
        << out.Text();
    EXPECT_NE(out.Text().find("Stream ended after LEVEL7: Survived, health 1, segment "), std::string::npos)
        << out.Text();
    EXPECT_EQ(screen->Health(), 1);
}

TEST_F(StreamScreenTests, TheHealthBonusIsLoggedAndItsSoundPlayed) {
    StreamScreen& ride = Make(7, 100);
    RunFrame();
    // The power-up just ahead of the player, on his line: caught in the next frame.
    Thing& chased = *ride.Sim().Chased;
    // All three coordinates are set after a first frame has run, so the next update starts from
    // exactly this position, 0.02 ahead of the player.
    chased.T = ride.Sim().Player->T + 0.02f;
    chased.X = ride.Sim().Player->X;
    chased.Y = ride.Sim().Player->Y;
    ScopedOutCapture out;
    RunFrame();
    ASSERT_TRUE(SimHas(HealthBonus));
    // The bonus adds 50 to the starting health of 100. The whole text is compared, so nothing else
    // may be logged in this frame.
    EXPECT_EQ(out.Text(), "Stream: health bonus, health 150\n");
    EXPECT_EQ(ride.Health(), 150);
    // The wind is not in this list, so the single voice is the bonus sound. The assertion guards
    // the index below.
    ASSERT_EQ(ride.Voices().size(), 1u);
    const Engine::Audio::Voice* apple = audio->FindVoice(ride.Voices()[0]);
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->Bus, 0);
    EXPECT_EQ(apple->Gain, 1.0f);
    EXPECT_EQ(apple->Sound->Loop, 0);
    // Once it has ended its voice is dropped.
    for (int frame = 0; frame < 40; ++frame) {
        RunFrame();
    }
    EXPECT_TRUE(ride.Voices().empty());
}

TEST_F(StreamScreenTests, AFrameTimeThatIsNotAFiniteNumberLeavesTheRideWhereItStands) {
    StreamScreen& ride = Make(7);
    RunFrame();
    const float t = ride.Sim().Player->T;
    const float elapsed = ride.Sim().Elapsed;
    // NaN compares false with everything, so a plain test for a negative time would let it
    // through; infinity and a negative number are the other two cases. RunFrame hands the same
    // value to the audio mixer, which has to bear it too.
    for (const float dt : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        EXPECT_EQ(RunFrame(dt), 0);
        EXPECT_EQ(ride.Sim().Player->T, t) << dt;
        EXPECT_EQ(ride.Sim().Elapsed, elapsed) << dt;
    }
    // An ordinary frame afterwards moves the ride again, so the bad times left nothing behind in
    // its state.
    EXPECT_EQ(RunFrame(), 0);
    EXPECT_GT(ride.Sim().Player->T, t);
}

TEST_F(StreamScreenTests, MissingFilesAndEntriesFailTheConstruction) {
    // A missing entry: the key-not-found exception.
    for (const std::string name : {"PAL", "YELTANIM", "ZIBBOANIM", "SWHANM", "SC_STAT"}) {
        // MakeUi has to run before Make in each round: with no services present, Make would write
        // the complete files and nothing would be missing.
        screen.reset();
        ui.reset();
        MakeUi({}, {name});
        try {
            Make(7);
            ADD_FAILURE() << name;
        } catch (const std::out_of_range& e) {
            // The message is compared because a palette that is too short throws the same
            // exception type further down; only the text tells the two apart.
            EXPECT_STREQ(e.what(), Messages::KeyNotFound) << name;
        }
    }
    // The Pelmar ride needs its own animation, the Normal ride not.
    ui.reset();
    MakeUi({}, {"PELMANIM"});
    EXPECT_NO_THROW(Make(7));
    // The failed construction leaves the level 7 ride in place, which is why the screen is reset
    // before the services below.
    EXPECT_THROW(Make(8), std::out_of_range);

    // A palette shorter than its 768 bytes: the byte reader's out-of-range exception.
    screen.reset();
    ui.reset();
    MakeUi({{"PAL", Authoring::Bytes(700, 1)}});
    try {
        Make(7);
        ADD_FAILURE() << "short palette";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Specified argument was out of the range of valid values.");
    }
    // The first block must hold 64 colours of three bytes, 192 in all; 191 is one byte short.
    EXPECT_THROW(StreamScreen::BuildPalette(Authoring::Bytes(191, 0), Authoring::Bytes(768, 0)), std::out_of_range);
    const auto palette = StreamScreen::BuildPalette(Authoring::Bytes(192, 9), Authoring::Bytes(768, 200));
    // Colours 0 to 63 come from the first block and those from 64 on from the second, with four
    // bytes per colour in the result. The values pass through unscaled: 9 stays 9 and 200 stays
    // 200. The fourth byte is 255.
    EXPECT_EQ(palette->Colours[63 * 4], 9);
    EXPECT_EQ(palette->Colours[64 * 4], 200);
    EXPECT_EQ(palette->Colours[255 * 4 + 3], 255);

    // Missing files: the file exception.
    for (const std::string file : {"Stream/Stream.bni", "Stream/Stream.mti"}) {
        screen.reset();
        ui.reset();
        MakeUi();
        // Removed after the services exist, so the exception has to come from building the ride.
        // MakeUi writes both files again each round, so just one is missing at a time.
        std::remove(data.PathOf(file).c_str());
        EXPECT_THROW(Make(7), FileNotFoundException) << file;
    }
}

TEST_F(StreamScreenTests, AMissingSoundIsSilence) {
    // Leaves out the wind, the hit sound and all seven hurt sounds, so that wall hits have nothing
    // to play and the count of active voices must stay at 0.
    MakeUi({}, {"WIND", "HITSIDE", "HURT1", "HURT2", "HURT3", "HURT4", "HURT5", "HURT6", "HURT7"});
    StreamScreen& ride = Make(7, 1000);
    EXPECT_EQ(audio->ActiveCount(), 0);
    PushKey(SDL_SCANCODE_RIGHT, true);
    int hits = 0;
    for (int frame = 0; frame < 600 && hits < 2; ++frame) {
        RunFrame();
        hits += SimHas(WallHit) ? 1 : 0;
        EXPECT_EQ(audio->ActiveCount(), 0);
    }
    PushKey(SDL_SCANCODE_RIGHT, false);
    EXPECT_EQ(hits, 2);
    // Stays 0, the value for no voice, although two hits asked for the sound.
    EXPECT_EQ(ride.HitVoice(), 0);
}

TEST_F(StreamScreenTests, AFrameFiveSecondsIntoTheRideMatchesItsGoldenPicture) {
    Make(7);
    // 149 frames here and one inside Shoot make 150, and 150 / 30 is the five seconds checked
    // below.
    for (int frame = 0; frame < 149; ++frame) {
        ASSERT_EQ(RunFrame(), 0);
    }
    const Tests::PilImage image = Shoot();
    ASSERT_TRUE(image.Ok);
    EXPECT_NEAR(screen->Sim().Elapsed, 5.0f, 1e-3f);
    Tests::ExpectGoldenPicture(image, "stream_frame", 2, 8);
}

TEST_F(StreamScreenTests, ASecondAfterAPelmarDeathEveryPixelIsFullRed) {
    Make(8, 1);
    PushKey(SDL_SCANCODE_RIGHT, true);
    int frame = 0;
    // Stops in the frame in which health reaches 0, so the death is still among that frame's
    // events when it is asked for below.
    while (frame < 3000 && screen->Sim().Health > 0) {
        RunFrame();
        ++frame;
    }
    PushKey(SDL_SCANCODE_RIGHT, false);
    ASSERT_TRUE(SimHas(PlayerDied));
    // 29 frames and the one in Shoot make one second after the death, half of the two seconds the
    // ride goes on before it ends.
    for (int i = 0; i < 29; ++i) {
        RunFrame();
    }
    const Tests::PilImage image = Shoot();
    ASSERT_TRUE(image.Ok);
    EXPECT_NEAR(screen->Sim().FadeLevels.Red, 1, 1e-3f);
    EXPECT_NEAR(screen->Sim().FadeLevels.Black, 1, 1e-3f);
    int notRed = 0;
    int sceneShows = 0;
    // Three bytes per pixel: i is the red one and i + 2 the blue one.
    for (std::size_t i = 0; i < image.Rgb.size(); i += 3) {
        notRed += image.Rgb[i] != 255 ? 1 : 0;
        sceneShows += image.Rgb[i + 2] > 0 ? 1 : 0;
    }
    EXPECT_EQ(notRed, 0);
    // Added, not laid over: the picture's blue stays.
    EXPECT_GT(sceneShows, Width * Height / 2);
}

// The game flow with the real screens: the finished level's ride and what follows it.
class StreamRoadTests : public StreamScreenTests {
protected:
    std::unique_ptr<Flow::Game> MakeGame(const std::vector<std::string>& arguments) {
        // The ride leads on to the statistics pages, which read their archives beside the fonts.
        data.File("misc/Stats.bni", Tests::StatsScreenArchive());
        // Both archives are written before MakeUi, which builds the data access over the folder.
        data.File("misc/Stats.mti", Tests::StatsTextures());
        MakeUi();
        presenter = std::make_unique<Flow::FramePresenter>(*ui);
        target = std::make_unique<Level::RendererTarget>(*renderer);
        // The result of FromArguments is dereferenced unchecked, so tests must pass arguments that
        // it accepts.
        Flow::GameOptions options =
            *Flow::GameOptions::FromArguments(Flow::GameOptions::ReadArguments(arguments));
        // The game and its parts share this one state, so a test can set the level through
        // runState and read back what the flow has changed.
        runState = std::make_shared<Flow::GameState>();
        auto game = std::make_unique<Flow::Game>(std::move(options),
                                                 Tests::RealGameParts(*ui, *presenter, runState, user.Path(), *target));
        game->RunState = runState;
        return game;
    }

    // Escape, then one frame of the current screen; its event.
    std::int32_t EscapeFrame(Flow::Game& game) {
        // Updates the game's own current screen, not the fixture's, and mixes no audio. The event
        // is only returned; the caller passes it to Handle to switch screens.
        PushKey(SDL_SCANCODE_ESCAPE, true);
        window->PumpEvents(input);
        return game.CurrentScreen->Update(Frame, nullptr);
    }

    void TearDown() override {
        // Target and presenter were built on the renderer and the services, so they go before the
        // base class destroys those. The game is a local of the test and is gone by then.
        target.reset();
        presenter.reset();
        StreamScreenTests::TearDown();
    }

    std::shared_ptr<Flow::GameState> runState;
    std::unique_ptr<Flow::FramePresenter> presenter;
    std::unique_ptr<Level::RendererTarget> target;
};

TEST_F(StreamRoadTests, AFinishedLevelRidesOnToTheStatistics) {
    std::unique_ptr<Flow::Game> game = MakeGame({"--menu"});
    // Set before the event is handled, because the ride is chosen by the level in the shared
    // state.
    runState->Level = 7;
    game->Handle(static_cast<std::int32_t>(Flow::Event::LevelFinished));
    auto* ride = dynamic_cast<StreamScreen*>(game->CurrentScreen.get());
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->Health(), 100); // no level session
    const std::int32_t event = EscapeFrame(*game);
    ASSERT_EQ(event, static_cast<std::int32_t>(Flow::Event::AfterStream));
    // Handling the event replaces the current screen, so ride is not used after this.
    game->Handle(event);
    ASSERT_NE(game->CurrentScreen, nullptr);
    EXPECT_EQ(dynamic_cast<StreamScreen*>(game->CurrentScreen.get()), nullptr);
    EXPECT_EQ(game->CurrentScreen->Describe().at(0).find("statistics"), 0u) << game->CurrentScreen->Describe().at(0);
    EXPECT_EQ(runState->Level, 7); // the statistics pages move the run on
    // No audio is mixed in this test, so the wind can only have been stopped by the switch itself.
    EXPECT_EQ(audio->ActiveCount(), 0); // the wind stopped with the switch
}

TEST_F(StreamRoadTests, AfterTheFifthLevelsRideTheSavePromptFollowsWithTheRidesHealth) {
    std::unique_ptr<Flow::Game> game = MakeGame({"--stream=8", "--health=37"});
    game->Handle(game->FirstEvent());
    auto* ride = dynamic_cast<StreamScreen*>(game->CurrentScreen.get());
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->Sim().Pelmar, 1);
    // The health comes from the argument here, not the 100 used when there is no level session.
    EXPECT_EQ(ride->Health(), 37);
    const std::int32_t event = EscapeFrame(*game);
    ASSERT_EQ(event, static_cast<std::int32_t>(Flow::Event::AfterStream));
    game->Handle(event);
    EXPECT_NE(dynamic_cast<Flow::SavePromptScreen*>(game->CurrentScreen.get()), nullptr);
    // The run has moved from level 8 to 5, the next in the play order, and the ride's remaining
    // health travels on in the fall result.
    EXPECT_EQ(runState->Level, 5);
    ASSERT_TRUE(runState->FallResult.has_value());
    EXPECT_EQ(runState->FallResult->Health, 37);
}

} // namespace
} // namespace Qor::Game::Stream
