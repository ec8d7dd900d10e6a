#pragma once
// The frame loop's random presses of a --soak run: the developer tools' key presser.

#include "game/devtools/SoakKeys.h"
#include "game/flow/DevToolsLinks.h"

#include <cstdint>

namespace Qor::Game::Flow {

class SoakKeysLink final : public ISoakKeys {
public:
    explicit SoakKeysLink(std::int32_t seed) : m_keys(seed) {}

    void Update(Engine::Platform::Input& input, float t) override { m_keys.Update(input, t); }
    void UpdateMenu(Engine::Platform::Input& input, float t) override { m_keys.UpdateMenu(input, t); }

private:
    SoakKeys m_keys;
};

} // namespace Qor::Game::Flow
