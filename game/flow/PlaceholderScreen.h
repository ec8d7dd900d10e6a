#pragma once
// Stands in for a screen whose own code does not exist yet: it presents an empty frame each
// update, describes itself by name and answers the Accept and Back keys with fixed events, so a
// run can pass through it.

#include "game/flow/IScreen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Qor::Engine::Platform {
class Input;
}

namespace Qor::Game::Flow {

class PlaceholderScreen final : public IScreen {
public:
    // Presents one frame, saving its picture to the capture path when one is given.
    using Present = std::function<void(const std::string* capture)>;

    PlaceholderScreen(std::string name, const Engine::Platform::Input& input, Present present,
                      std::int32_t acceptEvent, std::int32_t backEvent);

    // Any other screen's stand-in: either key goes to the main menu.
    static std::shared_ptr<PlaceholderScreen> Other(std::string name, const Engine::Platform::Input& input,
                                                    Present present);

    std::int32_t Update(float step, const std::string* capture) override;
    std::vector<std::string> Describe() override { return {m_name}; }
    bool IsTextEntryActive() override { return false; }
    void Leave() override {}

private:
    std::string m_name;
    const Engine::Platform::Input& m_input;
    Present m_present;
    std::int32_t m_acceptEvent;
    std::int32_t m_backEvent;
};

} // namespace Qor::Game::Flow
