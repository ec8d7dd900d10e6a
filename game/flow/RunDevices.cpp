/*
 * Releases the run's objects in two halves; ReleaseUi has to come before ReleaseDevices, as in the
 * destructor. Each reset leaves a null pointer, so releasing a half again does nothing.
 */
#include "game/flow/RunDevices.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/flow/EngineLinks.h"
#include "game/menu/Ui.h"
#include "game/views/RendererTarget.h"

namespace Qor::Game::Flow {

RunDevices::RunDevices() = default;

RunDevices::~RunDevices() {
    ReleaseUi();
    ReleaseDevices();
}

void RunDevices::ReleaseUi() {
    Presenter.reset();
    Ui.reset();
    Target.reset();
}

void RunDevices::ReleaseDevices() {
    Audio.reset();
    Renderer.reset();
    Window.reset();
}

} // namespace Qor::Game::Flow
