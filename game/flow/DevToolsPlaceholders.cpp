#include "game/flow/DevToolsPlaceholders.h"

#include <fmt/format.h>

namespace Qor::Game::Flow {

std::string PlaceholderSystemReport::DisplayLine(const DisplayStatus& status) {
    return fmt::format("Display {} at {} Hz, window {}x{} (mode {})", status.DisplayName, status.RefreshRate,
                       status.WindowWidth, status.WindowHeight, status.WindowMode);
}

std::string PlaceholderSystemReport::LayoutLine(const DisplayStatus& status) {
    return fmt::format("Render target {}x{}, {} / {}, {} samples, present mode {}", status.TargetWidth,
                       status.TargetHeight, status.SwapchainFormat, status.DepthFormat, status.Samples,
                       static_cast<std::int32_t>(status.PresentMode));
}

std::vector<std::string> PlaceholderSystemReport::StatusLine(const DisplayStatus& status) {
    return {fmt::format("{}x{}", status.TargetWidth, status.TargetHeight)};
}

std::vector<std::string> PlaceholderPerfLog::Report() {
    return {fmt::format("Perf: {} frames, load {} ms", m_frames, m_loadTicks / 10000)};
}

void PlaceholderDevConsole::RunPending(const std::optional<std::string>& line) {
    if (!line || m_ran) {
        return;
    }
    m_ran = true;
    m_state = m_state == Open ? Closed : Open;
}

} // namespace Qor::Game::Flow
