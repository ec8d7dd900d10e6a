#pragma once
// The editing model of the touch-layout editor: a working copy of the player's touch layout, the
// rectangles of the nine controls laid out from it, the selected control, the drag in progress
// (moving a control or resizing it by its handle), the toolbar with its placement that keeps it
// clear of the buttons, and the discard prompt. All geometry is in window units.

#include "engine/platform/TouchControls.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Qor::Game::Menu {

enum class EditorTool : std::int32_t { Reset = 0, Smaller, Bigger, Cancel, Done, Discard, KeepEditing };
enum class EditorResult : std::int32_t { KeepEditing = 0, Save = 1, Close = 2 };
enum class DragMode : std::int32_t { None = 0, Move = 1, Resize = 2 };

// The tool's toolbar label and width factor; a tool outside the toolbar throws
// InvalidOperationException.
std::string ToolLabel(EditorTool tool);
float ToolWidthFactor(EditorTool tool);
// The control's name in the settings ("touch." and the name).
std::string ControlName(Engine::Platform::TouchControl control);

struct ToolbarButton {
    EditorTool Tool = EditorTool::Reset;
    Engine::Platform::TouchRect Rect;
};

class TouchEditor {
public:
    using TouchControl = Engine::Platform::TouchControl;
    using TouchRect = Engine::Platform::TouchRect;
    using TouchPoint = Engine::Platform::TouchPoint;
    using RectMap = std::map<TouchControl, TouchRect>;

    // The search below gives up after this many toolbar positions, whatever the unit.
    static constexpr std::size_t MaxToolbarCandidates = 4096;

    explicit TouchEditor(const Engine::Platform::TouchLayout& layout);

    // Lays the controls and the toolbar out for the window; nothing when all three equal the last ones.
    void Layout(float width, float height, const TouchRect& safeArea, float unitsPerMillimetre);
    EditorResult Press(TouchPoint point);
    void Drag(TouchPoint point);
    void Release();
    EditorResult Back();
    EditorResult Activate(EditorTool tool);
    void SelectNext(std::int32_t step);
    void Resize(std::int32_t direction);
    void Reset();
    void SetPrompt(bool shown);
    bool HasChanges() const;
    // The resize handle of the selected control; none without a selection.
    std::optional<TouchRect> SelectedHandle() const;
    // Stores a control's rectangle, through the touch controls' limits, and its layout entry.
    void SetControlRect(TouchControl control, const TouchRect& rect);

    // The toolbar rows to try, nearest the start first: every 2 units from the area's top while the
    // row fits above its bottom margin; none for a unit that is not a positive finite number.
    static std::vector<float> ToolbarCandidates(float areaY, float areaHeight, float unit, float scale,
                                                float startY);

    const Engine::Platform::TouchLayout& WorkingLayout() const { return m_working; }
    const RectMap& Rects() const { return m_rects; }
    const std::vector<ToolbarButton>& Toolbar() const { return m_toolbar; }
    const TouchRect& HintRect() const { return m_hint; }
    std::optional<TouchControl> Selected() const;
    DragMode Dragging() const { return m_dragMode; }
    bool PromptShown() const { return m_prompt; }
    bool ToolbarAtBottom() const { return m_toolbarBottom; }
    std::int32_t ToolbarPlacement() const { return m_toolbarPlacement; }
    // Whether a control other than the stick intersects another one.
    bool Overlaps(TouchControl control) const;
    bool AnyOverlap() const;
    // The layout area: the safe area when usable, else the whole window.
    TouchRect Area() const;
    float Unit() const;
    TouchRect DefaultRect(TouchControl control) const;

private:
    void LayoutToolbar();
    void PlaceToolbar();
    bool ToolbarHitsControl() const;
    void EndDrag() { m_dragMode = DragMode::None; }

    Engine::Platform::TouchLayout m_working;
    Engine::Platform::TouchLayout m_opened;
    bool m_toolbarBottom = false;
    float m_toolbarY = 0;
    bool m_hasToolbarY = false;
    std::int32_t m_toolbarPlacement = 0; // 0 centred, 1 left, 2 right
    RectMap m_rects;
    std::vector<ToolbarButton> m_toolbar;
    float m_windowWidth = 0;
    float m_windowHeight = 0;
    TouchRect m_area; // as the window reports it; see Area for the one laid out in
    float m_unitsPerMillimetre = 0;
    bool m_laidOut = false;
    DragMode m_dragMode = DragMode::None;
    TouchPoint m_dragPoint;    // move: the grab offset; resize: the fixed corner
    TouchPoint m_resizeOffset; // resize: the handle-side edges minus the press point
    bool m_prompt = false;
    TouchRect m_hint;
    TouchControl m_selected = TouchControl::Pause;
    bool m_hasSelection = false;
};

} // namespace Qor::Game::Menu
