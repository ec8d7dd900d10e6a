/*
 * Runs the title screen as a state machine that Update steps once a frame: an unfinished splash
 * takes the whole frame, and after it the movie, the slideshow, the typed keys and the rows have
 * their turn and are drawn. The Show functions set m_page and refill m_items with rows whose
 * callbacks lead back into this object, so a page change is a Show call made from inside a row's
 * action. HandleKeys reads m_page to decide what a letter means, so page and rows must change
 * together. Actions and keys leave the screen through Finish, which stores the event code that
 * Update returns.
 */
#include "game/menu/MainMenu.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioFormat.h"
#include "engine/diagnostics/BuildInfo.h"
#include "engine/platform/Input.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/data/QorData.h"
#include "formats/pictures/Bni.h"
#include "formats/pictures/Texture.h"
#include "game/run/Event.h"
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/SaveGames.h"
#include "game/hud/Fonts.h"
#include "game/menu/IntroSplash.h"
#include "game/menu/MenuItems.h"
#include "game/menu/MovieFiles.h"
#include "game/menu/PalettedImage.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Slideshow.h"
#include "game/menu/Ui.h"
#include "game/menu/VideoPlayer.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/math/Random.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <array>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::MenuKey;
using Flow::Event;

// Texts of the menu archive with the defaults used when it lacks them.
struct MenuText {
    std::string_view Entry;
    std::string_view Default;
};
constexpr MenuText ContinueText{"OPT0", "Continue"};
constexpr MenuText NewGameText{"OPT1", "New Game"};
constexpr MenuText SavedGameText{"OPT2", "Saved Game"};
constexpr MenuText OptionsText{"OPT3", "Options"};
constexpr MenuText QuitText{"OPT4", "Quit"};
constexpr MenuText QuitTitleText{"ABORT1", "Really Quit?"};
constexpr MenuText YesText{"ABORT2", "Yes"};
constexpr MenuText NoText{"ABORT3", "No"};
constexpr MenuText SavesTitleText{"SVOPT1", "Saved games"};
constexpr MenuText NoSavesTitleText{"SVOPT3", "Saved games"};
constexpr MenuText BadSaveText{"SVBAD", "Invalid"};

// Fixed labels, never looked up.
constexpr std::string_view BetaLevelsLabel = "Beta Levels";
constexpr std::string_view BackLabel = "Back";

// The answers of the quit page that quit, and the one that returns.
constexpr std::string_view QuitLetters = "YJOST";
constexpr char StayLetter = 'N';
// Empty rows above the question: at the normal pitch of 36 units its title starts at 3 x 36 + 5 =
// 113 instead of 5.
constexpr std::int32_t QuitBlankRows = 3;
// The beta levels of the beta page, in order.
constexpr std::array<std::int32_t, 3> BetaLevels = {1, 3, 6};
constexpr float MusicGain = 1.0f;
// The slideshow's first picture hides the rows and the version text.
constexpr std::int32_t FirstSlide = 1;
// The developer shortcuts' statistics: the first seven counters, each 0 to 99.
constexpr std::int32_t CounterLimit = 100;
// The S and F shortcuts set these levels with the Stream and Fall events; typing 7 or 8 sets the
// same levels with the Play event.
constexpr std::int32_t StreamLevel = 7;
constexpr std::int32_t FallLevel = 8;

// Update returns a plain integer in which 0 means that no event is set.
constexpr std::int32_t Code(Event event) { return static_cast<std::int32_t>(event); }

// A text of the menu archive, or its default when the archive lacks the entry.
std::string Text(const Ui& ui, const MenuText& text) {
    return ui.MenuArchive->GetString(text.Entry, text.Default);
}

// The menus' own generator, seeded from the clock once.
Qor::Random& ShortcutRandom() {
    static Qor::Random random;
    return random;
}

} // namespace

// The keys are the beta levels' own numbers, not the values kept in the run state: level 963 is
// looked up as 963 - 960 = 3. ShowBetaLevels asks for each number in BetaLevels, so a number added
// there needs an entry here.
const Qor::Dictionary<std::int32_t, std::string>& MainMenu::BetaLevelNames() {
    // Built once, on first use; the language guards the initialisation.
    static const Qor::Dictionary<std::int32_t, std::string> names = [] {
        Qor::Dictionary<std::int32_t, std::string> table;
        table.Add(1, "96 Level 1: City");
        table.Add(3, "96 Level 3: Wheel Boss");
        table.Add(6, "96 Level 6: Olympus");
        return table;
    }();
    return names;
}

const std::string& MainMenu::VersionText() {
    static const std::string version = Engine::Diagnostics::BuildInfo().Version;
    return version;
}

std::string_view MainMenu::PageName(PageKind page) {
    switch (page) {
    case PageKind::Main:
        return "Main";
    case PageKind::Quit:
        return "Quit";
    case PageKind::Other:
        return "Other";
    }
    return "Other";
}

// The order of the steps matters: the fonts come before the rows that use them, the video before
// the slideshow that is given it, and the title music before the page switch, because ShowOptions
// stops the voice stored by then.
MainMenu::MainMenu(Ui& ui, Flow::GameState& state, Flow::SaveGames& saves, MenuPage start, Presenter present,
                   std::string line)
    : m_ui(ui), m_state(state), m_saves(saves), m_target(ui.GetRenderer()), m_present(std::move(present)) {
    namespace Files = Formats::GameFiles;
    const auto images = ui.ModImages();
    m_fonts = std::make_shared<Fonts>(m_target, *ui.MenuArchive, nullptr, images);
    m_items = std::make_shared<MenuItems>(ui, m_fonts, 1.0f);
    m_video = std::make_shared<VideoPlayer>(ui);
    m_slideshow = std::make_shared<Slideshow>(ui, *m_video);
    // The callback holds a plain pointer, so the video takes no share in owning the slideshow;
    // both belong to this menu.
    m_video->EndCallback = [slideshow = m_slideshow.get()] { slideshow->Start(); };

    const std::shared_ptr<Formats::Bni> archive = Formats::ReadGameFile(
        *ui.Data, MovieFiles::OptionsArchive, [](const std::string& path) { return Formats::Bni::Load(path); });
    // A menu opened to show a line leaves the intro splash out, so that the line is seen.
    const bool splash = state.ShowSplash && line.empty();
    state.ShowSplash = false;
    Formats::WithGameFile(MovieFiles::OptionsArchive, [&] {
        if (archive->Contains(Files::OptionsPictureEntry)) {
            const Formats::ByteVector bytes = archive->GetBytes(Files::OptionsPictureEntry);
            const std::shared_ptr<const Formats::Texture> picture =
                Formats::Texture::Read(std::string(Files::OptionsPictureEntry), bytes, Files::PictureRgbSize);
            m_background = PalettedImage::FromImage(
                m_target, *picture, Formats::ByteSpan(bytes).first(static_cast<std::size_t>(Files::PictureRgbSize)),
                images);
        }
        if (splash) {
            m_splash = std::make_shared<IntroSplash>(ui, *archive);
        }
        m_music = Ui::LoadSound(*archive, MovieFiles::TitleMusicEntry, 1);
    });
    m_line.Show(std::move(line));
    m_musicVoice = PlayMusic();
    // A level outside the play order has a negative index; the Level row then starts at the first
    // position and reads "Level: 1".
    m_levelIndex = std::max(0, Flow::LevelOrder::IndexOf(state.Level));
    // Built before the switch in every case, so a start page that is not opened, such as the beta
    // levels without the beta demo, leaves the main rows in place.
    ShowMain();

    switch (start) {
    case MenuPage::Options:
        ShowOptions();
        break;
    // This page and the gamepad page open without ShowOptions, so the title music is not stopped
    // here; that happens when their back action calls ShowOptions.
    case MenuPage::Controls:
        m_page = PageKind::Other;
        m_items->ShowControls([this] { ShowOptions(); });
        break;
    case MenuPage::Gamepad:
        m_page = PageKind::Other;
        m_items->ShowGamepad([this] { ShowOptions(); });
        break;
    case MenuPage::BetaLevels:
        if (ui.BetaDemo) {
            ShowBetaLevels();
        }
        break;
    case MenuPage::TouchLayout:
        // Called first because it stops the title music and sets m_page. Backing out of the layout
        // page leads to the touch page and from there to the options.
        ShowOptions();
        m_items->ShowTouchLayout([this] { m_items->ShowTouch([this] { ShowOptions(); }); });
        break;
    default:
        break;
    }
}

MainMenu::~MainMenu() = default;

std::int32_t MainMenu::Update(float dt, const std::string* capture) {
    m_ui.View->Fit();
    const Engine::Platform::Input& input = m_ui.GetInput();
    // The early return keeps the frame's input with the splash, including the press that ends it,
    // so that press cannot also choose a row. The movie waits too, as it is started below.
    if (m_splash && !m_splash->Finished()) {
        m_splash->Update(input, dt);
        m_splash->Draw();
        Present(capture);
        return 0;
    }
    if (!m_videoStarted) {
        m_videoStarted = true;
        m_video->Play(std::string(MovieFiles::TitleFlic));
    }
    m_video->Update(dt);
    m_slideshow->Update(dt);
    if (input.AnyPressed() || input.PointerMoved) {
        m_slideshow->Skip();
    }
    // Set after the slideshow has been updated, so this frame's picture decides. Inactive rows
    // take no input and are not drawn, and HandleKeys stops on the same flag.
    m_items->Active = m_slideshow->Index() != FirstSlide;
    // Once the event is set the screen takes no more input, so the run state stays as it was left.
    if (m_result == 0) {
        HandleKeys();
    }
    // Tested again because HandleKeys may just have set the event. The rows must come after the
    // typed keys: a Back press that closes the options runs ShowMain in here, and if HandleKeys
    // came later it would answer the same press with the quit page.
    if (m_result == 0) {
        m_items->Update(dt);
    }
    // Used only while the movie is not playing and has no picture to leave as the backdrop.
    if (!m_video->IsPlaying() && !m_video->Image() && m_background) {
        m_background->Draw(*m_ui.View, {0, 0});
    }
    m_video->Draw();
    m_items->Draw();
    DrawVersion();
    m_line.Update(dt);
    m_line.Draw(*m_ui.View, *m_fonts->Small);
    Present(capture);
    return m_result;
}

// Tests the states in the order in which they cover one another: an unfinished splash hides
// everything, and the first slide hides the rows. While the movie plays over the main page the
// text is "main menu: Main, video".
std::vector<std::string> MainMenu::Describe() {
    if (m_splash && !m_splash->Finished()) {
        return {"intro splash"};
    }
    if (m_slideshow->Index() == FirstSlide) {
        return {"main menu: slideshow"};
    }
    if (m_video->IsPlaying()) {
        return {fmt::format("main menu: {}, video", PageName(m_page))};
    }
    return {fmt::format("main menu: {}", PageName(m_page))};
}

void MainMenu::Leave() {
    m_video->Stop();
    // Reset rather than Clear, because it also stops the music voice that MenuItems keeps.
    m_items->Reset();
}

void MainMenu::ShowMain() {
    m_items->Reset();
    m_page = PageKind::Main;
    // Rows count from 0: New Game, then Level, so Level is row 1, and row 2 once Continue stands
    // in front.
    m_levelRow = 1;
    // Only the presence of a result counts here; LoadGame reads the save again when the row is
    // chosen.
    if (ReadPlayable(Flow::SaveGames::LastGame)) {
        m_items->AddButton(Text(m_ui, ContinueText), [this] { LoadGame(std::string(Flow::SaveGames::LastGame)); });
        m_levelRow = 2;
    }
    m_items->AddButton(Text(m_ui, NewGameText), [this] { StartNewGame(); });
    m_items->AddButton(LevelLabel(), [this] { NextLevel(); });
    m_items->AddButton(Text(m_ui, SavedGameText), [this] { ShowSaves(); });
    if (m_ui.BetaDemo) {
        m_items->AddButton(std::string(BetaLevelsLabel), [this] { ShowBetaLevels(); });
    }
    m_items->AddButton(Text(m_ui, OptionsText), [this] { ShowOptions(); });
    // This row quits at once; the question of ShowQuit comes up through the Back key in
    // HandleKeys.
    m_items->AddButton(Text(m_ui, QuitText), [this] { Finish(Code(Event::Quit)); });
    // Has to follow Reset, which sets it back to 1; with 0 the rows start at the left edge of the
    // canvas.
    m_items->Centred = 0;
    LogPage();
}

void MainMenu::ShowQuit() {
    m_items->Reset();
    m_page = PageKind::Quit;
    m_items->LeadingBlankRows = QuitBlankRows;
    m_items->AddTitle(Text(m_ui, QuitTitleText));
    m_items->AddButton(Text(m_ui, YesText), [this] { Finish(Code(Event::Quit)); });
    m_items->AddButton(Text(m_ui, NoText), [this] { ShowMain(); });
    LogPage();
}

void MainMenu::ShowSaves() {
    m_items->Reset();
    m_page = PageKind::Other;
    const std::vector<std::string> names = m_saves.List();
    std::string title = Text(m_ui, names.empty() ? NoSavesTitleText : SavesTitleText);
    // Keeps the first line of the text. Without a line break find returns npos and substr keeps
    // all of it.
    title = title.substr(0, title.find('\n'));
    m_items->AddTitle(std::move(title));
    for (const std::string& name : names) {
        // A save that can be played becomes a button; any other name becomes a disabled row, so
        // the player still sees that it exists.
        if (const std::optional<Flow::SaveGame> save = ReadPlayable(name)) {
            const std::int32_t position = Flow::LevelOrder::IndexOf(save->Level) + 1;
            m_items->AddButton(fmt::format("{}  (Level {})", name, position), [this, name] { LoadGame(name); });
        } else {
            m_items->AddText(fmt::format("{}  ({})", name, Text(m_ui, BadSaveText)));
        }
    }
    m_items->AddButton(std::string(BackLabel), [this] { ShowMain(); });
    LogPage();
}

void MainMenu::ShowBetaLevels() {
    m_items->Reset();
    m_page = PageKind::Other;
    m_items->AddTitle(std::string(BetaLevelsLabel));
    for (const std::int32_t n : BetaLevels) {
        m_items->AddButton(BetaLevelNames().At(n), [this, n] { StartBetaLevel(n); });
    }
    m_items->AddButton(std::string(BackLabel), [this] { ShowMain(); });
    LogPage();
}

// The voice is set to 0 once stopped, so a second call, on the way back from a sub-page, does not
// pass on a voice number that is no longer this menu's. Leaving the options starts the music again
// under a new number.
void MainMenu::ShowOptions() {
    m_page = PageKind::Other;
    m_ui.GetAudio().Stop(m_musicVoice);
    m_musicVoice = 0;
    m_items->ShowOptions([this] {
        m_musicVoice = PlayMusic();
        ShowMain();
    });
}

void MainMenu::NextLevel() {
    // Wraps from the last position to the first: with 10 levels, index 9 gives (9 + 1) % 10 = 0.
    // The play order must not be empty, as a remainder by 0 is undefined.
    m_levelIndex = (m_levelIndex + 1) % static_cast<std::int32_t>(Flow::LevelOrder::Levels.size());
    ShowMain();
    // ShowMain selects its first selectable row, so the selection is moved back and repeated
    // presses keep stepping the level.
    m_items->SelectFrom(m_levelRow);
}

void MainMenu::StartNewGame() {
    m_state.NewGame(m_levelIndex);
    Finish(Code(Event::Briefing));
}

// The save is read afresh, so a file that vanished or broke since the page was built is noticed
// here, and the page stays as it is.
void MainMenu::LoadGame(const std::string& name) {
    const std::optional<Flow::SaveGame> save = ReadPlayable(name);
    if (!save) {
        return;
    }
    m_state.Restore(*save);
    Console::WriteLine(fmt::format("Loaded game {}: level {}", name, save->Level));
    // A save made at a briefing resumes there; every other type goes straight into the level.
    Finish(Code(save->Type == Flow::SaveGame::AtBriefing ? Event::Briefing : Event::Play));
}

// The fields are set after NewGame so that these values are the ones that stand. Beta level 3
// becomes level 963.
void MainMenu::StartBetaLevel(std::int32_t n) {
    m_state.NewGame(0);
    m_state.Level = n + BetaLevelBase;
    m_state.FallResult.reset();
    Finish(Code(Event::Play));
}

void MainMenu::HandleKeys() {
    if (!m_items->Active) {
        return;
    }
    const Engine::Platform::Input& input = m_ui.GetInput();
    const std::string typed = Qor::String::ToUpperInvariant(input.TypedText);
    const bool back = input.WasMenuKeyPressed(MenuKey::Back);
    switch (m_page) {
    case PageKind::Main:
        // A shortcut ends the handling, so a Back press in the same frame does not open the quit
        // page on top of it.
        if (m_state.DebugKeys && DevShortcut(typed)) {
            return;
        }
        if (back) {
            // MenuItems sees the same Back press later in this frame, but the quit page has no
            // BackAction, so nothing happens there.
            ShowQuit();
        }
        break;
    case PageKind::Quit:
        // The quitting letters are tested first: if one frame brings both N and Y, the menu quits.
        if (typed.find_first_of(QuitLetters) != std::string::npos) {
            Finish(Code(Event::Quit));
        } else if (typed.find(StayLetter) != std::string::npos || back) {
            ShowMain();
        }
        break;
    case PageKind::Other:
        break;
    }
}

// Takes the characters in typing order and stops at the first match: "X5D" passes over X, starts
// level 5 and never gets to D. Only capital letters match, so the caller converts the text first.
bool MainMenu::DevShortcut(std::string_view typed) {
    for (const char c : typed) {
        if (c >= '3' && c <= '8') {
            m_state.Level = c - '0';
            Finish(Code(Event::Play));
            return true;
        }
        switch (c) {
        case 'D': {
            if (!m_state.Stats) {
                m_state.Stats = std::make_shared<Scripts::GameStats>();
            }
            Scripts::GameStats& stats = *m_state.Stats;
            for (std::int32_t* counter : {&stats.Shots, &stats.ShotHits, &stats.SniperShots, &stats.SniperHits,
                                          &stats.HeadShots, &stats.Enemies, &stats.Kills}) {
                *counter = ShortcutRandom().Next(CounterLimit);
            }
            Finish(Code(Event::Statistics));
            return true;
        }
        case 'S':
            m_state.Level = StreamLevel;
            Finish(Code(Event::Stream));
            return true;
        case 'F':
            m_state.Level = FallLevel;
            Finish(Code(Event::Fall));
            return true;
        default:
            break;
        }
    }
    return false;
}

void MainMenu::DrawVersion() const {
    if (m_slideshow->Index() == FirstSlide) {
        return;
    }
    const Hud::FontView& font = *m_fonts->Small;
    const std::string& text = VersionText();
    // Right-aligned: a text 80 units wide starts at 594 - 80 = 514.
    m_ui.View->DrawText(font, text, VersionRight - static_cast<float>(font.MeasureText(text)), VersionBaseline, 1.0f,
                        1.0f);
}

void MainMenu::LogPage() const {
    Console::WriteLine(fmt::format("Menu: {}", m_items->Labels()));
}

std::string MainMenu::LevelLabel() const {
    return fmt::format("Level: {}", m_levelIndex + 1);
}

// Folds three cases into one empty result: a read that fails, a read that yields no save, and a
// level that cannot be played here. Only an IOException is caught; others go on to the caller.
std::optional<Flow::SaveGame> MainMenu::ReadPlayable(std::string_view name) const {
    std::optional<Flow::SaveGame> save;
    try {
        save = m_saves.Read(name);
    } catch (const Qor::IOException&) {
        // A file that cannot be read is listed as unreadable, never deleted.
        return std::nullopt;
    }
    if (save && !IsPlayableLevel(save->Level)) {
        return std::nullopt;
    }
    return save;
}

// Outside the play order, 960 is taken off and the rest looked up, but only with the beta demo
// present: 966 gives 6 and passes, 962 gives 2 and fails.
bool MainMenu::IsPlayableLevel(std::int32_t level) const {
    if (Flow::LevelOrder::IndexOf(level) >= 0) {
        return true;
    }
    return m_ui.BetaDemo != nullptr && BetaLevelNames().ContainsKey(level - BetaLevelBase);
}

std::int32_t MainMenu::PlayMusic() {
    return m_ui.PlaySound(m_music, Engine::Audio::AudioFormat::MusicBus, MusicGain);
}

// The first event wins if several are asked for. Since 0 marks an empty m_result, an event with
// code 0 would not count.
void MainMenu::Finish(std::int32_t event) {
    if (m_result == 0) {
        m_result = event;
    }
}

// A null capture path means that nothing is to be written; a presenter gets the pointer as it is,
// Ui an empty optional.
void MainMenu::Present(const std::string* capture) {
    if (m_present) {
        m_present(capture);
    } else {
        m_ui.Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
    }
}

} // namespace Qor::Game::Menu
