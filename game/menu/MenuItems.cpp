/*
 * Keeps a list of rows and turns key, gamepad and pointer input into selection moves, row actions
 * and option steps. Update lays the rows out before it handles input, because hit tests use the
 * boxes that Layout writes into them; Draw lays them out again, since an action may have replaced
 * the page in between. Actions can clear the list from inside their own callbacks, so rows are
 * held by shared pointers and a copy is kept while an action runs. An m_visibleRows above 0 marks
 * the scrolling layout, on which pointer input and the scroll bar depend.
 */
#include "game/menu/MenuItems.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "formats/data/GameFile.h"
#include "formats/data/GameFiles.h"
#include "formats/media/Sni.h"
#include "game/hdtextures/HdProgress.h"
#include "game/hud/Fonts.h"
#include "game/menu/HostedPage.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/core/Console.h"
#include "runtime/io/File.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::MenuKey;

constexpr float CanvasWidth = 600;
constexpr float CanvasHeight = 360;
// Rows share 350 of the canvas's 360 units, starting 5 units down.
constexpr float RowSpace = 350;
constexpr float RowTop = 5;
constexpr float NormalPitch = 36;
// Rows lower than this take the small font: 14 rows get 350 / 14 = 25 units and keep the big one,
// 15 rows get 23.3 and do not.
constexpr float SmallFontBelow = 24;
constexpr float ScrollingVisibleRows = 8;
// Centred on the canvas, a text this wide spans 8 to 592 and so ends where the scroll bar begins.
constexpr float ScrollingTextWidth = 584;
// A touch row is at least this tall, and at most this many times the normal pitch.
constexpr float TouchRowMillimetres = 10;
constexpr float TouchPitchLimit = 1.4f;
constexpr float BaselineOfPitch = 0.7222222f; // 26 of 36
constexpr float DisabledOpacity = 0.5f;
constexpr float ScaleSpeed = 2.1f; // per second
constexpr float FirstRepeat = 0.4f;
constexpr float NextRepeat = 0.06f;
constexpr float ScrollBarX = 592;
constexpr float ScrollBarWidth = 4;
constexpr Engine::Render::Colour ScrollTrack{1, 1, 1, 0.15f};
constexpr Engine::Render::Colour ScrollThumb{1, 1, 1, 0.6f};
constexpr std::int32_t LeftButton = 0;
constexpr std::int32_t RightButton = 1;
constexpr std::int32_t EffectsBus = 0;
constexpr std::string_view BackLabel = "Back";
constexpr std::string_view CancelLabel = "Cancel";
constexpr std::string_view LabelSeparator = " | ";

// The left and top edges belong to the row, the right and bottom ones do not, so the border
// between two rows hits just one of them. A box of size 0 contains no point.
bool Inside(const MenuItems::Entry& row, Vector2 point) {
    return row.X <= point.X && point.X < row.X + row.Width && row.Y <= point.Y && point.Y < row.Y + row.Height;
}

// The first sound of exactly that name in the archive; none when absent.
std::shared_ptr<const Engine::Audio::Sound> FindSound(const Formats::Sni& archive, std::string_view name,
                                                      std::int32_t loop) {
    for (const Formats::Sni::Entry& entry : archive.Entries()) {
        if (entry.Name == name) {
            return Ui::DecodeSound(archive.GetBytes(entry), loop);
        }
    }
    return nullptr;
}

} // namespace

MenuItems::MenuItems(Ui& ui, std::shared_ptr<Fonts> fonts, float pushGain)
    : m_ui(ui), m_fonts(std::move(fonts)), m_pushGain(pushGain) {
    namespace Files = Formats::GameFiles;
    m_pushSound = Formats::WithGameFile(Files::FontArchive, [&] {
        return Ui::DecodeSound(Ui::SoundBytes(*ui.MenuArchive, Files::PushSoundEntry), 0);
    });
    ui.SetArrowCursor();
    const std::string soundPath = ui.Data->GetPath(Files::MenuSoundArchive);
    // This archive is optional: without it the options music and the option sound are simply not
    // loaded.
    if (File::Exists(soundPath)) {
        Formats::ReadGameFile(*ui.Data, Files::MenuSoundArchive, [this](const std::string& path) {
            const std::shared_ptr<Formats::Sni> sounds = Formats::Sni::Load(path);
            OptionsMusic = FindSound(*sounds, Files::OptionsMusicEntry, 1);
            OptionSound = FindSound(*sounds, Files::OptionSoundEntry, 0);
        });
    }
}

// Clear alone leaves MusicVoice playing, so rows can be swapped without cutting the music.
void MenuItems::Reset() {
    m_ui.GetAudio().Stop(MusicVoice);
    MusicVoice = 0;
    Clear();
}

// Page builders must set Centred, LeadingBlankRows and BackAction after this call, as it puts them
// back to their defaults.
void MenuItems::Clear() {
    if (HdPage.Progress) {
        // The flag is raised before the pointers are dropped, as afterwards nothing here could
        // reach it. With Progress null, RefreshHdPage leaves the rows alone.
        if (HdPage.Cancel) {
            HdPage.Cancel->exchange(true);
        }
        HdPage.Progress = nullptr;
        HdPage.Cancel = nullptr;
    }
    Hosted = nullptr;
    BackAction = nullptr;
    Centred = 1;
    LeadingBlankRows = 0;
    m_rows.clear();
    m_selected = -1;
    Binding.Capturing = false;
    m_repeatTimer = 0;
    m_scroll = 0;
    m_scrollIntoView = true;
    m_dragging = false;
}

void MenuItems::Add(Entry entry) {
    m_rows.push_back(std::make_shared<Entry>(std::move(entry)));
    // The first selectable row added becomes the selection and later ones leave it alone; -1
    // remains if there is none.
    if (m_selected < 0 && m_rows.back()->Selectable()) {
        m_selected = static_cast<std::int32_t>(m_rows.size()) - 1;
    }
}

void MenuItems::AddButton(std::string label, std::function<void()> action) {
    Entry entry;
    entry.Label = std::move(label);
    entry.Action = std::move(action);
    Add(std::move(entry));
}

void MenuItems::AddText(std::string label) {
    Entry entry;
    entry.Label = std::move(label);
    entry.Disabled = true;
    Add(std::move(entry));
}

void MenuItems::AddTitle(std::string label) {
    Entry entry;
    entry.Label = std::move(label);
    entry.Kind = RowKind::Title;
    // Starts at its final size, so a title does not grow in when the page opens.
    entry.Scale = TitleScale;
    Add(std::move(entry));
}

// Accept or a left click steps forward like the Right key. The getter supplies the first label
// before it is moved into the row, where StepOption calls it again after each change.
void MenuItems::AddOption(std::function<std::string()> labelGetter, std::function<void(std::int32_t)> changer) {
    Entry entry;
    entry.Label = labelGetter();
    entry.Action = [this, changer] { StepOption(changer, 1); };
    entry.Step = [this, changer](std::int32_t delta) { StepOption(changer, delta); };
    entry.LabelGetter = std::move(labelGetter);
    Add(std::move(entry));
}

// Takes the first selectable row at or after the index; a negative index counts as 0. If there is
// none, the selection stays as it was.
void MenuItems::SelectFrom(std::int32_t index) {
    for (auto i = static_cast<std::size_t>(std::max(index, 0)); i < m_rows.size(); ++i) {
        if (m_rows[i]->Selectable()) {
            m_selected = static_cast<std::int32_t>(i);
            m_scrollIntoView = true;
            return;
        }
    }
}

std::string MenuItems::Labels() const {
    std::vector<std::string> labels;
    labels.reserve(m_rows.size());
    for (const EntryPtr& row : m_rows) {
        labels.push_back(row->Label);
    }
    return String::Join(LabelSeparator, labels);
}

void MenuItems::StepOption(const std::function<void(std::int32_t)>& changer, std::int32_t delta) {
    changer(delta);
    m_ui.SaveSettings();
    // All rows with a getter are read again, not just the changed one, so a label that depends on
    // the same setting follows too.
    for (const EntryPtr& row : m_rows) {
        if (row->LabelGetter) {
            row->Label = row->LabelGetter();
        }
    }
    m_ui.PlaySound(OptionSound, EffectsBus, 1.0f);
}

// Copied into BackAction before it is moved into the button, so the Back key and the row run the
// same action. It belongs at the end of a page builder, because it also logs the row list.
void MenuItems::AddBack(std::function<void()> back) {
    BackAction = back;
    AddButton(std::string(BackLabel), [back = std::move(back)] { back(); });
    LogPage();
}

void MenuItems::LogPage() const {
    Console::WriteLine(fmt::format("Menu: {}", Labels()));
}

void MenuItems::RefreshHdPage() {
    if (!HdPage.Progress) {
        return;
    }
    if (HdPage.ProgressRow) {
        HdPage.ProgressRow->Label = HdPage.Progress->Text();
    }
    if (HdPage.ButtonRow) {
        HdPage.ButtonRow->Label = std::string(HdPage.Progress->Finished() ? BackLabel : CancelLabel);
    }
}

// Inactive rows are still laid out and eased; they only miss the input.
void MenuItems::Update(float dt) {
    RefreshHdPage();
    Layout();
    if (Active) {
        HandleInput(dt);
    }
    Ease(dt);
}

// Moves each scale towards its target by at most 2.1 x dt, about 0.035 at 60 frames a second. The
// min and max stop it exactly on the target, so it cannot swing around it.
void MenuItems::Ease(float dt) {
    const float step = ScaleSpeed * dt;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Entry& row = *m_rows[i];
        const bool large = static_cast<std::int32_t>(i) == m_selected || row.Kind == RowKind::Title;
        const float target = large ? TitleScale : RowScale;
        if (row.Scale < target) {
            row.Scale = std::min(target, row.Scale + step);
        } else {
            row.Scale = std::max(target, row.Scale - step);
        }
    }
}

// With touch controls, raises the pitch until a row is 10 mm high. A window height of 720, view
// scale 1 and 10 units per millimetre give 720 / 360 x 36 / 10 = 7.2 mm, so the factor is 1.39 and
// the pitch 50. At 20 units per millimetre the factor 2.78 is cut to 1.4, a pitch of 50.4.
float MenuItems::MinimumPitch() const {
    const Engine::Platform::Window& window = m_ui.GetWindow();
    const float units = window.UnitsPerMillimetre();
    if (!window.HasTouchControls() || units <= 0) {
        return NormalPitch;
    }
    const float rowMillimetres =
        static_cast<float>(window.GetSize().Height) * m_ui.View->Scale / CanvasHeight * NormalPitch / units;
    if (rowMillimetres <= 0) {
        return NormalPitch;
    }
    const float factor = TouchRowMillimetres / rowMillimetres;
    return factor < 1 ? NormalPitch : NormalPitch * std::min(TouchPitchLimit, factor);
}

// 20 rows with 8 visible scroll from 0 to 12. The inner max keeps the upper bound from falling
// below 0, which std::clamp does not permit.
void MenuItems::ClampScroll() {
    const auto rows = static_cast<std::int32_t>(m_rows.size());
    m_scroll = std::clamp(m_scroll, 0, std::max(0, rows - m_visibleRows));
}

// Depends on m_rowHeight, so Layout has to run first for the current rows.
const Hud::FontView& MenuItems::LayoutFont() const {
    return m_rowHeight < SmallFontBelow ? *m_fonts->Small : *m_fonts->Big;
}

// Chooses between two layouts. Normally all rows are squeezed into the canvas, with the small font
// if need be; with touch controls, a list that would need the small font scrolls at full size
// instead.
void MenuItems::Layout() {
    if (m_rows.empty()) {
        return;
    }
    const float minimum = MinimumPitch();
    const auto n = static_cast<std::int32_t>(m_rows.size());
    const auto leading = static_cast<float>(LeadingBlankRows);
    const float fit = RowSpace / static_cast<float>(std::max(1, LeadingBlankRows + n));
    const bool scrolls = m_ui.GetWindow().HasTouchControls() && std::min(NormalPitch, fit) < SmallFontBelow;
    if (scrolls) {
        // Without blank rows, a minimum of 50 gives min(50, 350 / 8) = 43.75, a text scale of
        // 43.75 / 36 = 1.22 and 8 visible rows. A minimum of 36 gives a pitch of 36 and 9 whole
        // rows.
        m_pitch = std::max(NormalPitch, std::min(minimum, RowSpace / (leading + ScrollingVisibleRows)));
        m_rowHeight = NormalPitch;
        m_textScale = m_pitch / NormalPitch;
        m_visibleRows = std::max(1, static_cast<std::int32_t>(RowSpace / m_pitch - leading));
        ClampScroll();
        if (m_scrollIntoView && m_selected >= 0) {
            // Done once per request; if it ran every frame, a drag could never take the selected
            // row out of view.
            m_scrollIntoView = false;
            // With 8 visible rows, scroll 0 and row 10 selected, 0 <= 10 - 8 holds, so the scroll
            // becomes 3 and rows 3 to 10 show. Otherwise the list moves only if the selection lies
            // above the first visible row.
            if (m_scroll <= m_selected - m_visibleRows) {
                m_scroll = m_selected - m_visibleRows + 1;
            } else {
                m_scroll = std::min(m_scroll, m_selected);
            }
            ClampScroll();
        }
    } else {
        // Blank rows are left out here but counted in fit. 20 rows give 17.5 and the small font; 3
        // rows keep 36, and a touch minimum of 50 then raises the pitch to 50 and the text scale
        // to 1.39.
        m_rowHeight = std::min(NormalPitch, RowSpace / static_cast<float>(std::max(1, n)));
        m_pitch = std::max(m_rowHeight, std::min(minimum, fit));
        m_scroll = 0;
        // 0 tells HandleInput and DrawScrollBar that nothing scrolls.
        m_visibleRows = 0;
        m_textScale = m_pitch / m_rowHeight;
    }
    const Hud::FontView& font = LayoutFont();
    std::int32_t widest = 0;
    for (const EntryPtr& row : m_rows) {
        widest = std::max(widest, font.MeasureText(row->Label));
    }
    float width = static_cast<float>(widest) * m_textScale;
    if (scrolls && width > ScrollingTextWidth) {
        m_textScale *= ScrollingTextWidth / width;
        width = ScrollingTextWidth;
    }
    const float x = Centred != 0 ? (CanvasWidth - width) / 2 : 0;
    for (std::int32_t i = 0; i < n; ++i) {
        Entry& row = *m_rows[static_cast<std::size_t>(i)];
        if (!scrolls || (m_scroll <= i && i < m_scroll + m_visibleRows)) {
            // Each shown row gets the width of the widest label, so the pointer can hit a short
            // one anywhere across the column.
            row.X = x;
            row.Y = static_cast<float>(i - m_scroll + LeadingBlankRows) * m_pitch + RowTop;
            row.Width = width;
            row.Height = m_pitch;
        } else {
            // An empty box takes the row out of the hit test and out of Draw, which skips rows
            // without height.
            row.X = row.Y = row.Width = row.Height = 0;
        }
    }
}

void MenuItems::PlayPush() const {
    m_ui.PlaySound(m_pushSound, EffectsBus, m_pushGain);
}

// Passes over unselectable rows and does not wrap: at either end selection and sound are left
// alone. With no selection, down starts at row 0, while up starts at -2 and finds nothing.
void MenuItems::Move(std::int32_t direction) {
    const auto n = static_cast<std::int32_t>(m_rows.size());
    std::int32_t i = m_selected < 0 && direction > 0 ? 0 : m_selected + direction;
    for (; i >= 0 && i < n; i += direction) {
        if (m_rows[static_cast<std::size_t>(i)]->Selectable()) {
            m_selected = i;
            m_scrollIntoView = true;
            PlayPush();
            return;
        }
    }
}

std::int32_t MenuItems::RowAt(Vector2 point) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->Selectable() && Inside(*m_rows[i], point)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The caller has to hold its own copy of the pointer, not a reference into m_rows, which the
// action may clear.
void MenuItems::Activate(const EntryPtr& row) {
    PlayPush();
    if (row->Action) {
        row->Action();
    }
}

// Input goes to one taker at a time: a key capture, then a hosted page, then the Back action, then
// the list.
void MenuItems::HandleInput(float dt) {
    const Engine::Platform::Input& input = m_ui.GetInput();
    if (Binding.Capturing) {
        Capture(input);
        return;
    }
    if (Hosted) {
        // The copy keeps the page alive until its Update returns, even if Hosted is cleared
        // meanwhile.
        const std::shared_ptr<HostedPage> page = Hosted;
        page->Update();
        return;
    }
    if (input.WasMenuKeyPressed(MenuKey::Back) && BackAction) {
        PlayPush();
        // Copied because the action can build another page, and Clear would empty BackAction while
        // it is still running.
        const std::function<void()> back = BackAction;
        back();
        return;
    }
    if (input.WasMenuKeyPressed(MenuKey::Up)) {
        Move(-1);
    }
    if (input.WasMenuKeyPressed(MenuKey::Down)) {
        Move(1);
    }
    const bool scrolls = m_visibleRows > 0;
    const Vector2 pointer = m_ui.View->WindowToVirtual(input);
    const bool leftDown = input.PointerClicks.count(LeftButton) != 0;
    const bool rightDown = input.PointerClicks.count(RightButton) != 0;
    // On a scrolling page a press may be the start of a drag, so HandleDrag chooses the row on
    // release and "over" below stays false.
    if (scrolls) {
        if (HandleDrag(pointer)) {
            return;
        }
    } else if (input.PointerMoved || leftDown || rightDown) {
        // Looked up only when the pointer moves or clicks; one at rest over a row would otherwise
        // pull the selection back from the keys on every frame.
        const std::int32_t hovered = RowAt(pointer);
        if (hovered >= 0 && hovered != m_selected) {
            m_selected = hovered;
            PlayPush();
        }
    }
    if (m_selected < 0 || m_selected >= static_cast<std::int32_t>(m_rows.size())) {
        return;
    }
    const EntryPtr row = m_rows[static_cast<std::size_t>(m_selected)]; // held while its action runs
    const bool over = !scrolls && Inside(*row, pointer);
    if (input.WasMenuKeyPressed(MenuKey::Accept) || (leftDown && over)) {
        Activate(row);
        return;
    }
    if (row->Step) {
        StepSelected(input, row, rightDown && over, dt);
    }
}

// A fresh press steps at once and waits 0.4 s; while the key stays down, each expiry steps again
// and waits 0.06 s. Holding Right thus steps at about 0, 0.4, 0.46 and 0.52 s, with at most one
// step a frame however large dt is.
void MenuItems::StepSelected(const Engine::Platform::Input& input, const EntryPtr& row, bool rightClicked,
                             float dt) {
    if (input.WasMenuKeyPressed(MenuKey::Right)) {
        row->Step(1);
        m_repeatTimer = FirstRepeat;
        return;
    }
    if (input.WasMenuKeyPressed(MenuKey::Left) || rightClicked) {
        row->Step(-1);
        m_repeatTimer = FirstRepeat;
        return;
    }
    // Gamepad menu keys are never held for the menu: only keys repeat a step.
    std::int32_t direction = 0;
    if (input.MenuKeysHeldByKeys.count(MenuKey::Right) != 0) {
        direction = 1;
    } else if (input.MenuKeysHeldByKeys.count(MenuKey::Left) != 0) {
        direction = -1;
    } else {
        m_repeatTimer = 0;
        return;
    }
    m_repeatTimer -= dt;
    if (m_repeatTimer <= 0) {
        row->Step(direction);
        m_repeatTimer = NextRepeat;
    }
}

// Follows one press until its release. True means that the release activated a row, and the caller
// must stop, since the rows may be gone; after false the keys are still handled in the same frame.
bool MenuItems::HandleDrag(Vector2 pointer) {
    const Engine::Platform::Input& input = m_ui.GetInput();
    if (input.PointerClicks.count(LeftButton) != 0) {
        m_dragging = true;
        // The drag is measured from this point and scroll position, not from the last frame, so
        // rounding to whole rows does not add up.
        m_dragStart = pointer;
        m_dragScroll = m_scroll;
        m_dragged = false;
        return false;
    }
    if (!m_dragging) {
        return false;
    }
    if (input.PointerButtonsHeld.count(LeftButton) != 0) {
        // Moving the pointer up scrolls down the list: 100 units at a pitch of 43.75 are 2.29,
        // rounded to 2 rows.
        const auto rows = static_cast<std::int32_t>(std::nearbyint((m_dragStart.Y - pointer.Y) / m_pitch));
        const float dx = pointer.X - m_dragStart.X;
        const float dy = pointer.Y - m_dragStart.Y;
        if (std::sqrt(dx * dx + dy * dy) > m_pitch * 0.5f) {
            // Stays set until the next press, so a drag that returns to where it began still
            // activates nothing.
            m_dragged = true;
        }
        m_scroll = m_dragScroll + rows;
        ClampScroll();
        return false;
    }
    m_dragging = false;
    if (m_dragged) {
        return false;
    }
    const std::int32_t tapped = RowAt(pointer);
    if (tapped < 0) {
        return false;
    }
    m_selected = tapped;
    const EntryPtr row = m_rows[static_cast<std::size_t>(tapped)]; // held while its action runs
    Activate(row);
    return true;
}

void MenuItems::Draw() {
    if (!Active) {
        return;
    }
    if (Hosted) {
        Hosted->Draw();
        return;
    }
    if (m_rows.empty()) {
        return;
    }
    Layout();
    const Hud::FontView& font = LayoutFont();
    const float baseline = std::round(m_pitch * BaselineOfPitch);
    const ScreenView& view = *m_ui.View;
    for (const EntryPtr& row : m_rows) {
        if (row->Height <= 0) {
            continue;
        }
        const float scale = row->Scale * m_textScale;
        const float width = static_cast<float>(font.MeasureText(row->Label)) * scale;
        // Centred by its own scaled width, so a row that Ease enlarges grows to both sides.
        view.DrawText(font, row->Label, std::round(row->X + (row->Width - width) * 0.5f), row->Y + baseline, scale,
                      row->Disabled ? DisabledOpacity : 1.0f);
    }
    DrawScrollBar();
}

// With 20 rows, 8 visible and a pitch of 43.75, the track runs from 5 to 355. Scroll 6 puts the
// thumb at 5 + 6 x 350 / 20 = 110 with a length of 8 x 350 / 20 = 140; at the last position, 12,
// it spans 215 to 355 and meets the track's end.
void MenuItems::DrawScrollBar() const {
    if (m_visibleRows <= 0) {
        return;
    }
    const float n = static_cast<float>(m_rows.size());
    const float top = static_cast<float>(LeadingBlankRows) * m_pitch + RowTop;
    const float length = static_cast<float>(m_visibleRows) * m_pitch;
    const ScreenView& view = *m_ui.View;
    view.FillRect({ScrollBarX, top, ScrollBarWidth, length}, ScrollTrack);
    view.FillRect({ScrollBarX, top + static_cast<float>(m_scroll) * length / n, ScrollBarWidth,
                   static_cast<float>(m_visibleRows) * length / n},
                  ScrollThumb);
}

} // namespace Qor::Game::Menu
