// The typewriter of the statistics screen's Briefing and Debriefing pages.

#include "engine/audio/AudioEngine.h"
#include "game/hud/Fonts.h"
#include "game/menu/ScreenView.h"
#include "game/menu/StatsScreen.h"
#include "game/menu/Ui.h"
#include "game/objects/FrameRounding.h"

#include <algorithm>
#include <string>

namespace Qor::Game::Menu {
namespace {

constexpr float CountsPerSecond = 15.0f;
constexpr float FastCountsPerSecond = 60.0f;
// The cursor blinks with bit 4 of the animation clock (every 16/30 s).
constexpr std::int32_t CursorBit = 16;

} // namespace

// Types the current block by letting m_typed grow towards the block's total count. A total of 46
// takes 3 seconds from the starting 1.0 at the normal rate and 0.75 seconds at the fast one.
bool StatsScreen::TypeText(float dt) {
    const std::size_t count = m_texts.size();
    if (static_cast<std::size_t>(m_textIndex) >= count) {
        return true;
    }
    const std::int32_t total = LayoutText(m_texts[static_cast<std::size_t>(m_textIndex)], 0).Total;
    float d = 0;
    if (m_skip) {
        if (m_phase == static_cast<std::int32_t>(Phase::Briefing)) {
            // The whole briefing shows at once; the page is finished from the next frame.
            m_textIndex = static_cast<std::int32_t>(count);
            return false;
        }
        // Outside the Briefing a skip completes just the current block.
        d = static_cast<float>(total);
    } else {
        d = m_typed + dt * (m_fast ? FastCountsPerSecond : CountsPerSecond);
    }
    m_typed = d;
    const std::int32_t visible = std::min(Objects::RoundFrameTime(d), total);
    // The sound restarts once per change of the rounded count, however many characters that frame
    // adds.
    if (visible != m_lastVisible) {
        m_lastVisible = visible;
        m_ui.GetAudio().Stop(m_teletypeVoice);
        m_teletypeVoice = PlayNamed("TELETYPE");
    }
    // Compares the unrounded count: at 45.6 of 46 all characters show, but the block isn't
    // finished yet.
    if (static_cast<float>(total) > m_typed) {
        return false;
    }
    ++m_textIndex;
    m_typed = 0;
    m_lastVisible = 0;
    return static_cast<std::size_t>(m_textIndex) >= count;
}

// Draws the part of each run that the limit has reached; a negative limit draws everything. With
// "AB" starting at 0, "CDE" at 2 and a limit of 3, the first run shows whole and the second as "C"
// plus the cursor.
void StatsScreen::DrawTextBlock(Formats::ByteSpan text, float y0, std::int32_t limit) {
    const TextLayout layout = LayoutText(text, y0);
    const std::int64_t b = limit >= 0 ? limit : layout.Total;
    const bool cursorGap = (Objects::TruncateFrameTime(m_animClock) & CursorBit) != 0;
    const Hud::FontView& font = *m_fonts->Big;
    std::string shown;
    for (std::size_t i = 0; i < layout.Runs.size(); ++i) {
        const TextRun& run = layout.Runs[i];
        if (b < run.Start) {
            break;
        }
        const auto length = static_cast<std::int64_t>(run.Bytes.size());
        shown.assign(run.Bytes.begin(), run.Bytes.begin() + std::min(length, b - run.Start));
        const bool typing = i + 1 == layout.Runs.size() || b < layout.Runs[i + 1].Start;
        if (typing && b < layout.Total) {
            shown.push_back(cursorGap ? ' ' : '_');
        }
        float x = run.X;
        // Measures the whole run, not the typed part, so a centred line keeps its left edge while
        // it grows.
        if (run.Centred) {
            const std::string whole(run.Bytes.begin(), run.Bytes.end());
            x -= static_cast<float>(font.MeasureText(whole) >> 1);
        }
        m_ui.View->DrawText(font, shown, x, run.Y, 1.0f, 1.0f);
    }
}

} // namespace Qor::Game::Menu
