// The fall screen over the tests' fall data folder (a fall archive for falls 1 and 5, their
// texture archives and the sound archive) on a hidden window with the real renderer on software
// Vulkan, a muted audio engine and keys pushed into SDL's queue. The frame times and the fall's
// generator seed are the test's.

#include "GoldenPicture.h"
#include "GpuTestSupport.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/fall/FallScreen.h"
#include "game/fall/FallSim.h"
#include "game/fall/FallView.h"
#include "game/run/GameState.h"
#include "game/run/Settings.h"
#include "game/hud/Messages.h"
#include "game/menu/PauseMenu.h"
#include "game/menu/Ui.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/math/Random.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/FallFixtures.h"
#include "fixtures/PilImage.h"
#include "fixtures/TempFolder.h"

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Qor::Game::Fall {
namespace {

using Engine::Platform::Action;
using Tests::ScopedOutCapture;

// Half a tick of the intro, which runs at 30 ticks a second: 0.1 s is three ticks, so 150 of these
// frames make 75.
constexpr float Step = 1.0f / 60.0f;
// 150 ticks at three a frame take 50 frames; the other ten are slack.
constexpr int IntroFrames = 60; // more than the intro's 150 ticks in frames of 0.1 s

// This just queues the event. The input sees it when the next Frame pumps the queue, so a key
// pushed here acts in that same frame. A failed assertion leaves this helper, not the calling
// test.
void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = scancode;
    event.key.down = down;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

// The screens are locals of the tests and are built on the fixture's Ui, so they are gone before
// TearDown takes the services apart. A test that needs other options or another level sets them
// before it calls Make.
class FallScreenTests : public ::testing::Test {
protected:
    // Takes away reports left by earlier suites, so that the check in TearDown answers for this
    // suite's frames alone.
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    // The archives have to be in the folder before Open, which builds the game data from the
    // builder's root. Level 7 is the first of the play order and so gives fall index 0, whose
    // archives exist.
    void SetUp() override {
        builder.File(Tests::DataFolderBuilder::MixedCaseFontArchive, Tests::FallFontArchive());
        Tests::WriteFallData(builder);
        const auto [width, height] = WindowSize();
        Open(width, height);
        state.Level = 7;
    }

    // The hidden window's size, for the whole test.
    virtual std::pair<int, int> WindowSize() const { return {480, 360}; }

    // The Ui was given references to the window, renderer and audio engine, so it goes first, and
    // the renderer goes before the window it draws to. The reports are read last, so that those
    // raised while the renderer is destroyed count too.
    void TearDown() override {
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // A hidden window of that size with its renderer, audio engine and menu services.
    void Open(int width, int height) {
        window = std::make_unique<Engine::Platform::Window>("QOR", width, height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = width;
        renderer->OffscreenHeight = height;
        // Counts the frames that reach the renderer, which is how the pause test tells a presented
        // frame from a skipped one.
        renderer->BeforeFrame = [this] { ++frames; };
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        ui = std::make_unique<Menu::Ui>(std::make_shared<const Formats::QorData>(builder.Root()), *window, *renderer,
                                        *audio, input, settings, user.Path());
    }

    // Each screen gets a new generator from the seed, so two screens made in one test draw the
    // same random sequence from its start.
    std::unique_ptr<FallScreen> Make(std::int32_t seed = 1) {
        return std::make_unique<FallScreen>(*ui, state, options, std::make_shared<Qor::Random>(seed));
    }

    // One frame of the game loop: the queued events into the input, then the screen.
    std::int32_t Frame(FallScreen& screen, float dt = Step) {
        // Pumping comes first, or a key pushed just before this call would act one frame late.
        window->PumpEvents(input);
        // No path means no picture is written. The result is the screen's event: 0 while it goes
        // on, 2 for the main menu, 3 when the fall has ended.
        return screen.Update(dt, nullptr);
    }

    // Frames of 0.1 s (three ticks) until the intro is over.
    void PastIntro(FallScreen& screen) {
        // The bound turns an intro that does not end into a failed assertion below instead of a
        // hang.
        for (int i = 0; i < IntroFrames && screen.Sim().IntroRunning(); ++i) {
            Frame(screen, 0.1f);
        }
        ASSERT_FALSE(screen.Sim().IntroRunning());
    }

    // A frame time of 0 writes the picture without moving the fall on, so it shows the state the
    // test's last frame reached. The counter gives each shot of a test its own file.
    Tests::PilImage Shoot(FallScreen& screen) {
        const std::string path = Path::Combine(user.Path(), "shot" + std::to_string(++shots) + ".bmp");
        window->PumpEvents(input);
        screen.Update(0, &path);
        Tests::PilImage image = Tests::ReadWithPil(path);
        EXPECT_TRUE(image.Ok) << image.Output;
        return image;
    }

    // Constructed before the other members, so lines written during SetUp and by the screen's
    // constructor are captured as well.
    ScopedOutCapture out;
    Tests::DataFolderBuilder builder;
    Tests::TempFolder user;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Flow::Settings settings;
    std::unique_ptr<Menu::Ui> ui;
    Flow::GameState state;
    ViewerOptions options;
    int frames = 0;
    int shots = 0;
};

TEST_F(FallScreenTests, TheFallIndexComesFromThePlayOrderClampedToTheFiveFalls) {
    struct Case {
        std::int32_t Level;
        std::int32_t Index;
    };
    // Level 5 is the sixth of the order, which would be index 5, and is clamped to 4. Level 999
    // gives index 0 rather than an error.
    for (const Case c : {Case{7, 0}, Case{6, 1}, Case{8, 4}, Case{5, 4}, Case{1, 0}, Case{999, 0}}) {
        EXPECT_EQ(FallScreen::FallIndexOf(c.Level), c.Index) << c.Level;
    }
    // Level 5, the sixth of the order, reads fall 5's archives: they exist, fall 2's do not.
    state.Level = 5;
    std::unique_ptr<FallScreen> last = Make();
    EXPECT_EQ(last->Sim().FallIndex, 4);
    EXPECT_TRUE(out.Has("Fall: index 4 ")) << out.Text();
    // Level 6 is index 1, which is fall 2. Its archives are missing from the folder, so the
    // constructor has to throw.
    state.Level = 6;
    EXPECT_ANY_THROW(Make());
}

TEST_F(FallScreenTests, TheStartLineCarriesTheFallsParametersAndPickups) {
    std::unique_ptr<FallScreen> screen = Make();
    // Fall 0 on Normal: beam 117.65, two missiles, spread 6.5, gaps 32 and 63.
    EXPECT_TRUE(out.Has("Fall: index 0 difficulty 1 beam 117.65 missiles 2 spread 6.50 missile gap 32 radar gap 63 "
                        "pickups SW_H25,SW_DUMMY\n"))
        << out.Text();
    EXPECT_EQ(screen->Sim().PickupNames, (std::vector<std::string>{"SW_H25", "SW_DUMMY"}));
    // Look mode 1 is relative mouse mode. The screen turns it on and starts the wind in its
    // constructor, before any frame; voice 0 means the grind has not started.
    EXPECT_EQ(window->LookMode(), 1);
    EXPECT_NE(screen->WindVoice(), 0);
    EXPECT_EQ(screen->GrindVoice(), 0);
}

TEST_F(FallScreenTests, PickupNamesAreTwelveByteNamesUpToTheEndOrAnEmptyName) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Entry;
        std::vector<std::string> Names;
    };
    const auto name = [](const std::string& text) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // Pads a name with zeros to the fixed field of twelve bytes. An empty text becomes twelve
        // zeros, the entry that ends the list.
        bytes.resize(12, 0);
        return bytes;
    };
    // Joins the parts without padding them, so a case can end in an incomplete name: "A" plus two
    // loose bytes is 14 bytes, one whole name and a tail that is dropped.
    const auto join = [](std::vector<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    std::vector<std::uint8_t> garbage = name("SW_H25");
    garbage[7] = 'X'; // after the first zero
    const std::vector<Case> cases = {
        {"up to the end", join({name("A"), name("BB")}), {"A", "BB"}},
        {"stops at an empty name", join({name("A"), name(""), name("C")}), {"A"}},
        {"a full twelve bytes", join({{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L'}}), {"ABCDEFGHIJKL"}},
        {"cut at the first zero", garbage, {"SW_H25"}},
        {"a short tail is no name", join({name("A"), {'B', 'C'}}), {"A"}},
        {"empty entry", {}, {}},
    };
    for (const Case& c : cases) {
        auto archive = Formats::Bni::FromBytes(
            std::make_shared<const Formats::ByteVector>(Authoring::BniFile({{"FALLPU_1", c.Entry}})));
        EXPECT_EQ(FallScreen::PickupNames(*archive, "FALLPU_1"), c.Names) << c.Name;
        // An archive without the entry gives an empty list, the same as an entry of no bytes, and
        // does not throw.
        EXPECT_TRUE(FallScreen::PickupNames(*archive, "FALLPU_2").empty());
    }
}

TEST_F(FallScreenTests, BackPausesAtOnceAndThePausedFrameDrawsTheStillFall) {
    std::unique_ptr<FallScreen> screen = Make();
    PastIntro(*screen);
    Frame(*screen);
    const float time = screen->Sim().FallTime;
    // The count before the key press. The frame that opens the menu must leave it unchanged, and
    // the first paused frame must raise it by exactly one.
    const int presented = frames;
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(Frame(*screen), 0);
    EXPECT_EQ(frames, presented); // nothing presented in that frame
    EXPECT_TRUE(screen->Pause()->IsOpen());
    EXPECT_EQ(window->LookMode(), 0);
    PushKey(SDL_SCANCODE_ESCAPE, false);

    EXPECT_EQ(Frame(*screen), 0);
    EXPECT_EQ(frames, presented + 1);
    EXPECT_FLOAT_EQ(screen->Sim().FallTime, time);
    // Half a second of frame time while paused must not reach the simulation, neither now nor as a
    // jump once the menu closes.
    Frame(*screen, 0.5f);
    EXPECT_FLOAT_EQ(screen->Sim().FallTime, time);
    // Back again closes the menu and turns relative mouse mode back on; the fall goes on.
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(Frame(*screen), 0);
    EXPECT_FALSE(screen->Pause()->IsOpen());
    EXPECT_EQ(window->LookMode(), 1);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Frame(*screen);
    EXPECT_GT(screen->Sim().FallTime, time);
}

TEST_F(FallScreenTests, ThePauseMenusChoiceIsTheScreensEvent) {
    std::unique_ptr<FallScreen> screen = Make();
    Frame(*screen);
    // Hides the fixture's capture, which already holds the start line, so that the menu's row list
    // is the first line of this text.
    ScopedOutCapture out;
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Frame(*screen);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    // Without quick-save hooks: no quick rows.
    EXPECT_EQ(out.Text().substr(0, out.Text().find('\n')), "Menu: Resume | Options | Main menu | Quit");
    // Two steps down from Resume pass Options and stop on Main menu. Each press is released again,
    // and the release is pumped together with the next press.
    for (int i = 0; i < 2; ++i) {
        PushKey(SDL_SCANCODE_DOWN, true);
        Frame(*screen);
        PushKey(SDL_SCANCODE_DOWN, false);
    }
    PushKey(SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(Frame(*screen), 2); // the main menu
    PushKey(SDL_SCANCODE_RETURN, false);
    // The choice stays: a further frame without a new key press returns the same event.
    EXPECT_EQ(Frame(*screen), 2);
}

TEST_F(FallScreenTests, AtMostEightOneShotSoundsPlayAndAFurtherRequestIsDropped) {
    std::unique_ptr<FallScreen> screen = Make();
    // Fills all eight places. The ninth request below must leave the list as it was, without
    // cutting off an older sound.
    for (int i = 0; i < 8; ++i) {
        screen->PlaySound("P_FALL");
    }
    ASSERT_EQ(screen->Voices().size(), 8u);
    const std::vector<std::int32_t> playing = screen->Voices();
    screen->PlaySound("K_SEEN");
    EXPECT_EQ(screen->Voices(), playing);
    // An ended voice leaves the list, the others keep their order, and the next sound starts.
    audio->Stop(playing[2]);
    screen->PlaySound("K_SEEN");
    ASSERT_EQ(screen->Voices().size(), 8u);
    // Voice 2 was stopped, so the old voice 3 has moved into its place, and the new sound stands
    // at the end.
    EXPECT_EQ(screen->Voices()[2], playing[3]);
    EXPECT_NE(screen->Voices().back(), playing.back());
    // A sound the archive lacks is silence.
    audio->Stop(playing[0]);
    screen->PlaySound("NO_SUCH");
    // The request clears out the stopped voice, 8 down to 7, before it finds that there is nothing
    // to start.
    EXPECT_EQ(screen->Voices().size(), 7u);
}

TEST_F(FallScreenTests, WalkHoldsForwardFromDelayToDelayPlusWalkAfterTheIntro) {
    options.Walk = 2;
    options.Delay = 1;
    std::unique_ptr<FallScreen> screen = Make();
    bool heldInIntro = false;
    while (screen->Sim().IntroRunning()) {
        Frame(*screen, 0.1f);
        // The key must stay up through the whole intro, because Delay counts fall time and not the
        // time since the screen opened.
        heldInIntro = heldInIntro || input.IsDown(Action::Forward);
    }
    EXPECT_FALSE(heldInIntro);
    float firstHeld = -1;
    float lastHeld = -1;
    bool before = false;
    // 300 frames of 0.05 s are 15 s of fall, well past the end of the hold at 1 + 2 = 3 s, so the
    // release is seen too.
    for (int i = 0; i < 300; ++i) {
        const float t = screen->Sim().FallTime; // the time the hold is decided at
        Frame(*screen, 0.05f);
        if (input.IsDown(Action::Forward)) {
            if (firstHeld < 0) {
                firstHeld = t;
            }
            lastHeld = t;
        } else if (firstHeld < 0) {
            // Proves that the key was up for a while after the intro, so that the hold really
            // waited for the delay.
            before = true;
        }
    }
    EXPECT_TRUE(before);
    EXPECT_NEAR(firstHeld, 1.0f, 1e-4f);
    // In steps of 0.05 s the last time before 3 s is about 2.95. The limits leave room for the
    // rounding of the added steps but do not allow a hold decided at 3 s.
    EXPECT_GE(lastHeld, 2.9f);
    EXPECT_LT(lastHeld, 3.0f);
    // The hold steers in its own frame: the player has moved forward.
    EXPECT_GT(screen->Sim().Position.Y, 0);

    screen.reset();
    // With no delay the hold begins in the first frame after the intro, so the key is down when
    // Leave is called and Leave has something to release.
    options.Delay = 0;
    screen = Make();
    PastIntro(*screen);
    Frame(*screen);
    EXPECT_TRUE(input.IsDown(Action::Forward));
    // The input outlives the screen. A key still held here would go on steering whatever reads the
    // input next.
    screen->Leave();
    EXPECT_FALSE(input.IsDown(Action::Forward));
    EXPECT_EQ(window->LookMode(), 0);
}

// SetUp asks the virtual WindowSize, so this override is enough to open the same fixture at the
// capture size, which makes the hidden window a capture window.
class FallScreenCaptureTests : public FallScreenTests {
protected:
    std::pair<int, int> WindowSize() const override {
        return {Engine::Platform::Window::CaptureWidth, Engine::Platform::Window::CaptureHeight};
    }
};

TEST_F(FallScreenCaptureTests, TheHiddenCaptureWindowNeverTurnsRelativeMouseModeOn) {
    ASSERT_TRUE(window->CaptureWindow());
    std::unique_ptr<FallScreen> screen = Make();
    EXPECT_EQ(window->LookMode(), 0);
    Frame(*screen);
    // Opens the pause menu and closes it again. On an ordinary window closing it turns relative
    // mouse mode back on, so this is the second place, after the constructor, where the mode could
    // slip in.
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Frame(*screen);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Frame(*screen);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Frame(*screen);
    EXPECT_FALSE(screen->Pause()->IsOpen());
    EXPECT_EQ(window->LookMode(), 0);
    // Asks SDL itself as well, so the check does not rest on the window's own record of the mode.
    EXPECT_FALSE(SDL_GetWindowRelativeMouseMode(window->Handle()));
}

TEST_F(FallScreenTests, DescribeMarksTheIntroAndReadsTheFallTime) {
    std::unique_ptr<FallScreen> screen = Make();
    Frame(*screen);
    ASSERT_EQ(screen->Describe().size(), 1u);
    // A search backwards from position 0 can match at the start alone, so this tests the prefix
    // and leaves the changing numbers after it open. Fall time stands at 0 during the intro.
    EXPECT_EQ(screen->Describe()[0].rfind("fall intro t 0.0 yelt z ", 0), 0u) << screen->Describe()[0];
    EXPECT_FALSE(screen->IsTextEntryActive());
    PastIntro(*screen);
    for (int i = 0; i < 60; ++i) {
        Frame(*screen);
    }
    EXPECT_EQ(screen->Describe()[0].rfind("fall t 1.0 yelt z ", 0), 0u) << screen->Describe()[0];
}

TEST_F(FallScreenTests, TheLoopsFollowTheWindAndTheGrindStartsAfterTheIntro) {
    std::unique_ptr<FallScreen> screen = Make();
    // The wind voice made in the constructor is kept and looked up again after the intro: the loop
    // is one voice whose gain changes, not one started anew.
    const std::int32_t wind = screen->WindVoice();
    Frame(*screen);
    EXPECT_EQ(screen->GrindVoice(), 0);
    PastIntro(*screen);
    Frame(*screen);
    ASSERT_NE(screen->GrindVoice(), 0);
    const Engine::Audio::Voice* windVoice = audio->FindVoice(wind);
    const Engine::Audio::Voice* grind = audio->FindVoice(screen->GrindVoice());
    ASSERT_NE(windVoice, nullptr);
    ASSERT_NE(grind, nullptr);
    // At the full wind of 3072 the gain is 0.625, and it falls in proportion to the wind.
    EXPECT_FLOAT_EQ(windVoice->Gain, static_cast<float>(screen->Sim().WindSpeed) / 3072 * 0.625f);
    // The grind starts at two thirds of full gain at fall time 0 and reaches 1 at 30 s.
    EXPECT_NEAR(grind->Gain, (screen->Sim().FallTime / 30 + 2) / 3, 1e-6f);
}

TEST_F(FallScreenTests, AFallThatEndsWritesItsHealthAndAnEmptyPickupListIntoTheRunState) {
    // A result from before, with values that differ from the expected ones. If it were kept, the
    // health would read 50 and the list would hold a name.
    state.FallResult = Flow::FallResult{50, {"OLD"}};
    std::unique_ptr<FallScreen> screen = Make();
    FallSim& sim = screen->Sim();
    PastIntro(*screen);
    // Nothing dropped, nothing fired: the fall runs to its end untouched.
    sim.NamesToDrop.clear();
    // A countdown far longer than the fall keeps the radar from starting, so no missile can cost
    // health and 100 is certain.
    sim.RadarCountdown = 1 << 30;
    std::int32_t event = 0;
    // 400 frames of 0.1 s are 40 s, enough for the 33 s of the fall. The bound ends the test if
    // the event does not come.
    for (int i = 0; i < 400 && event == 0; ++i) {
        event = Frame(*screen, 0.1f);
    }
    EXPECT_EQ(event, 3);
    ASSERT_TRUE(state.FallResult.has_value());
    EXPECT_EQ(state.FallResult->Health, 100);
    EXPECT_TRUE(state.FallResult->Pickups.empty());
    EXPECT_TRUE(out.Has("\nFall ended t 33.")) << out.Text(); // the first step past 33 s
    EXPECT_TRUE(out.Has(" yelt 0.00 0.00 ")) << out.Text();
    EXPECT_TRUE(out.Has(" wind 0 health 100 pickups \n")) << out.Text();
}

TEST_F(FallScreenTests, ADeathInTheFallReturnsToTheMainMenu) {
    std::unique_ptr<FallScreen> screen = Make();
    PastIntro(*screen);
    // Puts the simulation straight into its dying state instead of waiting for hits. The low
    // flicker level lets the death finish within the 60 frames, one second, allowed below.
    screen->Sim().Dying = true;
    screen->Sim().FlickerLevel = 0.1f;
    std::int32_t event = 0;
    for (int i = 0; i < 60 && event == 0; ++i) {
        event = Frame(*screen);
    }
    EXPECT_EQ(event, 2);
    EXPECT_TRUE(out.Has("Fall: Yelt died t ")) << out.Text();
    // A death leaves no result behind, since the main menu follows and no level is there to take
    // the health over.
    EXPECT_FALSE(state.FallResult.has_value());
}

TEST_F(FallScreenTests, ProfileTracesOncePerSecondOfFallTime) {
    options.Profile = true;
    std::unique_ptr<FallScreen> screen = Make();
    while (screen->Sim().IntroRunning()) {
        EXPECT_FALSE(out.Has("Fall t ")); // nothing during the intro
        Frame(*screen);
    }
    // 150 frames of a sixtieth are 2.5 s of fall, so the traces for 0, 1 and 2 s are due and the
    // one for 3 s is not.
    for (int i = 0; i < 150; ++i) {
        Frame(*screen);
    }
    // Fall times 0 (the first frame after the intro), 1 and 2 s.
    std::size_t lines = 0;
    // The leading newline counts lines that begin with the text, and the search goes on one
    // character past each hit.
    for (std::size_t at = out.Text().find("\nFall t "); at != std::string::npos;
         at = out.Text().find("\nFall t ", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 3u) << out.Text();
}

TEST_F(FallScreenTests, ANonFiniteFrameTimeLeavesTheFallWhereItStands) {
    std::unique_ptr<FallScreen> screen = Make();
    PastIntro(*screen);
    Frame(*screen);
    const float time = screen->Sim().FallTime;
    for (const float dt : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f}) {
        EXPECT_EQ(Frame(*screen, dt), 0);
        EXPECT_FLOAT_EQ(screen->Sim().FallTime, time);
    }
    // A normal frame afterwards adds exactly its own time, so the rejected values have left
    // nothing behind in the simulation.
    Frame(*screen, 0.05f);
    EXPECT_FLOAT_EQ(screen->Sim().FallTime, time + 0.05f);
}

TEST_F(FallScreenTests, APictureThatCannotBeWrittenIsReportedAndTheFallGoesOn) {
    std::unique_ptr<FallScreen> screen = Make();
    std::vector<std::string> failures;
    screen->CaptureFailed = [&](const std::string& failure) { failures.push_back(failure); };
    // A folder that is a regular file: the write fails even for root.
    const std::string blocker = Path::Combine(user.Path(), "file");
    File::WriteAllText(blocker, "x");
    const std::string path = Path::Combine(blocker, "s.bmp");
    window->PumpEvents(input);
    // Update is called directly because Frame passes no path. With a handler set, the failed write
    // is reported once and the screen still returns 0, so the run goes on.
    EXPECT_EQ(screen->Update(Step, &path), 0);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(Frame(*screen), 0);
    // Without a handler the failure is the caller's.
    screen->CaptureFailed = nullptr;
    window->PumpEvents(input);
    EXPECT_THROW(screen->Update(Step, &path), Qor::IOException);
}

TEST_F(FallScreenTests, TheFirstFallsMessageZoomsInForThreeSeconds) {
    std::unique_ptr<FallScreen> screen = Make();
    PastIntro(*screen);
    // The first fall says "FALL_T1" when the intro ends: the font archive's "FALL IN".
    const Hud::Messages& messages = *screen->View().Hud()->GetMessages();
    // The intro ended in the last frame PastIntro ran, so the message has just begun and its three
    // seconds are not used up.
    ASSERT_TRUE(messages.Current().has_value());
    EXPECT_EQ(messages.Current()->Lines, (std::vector<std::string>{"FALL IN"}));
    EXPECT_EQ(messages.Current()->Kind, Hud::Message::Zooms);
    EXPECT_FLOAT_EQ(messages.Current()->Duration, 3.0f);
}

TEST_F(FallScreenTests, IntroAndFallFramesMatchTheirGoldenPicturesOverTheFadedPalettesColourZero) {
    std::unique_ptr<FallScreen> screen = Make();
    // 75 ticks into the intro: 150 frames at 60 frames a second.
    for (int i = 0; i < 150; ++i) {
        Frame(*screen);
    }
    // Checked before the picture is compared, so that a change in the tick rate shows up as a
    // wrong count and not as an unexplained difference between pictures.
    ASSERT_EQ(screen->Sim().IntroTicks, 75);
    Tests::ExpectGoldenPicture(Shoot(*screen), "fall_intro", 2, 40);

    PastIntro(*screen);
    // No pickups are dropped, so they do not appear in the picture. What else the fall draws at
    // random repeats from run to run through the fixed seed.
    screen->Sim().NamesToDrop.clear();
    while (screen->Sim().FallTime < 10) {
        Frame(*screen, 0.05f);
    }
    Tests::ExpectGoldenPicture(Shoot(*screen), "fall_ten_seconds", 2, 40);
}

TEST_F(FallScreenTests, WhereNothingIsDrawnTheFrameShowsTheFadedPalettesColourZero) {
    // On a 16:9 target the intro's 600-unit stage leaves bands at both sides.
    renderer->OffscreenWidth = 640;
    renderer->OffscreenHeight = 360;
    renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
    std::unique_ptr<FallScreen> screen = Make();
    for (int i = 0; i < 150; ++i) {
        Frame(*screen);
    }
    // Colour 0 of the fall palette as read (the gradient's (0, 255, 90)): the intro keeps full
    // brightness.
    const Engine::Render::Colour clear = screen->View().Palette()->ColourOf(0);
    EXPECT_FLOAT_EQ(clear.G, 1.0f);
    // The canvas is 640 units wide here, so the 600-unit stage leaves 20 on each side. The columns
    // 2 and 637 read below lie inside those bands.
    const Tests::PilImage image = Shoot(*screen);
    ASSERT_TRUE(image.Ok);
    EXPECT_EQ(image.At(2, 180), (std::vector<std::uint8_t>{0, 255, 90}));
    EXPECT_EQ(image.At(637, 10), (std::vector<std::uint8_t>{0, 255, 90}));
}

} // namespace
} // namespace Qor::Game::Fall
