#pragma once
// The screens the game object switches between, as it makes them: one factory call per kind of
// screen, so that the flow between screens runs in tests with fake screens. The program's factory
// builds the real screens with the menu services, the run state and the saved games.

#include "game/run/IScreen.h"
#include "game/run/SaveGame.h"
#include "game/run/ViewerOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Qor::Game::Scripts {
struct GameStats;
}

namespace Qor::Game::Stream {
class WatcomRandom;
}

namespace Qor::Game::Flow {

class LoadProgress;

// Which pages a statistics screen shows.
enum class StatsPages : std::int32_t { Statistics = 0, Briefing = 1 };

// What the game asks of a level session besides the screen operations.
class ILevelScreen : public IScreen {
public:
    // The level's statistics record, which the run state takes over when the level ends.
    virtual std::shared_ptr<Scripts::GameStats> GameStats() = 0;
    virtual std::int32_t YeltHealth() = 0;
    // Whether the level is ready for a scripted console line.
    virtual bool TimeLimitReached() = 0;
};

// The stream ride's screen, whose remaining health the next level starts with.
class IStreamScreen : public IScreen {
public:
    virtual std::int32_t RemainingHealth() = 0;
};

// The picture shown while a level loads.
class ILoadingScreen {
public:
    virtual ~ILoadingScreen() = default;
    // Draws and presents one frame with the bar at that fraction.
    virtual void Draw(float fraction) = 0;
};

class IScreenFactory {
public:
    virtual ~IScreenFactory() = default;

    // The main menu on that page; a line that is not empty is shown over it for a few seconds.
    virtual std::shared_ptr<IScreen> MainMenu(std::int32_t page, std::string line) = 0;
    virtual std::shared_ptr<IScreen> Statistics(StatsPages pages, std::optional<std::int32_t> phase) = 0;
    virtual std::shared_ptr<IScreen> EndMovie() = 0;
    virtual std::shared_ptr<IScreen> Fall(const ViewerOptions& options) = 0;
    virtual std::shared_ptr<IScreen> Stream(std::int32_t health, std::shared_ptr<Stream::WatcomRandom> random) = 0;
    // Loads the level of the options, reporting its progress; throws what the loading throws.
    virtual std::shared_ptr<ILevelScreen> Level(const ViewerOptions& options, LoadProgress& progress) = 0;
    virtual std::unique_ptr<ILoadingScreen> Loading(std::int32_t level) = 0;
    virtual std::shared_ptr<IScreen> SavePrompt(const SaveGame& save, const std::string& defaultName) = 0;
};

} // namespace Qor::Game::Flow
