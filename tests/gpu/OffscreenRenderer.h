#pragma once
// The window and renderer of a frame test: opened with the renderer drawing off-screen at the
// window's size, closed renderer first with the validation layer's reports checked.

#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

#include "GpuTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Qor::Tests {

inline void OpenOffscreen(std::unique_ptr<Engine::Platform::Window>& window,
                          std::unique_ptr<Engine::Render::Renderer>& renderer, int width, int height,
                          bool hidden = true) {
    window = std::make_unique<Engine::Platform::Window>("QOR", width, height, hidden);
    renderer = std::make_unique<Engine::Render::Renderer>(*window, Engine::Render::GpuBackend::Auto);
    renderer->OffscreenWidth = width;
    renderer->OffscreenHeight = height;
}

// Fails the test on a validation error reported while the two were open.
inline void CloseAndCheck(std::unique_ptr<Engine::Platform::Window>& window,
                          std::unique_ptr<Engine::Render::Renderer>& renderer) {
    renderer.reset();
    window.reset();
    const std::string reports = ValidationLayer::Instance().TakeNewReports();
    EXPECT_EQ(reports.find("Validation Error"), std::string::npos) << reports;
}

} // namespace Qor::Tests
