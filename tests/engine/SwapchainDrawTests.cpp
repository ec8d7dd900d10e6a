// How a frame shown in a window reaches the swapchain image: straight into it only where no pass
// needs an off-screen target that the image cannot stand in for.

#include "engine/render/SwapchainDraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Qor::Engine::Render {
namespace {

// A frame every pass of which could draw into the image; each case changes one thing.
SwapchainFit Fitting() {
    SwapchainFit fit;
    fit.SameSize = true;
    fit.SameFormat = true;
    fit.SameCommandBuffer = true;
    return fit;
}

struct DrawCase {
    std::string Name;
    std::function<void(SwapchainFit&)> Change;
    SwapchainDraw Expected;
};

class SwapchainDrawTests : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SwapchainDrawTests, OnlyWhatTheImageCanHoldGoesIntoIt) {
    SwapchainFit fit = Fitting();
    GetParam().Change(fit);
    EXPECT_EQ(ChooseSwapchainDraw(fit), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SwapchainDrawTests,
    ::testing::Values(
        DrawCase{"Plain", [](SwapchainFit&) {}, SwapchainDraw::Scene},
        // A scaled target is blitted, a target of other channels converted.
        DrawCase{"Scaled", [](SwapchainFit& f) { f.SameSize = false; }, SwapchainDraw::Copy},
        DrawCase{"OtherFormat", [](SwapchainFit& f) { f.SameFormat = false; }, SwapchainDraw::Copy},
        // Passes split over command buffers may not touch the image outside its own.
        DrawCase{"SplitCommandBuffers", [](SwapchainFit& f) { f.SameCommandBuffer = false; }, SwapchainDraw::Copy},
        DrawCase{"Screenshot", [](SwapchainFit& f) { f.Screenshot = true; }, SwapchainDraw::Copy},
        DrawCase{"ScreenshotWithGamma",
                 [](SwapchainFit& f) {
                     f.Screenshot = true;
                     f.GammaPass = true;
                 },
                 SwapchainDraw::Copy},
        // The gamma pass samples the drawn frame, so that stays off-screen; its result need not.
        DrawCase{"Gamma", [](SwapchainFit& f) { f.GammaPass = true; }, SwapchainDraw::Gamma},
        DrawCase{"ScaledWithGamma",
                 [](SwapchainFit& f) {
                     f.SameSize = false;
                     f.GammaPass = true;
                 },
                 SwapchainDraw::Copy},
        // The previous frame is in the off-screen target, not in the image acquired.
        DrawCase{"KeptBackground", [](SwapchainFit& f) { f.KeepsBackground = true; }, SwapchainDraw::Copy},
        DrawCase{"KeptBackgroundWithGamma",
                 [](SwapchainFit& f) {
                     f.KeepsBackground = true;
                     f.GammaPass = true;
                 },
                 SwapchainDraw::Gamma}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return info.param.Name; });

} // namespace
} // namespace Qor::Engine::Render
