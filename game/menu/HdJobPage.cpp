// The HD-textures page of the row engine: the job it starts and the rows that follow it.

#include "engine/upscale/UpscalerSource.h"
#include "game/flow/Settings.h"
#include "game/hdtextures/HdOptions.h"
#include "game/menu/MenuItems.h"
#include "game/menu/Ui.h"

namespace Qor::Game::Menu {

void MenuItems::ShowHdJob(std::function<void()> back) {
    Clear();
    AddBack(std::move(back));
}

HdTextures::HdOptions MenuItems::HdJobOptions() const {
    const Flow::Settings& settings = m_ui.GetSettings();
    HdTextures::HdOptions options = HdTextures::HdOptions::Default();
    options.Source = Engine::Upscale::UpscalerSource::FromSettings(settings.UpscalerUrl, settings.UpscalerSha256);
    return options;
}

} // namespace Qor::Game::Menu
