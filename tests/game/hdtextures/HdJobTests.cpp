// Runs in the background through HdJob: how failures and cancel requests end a job, what the mod
// folder keeps, one run at a time in the process, and a program that ends while a job runs.

#include "HdFixture.h"

#include "game/hdtextures/HdJob.h"

#include "runtime/text/String.h"

#include "fixtures/RecordingWriter.h"

#include "../../gpu/ProgramProcess.h"

#include <fmt/format.h>

#include <regex>

namespace Qor::Game::HdTextures::Tests {
namespace {

class HdJobTests : public HdRunFixture {
protected:
    ~HdJobTests() override { HdJob::StopAll(); }

    std::shared_ptr<HdJob> Start(const HdOptions& options) { return HdJob::Start(Data(), user.Path(), options); }

    static bool Finished(const std::shared_ptr<HdJob>& job) {
        return WaitUntil([&job] { return job->progress->Finished(); });
    }

    // The manifest as its text on disk.
    std::string ManifestText() const { return File::ReadAllText(Path::Combine(ModFolder(), "manifest.txt")); }
};

TEST_F(HdJobTests, AFailingToolEndsInFailedWithItsLastLinesAndTheManifestOfTheScan) {
    Run(Options({4}));
    const std::string saved = ManifestText();
    // Lines on one stream only, so that they arrive in the order they were written.
    ToolMode("exit=3\nlines=30\nstream=out");
    Qor::Tests::OutputCapture output;
    const std::shared_ptr<HdJob> job = Start(Options({3, 4}));
    ASSERT_TRUE(Finished(job));
    HdJob::WaitAll();

    const std::vector<std::string> lines = String::Split(output.Error.Text, '\n');
    ASSERT_EQ(lines.size(), 22u) << output.Error.Text; // one line of its own, 20 of the tool's, the end
    const std::string first = "HD textures failed: realesrgan-ncnn-vulkan failed (exit 3, ";
    EXPECT_EQ(lines[0].substr(0, first.size()), first) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("a Vulkan GPU is needed):")) << lines[0];
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], fmt::format("line {}", i + 10));
    }
    EXPECT_EQ(job->progress->Text(), "Failed: realesrgan-ncnn-vulkan f");
    EXPECT_EQ(job->progress->Snapshot().message, lines[0].substr(std::string("HD textures failed: ").size()));
    EXPECT_EQ(job->progress->Snapshot().done, 0);
    EXPECT_FALSE(Directory::Exists(WorkFolder()));
    // The manifest on disk is the one saved after the scan, which kept what level 4 had.
    EXPECT_EQ(ManifestText(), saved);
}

TEST_F(HdJobTests, AToolPictureOfTheWrongSizeFailsWithoutAnEntryOfThisRun) {
    Run(Options({4}));
    const std::string saved = ManifestText();
    ToolMode("wrongsize=1");
    Qor::Tests::OutputCapture output;
    const std::shared_ptr<HdJob> job = Start(Options({3, 4}));
    ASSERT_TRUE(Finished(job));
    HdJob::WaitAll();
    EXPECT_TRUE(std::regex_match(output.Error.Text,
                                 std::regex(R"(HD textures failed: .+: the upscaler made \d+ x \d+\n)")))
        << output.Error.Text;
    EXPECT_EQ(job->progress->Snapshot().phase, HdPhase::Failed);
    EXPECT_EQ(ManifestText(), saved);
    EXPECT_FALSE(Directory::Exists(WorkFolder()));
}

TEST_F(HdJobTests, ACancelMadeWhileLevelsAreReadStopsAtTheFirstExportItem) {
    // Installed already, so that the request is not met by the download.
    Run(Options({3}));
    const std::string saved = ManifestText();
    Qor::Tests::OutputCapture output;
    const std::shared_ptr<HdJob> job = Start(Options());
    job->cancel->exchange(true);
    ASSERT_TRUE(Finished(job));
    HdJob::WaitAll();
    EXPECT_EQ(job->progress->Snapshot(), (HdProgress::Record{HdPhase::Cancelled, 0, 0, ""}));
    EXPECT_EQ(job->progress->Text(), "Cancelled");
    EXPECT_EQ(Records("start").size(), 1u);
    EXPECT_FALSE(Directory::Exists(WorkFolder()));
    EXPECT_EQ(output.Error.Text, "");
    EXPECT_EQ(ManifestText(), saved);
}

TEST_F(HdJobTests, ACancelWhileTheToolRunsKillsItsProcessGroupAndRemovesTheWorkFolder) {
    ToolMode("sleep=60\ngrandchild=1");
    const std::shared_ptr<HdJob> job = Start(Options({3}));
    ASSERT_TRUE(WaitUntil([this] { return Records("grandchild").size() == 1; }));
    EXPECT_EQ(job->progress->Snapshot().phase, HdPhase::Upscaling);
    const pid_t tool = RecordedPid(Records("start")[0]);
    job->cancel->exchange(true);
    ASSERT_TRUE(Finished(job));
    EXPECT_EQ(job->progress->Snapshot(), (HdProgress::Record{HdPhase::Cancelled, 0, 0, ""}));
    EXPECT_TRUE(GroupGone(tool));
    HdJob::WaitAll();
    EXPECT_FALSE(Directory::Exists(WorkFolder()));
}

TEST_F(HdJobTests, ACancelAfterDoneChangesNothing) {
    const std::shared_ptr<HdJob> job = Start(Options({3}));
    ASSERT_TRUE(Finished(job));
    HdJob::WaitAll();
    const HdProgress::Record done = job->progress->Snapshot();
    EXPECT_EQ(done.phase, HdPhase::Done);
    EXPECT_GT(done.done, 0);
    job->cancel->exchange(true);
    HdJob::StopAll();
    EXPECT_EQ(job->progress->Snapshot(), done);
}

TEST_F(HdJobTests, ASecondJobWaitsForTheFirstSoTheToolNeverRunsTwiceAtOnce) {
    ToolMode("sleep=1\nends=1");
    // The same user folder, another model: the second run makes every picture again.
    const std::shared_ptr<HdJob> first = Start(Options({3}));
    ASSERT_TRUE(WaitUntil([this] { return Records("start").size() == 1; }));
    const std::shared_ptr<HdJob> second = Start(Options({3}, UpscaleModel::Anime, 2));
    ASSERT_TRUE(Finished(first));
    ASSERT_TRUE(Finished(second));
    HdJob::WaitAll();
    EXPECT_EQ(first->progress->Snapshot().phase, HdPhase::Done) << first->progress->Snapshot().message;
    EXPECT_EQ(second->progress->Snapshot().phase, HdPhase::Done) << second->progress->Snapshot().message;
    const std::vector<std::string> records = Engine::Upscale::Tests::Starts(ToolFolder());
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records[0].starts_with("start ") && records[1].starts_with("end ") &&
                records[2].starts_with("start ") && records[3].starts_with("end "))
        << String::Join("\n", records);
    EXPECT_EQ(Manifest()->model, "realesr-animevideov3");
}

TEST_F(HdJobTests, AProgramThatReturnsFromMainWhileTheToolSleepsEndsCleanly) {
    ToolMode("sleep=60");
    const Engine::Upscale::UpscalerSource source = ToolServer::Instance().Source();
    const Qor::Tests::ProgramResult result = Qor::Tests::RunProgramProcess(
        QOR_HDJOB_EXIT, {HdCampaignFolder().Root(), user.Path(), source.url, source.sha256}, user.Path(), 60000);
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.Code, 0u) << result.Error;
    // Nothing from the sanitizers, and no line: the job was cancelled.
    EXPECT_EQ(result.Error, "");
    const std::vector<std::string> starts = Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_TRUE(GroupGone(RecordedPid(starts[0])));
    EXPECT_FALSE(Directory::Exists(WorkFolder()));
}

} // namespace
} // namespace Qor::Game::HdTextures::Tests
