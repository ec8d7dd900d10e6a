/*
 * Adapts the viewer to the level screen interface by passing each call straight on. It keeps no
 * state besides its share of the viewer, which must not be null.
 */
#include "game/flow/ViewerScreen.h"

#include "game/viewer/Viewer.h"

namespace Qor::Game::Flow {

std::int32_t ViewerScreen::Update(float step, const std::string* capture) {
    return m_viewer->Update(step, capture);
}

std::vector<std::string> ViewerScreen::Describe() {
    return m_viewer->Describe();
}

bool ViewerScreen::IsTextEntryActive() {
    return m_viewer->IsTextEntryActive();
}

void ViewerScreen::Leave() {
    m_viewer->Leave();
}

std::shared_ptr<Scripts::GameStats> ViewerScreen::GameStats() {
    return m_viewer->GameStats();
}

std::int32_t ViewerScreen::YeltHealth() {
    return m_viewer->YeltHealth();
}

// The answer is the viewer's readiness for its start command.
bool ViewerScreen::TimeLimitReached() {
    return m_viewer->StartCommandReady();
}

} // namespace Qor::Game::Flow
