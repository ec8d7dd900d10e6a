/*
 * Turns a frame's figures into the overlay's text and paints it. Building the text is static and
 * touches no drawing, so the lines can be made without a view; a level's two lines have the form
 * of the screen lines that are appended last. Painting takes finished lines and measures them all
 * first, because the box must be sized and filled before the text that lies on it.
 */
#include "game/devtools/OverlayView.h"

#include "game/devtools/FormatFixed.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace Qor::Game::DevTools {

namespace {

// A double, so the division keeps its fraction: 1572864 bytes come out as 1.5.
constexpr double BytesPerMegabyte = 1048576.0;
constexpr Engine::Render::Colour BoxColour{0, 0, 0, 0.6f};
constexpr float TextTop = 10;

std::string SectionText(const FrameTimings& timings) {
    std::string text;
    // Two spaces part the sections, since a single one already stands between a label and its
    // figure. The unit is left to the caller, which adds it once for the whole row.
    for (std::int32_t slot = 0; slot < FrameTimings::SectionCount; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (slot > 0) {
            text += "  ";
        }
        text += fmt::format("{} {}", FrameTimings::Labels[index], FormatFixed(timings.Smoothed[index], "0.0"));
    }
    return text;
}

} // namespace

std::vector<std::string> OverlayView::Lines(const OverlayInfo& info) {
    const FrameTimings& timings = info.Timings;
    // An empty list of collection counts joins to nothing, so that line then ends after its label.
    std::vector<std::string> lines = {
        fmt::format("FPS {} ({} ms)", FormatFixed(timings.Fps(), "0"), FormatFixed(timings.SmoothedFrame, "0.0")),
        fmt::format("{} ms", SectionText(timings)),
        fmt::format("draw calls {}, triangles {}, GPU wait {} ms", info.DrawCalls, info.Triangles,
                    FormatFixed(info.GpuWaitMs, "0.0")),
        fmt::format("GC heap {} MB, working set {} MB, collections {}",
                    FormatFixed(static_cast<double>(info.Memory.HeapBytes) / BytesPerMegabyte, "0.0"),
                    FormatFixed(static_cast<double>(info.Memory.WorkingSetBytes) / BytesPerMegabyte, "0.0"),
                    fmt::join(info.Memory.CollectionCounts, "/")),
    };
    lines.insert(lines.end(), info.StatusLines.begin(), info.StatusLines.end());
    lines.insert(lines.end(), info.ScreenLines.begin(), info.ScreenLines.end());
    return lines;
}

void OverlayView::Draw(const std::vector<std::string>& lines, float top) {
    // Starting from 0, an empty list still gives a box of 6 by 6, the margins alone.
    float width = 0;
    for (const std::string& line : lines) {
        width = std::max(width, m_text->MeasureText(line));
    }
    const float height = LineHeight * static_cast<float>(lines.size());
    m_text->FillRect({0, top, width + 2 * Margin, height + 2 * Margin}, BoxColour);
    // With four lines the box is 4 * 9 + 6 = 42 high, and the text is drawn at 10, 19, 28 and 37
    // below its top edge.
    float y = top + TextTop;
    for (const std::string& line : lines) {
        m_text->DrawText(line, Margin, y);
        y += LineHeight;
    }
}

std::vector<std::string> OverlayView::LevelLines(const LevelStatus& status, std::size_t objects,
                                                 std::string_view state) {
    const Vector3& p = status.Position;
    return {
        fmt::format("Yelt {} {} {} yaw {} {}", FormatFixed(p.X, "0.00"), FormatFixed(p.Y, "0.00"),
                    FormatFixed(p.Z, "0.00"), FormatFixed(status.Yaw, "0"), state),
        fmt::format("level {} arena {}, objects {}", status.Level, status.Arena, objects),
    };
}

} // namespace Qor::Game::DevTools
