#pragma once
// The developer overlay: a translucent box in the top-left corner of the canvas with the frame
// rate, the section timings, the renderer's counters, the memory figures, the display status lines
// and the current screen's description; and the two description lines of a running level.

#include "game/devtools/DevTextView.h"
#include "game/devtools/ILevelTarget.h"
#include "game/devtools/OverlayInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Game::DevTools {

class OverlayView {
public:
    static constexpr float LineHeight = 9;
    static constexpr float Margin = 3;

    explicit OverlayView(std::shared_ptr<DevTextView> text) : m_text(std::move(text)) {}

    // The overlay's text: frame rate, sections, renderer counters, memory, then the status lines
    // and the screen's lines as given.
    static std::vector<std::string> Lines(const OverlayInfo& info);
    // The box with its top edge at top, as wide as the widest line and as high as the lines, with
    // a margin of 3 on every side, and the lines in it.
    void Draw(const std::vector<std::string>& lines, float top);
    // A level's first two description lines: the player's position, yaw and state name, then the
    // level, its current arena and the number of objects.
    static std::vector<std::string> LevelLines(const LevelStatus& status, std::size_t objects,
                                               std::string_view state);

private:
    std::shared_ptr<DevTextView> m_text;
};

} // namespace Qor::Game::DevTools
