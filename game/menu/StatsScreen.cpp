/*
 * Plays a queue of phases and lets the save prompt take over the frame while one exists. Update
 * turns input into the one-frame flags m_pressed and m_skip, then runs Advance, Draw and Present
 * in that order, so a phase started in Advance is drawn in the same frame, still fully covered by
 * its page colour. Advance moves a page through fade-in, animation and fade-out, and FinishPage
 * then either starts the next phase or, after Score, opens the prompt. m_levelIndex links the
 * pages: Debriefing reads it before Score raises it, Briefing afterwards.
 */
#include "game/menu/StatsScreen.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "formats/data/GameFile.h"
#include "formats/pictures/Texture.h"
#include "game/run/GameState.h"
#include "game/run/LevelOrder.h"
#include "game/run/SaveGame.h"
#include "game/run/SaveGames.h"
#include "game/run/Settings.h"
#include "game/hud/Fonts.h"
#include "game/menu/HeadsView.h"
#include "game/menu/PalettedImage.h"
#include "game/menu/SavePrompt.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "game/objects/FrameRounding.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

#include <algorithm>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::Action;
using Engine::Platform::MenuKey;

constexpr std::string_view ArchiveFile = "MISC/STATS.BNI";
constexpr std::string_view SystemPalette = "SYS_PAL";
constexpr std::size_t PaletteBytes = 768;
// Colours 0 to 63 stay those of the system palette.
constexpr std::size_t MenuColourBytes = 64 * 3;
// The 16-bit width and the 16-bit height that stand between an entry's palette and its pixels.
constexpr std::size_t ImageHeaderBytes = 4;
// Upper bound for m_levelIndex when FinishPage moves on, so the lookup in Levels stays in range.
constexpr std::int32_t LastLevelIndex = static_cast<std::int32_t>(Flow::LevelOrder::Levels.size()) - 1;
// Fade progress per second: a full fade takes half a second, or a quarter of a second at the
// doubled speed of Advance.
constexpr float FadeRate = 2.0f;
constexpr float AnimTicksPerSecond = 30.0f;
constexpr std::int32_t EffectsBus = 0;
constexpr float BriefingY = 32;
constexpr float DebriefingTopY = 64;
constexpr float DebriefingLevelY = 120;
constexpr float DebriefingBottomY = 300;
constexpr Engine::Render::Colour White{1, 1, 1, 1};
constexpr Engine::Render::Colour Black{0, 0, 0, 1};

struct SoundEntry {
    std::string_view Name;
    bool Looping;
};
// The names serve both as archive entries to load and as the keys of m_sounds, so a name passed to
// PlayNamed or PlayEffect has to match one here exactly.
constexpr std::array<SoundEntry, 9> SoundTable = {{
    {"CGUN", true},
    {"SNIPER", false},
    {"RICO1", false},
    {"RICO2", false},
    {"RICO3", false},
    {"ALDIE", false},
    {"XGHEAD1", false},
    {"XGHEAD2", false},
    {"TELETYPE", false},
}};

// The order carries meaning. Debriefing has to come before Score, because FinishPage raises the
// level index when Score ends, and Briefing has to come after it to describe the new level.
std::deque<std::int32_t> PhaseQueueOf(StatsPages pages) {
    using Phase = StatsScreen::Phase;
    if (pages == StatsPages::Briefing) {
        return {static_cast<std::int32_t>(Phase::Briefing)};
    }
    return {static_cast<std::int32_t>(Phase::Intermission), static_cast<std::int32_t>(Phase::Debriefing),
            static_cast<std::int32_t>(Phase::Score), static_cast<std::int32_t>(Phase::Briefing)};
}

} // namespace

StatsScreen::StatsScreen(Ui& ui, Flow::GameState& state, Flow::SaveGames& saves, StatsPages pages,
                         std::optional<Phase> start, Presenter present)
    : m_ui(ui), m_state(state), m_saves(saves), m_present(std::move(present)), m_target(ui.GetRenderer()) {
    m_archive = Formats::ReadGameFile(*ui.Data, ArchiveFile, [](const std::string& path) { return Formats::Bni::Load(path); });
    // Filled with zeros first, so a missing or short system palette leaves black entries while the
    // size stays at the 768 bytes that MergePalette relies on.
    m_palette.assign(PaletteBytes, 0);
    if (ui.MenuArchive->Contains(SystemPalette)) {
        const Formats::ByteVector rgb = ui.MenuArchive->GetBytes(SystemPalette);
        std::copy_n(rgb.begin(), std::min(rgb.size(), PaletteBytes), m_palette.begin());
    }
    m_fonts = std::make_shared<Fonts>(m_target, *ui.MenuArchive, nullptr, ui.ModImages());
    // The heads callback merges with m_palette, which is why the system palette is filled in
    // before this point.
    Formats::WithGameFile(ArchiveFile, [&] {
        m_heads = std::make_shared<HeadsView>(
            m_target, *m_archive, [this](Formats::ByteSpan palette) { return MergePalette(palette); }, *ui.Data);
        for (const SoundEntry& sound : SoundTable) {
            m_sounds.emplace(sound.Name, Ui::LoadSound(*m_archive, sound.Name, sound.Looping ? 1 : 0));
        }
    });
    // A level whose index comes back negative is treated as the first one.
    m_levelIndex = std::max(0, Flow::LevelOrder::IndexOf(state.Level));
    m_phaseQueue = PhaseQueueOf(pages);
    if (start) {
        // Stopping at one remaining entry keeps front() below valid. A start of Score drops
        // Intermission and Debriefing and leaves Score and Briefing; a queue holding just the
        // Briefing ignores the start phase.
        while (m_phaseQueue.size() > 1 && m_phaseQueue.front() != static_cast<std::int32_t>(*start)) {
            m_phaseQueue.pop_front();
        }
    }
    const std::int32_t first = m_phaseQueue.front();
    m_phaseQueue.pop_front();
    // Comes last because a page needs the archive, the palette and the level index as soon as it
    // starts.
    StartPhase(first);
}

StatsScreen::~StatsScreen() = default;

std::string_view StatsScreen::PhaseName(std::int32_t phase) {
    switch (static_cast<Phase>(phase)) {
    case Phase::Score:
        return "Score";
    case Phase::Intermission:
        return "Intermission";
    case Phase::Briefing:
        return "Briefing";
    case Phase::Debriefing:
        return "Debriefing";
    }
    return "";
}

// The unsigned cast makes the shift fill with zeros, so the index is 0 to 7 even when the top bit
// is set and the flags are negative. Flags of 0xA0000000 give index 5 and the suffix "SF"; flags
// of 0 give "S".
std::string_view StatsScreen::DebriefingSuffix(std::int32_t townFlags) {
    static constexpr std::array<std::string_view, 8> Suffixes = {"S", "S", "F", "S", "SS", "SF", "FS", "FF"};
    return Suffixes[static_cast<std::uint32_t>(townFlags) >> 29];
}

// The result is 768 bytes whatever the input's length. A palette of 192 bytes or fewer adds
// nothing, and colours it doesn't reach stay black; a full one supplies the last 576 bytes.
Formats::ByteVector StatsScreen::MergePalette(Formats::ByteSpan palette) const {
    Formats::ByteVector merged(PaletteBytes, 0);
    std::copy_n(m_palette.begin(), MenuColourBytes, merged.begin());
    if (palette.size() > MenuColourBytes) {
        const std::size_t rest = std::min(palette.size(), PaletteBytes) - MenuColourBytes;
        std::copy_n(palette.begin() + MenuColourBytes, rest, merged.begin() + MenuColourBytes);
    }
    return merged;
}

std::shared_ptr<PalettedImage> StatsScreen::LoadImage(const std::string& name) {
    if (!m_archive->Contains(name)) {
        return nullptr;
    }
    // The entry is a 768-byte palette, then the picture's 16-bit width and height and its
    // pixels. An entry too short for them shows no picture, as a missing one does: the reader
    // would otherwise read the next entry's bytes or fail between two levels.
    const Formats::ArchiveIndex::Entry& entry = m_archive->Index()->Find(name);
    // A view into the archive's own bytes, without a copy. The size checks below have to pass
    // before anything is read through it.
    const Formats::ByteSpan bytes(m_archive->Index()->Bytes()->data() + entry.Offset,
                                  static_cast<std::size_t>(entry.Size));
    if (bytes.size() < PaletteBytes + ImageHeaderBytes) {
        return nullptr;
    }
    const std::size_t width = Formats::Bytes::UInt16At(bytes, static_cast<std::int32_t>(PaletteBytes));
    const std::size_t height = Formats::Bytes::UInt16At(bytes, static_cast<std::int32_t>(PaletteBytes) + 2);
    // The check above guarantees at least 772 bytes, so the subtraction can't wrap below zero. A
    // 640 by 480 picture needs 307200 bytes of pixels, 307972 for the whole entry.
    if (bytes.size() - PaletteBytes - ImageHeaderBytes < width * height) {
        return nullptr;
    }
    const std::shared_ptr<const Formats::Texture> image = Formats::Texture::Read(name, bytes, PaletteBytes);
    const Formats::ByteVector palette = MergePalette(bytes.first(PaletteBytes));
    return PalettedImage::FromImage(m_target, *image, palette, m_ui.ModImages());
}

// Puts all fade and text state back to its start before the switch, so a case fills in just what
// its page needs and nothing of the previous page shows through.
void StatsScreen::StartPhase(std::int32_t phase) {
    Qor::Console::WriteLine(fmt::format("Statistics: {}", PhaseName(phase)));
    m_phase = phase;
    m_fadeIn = 0;
    // A negative value means that no fade-out is running; Advance and Draw both test the sign.
    m_fadeOut = -1.0f;
    m_pageColour = phase == static_cast<std::int32_t>(Phase::Intermission) ? White : Black;
    m_texts.clear();
    m_textY.clear();
    m_textIndex = 0;
    // The first text starts with one character already typed; TypeText starts the later ones from
    // 0.
    m_typed = 1.0f;
    m_lastVisible = 0;
    m_background.reset();
    const std::int32_t n = m_levelIndex + 1;
    const Formats::Fti& menu = *m_ui.MenuArchive;
    switch (static_cast<Phase>(phase)) {
    case Phase::Score:
        StartScore();
        break;
    case Phase::Intermission:
        m_background = LoadImage("L1_INTRM");
        break;
    case Phase::Briefing:
        m_background = LoadImage(fmt::format("L{}_MAP", n));
        m_texts.push_back(menu.GetText(fmt::format("BRIEF{}", n)));
        m_textY.push_back(BriefingY);
        break;
    case Phase::Debriefing: {
        m_background = LoadImage(fmt::format("L{}_MAP", n));
        // Without run statistics the flags count as 0, which selects the "S" text.
        const std::int32_t flags = m_state.Stats ? m_state.Stats->TownFlags : 0;
        std::string entry = fmt::format("DEB{}{}", n, DebriefingSuffix(flags));
        // Not every outcome needs its own text: if level 3 has no "DEB3SF", "DEB3S" is shown
        // instead.
        if (!menu.Contains(entry)) {
            entry = fmt::format("DEB{}S", n);
        }
        // Typed one after another in this order. m_textY has to stay parallel to m_texts, since
        // Draw indexes both with the same number.
        m_texts = {menu.GetText("DEBTOP"), menu.GetText(entry), menu.GetText("DEBBOT")};
        m_textY = {DebriefingTopY, DebriefingLevelY, DebriefingBottomY};
        break;
    }
    default:
        break;
    }
}

void StatsScreen::NextPhase() {
    if (m_phaseQueue.empty()) {
        // The result is not cleared again, so later calls of Update keep returning it.
        m_result = FallEvent;
        return;
    }
    const std::int32_t phase = m_phaseQueue.front();
    m_phaseQueue.pop_front();
    StartPhase(phase);
}

std::int32_t StatsScreen::Update(float dt, const std::string* capture) {
    m_ui.View->Fit();
    // While the prompt is open the pages stand still. It is drawn and presented before the test
    // for its end, so its last state still reaches the screen, and the next phase starts on the
    // following frame.
    if (m_prompt) {
        m_prompt->Update(m_ui.GetInput(), dt);
        m_prompt->Draw();
        Present(capture);
        if (m_prompt->IsDone()) {
            m_prompt.reset();
            NextPhase();
        }
        return m_result;
    }
    const Engine::Platform::Input& input = m_ui.GetInput();
    if (input.AnyPressed()) {
        m_skip = m_skip || input.WasMenuKeyPressed(MenuKey::Back);
        m_pressed = true;
    }
    Advance(dt, input);
    Draw();
    Present(capture);
    return m_result;
}

void StatsScreen::Present(const std::string* capture) {
    if (m_present) {
        m_present(capture);
    } else {
        m_ui.Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
    }
}

// Exactly one stage runs per frame: fade-out, else fade-in, else the page's own animation. A press
// during a fade is used up without ending the page, because both flags are cleared at the end,
// after PageDone has had its chance to read m_skip.
void StatsScreen::Advance(float dt, const Engine::Platform::Input& input) {
    m_fast = m_skip || input.IsDown(Action::Fire) || input.IsDown(Action::Jump);
    const float speed = m_fast ? 2.0f : 1.0f;
    m_animClock += AnimTicksPerSecond * dt;
    if (m_fadeOut >= 0) {
        m_fadeOut += FadeRate * speed * dt;
        if (m_fadeOut >= 1) {
            FinishPage();
        }
    } else if (m_fadeIn < 1) {
        m_fadeIn = std::min(1.0f, m_fadeIn + FadeRate * speed * dt);
    } else if (PageDone(dt, speed) && (m_pressed || m_fast)) {
        // Zero already counts as a running fade-out, so the next frame continues with the first
        // branch.
        m_fadeOut = 0;
        m_ui.GetAudio().Stop(m_loopVoice);
    }
    m_skip = false;
    m_pressed = false;
}

// Advances the page's animation as well as reporting its end, so Advance has to call it before it
// tests for a press; the other way round, text would type only during presses. The intermission
// picture has no animation and is done at once.
bool StatsScreen::PageDone(float dt, float speed) {
    switch (static_cast<Phase>(m_phase)) {
    case Phase::Briefing:
    case Phase::Debriefing:
        return TypeText(dt);
    case Phase::Score:
        return ScoreStep(dt, speed);
    default:
        return true;
    }
}

void StatsScreen::FinishPage() {
    if (m_phase != static_cast<std::int32_t>(Phase::Score)) {
        NextPhase();
        return;
    }
    // The run moves on to the next level of the play order (the last stays last), and the save
    // offered is the one at that level's briefing.
    m_levelIndex = std::min(m_levelIndex + 1, LastLevelIndex);
    // Set before the save is built from the state, so that the save names the next level and not
    // the finished one.
    m_state.Level = Flow::LevelOrder::Levels[static_cast<std::size_t>(m_levelIndex)];
    Flow::SaveGame save = Flow::SaveGame::FromState(m_state, Flow::SaveGame::AtBriefing);
    m_prompt = std::make_shared<SavePrompt>(m_ui, m_fonts, m_saves, std::move(save),
                                            Flow::LevelOrder::NumberText(m_state.Level));
    // Takes the screen off Score, so Draw no longer calls DrawScore in the frame that opens the
    // prompt. The real Briefing is still in the queue and starts when the prompt is done.
    m_phase = static_cast<std::int32_t>(Phase::Briefing);
    m_background.reset();
}

void StatsScreen::Draw() {
    const ScreenView& view = *m_ui.View;
    if (m_background) {
        m_background->Draw(view, {0, 0});
    }
    const bool text = m_phase == static_cast<std::int32_t>(Phase::Briefing) ||
                      m_phase == static_cast<std::int32_t>(Phase::Debriefing);
    if (text && m_fadeIn >= 1) {
        // Finished blocks plus the one being typed. The cap matters once m_textIndex has reached
        // the number of texts.
        const std::size_t shown = std::min(static_cast<std::size_t>(m_textIndex) + 1, m_texts.size());
        for (std::size_t i = 0; i < shown; ++i) {
            const bool finished = i < static_cast<std::size_t>(m_textIndex);
            DrawTextBlock(m_texts[i], m_textY[i], finished ? -1 : Objects::RoundFrameTime(m_typed));
        }
    }
    if (m_phase == static_cast<std::int32_t>(Phase::Score)) {
        DrawScore(m_fadeIn >= 1);
    }
    // Opacity of the cover drawn over everything else: a fade-in of 0.25 leaves 0.75 of the page
    // colour. The last step of a fade-out can pass 1, hence the clamp below.
    const float d = m_fadeOut < 0 ? 1 - m_fadeIn : m_fadeOut;
    if (d > 0) {
        Engine::Render::Colour colour = m_fadeOut < 0 ? m_pageColour : Black;
        colour.A = std::min(d, 1.0f);
        view.FillRect({0, 0, ScreenView::DefaultWidth, ScreenView::DefaultHeight}, colour);
    }
}

bool StatsScreen::IsPlaying(std::int32_t voice) const {
    return m_ui.GetAudio().FindVoice(voice) != nullptr;
}

// An unknown name still reaches PlaySound, as a null sound, and the caller gets whatever voice
// number that returns.
std::int32_t StatsScreen::PlayNamed(std::string_view name) const {
    const auto found = m_sounds.find(std::string(name));
    return m_ui.PlaySound(found == m_sounds.end() ? nullptr : found->second, EffectsBus, 1.0f);
}

void StatsScreen::PlayEffect(const std::string& name) {
    const auto found = m_sounds.find(name);
    // Tested before a slot is chosen, so a missing sound doesn't cut off one that is playing.
    if (found == m_sounds.end() || !found->second) {
        return;
    }
    std::size_t slot = 0;
    for (std::size_t i = 0; i < m_effectSlots.size(); ++i) {
        if (!IsPlaying(m_effectSlots[i])) {
            slot = i;
            break;
        }
    }
    m_ui.GetAudio().Stop(m_effectSlots[slot]);
    m_effectSlots[slot] = m_ui.PlaySound(found->second, EffectsBus, 1.0f);
}

std::vector<std::string> StatsScreen::Describe() {
    if (m_prompt) {
        return {"save prompt"};
    }
    return {fmt::format("statistics: {}", PhaseName(m_phase))};
}

bool StatsScreen::IsTextEntryActive() {
    return m_prompt && m_prompt->IsTyping() && !m_prompt->IsDone();
}

void StatsScreen::Leave() {
    m_ui.GetAudio().StopAll();
}

bool StatsScreen::Gore() const {
    return m_ui.GetSettings().Gore;
}

} // namespace Qor::Game::Menu
