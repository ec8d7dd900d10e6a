#pragma once
// A page that takes the place of the row engine's rows while it is hosted (the touch-layout
// editor): the row engine hands it every frame's input step and drawing instead of its own.

namespace Qor::Game::Menu {

class HostedPage {
public:
    virtual ~HostedPage() = default;

    // One frame of input; may run a back action that ends the hosting.
    virtual void Update() = 0;
    virtual void Draw() = 0;
};

} // namespace Qor::Game::Menu
