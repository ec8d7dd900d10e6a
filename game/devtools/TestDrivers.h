#pragma once
// The level screen's developer test drivers: the sniper test, the ride test and the soak test.
// Placeholders until the test drivers are built: they stay idle, report nothing and leave the
// level as it is.

#include "game/flow/ViewerOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace Qor::Engine::Platform {
class Input;
}
namespace Qor::Game::Yelt {
class Yelt;
}
namespace Qor::Game::Scripts {
class ScriptRuntime;
}
namespace Qor::Game::Level {
class LevelData;
}
namespace Qor::Game::Collision {
class ArenaSpace;
}

namespace Qor::Game {

class SniperTest {
public:
    explicit SniperTest(const ViewerOptions&) {}
    void Update(Yelt::Yelt&, Scripts::ScriptRuntime&, Engine::Platform::Input&, float) {}
};

class RideTest {
public:
    explicit RideTest(const ViewerOptions&) {}
    void Update(Yelt::Yelt&, Scripts::ScriptRuntime&, Engine::Platform::Input&, float) {}
    std::string Status() const { return "  ride test idle"; }
};

class SoakTest {
public:
    SoakTest(std::shared_ptr<Level::LevelData>, std::shared_ptr<Collision::ArenaSpace>, bool, float) {}
    void Update(Yelt::Yelt&, Scripts::ScriptRuntime&, Engine::Platform::Input&, float) {}
    std::vector<std::string> Report(const Scripts::ScriptRuntime&, const Yelt::Yelt&, float) const { return {}; }
};

} // namespace Qor::Game
