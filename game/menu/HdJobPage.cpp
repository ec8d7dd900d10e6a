// The HD-textures page of the row engine: the job it starts at once and the two rows that follow
// the job's progress every frame.

#include "engine/upscale/UpscalerSource.h"
#include "game/run/Settings.h"
#include "game/hdtextures/HdJob.h"
#include "game/hdtextures/HdOptions.h"
#include "game/menu/MenuItems.h"
#include "game/menu/Ui.h"

namespace Qor::Game::Menu {

void MenuItems::ShowHdJob(std::function<void()> back) {
    Clear();
    BackAction = back;
    AddTitle("HD textures");
    AddTitle("Real-ESRGAN, on the GPU");
    AddTitle("");
    HdPage.ProgressRow = m_rows.back();
    AddButton("Cancel", [back = std::move(back)] { back(); });
    HdPage.ButtonRow = m_rows.back();
    const std::shared_ptr<HdTextures::HdJob> job = HdTextures::HdJob::Start(m_ui.Data, m_ui.UserFolder, HdJobOptions());
    HdPage.Progress = job->progress;
    HdPage.Cancel = job->cancel;
    RefreshHdPage();
}

HdTextures::HdOptions MenuItems::HdJobOptions() const {
    const Flow::Settings& settings = m_ui.GetSettings();
    HdTextures::HdOptions options = HdTextures::HdOptions::Default();
    options.source = Engine::Upscale::UpscalerSource::FromSettings(settings.UpscalerUrl, settings.UpscalerSha256);
    return options;
}

} // namespace Qor::Game::Menu
