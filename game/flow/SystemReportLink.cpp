/*
 * Hands the frame loop's report requests to the engine's report functions, which build the text.
 * Only the status line uses the stored GPU description.
 */
#include "game/flow/SystemReportLink.h"

#include "engine/diagnostics/SystemReport.h"

namespace Qor::Game::Flow {

namespace SystemReport = Engine::Diagnostics::SystemReport;

std::string SystemReportLink::DisplayLine(const DisplayStatus& status) {
    return SystemReport::DisplayLine(status);
}

// The window size comes from the display status, while the scale, safe area and quality come from
// the layout.
std::string SystemReportLink::LayoutLine(const DisplayStatus& status, const ScreenLayout& layout) {
    return SystemReport::LayoutLine(layout.UnitsPerMillimetre, layout.SafeArea, layout.RenderScale,
                                    status.WindowWidth, status.WindowHeight, layout.Quality);
}

std::vector<std::string> SystemReportLink::StatusLine(const DisplayStatus& status) {
    return SystemReport::StatusLine(m_gpu, status);
}

} // namespace Qor::Game::Flow
