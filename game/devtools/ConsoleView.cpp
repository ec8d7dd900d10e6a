/*
 * Paints the drop-down console panel and tells which part of it a point hits. Draw lays out the
 * background, edge, prompt, close box, title and log lines from the panel's bottom edge, which
 * DevConsole supplies. HitTest starts from the same edge and shares TopOf with DrawCloseBox, so
 * the box is hit where it is drawn.
 */
#include "game/devtools/ConsoleView.h"

#include "engine/diagnostics/LogRing.h"
#include "engine/render/Canvas.h"
#include "game/devtools/DevConsole.h"
#include "game/devtools/DevTitle.h"
#include "game/level/IRenderTarget.h"

#include <algorithm>

namespace Qor::Game::DevTools {

namespace {

using Engine::Render::Colour;

constexpr Colour PanelColour{0.02f, 0.03f, 0.06f, 0.85f};
constexpr Colour EdgeColour{0.5f, 0.6f, 0.8f, 1.0f};
constexpr Colour BoxColour{0.15f, 0.18f, 0.25f, 0.9f};
constexpr float TextInset = 4;
constexpr float NewestLineOffset = 13;
constexpr float BoxSize = 32;
constexpr float BoxInset = 4;
constexpr float CrossInset = 8;
constexpr float CrossSize = 16;
constexpr std::int32_t CrossSquares = 9;

} // namespace

void ConsoleView::Draw(const DevConsole& console, const Engine::Diagnostics::LogRing& ring) {
    if (console.Slide <= 0) {
        return;
    }
    const float bottom = console.PanelBottom();
    const float width = m_text->Renderer.GetAspectRatio() * Engine::Render::Canvas::Height;
    m_text->FillRect({0, bottom - DevConsole::PanelHeight, width, DevConsole::PanelHeight}, PanelColour);
    m_text->FillRect({0, bottom, width, 1}, EdgeColour);
    // The prompt is rebuilt only when the typed line changes. The empty optional makes the first
    // draw build it even for an empty line.
    if (!m_cachedInput || *m_cachedInput != console.Line) {
        m_cachedInput = console.Line;
        m_prompt.assign("] ");
        m_prompt += console.Line;
        m_prompt += '_';
    }
    m_text->DrawText(m_prompt, TextInset, bottom - TextInset);
    DrawCloseBox(bottom);
    const std::string& title = DevTitle();
    m_text->DrawText(title, width - TextInset - m_text->MeasureText(title), bottom - TextInset);
    DrawLogLines(console, ring, bottom);
}

void ConsoleView::DrawLogLines(const DevConsole& console, const Engine::Diagnostics::LogRing& ring, float bottom) {
    ring.TailInto(console.Scroll + VisibleLines, m_lines);
    // Leaves out the newest Scroll lines: with 12 lines fetched and Scroll 4, n is 8 and drawing
    // starts at index 7, going upwards. If Scroll reaches the number fetched, n is 0 or less and
    // nothing is drawn.
    const std::int32_t n = static_cast<std::int32_t>(m_lines.size()) - console.Scroll;
    float y = bottom - NewestLineOffset;
    for (std::int32_t i = n - 1; i >= std::max(n, VisibleLines) - VisibleLines; --i) {
        m_text->DrawText(m_lines[static_cast<std::size_t>(i)], TextInset, y);
        y -= LineHeight;
    }
}

// Clamping to the canvas top keeps the close box in view while the panel's own top lies above it.
ConsoleView::PanelTop ConsoleView::TopOf(float bottom) const {
    const Engine::Render::Rect canvas = m_text->Renderer.GetCanvasRect();
    return {std::max(bottom - DevConsole::PanelHeight, canvas.Y), canvas};
}

void ConsoleView::DrawCloseBox(float bottom) {
    if (ShowCloseBox == 0) {
        return;
    }
    const PanelTop panel = TopOf(bottom);
    const float x = panel.Canvas.X + panel.Canvas.Width - BoxInset - BoxSize;
    const float y = panel.Top + BoxInset;
    m_text->FillRect({x, y, BoxSize, BoxSize}, BoxColour);
    const float x0 = x + CrossInset;
    const float y0 = y + CrossInset;
    // Nine squares of 16/9 units span the cross exactly; one diagonal runs down from the top left,
    // the other up from the bottom left.
    const float s = CrossSize / static_cast<float>(CrossSquares);
    for (std::int32_t k = 0; k < CrossSquares; ++k) {
        const float step = static_cast<float>(k) * s;
        m_text->FillRect({x0 + step, y0 + step, s, s}, EdgeColour);
        m_text->FillRect({x0 + step, y0 + CrossSize - static_cast<float>(k + 1) * s, s, s}, EdgeColour);
    }
}

std::int32_t ConsoleView::HitTest(const DevConsole& console, float x, float y) const {
    const float bottom = console.PanelBottom();
    if (y > bottom) {
        return BelowPanel;
    }
    const PanelTop panel = TopOf(bottom);
    const float right = panel.Canvas.X + panel.Canvas.Width;
    // Tested before the input band so that the close box wins where the two overlap. The right and
    // lower edges are exclusive.
    if (x >= right - BoxInset - BoxSize && x < right - BoxInset && y >= panel.Top + BoxInset &&
        y < panel.Top + BoxInset + BoxSize) {
        return OnCloseBox;
    }
    return y >= bottom - InputBand ? OnInputLine : OnPanel;
}

} // namespace Qor::Game::DevTools
