#pragma once
// One line of text shown for a few seconds in the menu's small font, centred low on the 600 x 360
// virtual canvas and fading out over its last half second: a screen's word to the player that
// does not need the developer overlay. A text too wide for the canvas is broken at its spaces
// into several lines that stack upwards from the same baseline.

#include "game/hud/FontView.h"

#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::Menu {

class ScreenView;

class TimedLine {
public:
    static constexpr float DefaultSeconds = 5.0f;
    static constexpr float FadeSeconds = 0.5f;
    // The baseline of the lowest line and the widest line, in virtual units.
    static constexpr float Baseline = 336.0f;
    static constexpr float MaxWidth = 580.0f;
    static constexpr float CentreX = 300.0f;
    // Space between two lines below the font's largest ascent.
    static constexpr float LineGap = 3.0f;

    // Shows the text for that many seconds, replacing a line still shown; an empty text or a
    // time of 0 or less shows nothing.
    void Show(std::string text, float seconds = DefaultSeconds);
    void Hide();
    // Counts the frame's elapsed seconds off the time left.
    void Update(float dt);
    bool IsShown() const { return m_left > 0 && !m_text.empty(); }
    const std::string& Text() const { return m_text; }
    float SecondsLeft() const { return m_left; }
    // 1 until the last FadeSeconds, then down to 0 with the time left.
    float Opacity() const;

    // Draws the line through the view, which must have been fitted this frame; nothing while hidden.
    void Draw(const ScreenView& view, const Hud::FontView& font) const;

    // The text broken at spaces into lines no wider than width at scale 1; a word wider than that
    // stays whole on its own line.
    static std::vector<std::string> Wrap(const Hud::FontView& font, std::string_view text, float width);

private:
    std::string m_text;
    float m_left = 0;
};

} // namespace Qor::Game::Menu
