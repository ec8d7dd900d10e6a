#pragma once
// The present of the 2D screens: it reports a picture the renderer could not write back to the
// frame loop instead of ending the program.

#include <optional>
#include <string>
#include <utility>

namespace Qor::Game::Menu {

class Ui;

// Presents the menu services' frame; a capture the renderer cannot write (its IOException) is
// kept as the failure of this frame's picture.
class FramePresenter {
public:
    explicit FramePresenter(Ui& ui) : m_ui(ui) {}

    void Present(const std::string* capture);
    // Notes why a requested picture was not written, for a screen that presents by itself.
    void RecordFailure(std::string failure) { m_failure = std::move(failure); }
    // Why the last requested picture was not written, cleared; none when it was.
    std::optional<std::string> TakeFailure() { return std::exchange(m_failure, std::nullopt); }

private:
    Ui& m_ui;
    std::optional<std::string> m_failure;
};

} // namespace Qor::Game::Menu
