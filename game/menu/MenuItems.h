#pragma once
// The row engine behind every menu page: a vertical list of rows that a page builder fills after
// clearing the previous page. It lays the rows out on the 600 x 360 virtual canvas (taller rows
// and scrolling pages on a window with touch controls), moves a cursor over them with the menu
// keys, the mouse or touch dragging, runs a row's action or steps its value, plays the menu
// sounds, eases the size of the rows and draws them with the menu fonts. A page builder's
// action may clear the very page it belongs to: the engine holds the row (and a copy of the back
// action) while it runs.

#include "engine/audio/Sound.h"
#include "engine/platform/Action.h"
#include "game/hud/FontView.h"
#include "runtime/math/Vector2.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Engine::Platform {
class Input;
}
namespace Qor::Game::HdTextures {
class HdProgress;
struct HdOptions;
} // namespace Qor::Game::HdTextures
namespace Qor::Game::Hud {
class TouchView;
}
namespace Qor::Game::Level {
class IRenderTarget;
}

namespace Qor::Game::Menu {

class Fonts;
class HostedPage;
class Ui;

enum class RowKind : std::int32_t { Row = 0, Title = 1 };

class MenuItems {
public:
    static constexpr float RowScale = 0.65f;
    static constexpr float TitleScale = 1.0f;

    // One row; shared, so that a row outlives a page cleared by its own action.
    struct Entry {
        std::string Label;
        RowKind Kind = RowKind::Row;
        std::function<void()> Action;
        std::function<void(std::int32_t)> Step;
        bool Disabled = false;
        std::function<std::string()> LabelGetter;
        float Scale = RowScale;
        // The row's rectangle in virtual units, from the layout; all 0 while scrolled out of view.
        float X = 0;
        float Y = 0;
        float Width = 0;
        float Height = 0;

        bool Selectable() const { return Kind == RowKind::Row && !Disabled; }
    };
    using EntryPtr = std::shared_ptr<Entry>;

    // The key or pad-button capture of the binding pages; while it runs it replaces the input
    // handling of the rows.
    enum class CaptureKind : std::int32_t { Keyboard = 0, Gamepad = 1 };
    struct BindingCapture {
        Engine::Platform::Action Action{};
        bool Capturing = false;
        CaptureKind Kind = CaptureKind::Keyboard;
        EntryPtr Row;
        bool FirstFrameSeen = false;
    };

    // The HD-textures page's job: its progress and cancel flag, with the two rows relabelled from
    // it every frame while it is held.
    struct HdJobPage {
        std::shared_ptr<const HdTextures::HdProgress> Progress;
        std::shared_ptr<std::atomic<bool>> Cancel;
        EntryPtr ProgressRow;
        EntryPtr ButtonRow;
    };

    // Reads "SND_PUSH" from the menu archive (a missing entry throws Formats::GameFileException naming the archive),
    // installs the arrow cursor and, when "MISC/QORSOUND.SNI" exists, takes the looped options
    // music "OPTSONG" and the option sound "OPTBUTT" from it (the first entry of exactly that
    // name; none when absent).
    MenuItems(Ui& ui, std::shared_ptr<Fonts> fonts, float pushGain);
    MenuItems(const MenuItems&) = delete;
    MenuItems& operator=(const MenuItems&) = delete;

    // Building a page.
    // Stops the options music, then Clear.
    void Reset();
    // Ends the page (the music plays on): the HD job is cancelled and dropped, the hosted page
    // and a capture end, the rows, cursor, back action and scroll go.
    void Clear();
    void AddButton(std::string label, std::function<void()> action);
    // A disabled row: a note or an unavailable choice.
    void AddText(std::string label);
    void AddTitle(std::string label);
    // A row labelled by the getter whose activation steps the changer by +1 and whose Left and
    // Right step it by -1 and +1 (see StepOption). An empty getter throws std::bad_function_call.
    void AddOption(std::function<std::string()> labelGetter, std::function<void(std::int32_t)> changer);
    // Selects the first selectable row at or after the index and brings it into view.
    void SelectFrom(std::int32_t index);
    // Every row's label, in order, joined with " | ".
    std::string Labels() const;
    // Runs the changer, saves the settings, relabels every row with a label getter and plays the
    // option sound.
    void StepOption(const std::function<void(std::int32_t)>& changer, std::int32_t delta);
    // Makes back the page's back action and ends the page with a "Back" row that runs it, then
    // logs the page.
    void AddBack(std::function<void()> back);
    // "Menu: " and the labels on the console.
    void LogPage() const;

    // The options root: a row per options page (Touch after Gamepad when HasTouchPage holds), each
    // page's back action rebuilding the root with the cursor on that page's row, then "Back" running
    // back. Starts the options music on the music bus unless it already plays.
    void ShowOptions(std::function<void()> back);
    // Display mode, resolution, render scale, VSync, frame limit, GPU back end and gamma.
    void ShowDisplay(std::function<void()> back);
    // Look, anti-aliasing and gore.
    void ShowGraphics(std::function<void()> back);
    // Stereo mode, eye separation, convergence and head tracking.
    void ShowStereo(std::function<void()> back);
    // Master, music and effects volume and the music filter.
    void ShowAudio(std::function<void()> back);
    // Difficulty, the developer FPS overlay and a button that asks for the developer console.
    void ShowGame(std::function<void()> back);

    // The Touch options page: the touch-controls mode (only on a window with touch controls),
    // the controls' opacity, the touch-layout editor and Back.
    void ShowTouch(std::function<void()> back);
    // Ends the page and hosts a new touch-layout editor, which runs back when it closes.
    void ShowTouchLayout(std::function<void()> back);
    // The options offer the Touch page on a window with touch controls, or when the program was
    // started on the touch-layout editor.
    bool HasTouchPage() const;
    // The opacity step by step places in TouchOpacitySteps, wrapping; an unlisted value counts as 100.
    static std::int32_t StepTouchOpacity(std::int32_t value, std::int32_t step);
    static constexpr std::array<std::int32_t, 4> TouchOpacitySteps{25, 50, 75, 100};

    // The Keyboard & mouse page: mouse sensitivity, inversion, one binding row per action of
    // Settings::ActionLabels, "Default keys" and Back.
    void ShowControls(std::function<void()> back);
    // The Gamepad page: look sensitivity, inversion, one binding row per action of
    // Settings::ButtonActionLabels, "Default buttons" and Back.
    void ShowGamepad(std::function<void()> back);
    // The Mods page: the mods folder read again, an On/Off row per installed mod, "Make HD
    // textures", "Import from folder" while the Ui has an import hook, and Back.
    void ShowMods(std::function<void()> back);
    // The HD-textures page: starts a job at once and shows its progress; "Cancel" (or "Back" once
    // the job has ended) and the Back key run back, and leaving the page cancels the job.
    void ShowHdJob(std::function<void()> back);
    // What the HD page hands to the job: the default options with the upscaler source chosen by
    // the settings' upscaler_url and upscaler_sha256.
    HdTextures::HdOptions HdJobOptions() const;
    // Shows the held job's progress in the progress row and turns the button row into "Back" once
    // the job has ended; nothing without a job.
    void RefreshHdPage();
    // The sensitivity step by step places in SensitivitySteps, wrapping; an unlisted value steps
    // from 1.0.
    static float StepSensitivity(float value, std::int32_t step);
    static constexpr std::array<float, 9> SensitivitySteps{0.25f, 0.5f, 0.75f, 1.0f, 1.25f,
                                                           1.5f,  2.0f, 2.5f,  3.0f};
    // "On" or "Off".
    static std::string OnOffText(bool flag);
    // "label: key", the key or mouse name the input reports first for the action.
    std::string KeyBindingLabel(Engine::Platform::Action action, std::string_view label) const;
    // "label: button", the pad button the input reports first for the action.
    std::string PadBindingLabel(Engine::Platform::Action action, std::string_view label) const;
    // Starts a capture for the action whose prompt and result the row shows.
    void StartCapture(CaptureKind kind, Engine::Platform::Action action, const EntryPtr& row);
    // The gamepad half of a capture frame: a button binds (Start is refused), a key, mouse
    // button or wheel turn cancels.
    void CapturePad(const Engine::Platform::Input& input, Engine::Platform::Action action);
    // Relabels the capture's row and ends the capture.
    void EndCapture(std::string label);

    // Per frame, in this order.
    void Update(float dt);
    void Draw();

    // Parts of a frame.
    void Layout();
    void HandleInput(float dt);
    // A drag or tap on a scrolling page; true when a tap activated a row.
    bool HandleDrag(Vector2 pointer);
    void DrawScrollBar() const;
    // One frame of a running binding capture: the first frame only marks itself seen; a keyboard
    // capture then waits for a pressed key, mouse button or wheel turn, which Back cancels and any
    // other stores and saves; a gamepad capture runs CapturePad. Clear ends a capture.
    void Capture(const Engine::Platform::Input& input);

    // Set by the page builders after Clear or Reset, and by the host.
    std::int32_t Centred = 1;
    std::int32_t LeadingBlankRows = 0;
    bool Active = true;
    std::function<void()> BackAction;

    // The options music: started by the options root, stopped by Reset.
    std::shared_ptr<const Engine::Audio::Sound> OptionsMusic;
    std::shared_ptr<const Engine::Audio::Sound> OptionSound;
    std::int32_t MusicVoice = 0;

    // Sub-pages that take the place of the rows' input.
    BindingCapture Binding;
    HdJobPage HdPage;
    std::shared_ptr<HostedPage> Hosted;
    // Draws the hosted touch-layout editor over the Ui's renderer; made at its first opening and
    // kept from then on.
    std::shared_ptr<Level::IRenderTarget> TouchTarget;
    std::shared_ptr<Hud::TouchView> TouchControlsView;

    const std::vector<EntryPtr>& Rows() const { return m_rows; }
    std::int32_t Selected() const { return m_selected; }
    float RowHeight() const { return m_rowHeight; }
    float TextScale() const { return m_textScale; }
    float Pitch() const { return m_pitch; }
    std::int32_t Scroll() const { return m_scroll; }
    std::int32_t VisibleRows() const { return m_visibleRows; }
    const Fonts& GetFonts() const { return *m_fonts; }

private:
    void Add(Entry entry);
    // The minimum row pitch: 36, more on a touch window so that a row is at least 10 mm tall.
    float MinimumPitch() const;
    void ClampScroll();
    void Move(std::int32_t direction);
    // The first selectable row whose rectangle holds the point; -1 for none.
    std::int32_t RowAt(Vector2 point) const;
    void StepSelected(const Engine::Platform::Input& input, const EntryPtr& row, bool over, float dt);
    void Activate(const EntryPtr& row);
    void PlayPush() const;
    void Ease(float dt);
    const Hud::FontView& LayoutFont() const;

    Ui& m_ui;
    std::shared_ptr<Fonts> m_fonts;
    std::vector<EntryPtr> m_rows;
    std::shared_ptr<const Engine::Audio::Sound> m_pushSound;
    float m_pushGain = 1.0f;
    std::int32_t m_selected = -1;
    float m_repeatTimer = 0;
    float m_rowHeight = 0;
    float m_textScale = 1.0f;
    float m_pitch = 0;
    std::int32_t m_scroll = 0;
    std::int32_t m_visibleRows = 0;
    bool m_scrollIntoView = false;
    Vector2 m_dragStart;
    bool m_dragging = false;
    std::int32_t m_dragScroll = 0;
    bool m_dragged = false;
};

} // namespace Qor::Game::Menu
