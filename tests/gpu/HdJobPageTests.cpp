// The HD-textures page on the real devices with the real background job over the campaign
// fixture in the temporary data folder: the stand-in upscaler packed into a release archive and
// served by a loopback HTTP server, its address and digest in settings.cfg. The rows follow the
// job's phases, a wrong digest fails it, leaving the page cancels it, and a new visit while a
// cancelled job winds down starts another that waits for it.

#include "MenuPageFixture.h"

#include "engine/upscale/StandInTool.h"
#include "engine/upscale/ToolFiles.h"
#include "engine/upscale/UpscalerSource.h"
#include "game/run/Settings.h"
#include "game/hdtextures/HdGenerator.h"
#include "game/hdtextures/HdJob.h"
#include "game/hdtextures/HdOptions.h"
#include "game/hdtextures/HdProgress.h"
#include "game/menu/MenuItems.h"
#include "runtime/io/Directory.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include "fixtures/Campaign.h"
#include "fixtures/FileHttpServer.h"
#include "fixtures/TempFolder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Game::Menu {
namespace {

using HdTextures::HdPhase;
using HdTextures::HdProgress;

constexpr std::size_t ProgressRow = 2;
constexpr std::size_t ButtonRow = 3;
constexpr auto JobTimeout = std::chrono::seconds(180);

// The row's phase name: the text before the first digit or colon.
std::string PhaseOf(const std::string& label) {
    return label.substr(0, label.find_first_of("0123456789:"));
}

class HdJobPageTests : public Tests::MenuPageTest {
protected:
    void TearDown() override {
        // No job may outlive the folders it reads and writes.
        if (menu) {
            menu->Clear();
        }
        HdTextures::HdJob::WaitAll();
        Tests::MenuPageTest::TearDown();
    }

    // The devices over the campaign, with the stand-in tool of that mode served on 127.0.0.1;
    // settings.cfg names the archive and its digest (or the given digest) and is read back into
    // the settings record.
    void MakeWithTool(const std::string& mode, const std::string& digest = {}) {
        Make();
        devices->data.Campaign(Tests::Campaign());
        const std::string modeFile = served / Engine::Upscale::Tests::ModeFile;
        const std::string modelFile = served / "model.param";
        File::WriteAllText(modeFile, mode);
        File::WriteAllText(modelFile, "weights");
        const std::string zip = served / "tool.zip";
        Engine::Upscale::Tests::PackZip(zip, {{Engine::Upscale::ToolFiles::Executable,
                                               Engine::Upscale::Tests::StandInProgram},
                                              {"models/realesrgan-x4plus.param", modelFile},
                                              {Engine::Upscale::Tests::ModeFile, modeFile}});
        server = std::make_unique<Tests::FileHttpServer>(served.Path());
        const std::string sha256 = digest.empty() ? Engine::Upscale::Tests::Sha256Sum(zip) : digest;
        File::WriteAllText(SettingsPath(), fmt::format("upscaler_url={}\nupscaler_sha256={}\n",
                                                       server->FileAddress("tool.zip"), sha256));
        devices->settings = Flow::Settings::Load(SettingsPath());
    }
    std::string ToolFolder() const { return HdTextures::HdGenerator::ToolFolder(devices->user.Path()); }

    // Opens the HD page from the Mods page's "Make HD textures".
    void OpenFromMods() {
        menu->ShowMods([this] { ++backs; });
        const std::vector<std::string> labels = Labels();
        const auto make = std::find(labels.begin(), labels.end(), "Make HD textures");
        ASSERT_NE(make, labels.end());
        Activate(static_cast<std::size_t>(make - labels.begin()));
        ASSERT_EQ(Label(0), "HD textures");
    }

    // Frames until the held job has ended; the distinct progress labels on the way.
    std::vector<std::string> RunToEnd() {
        std::vector<std::string> seen;
        const std::shared_ptr<const HdProgress> progress = menu->HdPage.Progress;
        const auto deadline = std::chrono::steady_clock::now() + JobTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const bool finished = progress->Finished();
            Step();
            if (seen.empty() || seen.back() != Label(ProgressRow)) {
                seen.push_back(Label(ProgressRow));
            }
            if (finished) {
                return seen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the job did not end; last " << Label(ProgressRow);
        return seen;
    }
    static bool WaitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + JobTimeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    Tests::TempFolder served;
    std::unique_ptr<Tests::FileHttpServer> server;
    int backs = 0;
};

TEST_F(HdJobPageTests, TheRowsFollowTheJobToItsEnd) {
    MakeWithTool("delay=20\n");
    OpenFromMods();
    // Before the job reports anything: a fresh progress record (the archive is below 1 MB).
    EXPECT_EQ(Labels(), (std::vector<std::string>{"HD textures", "Real-ESRGAN, on the GPU", "Downloading 0/0 MB",
                                                  "Cancel"}));
    EXPECT_EQ(menu->Selected(), static_cast<std::int32_t>(ButtonRow)) << "Cancel is the first selectable row";
    const std::vector<std::string> seen = RunToEnd();
    std::vector<std::string> phases;
    for (const std::string& label : seen) {
        if (phases.empty() || phases.back() != PhaseOf(label)) {
            phases.push_back(PhaseOf(label));
        }
    }
    const std::vector<std::string> order{"Downloading ", "Reading level ", "Exporting ", "Upscaling ", "Saving ",
                                          "Done"};
    std::size_t at = 0;
    for (const std::string& phase : phases) {
        const auto found = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), phase);
        ASSERT_NE(found, order.end()) << "phase " << phase << " out of order in " << String::Join(" / ", seen);
        at = static_cast<std::size_t>(found - order.begin());
    }
    EXPECT_EQ(phases.back(), "Done") << String::Join(" / ", seen);
    EXPECT_GE(phases.size(), 3u) << String::Join(" / ", seen);
    const HdProgress::Record end = menu->HdPage.Progress->Snapshot();
    EXPECT_EQ(Label(ProgressRow), fmt::format("Done: {} made", end.done));
    EXPECT_GT(end.done, 0);
    EXPECT_EQ(Label(ButtonRow), "Back");
    Activate(ButtonRow);
    EXPECT_EQ(Label(0), "Mods: enhanced look") << "back on a rebuilt Mods page";
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(backs, 1) << "whose Back leads where it led before";
}

TEST_F(HdJobPageTests, AWrongDigestFailsTheJobAndTheRowSaysSo) {
    MakeWithTool("", std::string(64, 'a'));
    OpenFromMods();
    RunToEnd();
    const HdProgress::Record end = menu->HdPage.Progress->Snapshot();
    ASSERT_EQ(end.phase, HdPhase::Failed) << Label(ProgressRow);
    EXPECT_EQ(Label(ProgressRow), "Failed: " + end.message.substr(0, 24));
    EXPECT_EQ(Label(ButtonRow), "Back");
    EXPECT_FALSE(File::Exists(Engine::Upscale::RealEsrgan::ExePath(ToolFolder()))) << "nothing unchecked was installed";
}

TEST_F(HdJobPageTests, LeavingCancelsTheJobAndANewVisitWaitsForItToEnd) {
    MakeWithTool("sleep=30\nends=1\n");
    OpenFromMods();
    const std::shared_ptr<const HdProgress> first = menu->HdPage.Progress;
    const std::shared_ptr<std::atomic<bool>> firstCancel = menu->HdPage.Cancel;
    // The tool runs (and sleeps) once its start is recorded.
    ASSERT_TRUE(WaitFor([&] {
        Step();
        return Engine::Upscale::Tests::Starts(ToolFolder()).size() == 1;
    })) << Label(ProgressRow);
    EXPECT_EQ(Label(ButtonRow), "Cancel");
    Key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Label(0), "Mods: enhanced look");
    EXPECT_TRUE(firstCancel->load());
    EXPECT_EQ(menu->HdPage.Progress, nullptr) << "the page keeps no job";
    EXPECT_EQ(backs, 0);

    // Straight back in: a new job, held back until the first has ended.
    OpenFromMods();
    const std::shared_ptr<const HdProgress> second = menu->HdPage.Progress;
    ASSERT_NE(second, first);
    ASSERT_TRUE(WaitFor([&] { return first->Finished(); }));
    EXPECT_EQ(first->Snapshot().phase, HdPhase::Cancelled);
    // The second run starts the tool only when the first one's tool is gone.
    ASSERT_TRUE(WaitFor([&] {
        Step();
        return Engine::Upscale::Tests::Starts(ToolFolder()).size() >= 2;
    })) << Label(ProgressRow);
    const std::vector<std::string> starts = Engine::Upscale::Tests::Starts(ToolFolder());
    const auto pid = std::stoi(String::Split(starts[0], ' ')[1]);
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "the first tool still ran: " << String::Join(" / ", starts);
    EXPECT_EQ(starts.size(), 2u) << String::Join(" / ", starts);
    // Leaving by the Cancel row cancels this one as well.
    const std::shared_ptr<std::atomic<bool>> secondCancel = menu->HdPage.Cancel;
    Activate(ButtonRow);
    EXPECT_EQ(Label(0), "Mods: enhanced look");
    EXPECT_TRUE(secondCancel->load());
    ASSERT_TRUE(WaitFor([&] { return second->Finished(); }));
    EXPECT_EQ(second->Snapshot().phase, HdPhase::Cancelled);
}

TEST_F(HdJobPageTests, TheOptionsTakeTheSettingsSource) {
    Make();
    const std::string digest = "ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
    File::WriteAllText(SettingsPath(), fmt::format("upscaler_url=\nupscaler_sha256={}\n", digest));
    devices->settings = Flow::Settings::Load(SettingsPath());
    // Not opened: its job would try the built-in address beyond 127.0.0.1.
    const HdTextures::HdOptions options = menu->HdJobOptions();
    EXPECT_EQ(options.source.url, Engine::Upscale::UpscalerSource::Default().url);
    EXPECT_EQ(options.source.sha256, String::ToLowerInvariant(digest));
    EXPECT_EQ(options.levels, HdTextures::HdOptions::Default().levels);
    EXPECT_EQ(options.model, Engine::Upscale::UpscaleModel::General);
    EXPECT_EQ(options.scale, 2);
}

} // namespace
} // namespace Qor::Game::Menu
