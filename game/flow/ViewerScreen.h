#pragma once
// The level screen as the game's level session: the Viewer's screen operations, and the level's
// statistics, the player's health and the readiness for a scripted console line that the level
// flow asks for.

#include "game/run/ScreenFactory.h"

#include <memory>

namespace Qor::Game {
class Viewer;
}

namespace Qor::Game::Flow {

class ViewerScreen final : public ILevelScreen {
public:
    explicit ViewerScreen(std::shared_ptr<Viewer> viewer) : m_viewer(std::move(viewer)) {}

    std::int32_t Update(float step, const std::string* capture) override;
    std::vector<std::string> Describe() override;
    bool IsTextEntryActive() override;
    void Leave() override;

    std::shared_ptr<Scripts::GameStats> GameStats() override;
    std::int32_t YeltHealth() override;
    bool TimeLimitReached() override;

    const std::shared_ptr<Viewer>& Session() const { return m_viewer; }

private:
    std::shared_ptr<Viewer> m_viewer;
};

} // namespace Qor::Game::Flow
