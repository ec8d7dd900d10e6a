// The main menu on the real devices: a window under Xvfb, the renderer on software Vulkan and the
// audio engine on SDL's dummy driver, with keys, typed text and mouse motion pushed into SDL's
// queue and the frame clock of the test. The data folder holds the options archive with its
// picture, title music and splash, a short title movie, two slides, the font archive with the
// menu's texts and the statistics archive for the briefing; the user folder holds the saves.

#include "GoldenPicture.h"
#include "MenuFixture.h"
#include "RealGameParts.h"

#include "engine/audio/AudioEngine.h"
#include "engine/diagnostics/BuildInfo.h"
#include "formats/beta/BetaDemo.h"
#include "game/run/Event.h"
#include "game/flow/Game.h"
#include "game/flow/GameOptions.h"
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/SaveGames.h"
#include "game/hud/Fonts.h"
#include "game/menu/IntroSplash.h"
#include "game/menu/MainMenu.h"
#include "game/menu/MenuItems.h"
#include "game/menu/PalettedImage.h"
#include "game/menu/Slideshow.h"
#include "game/menu/VideoPlayer.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/BetaFolderBuilder.h"
#include "fixtures/MovieFixtures.h"
#include "tools/authoring/pictures/PictureWriter.h"
#include "fixtures/StatsFixtures.h"
#include "fixtures/StatsScreenFixtures.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using Flow::Event;
using Authoring::Bytes;
using Tests::MenuDevices;
using Tests::ScopedOutCapture;

constexpr float Frame60 = 1.0f / 60;
// A window of the canvas's own shape: one canvas unit is one pixel.
constexpr int Width = 600;
constexpr int Height = 360;

constexpr std::int32_t Code(Event event) { return static_cast<std::int32_t>(event); }

Bytes Words(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The menu's font archive: the statistics pages' fonts and texts (capitals and digits in the big
// font, digits in the small one) with the push sound and the main page's labels in capitals; the
// saves title has a second line; "OPT0", "ABORT1" and "SVBAD" are left to their defaults.
Bytes MenuFontArchive() {
    return Tests::StatsFontArchive({
        {"SND_PUSH", Tests::LevelWave(MenuDevices::PushLevel)},
        {"OPT1", Words("NEW GAME")},
        {"OPT2", Words("SAVED GAME")},
        {"OPT3", Words("OPTIONS")},
        {"OPT4", Words("QUIT")},
        {"SVOPT1", Words("SAVED GAMES\\nOF THIS RUN")},
    });
}

// The options screen's picture: 600 x 360 of diagonal bands in dark blues of its own colours.
Bytes OptionsPicture() {
    Bytes rgb;
    for (int i = 0; i < 256; ++i) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i / 8), static_cast<std::uint8_t>(i / 5),
                               static_cast<std::uint8_t>(i / 2)});
    }
    Bytes pixels(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            pixels[static_cast<std::size_t>(y * Width + x)] = static_cast<std::uint8_t>((x + y) * 255 / (Width + Height));
        }
    }
    return Authoring::LbbFile(rgb, Width, Height, pixels);
}

// Two palettes, then 360 rows of fifteen runs of 40 pixels.
Bytes SplashEntry() {
    Bytes entry = Tests::MoviePalette(1);
    const Bytes second = Tests::MoviePalette(90);
    entry.insert(entry.end(), second.begin(), second.end());
    for (int y = 0; y < IntroSplash::Height; ++y) {
        for (int band = 0; band < 15; ++band) {
            entry.insert(entry.end(), {40, static_cast<std::uint8_t>(band + y)});
        }
    }
    return entry;
}

struct DataParts {
    bool Picture = true;
    bool Music = true;
    bool Splash = true;
    bool Movie = true;
};

class MainMenuTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Tests::ValidationLayer::Instance().TakeNewReports(); }

    void SetUp() override {
        // Only the first main menu of a run shows the splash; the tests that want it ask for it.
        state.ShowSplash = false;
        devices = std::make_unique<MenuDevices>(Tests::MenuDevicesOptions{Width, Height});
        Data({});
        MakeUi();
    }
    void TearDown() override {
        menu.reset();
        ui.reset();
        devices.reset();
        Tests::ValidationLayer::Instance().ExpectNoReports();
    }

    // The data folder's menu files, with the parts asked for.
    void Data(const DataParts& parts) {
        std::vector<Authoring::ArchiveEntry> options;
        if (parts.Picture) {
            options.push_back({"QOROPT", OptionsPicture()});
        }
        if (parts.Music) {
            options.push_back({"MAINSONG", Tests::LevelWave(90)});
        }
        if (parts.Splash) {
            options.push_back({"INTRO1A", SplashEntry()});
        }
        data.File("MISC/QORFONT.FTI", MenuFontArchive());
        data.File("MISC/QORSOUND.SNI", Authoring::BuildSni({{"OPTSONG", 1, 100, Tests::LevelWave(150)}}));
        data.File("MISC/OPTIONS.BNI", Authoring::BniFile(options));
        data.File("MISC/STATS.BNI", Tests::StatsScreenArchive());
        const std::vector<std::pair<std::string, Bytes>> movie = {
            {"MISC/FLIC/QOR12.FLC", Tests::SmallFlc(3)},
            {"MISC/QORS_001.GIF", Tests::SlideGif(8, 8, 1)},
            {"MISC/QORS_002.GIF", Tests::SlideGif(8, 8, 2)},
        };
        for (const auto& [name, bytes] : movie) {
            if (parts.Movie) {
                data.File(name, bytes);
            } else if (File::Exists(data.PathOf(name))) {
                File::Delete(data.PathOf(name));
            }
        }
    }

    // The menu services over the devices and this test's data and user folders; the beta demo
    // only when asked for.
    void MakeUi(bool beta = false) {
        menu.reset();
        ui = std::make_unique<Ui>(std::make_shared<const Formats::QorData>(data.Root()), *devices->window,
                                  *devices->renderer, *devices->audio, devices->input, devices->settings,
                                  user.Path());
        ui->BetaDemo = nullptr;
        if (beta) {
            betaFolder.MinimalLevel(1);
            ui->BetaDemo = std::make_shared<const Formats::BetaDemo>(betaFolder.Root());
        }
    }

    MainMenu& Make(MenuPage start = MenuPage::Main) {
        menu.reset();
        menu = std::make_unique<MainMenu>(*ui, state, saves, start, [this](const std::string* capture) {
            quads = Tests::QueuedQuads(*devices->renderer);
            ui->Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
        });
        return *menu;
    }

    // One frame of the game: events, the screen's update and the frame's sound.
    std::int32_t Step(float dt = Frame60) {
        devices->Pump();
        const std::int32_t event = menu->Update(dt, nullptr);
        devices->audio->Mix(dt);
        return event;
    }
    std::int32_t Key(SDL_Scancode scancode) {
        MenuDevices::PushKey(scancode, true);
        const std::int32_t event = Step();
        MenuDevices::PushKey(scancode, false);
        return event;
    }
    std::int32_t Type(const char* text) {
        SDL_Event event{};
        event.type = SDL_EVENT_TEXT_INPUT;
        event.text.text = text;
        EXPECT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
        return Step();
    }
    // Frames of dt until the condition holds, at most the count.
    bool StepUntil(const std::function<bool()>& done, float dt = 0.25f, int frames = 200) {
        for (int i = 0; i < frames && !done(); ++i) {
            Step(dt);
        }
        return done();
    }

    std::string Labels() const { return menu->Items().Labels(); }
    std::string Describe() const { return menu->Describe().at(0); }
    void Save(const std::string& name, const std::string& text) {
        Directory::CreateDirectory(saves.Folder());
        File::WriteAllText(Path::Combine(saves.Folder(), name + ".sav"), text);
    }
    void Save(const std::string& name, std::int32_t type, std::int32_t level) {
        Flow::SaveGame save;
        save.Type = type;
        save.Level = level;
        ASSERT_TRUE(saves.Write(name, save));
    }
    // The title music's voice, none when it does not play.
    const Engine::Audio::Voice* TitleMusic() const { return devices->audio->FindVoice(menu->MusicVoice()); }
    const Engine::Audio::Voice* OptionsMusic() const {
        return devices->audio->FindVoice(menu->Items().MusicVoice);
    }
    // Whether a queued quad of the last frame shows the texture.
    bool Shown(std::int32_t indexTexture) const {
        for (const Tests::QueuedQuad& quad : quads) {
            if (quad.Material.Texture == indexTexture) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<MenuDevices> devices;
    Tests::DataFolderBuilder data;
    Tests::TempFolder user;
    Tests::BetaFolderBuilder betaFolder;
    std::unique_ptr<Ui> ui;
    Flow::GameState state;
    Flow::SaveGames saves{user.Path()};
    std::unique_ptr<MainMenu> menu;
    std::vector<Tests::QueuedQuad> quads;
};

TEST_F(MainMenuTests, SplashRunsWithTheMusicThenTheMovieAndTheNextMenuStartsWithTheMovie) {
    state.ShowSplash = true;
    Make();
    EXPECT_FALSE(state.ShowSplash);
    ASSERT_NE(menu->Splash(), nullptr);
    ASSERT_NE(TitleMusic(), nullptr);
    EXPECT_EQ(TitleMusic()->Bus, 1);
    EXPECT_TRUE(TitleMusic()->Sound->Loop);
    EXPECT_EQ(Describe(), "intro splash");
    // During the splash its picture alone is drawn: no rows, no movie, no version text.
    Step();
    EXPECT_FALSE(menu->VideoStarted());
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].Material.Texture, menu->Splash()->Image()->IndexTexture());
    // A press ends the splash; the movie starts on the next frame, the rows show with it.
    Key(SDL_SCANCODE_SPACE);
    EXPECT_TRUE(menu->Splash()->Finished());
    Step();
    EXPECT_TRUE(menu->VideoStarted());
    EXPECT_TRUE(menu->Video().IsPlaying());
    EXPECT_EQ(Describe(), "main menu: Main, video");
    EXPECT_GT(quads.size(), 2u);

    // The flag is spent: the next main menu has no splash and starts its movie at once.
    Make();
    EXPECT_EQ(menu->Splash(), nullptr);
    Step();
    EXPECT_TRUE(menu->Video().IsPlaying());
}

TEST_F(MainMenuTests, WithoutTheMovieTheBackgroundStaysAndNoSlideshowStarts) {
    Data({.Movie = false});
    Make();
    ASSERT_NE(menu->Background(), nullptr);
    for (int i = 0; i < 40; ++i) {
        Step(0.5f);
    }
    EXPECT_TRUE(menu->VideoStarted());
    EXPECT_FALSE(menu->Video().IsPlaying());
    EXPECT_FALSE(menu->Slides().Running());
    EXPECT_TRUE(Shown(menu->Background()->IndexTexture()));
    EXPECT_EQ(Describe(), "main menu: Main");
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Describe(), "main menu: Quit");
}

TEST_F(MainMenuTests, MissingEntriesAreLeftOutAndAMissingArchiveLeavesTheConstructor) {
    Data({.Picture = false, .Music = false, .Splash = false, .Movie = false});
    state.ShowSplash = true;
    Make();
    EXPECT_EQ(menu->Background(), nullptr);
    EXPECT_EQ(menu->MusicVoice(), 0);
    // The splash without its entry is over before it starts.
    Step();
    EXPECT_TRUE(menu->VideoStarted());
    EXPECT_EQ(Describe(), "main menu: Main");

    File::Delete(data.PathOf("MISC/OPTIONS.BNI"));
    state.ShowSplash = true;
    menu.reset();
    EXPECT_THROW(Make(), Qor::FileNotFoundException);
}

TEST_F(MainMenuTests, TheSlideshowsFirstPictureHidesTheRowsAndAnyInputMovesItOn) {
    struct Case {
        const char* What;
        std::function<void()> Push;
    };
    const std::vector<Case> cases = {
        {"Back key", [] { MenuDevices::PushKey(SDL_SCANCODE_ESCAPE, true); }},
        {"mouse button", [] { MenuDevices::PushButton(SDL_BUTTON_LEFT, true, 5, 5); }},
        {"mouse motion", [] { MenuDevices::PushMotion(40, 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        state.DebugKeys = true;
        Make();
        ASSERT_TRUE(StepUntil([&] { return menu->Slides().Index() == 1; }));
        EXPECT_EQ(Describe(), "main menu: slideshow");
        Step();
        EXPECT_FALSE(menu->Items().Active);
        // The slide alone: no rows and no version text.
        EXPECT_EQ(quads.size(), 1u);
        // The menu's keys do nothing on it; the input moves it on at the next frame.
        c.Push();
        EXPECT_TRUE(Type("5") == 0);
        EXPECT_EQ(menu->Page(), MainMenu::PageKind::Main);
        EXPECT_EQ(menu->Result(), 0);
        Step();
        MenuDevices::PushKey(SDL_SCANCODE_ESCAPE, false);
        MenuDevices::PushButton(SDL_BUTTON_LEFT, false, 5, 5);
        EXPECT_EQ(menu->Slides().Index(), 2);
        EXPECT_TRUE(menu->Items().Active);
        Step();
        EXPECT_GT(quads.size(), 1u);
    }
}

TEST_F(MainMenuTests, MainPageRowsLevelCycleAndNewGame) {
    Data({.Movie = false});
    Make();
    EXPECT_EQ(Labels(), "NEW GAME | Level: 1 | SAVED GAME | OPTIONS | QUIT");
    EXPECT_EQ(menu->Items().Selected(), 0);
    EXPECT_EQ(menu->Items().Centred, 0);
    Step();
    // Level cycles 1 to 6 and back to 1, the cursor staying on its row.
    Key(SDL_SCANCODE_DOWN);
    for (int n = 2; n <= 7; ++n) {
        Key(SDL_SCANCODE_RETURN);
        EXPECT_EQ(menu->Items().Selected(), 1);
        EXPECT_EQ(menu->Items().Rows()[1]->Label, fmt::format("Level: {}", (n - 1) % 6 + 1));
    }
    EXPECT_EQ(state.Level, 7); // only New Game uses the choice
    Key(SDL_SCANCODE_RETURN);
    Key(SDL_SCANCODE_RETURN);
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(menu->LevelIndex(), 3);
    state.Deaths = 4;
    Key(SDL_SCANCODE_UP);
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN), Code(Event::Briefing));
    EXPECT_EQ(state.Level, Flow::LevelOrder::Levels[3]);
    EXPECT_EQ(state.Deaths, 0);
    // The result latches.
    EXPECT_EQ(Step(), Code(Event::Briefing));
}

TEST_F(MainMenuTests, LevelRowStartsAtTheRunsLevelAndAtOneAfterABetaLevel) {
    const std::vector<std::pair<std::int32_t, std::string>> cases = {{4, "Level: 4"}, {963, "Level: 1"}, {7, "Level: 1"}};
    for (const auto& [level, label] : cases) {
        state.Level = level;
        Make();
        EXPECT_EQ(menu->Items().Rows()[1]->Label, label) << level;
    }
}

TEST_F(MainMenuTests, ContinueLoadsTheAutosaveWithTheEventOfItsType) {
    const std::vector<std::pair<std::int32_t, Event>> cases = {
        {Flow::SaveGame::AtBriefing, Event::Briefing},
        {Flow::SaveGame::LevelStart, Event::Play},
        {Flow::SaveGame::InLevel, Event::Play},
    };
    for (const auto& [type, event] : cases) {
        SCOPED_TRACE(type);
        Save("LASTGAME", type, 5);
        state.Level = 7;
        Make();
        EXPECT_EQ(Labels(), "Continue | NEW GAME | Level: 1 | SAVED GAME | OPTIONS | QUIT");
        ScopedOutCapture out;
        EXPECT_EQ(Key(SDL_SCANCODE_RETURN), Code(event));
        EXPECT_EQ(state.Level, 5);
        EXPECT_TRUE(out.Has("Loaded game LASTGAME: level 5\n")) << out.Text();
    }
    // With a Continue row the Level row is the third and keeps the cursor.
    menu->NextLevel();
    EXPECT_EQ(menu->Items().Selected(), 2);
    EXPECT_EQ(menu->Items().Rows()[2]->Label, "Level: 2");
}

TEST_F(MainMenuTests, QuitRowQuitsAtOnceAndBackAsksTheQuestion) {
    Make();
    for (int i = 0; i < 4; ++i) {
        Key(SDL_SCANCODE_DOWN);
    }
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN), Code(Event::Quit));

    struct Case {
        const char* What;
        std::function<std::int32_t()> Answer;
        std::int32_t Event;
    };
    const std::vector<Case> cases = {
        {"J", [this] { return Type("j"); }, 1},
        {"Y", [this] { return Type("Y"); }, 1},
        {"O", [this] { return Type("o"); }, 1},
        {"S", [this] { return Type("s"); }, 1},
        {"T", [this] { return Type("t"); }, 1},
        {"a quitting letter after others", [this] { return Type("xn j"); }, 1},
        {"N", [this] { return Type("n"); }, 0},
        {"Back", [this] { return Key(SDL_SCANCODE_ESCAPE); }, 0},
        {"Yes row", [this] { return Key(SDL_SCANCODE_RETURN); }, 1},
        {"No row", [this] {
             Key(SDL_SCANCODE_DOWN);
             return Key(SDL_SCANCODE_RETURN);
         }, 0},
        {"another letter", [this] { return Type("q"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Make();
        Step();
        EXPECT_EQ(Key(SDL_SCANCODE_ESCAPE), 0);
        EXPECT_EQ(menu->Page(), MainMenu::PageKind::Quit);
        EXPECT_EQ(Labels(), "Really Quit? | YES | NO");
        EXPECT_EQ(menu->Items().LeadingBlankRows, 3);
        EXPECT_EQ(Describe(), "main menu: Quit, video");
        EXPECT_EQ(c.Answer(), c.Event);
        const bool stays = std::string_view(c.What) == "another letter";
        EXPECT_EQ(menu->Page(), c.Event != 0 || stays ? MainMenu::PageKind::Quit : MainMenu::PageKind::Main);
    }
}

TEST_F(MainMenuTests, BetaLevelsPageAndItsStartPage) {
    // Without the beta demo there is no beta row, and the start page shows the main page.
    Make(MenuPage::BetaLevels);
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Main);
    EXPECT_EQ(Labels().find("Beta Levels"), std::string::npos);

    MakeUi(true);
    Make();
    EXPECT_EQ(Labels(), "NEW GAME | Level: 1 | SAVED GAME | Beta Levels | OPTIONS | QUIT");
    const std::vector<std::pair<int, std::int32_t>> cases = {{1, 961}, {2, 963}, {3, 966}};
    for (const auto& [row, level] : cases) {
        SCOPED_TRACE(level);
        state.Deaths = 3;
        state.FallResult = Flow::FallResult{50, {"BOMB"}};
        Make(MenuPage::BetaLevels);
        EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
        EXPECT_EQ(Labels(), "Beta Levels | 96 Level 1: City | 96 Level 3: Wheel Boss | 96 Level 6: Olympus | Back");
        Step();
        for (int i = 1; i < row; ++i) {
            Key(SDL_SCANCODE_DOWN);
        }
        EXPECT_EQ(Key(SDL_SCANCODE_RETURN), Code(Event::Play));
        EXPECT_EQ(state.Level, level);
        EXPECT_EQ(state.Deaths, 0);
        EXPECT_FALSE(state.FallResult.has_value());
    }
    // Back on the page does nothing; its Back row returns.
    Make(MenuPage::BetaLevels);
    Step();
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
    menu->Items().Rows().back()->Action();
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Main);
}

TEST_F(MainMenuTests, SavesPageListsEverySaveAndOnlyPlayableOnesCanBeChosen) {
    Make();
    menu->ShowSaves();
    EXPECT_EQ(Labels(), "Saved games | Back");

    Save("A", Flow::SaveGame::LevelStart, 4);
    Save("BROKEN", "{not json");
    Save("FAR", R"({"type":3,"level":42})");
    Save("OLD", R"({"type":3,"level":963})");
    Save("LASTGAME", Flow::SaveGame::AtBriefing, 7);
    Make();
    menu->ShowSaves();
    EXPECT_EQ(Labels(), "SAVED GAMES | A  (Level 4) | BROKEN  (Invalid) | FAR  (Invalid) | LASTGAME  (Level 1) | "
                        "OLD  (Invalid) | Back");
    const auto& rows = menu->Items().Rows();
    const std::vector<bool> selectable = {false, true, false, false, true, false, true};
    ASSERT_EQ(rows.size(), selectable.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->Selectable(), selectable[i]) << rows[i]->Label;
    }
    // Nothing is deleted.
    EXPECT_EQ(saves.List().size(), 5u);

    // A save gone between building the page and choosing it does nothing.
    File::Delete(saves.PathOf("A"));
    Step();
    EXPECT_EQ(menu->Items().Selected(), 1);
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN), 0);
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
    // A listed save loads.
    Key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Key(SDL_SCANCODE_RETURN), Code(Event::Briefing));
    EXPECT_EQ(state.Level, 7);
}

TEST_F(MainMenuTests, AnAutosaveThatCannotBePlayedGivesNoContinueRow) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "{"},
        {"level 42", R"({"type":3,"level":42})"},
        {"beta level without the beta demo", R"({"type":3,"level":963})"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        Save("LASTGAME", text);
        Make();
        EXPECT_EQ(menu->Items().Rows()[0]->Label, "NEW GAME");
        menu->LoadGame("LASTGAME");
        EXPECT_EQ(menu->Result(), 0);
        EXPECT_EQ(state.Level, 7);
    }
}

TEST_F(MainMenuTests, DeveloperShortcutsOnlyWithTheDeveloperKeys) {
    Data({.Movie = false});
    struct Case {
        const char* Typed;
        bool DebugKeys;
        std::int32_t Event;
        std::int32_t Level;
    };
    const std::vector<Case> cases = {
        {"5", false, 0, 7},
        {"345678", false, 0, 7},
        {"5", true, Code(Event::Play), 5},
        {"3", true, Code(Event::Play), 3},
        {"8", true, Code(Event::Play), 8},
        {"s", true, Code(Event::Stream), 7},
        {"f", true, Code(Event::Fall), 8},
        // Only the first character of the table counts.
        {"x9f5", true, Code(Event::Fall), 8},
        {"24", true, Code(Event::Play), 4},
        {"xyz19", true, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        state.Level = 6;
        state.DebugKeys = c.DebugKeys;
        Make();
        Step();
        EXPECT_EQ(Type(c.Typed), c.Event);
        EXPECT_EQ(state.Level, c.Event == 0 ? 6 : c.Level);
        EXPECT_EQ(menu->Page(), MainMenu::PageKind::Main);
    }

    // "D" fills the first seven counters with values 0 to 99 and leaves the rest.
    state.DebugKeys = true;
    *state.Stats = Scripts::GameStats{};
    state.Stats->Shots = -5;
    state.Stats->TownFlags = 1234;
    Make();
    Step();
    EXPECT_EQ(Type("d"), Code(Event::Statistics));
    const Scripts::GameStats& stats = *state.Stats;
    for (const std::int32_t counter : {stats.Shots, stats.ShotHits, stats.SniperShots, stats.SniperHits,
                                       stats.HeadShots, stats.Enemies, stats.Kills}) {
        EXPECT_GE(counter, 0);
        EXPECT_LT(counter, 100);
    }
    EXPECT_EQ(stats.TownFlags, 1234);
}

TEST_F(MainMenuTests, OptionsTakeTurnsWithTheTitleMusicAndTheStartPagesOpenTheirPages) {
    Make(MenuPage::Options);
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
    EXPECT_EQ(TitleMusic(), nullptr);
    ASSERT_NE(OptionsMusic(), nullptr);
    EXPECT_EQ(OptionsMusic()->Sound, menu->Items().OptionsMusic);
    Step();
    // Back on the root restarts the title music from its beginning and shows the main page.
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Main);
    EXPECT_EQ(OptionsMusic(), nullptr);
    ASSERT_NE(TitleMusic(), nullptr);
    EXPECT_LT(TitleMusic()->Position, 0.1 * 44100);
    for (int i = 0; i < 10; ++i) {
        Step(0.02f);
    }
    const double played = TitleMusic()->Position;
    EXPECT_GT(played, 0);
    // The Options row leads into the tree again.
    for (int i = 0; i < 3; ++i) {
        Key(SDL_SCANCODE_DOWN);
    }
    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(TitleMusic(), nullptr);
    EXPECT_NE(OptionsMusic(), nullptr);
    Key(SDL_SCANCODE_ESCAPE);
    ASSERT_NE(TitleMusic(), nullptr);
    EXPECT_LT(TitleMusic()->Position, played);

    // The controls pages keep the title music until their back action opens the root.
    for (const MenuPage page : {MenuPage::Controls, MenuPage::Gamepad}) {
        SCOPED_TRACE(static_cast<int>(page));
        Make(page);
        EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
        EXPECT_NE(TitleMusic(), nullptr);
        const std::string labels = Labels();
        Step();
        Key(SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(TitleMusic(), nullptr);
        EXPECT_NE(OptionsMusic(), nullptr);
        EXPECT_NE(Labels(), labels);
        EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
    }
}

TEST_F(MainMenuTests, TouchLayoutStartPageLeadsBackThroughTheTouchPageToTheRoot) {
    Make(MenuPage::TouchLayout);
    EXPECT_NE(menu->Items().Hosted, nullptr);
    EXPECT_EQ(TitleMusic(), nullptr);
    Step();
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu->Items().Hosted, nullptr);
    EXPECT_NE(Labels().find("Edit touch layout"), std::string::npos) << Labels();
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Labels().find("Edit touch layout"), std::string::npos) << Labels();
    EXPECT_EQ(menu->Page(), MainMenu::PageKind::Other);
    EXPECT_NE(OptionsMusic(), nullptr);
}

TEST_F(MainMenuTests, LeaveStopsTheMovieAndTheOptionsMusic) {
    Make(MenuPage::Options);
    Step();
    EXPECT_TRUE(menu->Video().IsPlaying());
    ASSERT_NE(OptionsMusic(), nullptr);
    const std::int32_t options = menu->Items().MusicVoice;
    menu->Leave();
    EXPECT_FALSE(menu->Video().IsPlaying());
    EXPECT_EQ(devices->audio->FindVoice(options), nullptr);
}

TEST_F(MainMenuTests, TablesAndTexts) {
    const auto& names = MainMenu::BetaLevelNames();
    std::vector<std::pair<std::int32_t, std::string>> entries;
    for (const auto& [number, label] : names) {
        entries.emplace_back(number, label);
    }
    EXPECT_EQ(entries, (std::vector<std::pair<std::int32_t, std::string>>{
                           {1, "96 Level 1: City"}, {3, "96 Level 3: Wheel Boss"}, {6, "96 Level 6: Olympus"}}));
    EXPECT_EQ(&names, &MainMenu::BetaLevelNames());
    EXPECT_EQ(MainMenu::VersionText(), Engine::Diagnostics::BuildInfo().Version);
    EXPECT_EQ(&MainMenu::VersionText(), &MainMenu::VersionText());
    Make();
    EXPECT_FALSE(menu->IsTextEntryActive());
    EXPECT_EQ(MainMenu::PageName(MainMenu::PageKind::Other), "Other");
    // Every page is logged as it is built.
    ScopedOutCapture out;
    menu->ShowQuit();
    menu->ShowMain();
    EXPECT_EQ(out.Text(), "Menu: Really Quit? | YES | NO\nMenu: NEW GAME | Level: 1 | SAVED GAME | OPTIONS | QUIT\n");
}

TEST_F(MainMenuTests, MainPageOverTheOptionsPictureMatchesItsGoldenPictureWithTheVersionAtTheRight) {
    Data({.Movie = false});
    Make();
    // The rows ease to their sizes.
    for (int i = 0; i < 60; ++i) {
        Step();
    }
    devices->Pump();
    const std::string path = Path::Combine(user.Path(), "menu.bmp");
    menu->Update(Frame60, &path);
    // The version is drawn last; its last glyph ends at x 594.
    ASSERT_FALSE(quads.empty());
    const Engine::Render::Rect& last = quads.back().Rect;
    EXPECT_NEAR(last.X + last.Width, MainMenu::VersionRight, 1e-3f);
    // Its top stands the digits' ascent of 6 above the baseline.
    EXPECT_NEAR(last.Y, MainMenu::VersionBaseline - 6, 1e-3f);
    const Tests::PilImage image = Tests::ReadWithPil(path);
    Tests::ExpectGoldenPicture(image, "main_menu", 2, 40);
}

// The game flow with the real screens.
TEST_F(MainMenuTests, TheGameShowsItOnTheMenuStartAndNewGameLeadsToTheBriefing) {
    data.File("MISC/STATS.MTI", Tests::StatsTextures());
    Flow::FramePresenter presenter(*ui);
    Level::RendererTarget target(*devices->renderer);
    auto runState = std::make_shared<Flow::GameState>();
    Flow::Game game(*Flow::GameOptions::FromArguments(Flow::GameOptions::ReadArguments({"--menu"})),
                    Tests::RealGameParts(*ui, presenter, runState, user.Path(), target));
    game.RunState = runState;
    game.Handle(game.FirstEvent());
    auto* screen = dynamic_cast<MainMenu*>(game.CurrentScreen.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Splash(), nullptr);
    devices->Pump();
    EXPECT_EQ(game.CurrentScreen->Update(Frame60, nullptr), 0);
    EXPECT_EQ(game.CurrentScreen->Describe().at(0), "main menu: Main, video");
    MenuDevices::PushKey(SDL_SCANCODE_RETURN, true);
    devices->Pump();
    const std::int32_t event = game.CurrentScreen->Update(Frame60, nullptr);
    ASSERT_EQ(event, Code(Event::Briefing));
    game.Handle(event);
    ASSERT_NE(game.CurrentScreen, nullptr);
    EXPECT_EQ(game.CurrentScreen->Describe().at(0), "statistics: Briefing");
    EXPECT_EQ(runState->Level, 7);
}

} // namespace
} // namespace Qor::Game::Menu
