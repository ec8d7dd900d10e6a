/*
 * Shows queued texts one after another. AddText splits a text into lines and queues it; Update
 * moves the front message into m_current once the previous one is finished, and runs two clocks:
 * m_remaining for the time at full size and m_zoom for the growing and shrinking. Draw only reads
 * that state, so a queued message stays invisible until Update has picked it up.
 */
#include "game/hud/Messages.h"

#include "game/level/IRenderTarget.h"

#include <algorithm>
#include <cmath>

namespace Qor::Game::Hud {
namespace {

constexpr std::string_view LineBreak = "\\n";

} // namespace

Messages::Messages(Level::IRenderTarget& target, std::shared_ptr<const Formats::Fti> texts,
                   std::shared_ptr<const FontView> bigFont, std::shared_ptr<const FontView> smallFont)
    : m_target(target), m_texts(std::move(texts)), m_bigFont(std::move(bigFont)), m_smallFont(std::move(smallFont)) {}

bool Messages::Add(std::string_view name, std::int32_t kind, float duration) {
    const Formats::ByteVector text = m_texts->GetText(name);
    return AddText(std::string(text.begin(), text.end()), kind, duration);
}

std::vector<std::string> Messages::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after a second break is dropped, and so is the part of a line beyond MaxLineBytes. With
    // a break at byte 2 the first line is bytes 0 and 1, and the second starts at byte 4.
    while (lines.size() < MaxLines) {
        const std::size_t breakAt = text.find(LineBreak, start);
        const std::size_t end = breakAt == std::string_view::npos ? text.size() : breakAt;
        lines.emplace_back(text.substr(start, std::min(MaxLineBytes, end - start)));
        if (breakAt == std::string_view::npos) {
            break;
        }
        start = breakAt + LineBreak.size();
    }
    return lines;
}

bool Messages::AddText(std::string_view text, std::int32_t kind, float duration) {
    if (text.empty()) {
        return false;
    }
    Message message{SplitLines(text), kind, duration};
    if ((kind & Message::Urgent) != 0) {
        m_queue.push_front(std::move(message));
    } else {
        m_queue.push_back(std::move(message));
    }
    // A full queue loses its last message: a normal one added is itself lost, an urgent one pushes
    // out the last waiting message.
    if (m_queue.size() > MaxWaiting) {
        m_queue.pop_back();
    }
    // True only means that the text was not empty; the message may already have been dropped by
    // the full queue.
    return true;
}

void Messages::Update(float dt) {
    // Only the shown time runs at double speed; both zooms below use the plain dt.
    const float step = m_queue.empty() ? dt : 2 * dt;
    if (m_remaining != 0) {
        // The exact comparisons with ZoomTime and 0 work because min and max stop the clocks on
        // exactly those values.
        if ((m_current->Kind & Message::Zooms) != 0 && m_zoom != ZoomTime) {
            // The shown time does not run while zooming in.
            m_zoom = std::min(m_zoom + dt, ZoomTime);
            return;
        }
        m_remaining = std::max(0.0f, m_remaining - step);
    }
    if (m_remaining == 0) {
        // The finished message stays current while it shrinks, so the next one starts with m_zoom
        // at 0. A message that never zoomed is replaced in the same call that ends its time.
        if (m_zoom > 0) {
            m_zoom = std::max(0.0f, m_zoom - dt);
        } else if (m_queue.empty()) {
            m_current.reset();
        } else {
            m_current = std::move(m_queue.front());
            m_queue.pop_front();
            m_remaining = m_current->Duration;
        }
    }
}

void Messages::Draw(float canvasWidth) const {
    if (!m_current) {
        return;
    }
    const bool zooms = (m_current->Kind & Message::Zooms) != 0;
    float scale = 1;
    const bool fitting = m_remaining > 0 && (!zooms || m_zoom == ZoomTime);
    if (!fitting) {
        // m_zoom of 0.25 gives half size and 0.5, which is ZoomTime, full size; the factor 2
        // depends on that constant.
        scale = 2 * m_zoom;
        if (scale <= 0) {
            return;
        }
    }
    const std::vector<std::string>& lines = m_current->Lines;
    if (lines.empty()) {
        return;
    }
    std::vector<float> baselines{Baseline};
    if (lines.size() > 1) {
        // At full size two lines sit at 105 and 135, and they close in on 120 as the scale falls.
        baselines = {std::nearbyint(Baseline - LineSpread * scale), std::nearbyint(Baseline + LineSpread * scale)};
    }
    for (std::size_t i = 0; i < lines.size() && i < baselines.size(); ++i) {
        const FontView* font = m_bigFont.get();
        // The width is tested only at full size, so a line that is too wide still zooms in the big
        // font.
        if (fitting && font->MeasureText(lines[i]) > WidestBigLine) {
            font = m_smallFont.get();
        }
        const auto width = static_cast<float>(font->MeasureText(lines[i]));
        const float x = std::nearbyint(canvasWidth / 2 - width * scale / 2);
        m_target.DrawText(*font, lines[i], x, baselines[i], scale, 1);
    }
}

} // namespace Qor::Game::Hud
