/*
 * Runs the touch editor as a menu page. Update fits the editor to the window, turns keys and
 * pointer state into editor calls, and then acts on the final result by saving, leaving or
 * carrying on. Draw only reads the editor and paints its controls, handle, toolbar and hint. Edits
 * stay in the editor's working copy until Save copies them into the settings.
 */
#include "game/menu/TouchLayoutPage.h"

#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "game/run/Settings.h"
#include "game/hud/TouchView.h"
#include "game/menu/ScreenView.h"
#include "game/menu/Ui.h"
#include "runtime/core/Console.h"
#include "runtime/text/String.h"

#include <fmt/format.h>

#include <vector>

namespace Qor::Game::Menu {
namespace {

using Engine::Platform::MenuKey;
using Engine::Platform::TouchControl;
using Engine::Platform::TouchControls;
using Engine::Platform::TouchRect;

constexpr Engine::Render::Colour Dim{0, 0, 0, 0.75f};
constexpr std::string_view Separator = " | ";
constexpr std::int32_t LeftButton = 0;
// DrawControl styles.
constexpr std::int32_t FreeStyle = 0;
constexpr std::int32_t ToolStyle = 1;
constexpr std::int32_t SelectedStyle = 2;
constexpr std::int32_t OverlapStyle = 3;

Engine::Render::Rect ToRect(const TouchRect& r) {
    return {r.X, r.Y, r.Width, r.Height};
}

} // namespace

TouchLayoutPage::TouchLayoutPage(Ui& ui, Hud::TouchView& view, std::function<void()> back)
    : m_ui(ui), m_view(view), m_editor(std::make_shared<TouchEditor>(ui.GetSettings().TouchLayout)),
      m_back(std::move(back)) {
    // Laying out here gives each control a rectangle before the first Draw, which looks them up
    // with at() and would throw on a missing one.
    LayoutForWindow();
    std::vector<std::string> labels;
    for (TouchControl control : TouchControls::DefaultButtons()) {
        labels.push_back(TouchControls::ButtonLabel(control));
    }
    Console::WriteLine(fmt::format("Touch layout: {}", String::Join(Separator, labels)));
}

void TouchLayoutPage::LayoutForWindow() {
    const Engine::Platform::Window& window = m_ui.GetWindow();
    const Engine::Platform::WindowSize size = window.GetSize();
    m_editor->Layout(static_cast<float>(size.Width), static_cast<float>(size.Height), window.GetSafeArea(),
                     window.UnitsPerMillimetre());
}

void TouchLayoutPage::Update() {
    // This comes before the input so that presses are tested against rectangles for the current
    // window size; the editor returns early when nothing has changed.
    LayoutForWindow();
    TouchEditor& editor = *m_editor;
    const Engine::Platform::Input& input = m_ui.GetInput();
    // A later input in the same frame replaces an earlier result: a click overrides Accept, and
    // Back overrides both.
    EditorResult result = EditorResult::KeepEditing;
    if (input.WasMenuKeyPressed(MenuKey::Up)) {
        editor.SelectNext(-1);
    }
    if (input.WasMenuKeyPressed(MenuKey::Down)) {
        editor.SelectNext(1);
    }
    if (input.WasMenuKeyPressed(MenuKey::Left)) {
        editor.Resize(-1);
    }
    if (input.WasMenuKeyPressed(MenuKey::Right)) {
        editor.Resize(1);
    }
    if (input.WasMenuKeyPressed(MenuKey::Delete)) {
        editor.Reset();
    }
    if (input.WasMenuKeyPressed(MenuKey::Accept)) {
        // While the prompt is shown, Accept agrees to the discard and closes without saving.
        result = editor.PromptShown() ? EditorResult::Close : EditorResult::Save;
    }
    const Engine::Platform::TouchPoint pointer{input.PointerX, input.PointerY};
    // One branch runs per frame: the click starts a drag, the following frames with the button
    // held continue it, and a frame without the button ends it.
    if (input.PointerClicks.count(LeftButton) != 0) {
        result = editor.Press(pointer);
    } else if (input.PointerButtonsHeld.count(LeftButton) != 0) {
        editor.Drag(pointer);
    } else {
        editor.Release();
    }
    if (input.WasMenuKeyPressed(MenuKey::Back)) {
        result = editor.Back();
    }
    // The flag writes the prompt to the console once per showing, not once per frame, and is
    // cleared when the prompt goes away.
    if (!editor.PromptShown()) {
        m_promptAnnounced = false;
    } else if (!m_promptAnnounced) {
        Console::WriteLine("Touch layout: DISCARD CHANGES?");
        m_promptAnnounced = true;
    }
    // Saving has to come before the callback below, because the page may no longer exist after it.
    if (result == EditorResult::Save) {
        Save();
    }
    if (result != EditorResult::KeepEditing) {
        const std::function<void()> back = m_back; // the host may drop this page while it runs
        back();
    }
}

void TouchLayoutPage::Save() {
    Flow::Settings& settings = m_ui.GetSettings();
    settings.TouchLayout = m_editor->WorkingLayout();
    m_ui.SaveSettings();
    std::vector<std::string> names;
    // Only controls with an entry of their own are listed, so saving right after a reset prints no
    // names.
    for (const auto& [control, entry] : settings.TouchLayout) {
        names.push_back(ControlName(control));
    }
    Console::WriteLine(fmt::format("Touch layout saved: {}", String::Join(Separator, names)));
}

void TouchLayoutPage::Draw() {
    const TouchEditor& editor = *m_editor;
    const ScreenView& screen = *m_ui.View;
    screen.FillScreen(Dim);
    const std::vector<TouchControl>& order = TouchControls::DefaultButtons();
    const float fireWidth = editor.DefaultRect(TouchControl::Fire).Width;
    // Controls are painted in reverse order, so the first one, which a press also tests first,
    // ends up on top where controls overlap.
    for (auto i = order.rbegin(); i != order.rend(); ++i) {
        const TouchControl control = *i;
        const TouchRect& rect = editor.Rects().at(control);
        std::int32_t style = FreeStyle;
        // An overlap takes precedence over the selection style; a selected control can still be
        // told by its handle.
        if (editor.Overlaps(control)) {
            style = OverlapStyle;
        } else if (editor.Selected() == control) {
            style = SelectedStyle;
        }
        // Only the stick is given an inner size, the default width of the fire control.
        const std::optional<float> inner =
            control == TouchControl::Stick ? std::optional<float>(fireWidth) : std::nullopt;
        m_view.DrawControl(ToRect(rect), TouchControls::ButtonLabel(control), style, inner);
    }
    if (const std::optional<TouchRect> handle = editor.SelectedHandle()) {
        m_view.DrawFrame(ToRect(*handle));
    }
    // The second dimming covers the controls already painted, and the prompt's buttons and hint
    // are drawn over it at full strength.
    if (editor.PromptShown()) {
        screen.FillScreen(Dim);
    } else {
        DrawLookArea();
    }
    for (const ToolbarButton& button : editor.Toolbar()) {
        m_view.DrawControl(ToRect(button.Rect), ToolLabel(button.Tool), ToolStyle);
    }
    m_view.DrawLabelBox(ToRect(editor.HintRect()), HintText());
}

void TouchLayoutPage::DrawLookArea() {
    const TouchEditor& editor = *m_editor;
    const TouchRect& stick = editor.Rects().at(TouchControl::Stick);
    const TouchRect area = editor.Area();
    const float left = stick.X + stick.Width;
    // The box takes the middle half of the space right of the stick. With the stick ending at 200
    // and the area at 1000, the space is 800, so the box starts at 400 and is 400 wide.
    const float space = area.X + area.Width - left;
    // A stick that reaches the area's right edge leaves no room, and no box is drawn.
    if (!(space > 0)) {
        return;
    }
    const float height = editor.DefaultRect(TouchControl::Fire).Width / 2;
    m_view.DrawLabelBox({left + space / 4, area.Y + (area.Height - height) / 2, space / 2, height}, "LOOK");
}

std::string TouchLayoutPage::HintText() const {
    if (m_editor->PromptShown()) {
        return "DISCARD CHANGES?";
    }
    // The overlap warning replaces the usual help for as long as any two controls are in conflict,
    // but gives way to the prompt's question.
    if (m_editor->AnyOverlap()) {
        return "RED BUTTONS OVERLAP: ONE TOUCH PRESSES BOTH";
    }
    return "DRAG TO MOVE - HANDLE OR +/- TO RESIZE";
}

} // namespace Qor::Game::Menu
