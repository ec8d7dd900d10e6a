// The statistics and briefing screen over the menu services on software Vulkan, the audio engine
// muted (voices still play and end as the tests mix them): the pages each event shows and in
// which order, the save offer after the score page, the typewriter's keys and cursor, the
// counters' targets, timing and sounds, and what the pages draw, read from the renderer's queue.

#include "GoldenPicture.h"
#include "GpuTestSupport.h"
#include "MenuFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "formats/data/QorData.h"
#include "game/flow/EngineLinks.h"
#include "game/flow/GameScreens.h"
#include "game/run/GameState.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/hud/Fonts.h"
#include "game/menu/PalettedImage.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/ScreenView.h"
#include "game/menu/StatsScreen.h"
#include "game/menu/Ui.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/ExternalTool.h"
#include "fixtures/PilImage.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/StatsFixtures.h"
#include "fixtures/StatsScreenFixtures.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;
using Phase = StatsScreen::Phase;
using Tests::ScopedOutCapture;

// A 480 x 360 window: the 600 x 360 menu canvas fits at scale 0.8, 36 units from the top.
constexpr int Width = 480;
constexpr int Height = 360;
// The scale is the smaller of 480 / 600 = 0.8 and 360 / 360 = 1. At 0.8 the canvas is 288 pixels
// high, which leaves 72 rows, 36 above and 36 below; across it fills the window, so x has no
// offset.
constexpr float Scale = 0.8f;
constexpr float Top = 36;
constexpr float Step = 1.0f / 60.0f;

// A queued quad in menu canvas units.
struct DrawnQuad {
    Engine::Render::Rect Rect;
    Engine::Render::Material Material;
};

// An untextured quad in colour 63 of the fixture's system palette.
bool IsBar(const DrawnQuad& quad) {
    // Entry 63 is red 63, green 255 - 63 = 192 and blue 63 ^ 0x5A = 101. The tolerance is far
    // below one step of 1/255, so a neighbouring palette colour does not pass.
    const Engine::Render::Colour& tint = quad.Material.Tint;
    return quad.Material.Texture == -1 && std::abs(tint.R - 63 / 255.0f) < 1e-4f &&
           std::abs(tint.G - 192 / 255.0f) < 1e-4f && std::abs(tint.B - (63 ^ 0x5A) / 255.0f) < 1e-4f;
}

// Reads the overlay queue as it stands, so it has to run after a frame whose queue was kept and
// before the queue is discarded.
std::vector<DrawnQuad> DrawnQuads(const Engine::Render::Renderer& renderer) {
    std::vector<DrawnQuad> quads;
    const std::vector<Engine::Render::Vertex>& vertices = renderer.Queue.Overlay();
    for (const Engine::Render::OverlayBatch& batch : renderer.Queue.Batches()) {
        // A quad is six vertices, and its first and third are opposite corners. Window pixels are
        // turned back into canvas units: the corner (96, 103.2) becomes (120, 84).
        for (std::int32_t v = batch.FirstVertex; v < batch.FirstVertex + batch.VertexCount; v += 6) {
            const Engine::Render::Vertex& a = vertices[static_cast<std::size_t>(v)];
            const Engine::Render::Vertex& c = vertices[static_cast<std::size_t>(v) + 2];
            quads.push_back({{a.X / Scale, (a.Y - Top) / Scale, (c.X - a.X) / Scale, (c.Y - a.Y) / Scale},
                             batch.Material});
        }
    }
    return quads;
}

std::string TextOf(const Formats::ByteVector& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Goes through the event queue, so the screen sees the key at the next Frame, when the window's
// events are pumped. Inject instead sets a menu key directly.
void Press(SDL_Scancode key) {
    Tests::MenuDevices::PushKey(key, true);
    Tests::MenuDevices::PushKey(key, false);
}

// Drives one screen by hand, a fixed 1/60 s at a time, without a main loop. The input, settings
// and run state are shared by the screens of a test, so a test that makes several has to undo what
// it holds down.
class StatsScreenTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        // The archives have to be in the data folder before the menu services and the screens are
        // made over it.
        data.File("misc/QorFont.FTI", Tests::StatsFontArchive());
        data.File("misc/Stats.bni", Tests::StatsScreenArchive());
        data.File("misc/Stats.mti", Tests::StatsTextures());
        window = std::make_unique<Engine::Platform::Window>("QOR", Width, Height, true);
        renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
        renderer->OffscreenWidth = Width;
        renderer->OffscreenHeight = Height;
        renderer->RenderFrame({}, {0, 0, 0, 1}); // the canvas takes the target's aspect ratio
        audio = std::make_unique<Engine::Audio::AudioEngine>(true);
        MakeUi();
        // Left in the queue, these events would reach the first frame of a test along with its own
        // input.
        window->PumpEvents(input); // the window's own start-up events
        state.Stats = std::make_shared<Scripts::GameStats>();
    }
    void TearDown() override {
        // The menu services refer to the audio engine, the renderer and the window, so they go
        // first. Reports are checked after the window is gone, which includes those made while the
        // renderer is destroyed.
        ui.reset();
        audio.reset();
        renderer.reset();
        window.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The menu services over the data folder as it stands now.
    void MakeUi() {
        // Replaces the services, so a test that rewrites the font archive calls this before Make,
        // which hands the screen a reference to the current ones.
        ui = std::make_unique<Ui>(std::make_shared<const Formats::QorData>(data.Root()), *window, *renderer, *audio,
                                  input, settings, user.Path());
    }

    // Takes the place of the game's presenter: a frame is rendered only when a capture is asked
    // for. Otherwise its draws are thrown away, or left in the queue for DrawnQuads when keepQueue
    // is set.
    std::unique_ptr<StatsScreen> Make(StatsPages pages, std::optional<Phase> start = std::nullopt) {
        auto screen =
            std::make_unique<StatsScreen>(*ui, state, saves, pages, start, [this](const std::string* capture) {
                if (capture) {
                    ui->Present(*capture);
                } else if (!keepQueue) {
                    // Without this the draws of one frame would still be queued in the next and be
                    // counted or captured with it.
                    renderer->Queue.Discard();
                }
            });
        // A fixed seed keeps whatever the screen draws at random the same in every run, which the
        // golden pictures need.
        screen->Seed(1);
        return screen;
    }

    // One frame of 1/60 s: the audio mixed, the queued events pumped, then the injected presses
    // and the screen's update.
    std::int32_t Frame(StatsScreen& screen, const std::function<void()>& inject = {}) {
        // The mix comes first, so a sound started by this frame's update is heard from the next
        // frame on. Presses are injected after the pump and thus reach this same update. The
        // result is 0 until the screen ends with its event.
        audio->Mix(Step);
        window->PumpEvents(input);
        if (inject) {
            inject();
        }
        return screen.Update(Step, nullptr);
    }
    void Inject(MenuKey key) {
        // Meant to be called from the function given to Frame, so that the press falls between the
        // pump and the update.
        input.PressMenuKey(key);
    }
    // Frames until the condition holds; false when it never does within the frames.
    bool RunUntil(StatsScreen& screen, const std::function<bool()>& done, std::int32_t frames = 2000) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // once more after the last. With the default limit the wait is at most 2,000 frames, about
        // 33 s of screen time.
        for (std::int32_t i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            Frame(screen);
        }
        return done();
    }
    std::string Describe(StatsScreen& screen) { return screen.Describe().at(0); }
    // Also false for slot value 0, which stands for no voice.
    bool Playing(std::int32_t voice) const { return audio->FindVoice(voice) != nullptr; }

    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    std::unique_ptr<Engine::Platform::Window> window;
    std::unique_ptr<Engine::Render::Renderer> renderer;
    std::unique_ptr<Engine::Audio::AudioEngine> audio;
    Engine::Platform::Input input;
    Flow::Settings settings;
    std::unique_ptr<Ui> ui;
    Flow::GameState state;
    // Uses the user folder's path, so it has to be declared after that folder.
    Flow::SaveGames saves{user.Path()};
    // Set while a test reads the queue; the test then has to discard the queue itself after each
    // frame.
    bool keepQueue = false;
};

TEST_F(StatsScreenTests, BriefingEventShowsOnlyTheBriefingAndLeavesTheLevel) {
    ScopedOutCapture out;
    state.Level = 4; // position 4
    auto screen = Make(StatsPages::Briefing);
    EXPECT_EQ(Describe(*screen), "statistics: Briefing");
    ASSERT_EQ(screen->Texts().size(), 1u);
    EXPECT_EQ(TextOf(screen->Texts()[0]), "BRIEF 4");
    ASSERT_TRUE(screen->Background());
    EXPECT_EQ(screen->Background()->Width(), Tests::StatsPictureWidth);
    // With Fire held the page runs to its end without a press. The loop's limit turns a page that
    // does not end into a failed check instead of a hang.
    input.SetVirtualHold(Action::Fire, 1);
    std::set<std::string> seen;
    std::int32_t result = 0;
    for (std::int32_t i = 0; i < 1000 && result == 0; ++i) {
        seen.insert(Describe(*screen));
        result = Frame(*screen);
    }
    EXPECT_EQ(result, StatsScreen::FallEvent);
    // The set gathers every page seen on the way, so a statistics page shown for even one frame
    // would appear here.
    EXPECT_EQ(seen, std::set<std::string>{"statistics: Briefing"});
    EXPECT_EQ(state.Level, 4);
    // The folder is made when a game is saved, so its absence shows that nothing was written.
    EXPECT_FALSE(Directory::Exists(saves.Folder()));
    // The 21 characters are the first line with its line end; what is printed after it is not
    // compared.
    EXPECT_EQ(out.Text().substr(0, 21), "Statistics: Briefing\n");
    // It keeps returning the event.
    EXPECT_EQ(Frame(*screen), StatsScreen::FallEvent);
}

TEST_F(StatsScreenTests, StatisticsEventRunsThePagesThenOffersTheSaveOfTheNextLevel) {
    state.Level = 7; // position 1
    state.Stats->Shots = 10;
    state.Stats->ShotHits = 5;
    auto screen = Make(StatsPages::Statistics);
    EXPECT_EQ(Describe(*screen), "statistics: Intermission");
    EXPECT_EQ(screen->PageColour(), (Engine::Render::Colour{1, 1, 1, 1}));
    ASSERT_TRUE(screen->Background());

    // Holding Fire runs every page through without a press, each at double speed.
    input.SetVirtualHold(Action::Fire, 1);
    // A page is noted when the description changes, so the list holds the order of the pages and
    // not their frames.
    std::vector<std::string> pages = {Describe(*screen)};
    std::int32_t frames = 0;
    while (!screen->Prompt() && frames < 3000) {
        Frame(*screen);
        ++frames;
        if (Describe(*screen) != pages.back()) {
            pages.push_back(Describe(*screen));
        }
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"statistics: Intermission", "statistics: Debriefing",
                                               "statistics: Score", "save prompt"}));
    // The run is at position 2 when the prompt opens, and the offer is a save at its briefing.
    EXPECT_EQ(state.Level, 6);
    // The index counts from 0, so position 2 is index 1, while the offered name counts from 1.
    EXPECT_EQ(screen->LevelIndex(), 1);
    ASSERT_TRUE(screen->Prompt());
    EXPECT_EQ(screen->Prompt()->Name(), "2");
    EXPECT_FALSE(screen->IsTextEntryActive());

    // The prompt waits for its own keys while Fire is held.
    for (std::int32_t i = 0; i < 60; ++i) {
        EXPECT_EQ(Frame(*screen), 0);
    }
    EXPECT_EQ(Describe(*screen), "save prompt");
    // The first Return begins the entry of the name and the second one confirms it. Each needs its
    // own frame, because keys arrive at the next pump.
    Press(SDL_SCANCODE_RETURN);
    Frame(*screen);
    EXPECT_TRUE(screen->IsTextEntryActive());
    // Opened between the two presses, so that it holds just the lines that follow the
    // confirmation.
    ScopedOutCapture out;
    Press(SDL_SCANCODE_RETURN);
    Frame(*screen);
    EXPECT_FALSE(screen->Prompt());
    EXPECT_EQ(out.Text(), "Saved game 2: level 6\nStatistics: Briefing\n");
    const std::optional<Flow::SaveGame> save = saves.Read("2");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->Type, Flow::SaveGame::AtBriefing);
    EXPECT_EQ(save->Level, 6);

    // Then the briefing of position 2, and the fall.
    EXPECT_EQ(Describe(*screen), "statistics: Briefing");
    ASSERT_EQ(screen->Texts().size(), 1u);
    EXPECT_EQ(TextOf(screen->Texts()[0]), "BRIEF 2");
    // The condition runs a frame itself, so each round advances two. The event may come in the
    // other one and still be found, because the screen keeps returning it.
    EXPECT_TRUE(RunUntil(*screen, [&] { return Frame(*screen) == StatsScreen::FallEvent; }));
    EXPECT_EQ(state.Level, 6);
}

TEST_F(StatsScreenTests, TheGamesScreensMakeItForBothEvents) {
    Flow::FramePresenter presenter(*ui);
    auto run = std::make_shared<Flow::GameState>();
    run->Level = 3;
    Flow::GameScreens screens(*ui, run, presenter, {});
    const std::shared_ptr<Flow::IScreen> briefing = screens.Statistics(StatsPages::Briefing, std::nullopt);
    ASSERT_NE(dynamic_cast<StatsScreen*>(briefing.get()), nullptr);
    EXPECT_EQ(briefing->Describe(), std::vector<std::string>{"statistics: Briefing"});
    // The start page is given as a plain number here: 1 is the score page, as the description
    // confirms.
    const std::shared_ptr<Flow::IScreen> statistics = screens.Statistics(StatsPages::Statistics, 1);
    ASSERT_NE(dynamic_cast<StatsScreen*>(statistics.get()), nullptr);
    EXPECT_EQ(statistics->Describe(), std::vector<std::string>{"statistics: Score"});
    // The screen moves the game's own run state on.
    auto& screen = dynamic_cast<StatsScreen&>(*statistics);
    input.SetVirtualHold(Action::Fire, 1);
    EXPECT_TRUE(RunUntil(screen, [&] { return screen.Prompt() != nullptr; }));
    // The level moves from 3 to 4 in the object the test holds, which shows that the screen works
    // on the shared run state and not on a copy.
    EXPECT_EQ(run->Level, 4);
    screen.Leave();
}

TEST_F(StatsScreenTests, StartPhasesAndTheLastLevel) {
    // Each case fixes the first page, how many pages wait behind it, and what the run looks like
    // at the end. Page 1 is the score, 3 the briefing and 4 the debriefing.
    struct Case {
        const char* What;
        StatsPages Pages;
        std::optional<Phase> Start;
        std::int32_t Level;
        std::int32_t FirstPhase;
        std::size_t Queued;
        std::optional<std::string> Offered; // the prompt's name, none for no prompt
        std::int32_t LevelAfter;
    };
    // The cases follow the order of play 7, 6, 3, 4, 5. Level 3 is at position 3, so its score
    // page offers "4" and moves on to level 4. Level 5 is the last: the offer still counts on to
    // "6" but the level stays. Without a score page there is neither an offer nor a move.
    const std::vector<Case> cases = {
        {"briefing start drops the statistics pages", StatsPages::Statistics, Phase::Briefing, 7, 3, 0, {}, 7},
        {"score start on the briefing queue changes nothing", StatsPages::Briefing, Phase::Score, 7, 3, 0, {}, 7},
        {"a start outside the queue leaves the briefing", StatsPages::Statistics, static_cast<Phase>(9), 7, 3, 0, {},
         7},
        {"score start keeps score and briefing", StatsPages::Statistics, Phase::Score, 3, 1, 1, "4", 4},
        {"after the last level the level stays", StatsPages::Statistics, Phase::Score, 5, 1, 1, "6", 5},
        {"a level outside the order shows position 1", StatsPages::Statistics, Phase::Score, 961, 1, 1, "2", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        state.Level = c.Level;
        auto screen = Make(c.Pages, c.Start);
        EXPECT_EQ(screen->CurrentPhase(), c.FirstPhase);
        EXPECT_EQ(screen->PhaseQueue().size(), c.Queued);
        // Fire runs the pages through but does not answer the prompt, which is why Escape is
        // pressed below.
        input.SetVirtualHold(Action::Fire, 1);
        std::optional<std::string> offered;
        std::int32_t result = 0;
        for (std::int32_t i = 0; i < 3000 && result == 0; ++i) {
            result = Frame(*screen);
            if (screen->Prompt()) {
                // The name is kept when the prompt closes, so it can be compared after the loop.
                // The Escape takes effect in the next frame, declines the save and lets the
                // briefing follow.
                offered = screen->Prompt()->Name();
                Press(SDL_SCANCODE_ESCAPE);
            }
        }
        EXPECT_EQ(result, StatsScreen::FallEvent);
        EXPECT_EQ(offered, c.Offered);
        EXPECT_EQ(state.Level, c.LevelAfter);
        // The input outlives the screen; a hold left on would reach the first frames of the next
        // case.
        input.SetVirtualHold(Action::Fire, 0);
    }
    // Every offer was declined, so none of the cases may have written a save.
    EXPECT_FALSE(Directory::Exists(saves.Folder()));
}

TEST_F(StatsScreenTests, APressDuringTheFadeInIsForgotten) {
    auto screen = Make(StatsPages::Statistics);
    // Accept arrives in the first frame, while the page is still fading in. Were it remembered,
    // the fade-out would begin as soon as the page stood, and the check for -1 further down would
    // fail.
    Frame(*screen, [&] { Inject(MenuKey::Accept); });
    EXPECT_GT(screen->FadeIn(), 0);
    EXPECT_LT(screen->FadeIn(), 1);
    // 0.5 s of fade-in, then the intermission waits.
    for (std::int32_t i = 0; i < 60; ++i) {
        Frame(*screen);
    }
    EXPECT_EQ(screen->FadeIn(), 1);
    // A fade-out of -1 means that none is running; from 0 on it is under way.
    EXPECT_EQ(screen->FadeOut(), -1);
    // A real key press starts the fade-out, which ends on the next page.
    Press(SDL_SCANCODE_A);
    Frame(*screen);
    EXPECT_GE(screen->FadeOut(), 0);
    // Phase 4 is the debriefing, whose page colour is black where the intermission's is white.
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->CurrentPhase() == 4; }, 40));
    EXPECT_EQ(screen->PageColour(), (Engine::Render::Colour{0, 0, 0, 1}));
}

TEST_F(StatsScreenTests, DebriefingTextFollowsTheTownFlags) {
    // The text's name is built from the level's position and a suffix taken from the top three
    // bits of the flags. When that entry is missing, the one with the suffix S is used, and when
    // that is missing too, the text is empty.
    struct Case {
        std::int32_t Level;
        std::uint32_t Flags;
        const char* Text;
    };
    const Case cases[] = {
        {7, 0, "LEVEL ONE"},
        {6, 0x80000000u, "LEVEL TWO SS"}, // >> 29 = 4
        {7, 0x80000000u, "LEVEL ONE"},    // no DEB1SS: DEB1S
        {7, 0x40000000u, "LEVEL ONE F"},  // >> 29 = 2
        {6, 0x40000000u, ""},             // neither DEB2F nor DEB2S
        {7, 0xE0000000u, "LEVEL ONE"},    // >> 29 = 7 read unsigned: "FF", missing
    };
    // Adds an entry for position 1 with the suffix F. The fallback for a missing "FF" goes to
    // DEB1S all the same, as the last case shows.
    data.File("misc/QorFont.FTI", Tests::StatsFontArchive({{"DEB1F", {'L', 'E', 'V', 'E', 'L', ' ', 'O', 'N', 'E',
                                                                      ' ', 'F', 0}}}));
    MakeUi();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Flags);
        state.Level = c.Level;
        // The flags are kept as a signed number, so a set top bit makes them negative. Shifted as
        // signed, 0xE0000000 would give -1 instead of 7.
        state.Stats->TownFlags = static_cast<std::int32_t>(c.Flags);
        auto screen = Make(StatsPages::Statistics, Phase::Debriefing);
        // The flags choose the middle text; the ones above and below it are the same in every
        // case.
        ASSERT_EQ(screen->Texts().size(), 3u);
        EXPECT_EQ(TextOf(screen->Texts()[0]), "TOP");
        EXPECT_EQ(TextOf(screen->Texts()[1]), c.Text);
        EXPECT_EQ(TextOf(screen->Texts()[2]), "BOTTOM");
    }
    // 0xA0000000 >> 29 is 5 and 0xC0000000 >> 29 is 6. The two differ in which bit is clear, so
    // they show the order of the letters.
    EXPECT_EQ(StatsScreen::DebriefingSuffix(static_cast<std::int32_t>(0xA0000000u)), "SF");
    EXPECT_EQ(StatsScreen::DebriefingSuffix(static_cast<std::int32_t>(0xC0000000u)), "FS");
}

TEST_F(StatsScreenTests, PicturesKeepTheMenuColoursAndShortEntriesShowNone) {
    auto screen = Make(StatsPages::Statistics);
    const Authoring::Bytes picture = Tests::StatsPicture(9);
    const Formats::ByteVector merged = screen->MergePalette(Formats::ByteSpan(picture.data(), 768));
    const Authoring::Bytes system = Authoring::GradientRgb(256);
    // 192 bytes are the first 64 entries, which stay the menu's. Entry 63, in which the score bars
    // are drawn, is the last of them, so the bars keep their colour over any picture.
    EXPECT_EQ(Formats::ByteVector(merged.begin(), merged.begin() + 192),
              Formats::ByteVector(system.begin(), system.begin() + 192));
    EXPECT_EQ(Formats::ByteVector(merged.begin() + 192, merged.end()),
              Formats::ByteVector(picture.begin() + 192, picture.begin() + 768));

    // One entry is too short even for the 768 bytes of its palette; the other has its palette but
    // lacks one byte of its pixels.
    Authoring::Bytes tooFewPixels = Tests::StatsPicture(9);
    tooFewPixels.resize(tooFewPixels.size() - 1);
    for (const Authoring::Bytes& entry : {Authoring::Bytes(700, 3), tooFewPixels}) {
        SCOPED_TRACE(entry.size());
        // The archive is replaced without making the services anew, since the screen made next
        // reads it itself.
        data.File("misc/Stats.bni", Tests::StatsScreenArchive({{"L1_INTRM", entry}}));
        auto shortPicture = Make(StatsPages::Statistics);
        EXPECT_EQ(Describe(*shortPicture), "statistics: Intermission");
        EXPECT_FALSE(shortPicture->Background());
        input.SetVirtualHold(Action::Fire, 1);
        // The page without a picture still has to end by itself, and the debriefing after it has
        // its own picture again.
        EXPECT_TRUE(RunUntil(*shortPicture, [&] { return shortPicture->CurrentPhase() == 4; }, 200));
        EXPECT_TRUE(shortPicture->Background());
        input.SetVirtualHold(Action::Fire, 0);
    }
}

TEST_F(StatsScreenTests, MissingFilesFailTheConstruction) {
    // The files go one after the other, so the first throw is owed to the texture archive alone.
    File::Delete(data.Root() + "/misc/Stats.mti");
    EXPECT_THROW(Make(StatsPages::Briefing), Qor::FileNotFoundException);
    File::Delete(data.Root() + "/misc/Stats.bni");
    EXPECT_THROW(Make(StatsPages::Briefing), Qor::FileNotFoundException);
    // Without the head's entries the texture archive is not read; missing pictures, texts and
    // sounds give none.
    data.File("misc/Stats.bni", Authoring::BniFile({{"OTHER", {1, 2, 3}}}));
    data.File("misc/QorFont.FTI", Tests::DataFolderBuilder::FontArchiveBytes());
    MakeUi();
    auto screen = Make(StatsPages::Statistics, Phase::Debriefing);
    EXPECT_FALSE(screen->Background());
    // The debriefing keeps its three places even when no text is found for them.
    EXPECT_EQ(screen->Texts(), (std::vector<Formats::ByteVector>(3)));
    input.SetVirtualHold(Action::Fire, 1);
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Prompt() != nullptr; }));
    // 0 marks a slot without a voice. The screen has gone through the score page by now, so its
    // sounds were asked for and not found.
    EXPECT_EQ(screen->EffectSlots(), (std::array<std::int32_t, 4>{}));
    EXPECT_EQ(screen->LoopVoice(), 0);
}

TEST_F(StatsScreenTests, EffectSlotsAndLeave) {
    auto screen = Make(StatsPages::Statistics, Phase::Score);
    // One sound for each slot, so that the next one finds them all in use.
    for (std::int32_t i = 0; i < 4; ++i) {
        screen->PlayEffect("SNIPER");
    }
    const std::array<std::int32_t, 4> four = screen->EffectSlots();
    for (const std::int32_t voice : four) {
        EXPECT_TRUE(Playing(voice));
    }
    // With no slot free, the sound takes the first slot, which holds the oldest voice, and that
    // voice is stopped.
    screen->PlayEffect("RICO2");
    const std::array<std::int32_t, 4> five = screen->EffectSlots();
    EXPECT_FALSE(Playing(four[0]));
    EXPECT_TRUE(Playing(five[0]));
    EXPECT_NE(five[0], four[0]);
    for (std::size_t slot = 1; slot < 4; ++slot) {
        EXPECT_EQ(five[slot], four[slot]);
    }
    // A missing sound changes nothing; a slot whose voice ended is taken first.
    screen->PlayEffect("NOSUCH");
    EXPECT_EQ(screen->EffectSlots(), five);
    // Frees slot 2 while the others still play. Were the slots simply taken in turn, the next
    // sound would not have to land there.
    audio->Stop(five[2]);
    screen->PlayEffect("ALDIE");
    EXPECT_NE(screen->EffectSlots()[2], five[2]);
    EXPECT_EQ(screen->EffectSlots()[0], five[0]);

    screen->Leave();
    // Checked through the audio engine, so it holds whether the slots are emptied or keep the
    // numbers of stopped voices.
    for (const std::int32_t voice : screen->EffectSlots()) {
        EXPECT_FALSE(Playing(voice));
    }
}

TEST_F(StatsScreenTests, BackOnTheBriefingShowsItAllAndThePageWaits) {
    state.Level = 7;
    auto screen = Make(StatsPages::Briefing);
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->FadeIn() >= 1; }, 40));
    Frame(*screen); // the first frame of typing
    // The index counts the finished texts: 0 while the briefing is being typed, 1 once it stands
    // complete.
    EXPECT_EQ(screen->TextIndex(), 0);
    Frame(*screen, [&] { Inject(MenuKey::Back); });
    EXPECT_EQ(screen->TextIndex(), 1);
    EXPECT_EQ(screen->FadeOut(), -1);
    // Half a second in which the finished page must stay; the key that completed the text may not
    // also count as the one that leaves the page.
    for (std::int32_t i = 0; i < 30; ++i) {
        Frame(*screen);
    }
    EXPECT_EQ(screen->FadeOut(), -1);
    Frame(*screen, [&] { Inject(MenuKey::Accept); });
    EXPECT_GE(screen->FadeOut(), 0);
}

TEST_F(StatsScreenTests, BackOnTheDebriefingFinishesOneTextEach) {
    state.Level = 7;
    auto screen = Make(StatsPages::Statistics, Phase::Debriefing);
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->FadeIn() >= 1; }, 40));
    Frame(*screen);
    // Unlike the briefing, the debriefing does not wait for another press after its last text.
    for (std::int32_t text = 1; text <= 3; ++text) {
        SCOPED_TRACE(text);
        Frame(*screen, [&] { Inject(MenuKey::Back); });
        EXPECT_EQ(screen->TextIndex(), text);
        // The press that finishes the third text also starts the fade-out.
        EXPECT_EQ(screen->FadeOut() >= 0, text == 3);
    }
}

TEST_F(StatsScreenTests, TypingCountsFifteenPerSecondWithTheTeletypeAndTheCursor) {
    state.Level = 7;
    auto screen = Make(StatsPages::Briefing);
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->FadeIn() >= 1; }, 40));
    // The first frame starts one character in: "B" and the cursor behind it.
    keepQueue = true;
    Frame(*screen);
    // Typing adds 15 / 60 = 0.25 characters a frame to the one it starts with.
    EXPECT_NEAR(screen->Typed(), 1.25f, 1e-5f);
    EXPECT_TRUE(Playing(screen->TeletypeVoice()));
    // Picks out the text by size, since the queue also holds the page's picture and other quads.
    // The lower limit of 1.5 lets the cursor through, which is 2 units high.
    const auto glyphs = [&] {
        std::vector<DrawnQuad> text;
        const std::vector<DrawnQuad> quads = DrawnQuads(*renderer);
        for (const DrawnQuad& quad : quads) {
            const bool picture = quad.Material.Texture == screen->Background()->IndexTexture();
            if (!picture && quad.Rect.Height > 1.5f && quad.Rect.Height < 20 && quad.Rect.Width < 20) {
                text.push_back(quad);
            }
        }
        // Emptied after reading, so that the next call sees the quads of later frames alone.
        renderer->Queue.Discard();
        return text;
    };
    std::vector<DrawnQuad> shown = glyphs();
    ASSERT_EQ(shown.size(), 2u);                       // "B" and "_"
    EXPECT_NEAR(shown[1].Rect.Height, 2, 0.01f);       // the cursor's two rows
    EXPECT_NEAR(shown[1].Rect.X, shown[0].Rect.X + 10, 0.01f); // behind the B
    // 2 s later at 15 per second the whole "BRIEF 1" (7 characters) has shown, without cursor.
    for (std::int32_t i = 0; i < 120; ++i) {
        Frame(*screen);
        renderer->Queue.Discard();
    }
    EXPECT_EQ(screen->TextIndex(), 1);
    // The loop threw away its last draws, so one more frame is drawn to be read.
    Frame(*screen);
    shown = glyphs();
    EXPECT_EQ(shown.size(), 6u); // six glyphs; the space draws none
    // The cursor's quad is 2 units high, so this also shows that it is gone.
    for (const DrawnQuad& quad : shown) {
        EXPECT_GT(quad.Rect.Height, 5);
    }
    keepQueue = false;
}

TEST_F(StatsScreenTests, CounterTargetsAndTheirLine) {
    // The five counters are the shots, their accuracy in percent, the sniper shots, their
    // accuracy, and the kills out of the enemies. The head shots appear in the printed line alone.
    struct Case {
        const char* What;
        Scripts::GameStats Stats;
        std::array<std::int32_t, 5> Target;
        std::array<std::int32_t, 5> Maximum;
        const char* Line;
    };
    auto stats = [](std::int32_t shots, std::int32_t hits, std::int32_t sniper, std::int32_t sniperHits,
                    std::int32_t kills, std::int32_t enemies, std::int32_t heads) {
        Scripts::GameStats s;
        s.Shots = shots;
        s.ShotHits = hits;
        s.SniperShots = sniper;
        s.SniperHits = sniperHits;
        s.Kills = kills;
        s.Enemies = enemies;
        s.HeadShots = heads;
        return s;
    };
    // Accuracy is hits * 100 / shots rounded down: 2 of 3 gives 66. With no shots it is 0 out of
    // 100, without a division. 30,000,000 hits times 100 is 3,000,000,000, more than 32 signed
    // bits hold, so the product needs 64.
    const std::vector<Case> cases = {
        {"all zero", stats(0, 0, 0, 0, 0, 0, 0), {0, 0, 0, 0, 0}, {0, 100, 0, 100, 0},
         "Dirir-I-raviz: 0/0, 0/100, 0/0, 0/100, 0/0, heads 0\n"},
        {"two of three", stats(3, 2, 0, 0, 0, 0, 0), {3, 66, 0, 0, 0}, {3, 100, 0, 100, 0},
         "Dirir-I-raviz: 3/3, 66/100, 0/0, 0/100, 0/0, heads 0\n"},
        {"the example", stats(120, 54, 0, 0, 30, 35, 4), {120, 45, 0, 0, 30}, {120, 100, 0, 100, 35},
         "Dirir-I-raviz: 120/120, 45/100, 0/0, 0/100, 30/35, heads 4\n"},
        {"accuracy in 64 bits", stats(40000000, 30000000, 8, 2, 0, 0, 0), {40000000, 75, 8, 25, 0},
         {40000000, 100, 8, 100, 0}, "Dirir-I-raviz: 40000000/40000000, 75/100, 8/8, 25/100, 0/0, heads 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        *state.Stats = c.Stats;
        // Opened before the screen is made, because the line is printed during construction.
        ScopedOutCapture out;
        auto screen = Make(StatsPages::Statistics, Phase::Score);
        EXPECT_EQ(screen->Score().Target, c.Target);
        EXPECT_EQ(screen->Score().Maximum, c.Maximum);
        EXPECT_EQ(out.Text(), std::string("Statistics: Score\n") + c.Line);
    }
    // The three numbers are the row, the value and the maximum. Rows 1 and 3 carry a percent sign,
    // row 4 shows the value over the maximum, and the others show the value alone.
    const std::vector<std::pair<std::array<std::int32_t, 3>, std::string>> texts = {
        {{0, 0, 0}, "0"}, {{1, 0, 100}, "0%"}, {{2, 0, 0}, "0"}, {{3, 66, 100}, "66%"}, {{4, 0, 0}, "0/0"},
        {{4, 30, 35}, "30/35"}};
    for (const auto& [args, text] : texts) {
        EXPECT_EQ(StatsScreen::CounterText(args[0], args[1], args[2]), text);
    }
}

TEST_F(StatsScreenTests, ZeroRowsShowMoveAndDrawNoBar) {
    auto screen = Make(StatsPages::Statistics, Phase::Score);
    // Row index 5 means that all five rows have counted. The last one is then still moving to its
    // place, so its Appear is awaited separately.
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().RowIndex == 5; }, 600));
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().Appear[4] == 1; }, 60));
    EXPECT_EQ(screen->Score().Value, (std::array<float, 5>{}));
    EXPECT_EQ(screen->Score().Appear, (std::array<float, 5>{1, 1, 1, 1, 1}));
    keepQueue = true;
    Frame(*screen);
    // With no shots and no enemies, rows 0, 2 and 4 have a maximum of 0, so this also covers bars
    // whose share cannot be worked out by dividing.
    for (const DrawnQuad& quad : DrawnQuads(*renderer)) {
        EXPECT_FALSE(IsBar(quad)) << quad.Rect.X;
    }
    renderer->Queue.Discard();
    keepQueue = false;
}

TEST_F(StatsScreenTests, ARowCountsInAboutTwoSecondsWithItsLoopingSound) {
    state.Stats->Shots = 1000;
    state.Stats->ShotHits = 500;
    auto screen = Make(StatsPages::Statistics, Phase::Score);
    // Step state 2 is the counting; before it the row is still being brought on.
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().StepState == 2; }, 200));
    std::int32_t frames = 0;
    while (screen->Score().RowIndex == 0 && frames < 400) {
        const float before = screen->Score().Value[0];
        Frame(*screen);
        ++frames;
        // The frame that reaches the target also moves on to the next row and ends the loop sound,
        // so the step and the sound are checked in the frames before it.
        if (screen->Score().RowIndex == 0) {
            EXPECT_EQ(screen->Score().Value[0] - before, 8);
            EXPECT_TRUE(Playing(screen->LoopVoice()));
        }
    }
    // At 60 frames a second, 125 frames are about 2.1 s.
    EXPECT_EQ(frames, 125); // 1000 / 8
    EXPECT_EQ(screen->Score().Value[0], 1000);
    EXPECT_FALSE(Playing(screen->LoopVoice()));
    // The finished row now starts its move to its place, so this is 0 again at first.
    EXPECT_EQ(screen->Score().Appear[0], 0);

    // Back during the next row's counting sets its target with no counting sound that frame.
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().StepState == 2; }, 200));
    // The frame that starts the loop for row 1. Its target is 500 * 100 / 1000 = 50, which one
    // frame of counting does not reach.
    Frame(*screen);
    ASSERT_EQ(screen->Score().RowIndex, 1);
    EXPECT_TRUE(Playing(screen->LoopVoice()));
    const std::int32_t loop = screen->LoopVoice();
    const std::array<std::int32_t, 4> slots = screen->EffectSlots();
    Frame(*screen, [&] { Inject(MenuKey::Back); });
    EXPECT_EQ(screen->Score().Value[1], 50);
    EXPECT_EQ(screen->Score().RowIndex, 2);
    // The number of the voice is kept after it has been stopped, so a nonzero loop voice does not
    // by itself mean that the loop is playing.
    EXPECT_EQ(screen->LoopVoice(), loop);
    EXPECT_FALSE(Playing(loop));
    EXPECT_EQ(screen->EffectSlots(), slots);
}

TEST_F(StatsScreenTests, HeadsFollowTheGoreSetting) {
    struct Case {
        bool Gore;
        std::int32_t HeadShots;
        std::int32_t HeadsShown;
    };
    for (const Case c : {Case{false, 3, 0}, Case{true, 0, 0}, Case{true, 3, 3}}) {
        SCOPED_TRACE(c.Gore);
        SCOPED_TRACE(c.HeadShots);
        // Set before the screen is made; the menu services were given these same settings in
        // MakeUi.
        settings.Gore = c.Gore;
        state.Stats->HeadShots = c.HeadShots;
        auto screen = Make(StatsPages::Statistics, Phase::Score);
        input.SetVirtualHold(Action::Fire, 1);
        EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().RowIndex == 5; }, 600));
        // The sounds of the rows may still be in the slots; they are remembered here so that they
        // are not counted with those of the heads.
        const std::array<std::int32_t, 4> rowsDone = screen->EffectSlots();
        std::set<std::int32_t> voices;
        // The condition looks at the slots before every frame and gathers new voice numbers,
        // because a slot may be taken again before the page ends. It stops when the held Fire
        // starts the fade-out.
        EXPECT_TRUE(RunUntil(
            *screen,
            [&] {
                for (const std::int32_t voice : screen->EffectSlots()) {
                    if (voice != 0 && std::find(rowsDone.begin(), rowsDone.end(), voice) == rowsDone.end()) {
                        voices.insert(voice);
                    }
                }
                return screen->FadeOut() >= 0;
            },
            600));
        EXPECT_EQ(screen->Score().HeadsShown, c.HeadsShown);
        // Row 6 is reached after the heads' title, which is left out when the setting is off, even
        // with head shots to show.
        EXPECT_EQ(screen->Score().RowIndex, c.Gore ? 6 : 5);
        // The heads title's "SNIPER" and one sound per head.
        EXPECT_EQ(voices.size(), c.Gore ? 1u + static_cast<std::size_t>(c.HeadShots) : 0u);
        input.SetVirtualHold(Action::Fire, 0);
    }
}

TEST_F(StatsScreenTests, ScorePageDrawsItsBarsInColour63) {
    state.Stats->Shots = 10;
    state.Stats->ShotHits = 5;
    auto screen = Make(StatsPages::Statistics, Phase::Score);
    input.SetVirtualHold(Action::Fire, 1);
    // The first two rows have counted by now, and the second is given time to reach its place
    // before the bars are measured.
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().RowIndex == 2; }, 600));
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().Appear[1] == 1; }, 60));
    keepQueue = true;
    Frame(*screen);
    std::vector<Engine::Render::Rect> bars;
    for (const DrawnQuad& quad : DrawnQuads(*renderer)) {
        if (IsBar(quad)) {
            bars.push_back(quad.Rect);
        }
    }
    renderer->Queue.Discard();
    keepQueue = false;
    // Row 0 full at its place (x 180 - 60, width 120), row 1 half (x 420 - 60, width 60); both
    // at y 75 + 9 at scale 0.5.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[0].X, 120, 0.01f);
    EXPECT_NEAR(bars[0].Width, 120, 0.01f);
    EXPECT_NEAR(bars[0].Y, 84, 0.01f);
    EXPECT_NEAR(bars[1].X, 360, 0.01f);
    EXPECT_NEAR(bars[1].Width, 60, 0.01f);
    EXPECT_NEAR(bars[0].Height, 16, 0.01f);
}

// The levels of a float stereo capture between two frame positions: exits 1 when they are silent.
// Python's wave module reads only integer samples, so the frames are unpacked with struct.
constexpr const char* LoudScript = R"(
import struct, sys
path, first, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, 'rb').read()
if data[:4] != b'RIFF' or data[36:40] != b'data': sys.exit('not a capture')
frames = struct.unpack_from('<I', data, 40)[0] // 8
if frames < last: sys.exit('%d frames' % frames)
samples = struct.unpack_from('<%df' % ((last - first) * 2), data, 44 + first * 8)
sys.exit(0 if max(abs(s) for s in samples) > 0.01 else 1)
)";

TEST_F(StatsScreenTests, CapturedSoundIsNotSilentWhileARowCounts) {
    state.Stats->Shots = 40;
    state.Stats->ShotHits = 20;
    const std::string path = user / "stats.wav";
    // Started before the first frame, so that the frame counter of the loop below also gives the
    // position in the capture.
    audio->StartCapture(path);
    auto screen = Make(StatsPages::Statistics, Phase::Debriefing);
    input.SetVirtualHold(Action::Fire, 1);
    constexpr std::int32_t FramesPerStep = 735; // 44100 / 60
    std::int32_t frame = 0;
    std::int32_t countFirst = -1;
    std::int32_t countLast = -1;
    while (!screen->Prompt() && frame < 3000) {
        Frame(*screen);
        ++frame;
        const bool counting = screen->CurrentPhase() == 1 && screen->Score().RowIndex == 0 &&
                              screen->Score().StepState == 2;
        // Frame k mixes the samples from (k - 1) * 735 to k * 735 before its update. A loop
        // started in frame k is thus heard from k * 735 on, which is just where the examined range
        // begins.
        if (counting && countFirst < 0) {
            countFirst = frame; // the loop starts in this frame's update and mixes from the next
        }
        if (counting) {
            countLast = frame;
        }
    }
    ASSERT_TRUE(screen->Prompt());
    // Leaves at least two mixed steps to examine; an empty range would give the script no samples.
    ASSERT_GT(countLast, countFirst + 1);
    screen->Leave();
    audio->Mix(Step);
    // The capture is closed before the script opens the file, so that its header and samples are
    // complete.
    audio->Capture().Close();
    // The script ends with 0 for audible sound. Silence ends with 1, and so does leaving with a
    // message, so a damaged or short capture fails as well.
    EXPECT_EQ(Tests::RunTool(Tests::Python, {"-c", LoudScript, path, std::to_string(countFirst * FramesPerStep),
                                             std::to_string(countLast * FramesPerStep)}),
              0);
}

// One frame presented through the menu services and written to a picture, read back with PIL.
Tests::PilImage CaptureFrame(StatsScreen& screen, Engine::Platform::Window& window, Engine::Platform::Input& input,
                             const std::string& path) {
    // The path makes the screen's callback present the frame into a picture instead of throwing
    // its draws away. No audio is mixed here, but the update still advances the page by one step.
    window.PumpEvents(input);
    screen.Update(Step, &path);
    return Tests::ReadWithPil(path);
}

TEST_F(StatsScreenTests, DebriefingHalfwayThroughItsSecondTextMatchesItsGoldenPicture) {
    state.Level = 7;
    auto screen = Make(StatsPages::Statistics, Phase::Debriefing);
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->FadeIn() >= 1; }, 40));
    Frame(*screen);
    // Completes "TOP" at once, so that the typing counted below belongs to the second text.
    Frame(*screen, [&] { Inject(MenuKey::Back); });
    ASSERT_EQ(screen->TextIndex(), 1);
    for (std::int32_t i = 0; i < 18; ++i) {
        Frame(*screen); // 4.5 of the 9 characters of "LEVEL ONE"
    }
    const Tests::PilImage image = CaptureFrame(*screen, *window, input, user / "debriefing.bmp");
    ASSERT_TRUE(image.Ok) << image.Output;
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);
    Tests::ExpectGoldenPicture(image, "stats_debriefing", 2, 16);
}

TEST_F(StatsScreenTests, ScorePageWithBarsAndThreeHeadsMatchesItsGoldenPicture) {
    state.Stats->Shots = 10;
    state.Stats->ShotHits = 5;
    state.Stats->SniperShots = 4;
    state.Stats->SniperHits = 1;
    state.Stats->Kills = 2;
    state.Stats->Enemies = 3;
    state.Stats->HeadShots = 3;
    auto screen = Make(StatsPages::Statistics, Phase::Score);
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->FadeIn() >= 1; }, 40));
    // Back completes one step of the rows per frame; the heads come one per second.
    for (std::int32_t i = 0; i < 100 && screen->Score().RowIndex < 6; ++i) {
        Frame(*screen, [&] { Inject(MenuKey::Back); });
    }
    // Taken in the frame after the third head came, the flat fixture heads stand at angles of
    // 317, 160 and 3 degrees: the outer two face the camera, the middle one shows its culled back.
    EXPECT_TRUE(RunUntil(*screen, [&] { return screen->Score().HeadsShown == 3; }, 300));
    // A fade-out already under way would change the colours of the picture.
    ASSERT_EQ(screen->FadeOut(), -1);
    ASSERT_EQ(screen->Score().Appear, (std::array<float, 5>{1, 1, 1, 1, 1}));
    const Tests::PilImage image = CaptureFrame(*screen, *window, input, user / "score.bmp");
    ASSERT_TRUE(image.Ok) << image.Output;
    // The middle of the first bar (canvas 120 to 240 across, 84 to 100 down) in colour 63.
    const std::vector<std::uint8_t> bar = image.At(static_cast<int>(180 * Scale), static_cast<int>(92 * Scale + Top));
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_NEAR(bar[0], 63, 2);
    EXPECT_NEAR(bar[1], 192, 2);
    EXPECT_NEAR(bar[2], 63 ^ 0x5A, 2);
    Tests::ExpectGoldenPicture(image, "stats_score", 2, 16);
}

} // namespace
} // namespace Qor::Game::Menu
