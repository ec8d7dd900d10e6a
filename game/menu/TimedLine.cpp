/*
 * Keeps one message on screen for a time that Update counts down, and that remaining time alone
 * sets the fade. Draw wraps the text anew on each call and stacks the lines so that the last one
 * sits on the fixed baseline.
 */
#include "game/menu/TimedLine.h"

#include "game/menu/ScreenView.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Qor::Game::Menu {

void TimedLine::Show(std::string text, float seconds) {
    m_text = std::move(text);
    // An infinite time would never count down, so a time that is not finite becomes 0 and the line
    // stays hidden.
    m_left = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
}

void TimedLine::Hide() {
    m_text.clear();
    m_left = 0;
}

void TimedLine::Update(float dt) {
    if (dt > 0) {
        m_left = std::max(0.0f, m_left - dt);
    }
}

float TimedLine::Opacity() const {
    if (!IsShown()) {
        return 0;
    }
    // With 0.25 seconds left this gives 0.5; with 2 seconds left it gives 4, which is capped to 1.
    return std::min(1.0f, m_left / FadeSeconds);
}

void TimedLine::Draw(const ScreenView& view, const Hud::FontView& font) const {
    if (!IsShown()) {
        return;
    }
    const std::vector<std::string> lines = Wrap(font, m_text, MaxWidth);
    const float pitch = static_cast<float>(font.MaxAscent) + LineGap;
    // Wrap returns at least one line, so the subtraction cannot go below zero; three lines start
    // two pitches above the baseline.
    float y = Baseline - pitch * static_cast<float>(lines.size() - 1);
    for (const std::string& line : lines) {
        const auto width = static_cast<float>(font.MeasureText(line));
        view.DrawText(font, line, CentreX - width * 0.5f, y, 1.0f, Opacity());
        y += pitch;
    }
}

std::vector<std::string> TimedLine::Wrap(const Hud::FontView& font, std::string_view text, float width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    // The last word ends at text.size(), which puts start one past it and ends the loop. An empty
    // text still makes one pass.
    while (start <= text.size()) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, space - start);
        std::string wider = line.empty() ? std::string(word) : line + " " + std::string(word);
        if (!line.empty() && static_cast<float>(font.MeasureText(wider)) > width) {
            lines.push_back(std::move(line));
            wider = std::string(word);
        }
        line = std::move(wider);
        start = space + 1;
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace Qor::Game::Menu
