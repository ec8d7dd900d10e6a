/*
 * Forwards the frame to Ui and turns an IOException into stored text, which a later successful
 * present does not clear.
 */
#include "game/menu/FramePresenter.h"

#include "game/menu/Ui.h"
#include "runtime/core/Exceptions.h"

namespace Qor::Game::Menu {

void FramePresenter::Present(const std::string* capture) {
    try {
        m_ui.Present(capture ? std::optional<std::string>(*capture) : std::nullopt);
    } catch (const Qor::IOException& failure) {
        m_failure = failure.what();
    }
}

} // namespace Qor::Game::Menu
