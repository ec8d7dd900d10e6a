#pragma once
// The frame loop's report lines, written by the engine's system report for the GPU the renderer
// described at start-up.

#include "engine/render/Renderer.h"
#include "game/flow/DevToolsLinks.h"

namespace Qor::Game::Flow {

class SystemReportLink final : public ISystemReport {
public:
    explicit SystemReportLink(Engine::Render::DeviceInfo gpu) : m_gpu(std::move(gpu)) {}

    std::string DisplayLine(const DisplayStatus& status) override;
    std::string LayoutLine(const DisplayStatus& status, const ScreenLayout& layout) override;
    std::vector<std::string> StatusLine(const DisplayStatus& status) override;

private:
    Engine::Render::DeviceInfo m_gpu;
};

} // namespace Qor::Game::Flow
