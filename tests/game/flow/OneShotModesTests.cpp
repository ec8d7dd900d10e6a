// The one-job modes and the program run up to the game object: the download test against the
// loopback server, the HD-textures request and its front over a fake job, and the run's messages
// for bad options, missing data and a missing beta demo. Every folder is in the test's tree.

#include "game/flow/OneShotModes.h"
#include "game/flow/ProgramRun.h"
#include "game/hdtextures/HdProgress.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"

#include "fixtures/DataFolderBuilder.h"
#include "fixtures/FileHttpServer.h"
#include "fixtures/RecordingWriter.h"
#include "fixtures/ScopedEnvironmentVariable.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Game::Flow {
namespace {

using namespace std::chrono_literals;
using HdTextures::HdPhase;
using HdTextures::HdProgress;

using Tests::OutputCapture;

// A test tree for the program's folders, the temporary folder and the user folder; no game data
// and no beta demo anywhere unless a test plants them.
class ProgramFolders {
public:
    ProgramFolders()
        : m_folders({tree / "program", tree / "roaming", tree / "local"}), m_temp("TMPDIR", temp.Path().c_str()),
          m_user("QOR_USER_DIR", (tree / "user").c_str()), m_data("QOR_DATA_DIR", nullptr),
          m_beta("QOR_BETA_DIR", nullptr) {
        Directory::CreateDirectory(tree / "program");
    }

    Tests::TempFolder tree;
    Tests::TempFolder temp;

private:
    AppContext::ScopedOverride m_folders;
    Tests::ScopedEnvironmentVariable m_temp;
    Tests::ScopedEnvironmentVariable m_user;
    Tests::ScopedEnvironmentVariable m_data;
    Tests::ScopedEnvironmentVariable m_beta;
};

OptionTable Table(const std::vector<std::string>& arguments) {
    return GameOptions::ReadArguments(arguments);
}

TEST(OneShotModesTests, DownloadTestReportsLengthAndDigestOrTheFailureAndLeavesNoFile) {
    ProgramFolders folders;
    Tests::FileHttpServer server(folders.tree.Path());
    struct Row {
        std::string Route;
        int Code;
        std::string Out;
        std::string Error;
    };
    // The digest of the bytes 0, 1, 2 (the server's pattern), from Python's hashlib.
    const std::vector<Row> rows = {
        {"/bytes/3", 0, "Downloaded 3 bytes, SHA-256 ae4b3280e56e2faf83f414a6e3dabe9d5fbe18976544c05fed121accb85b53fc\n",
         ""},
        {"/file/missing.bin", 1, "", "Download failed: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Route);
        OutputCapture output;
        EXPECT_EQ(RunDownloadTest(server.Address(row.Route)), row.Code);
        EXPECT_EQ(output.Out.Text, row.Out);
        EXPECT_EQ(output.Error.Text.rfind(row.Error, 0), 0u) << output.Error.Text;
        EXPECT_TRUE(Directory::GetFiles(folders.temp.Path()).empty());
    }
}

TEST(OneShotModesTests, HdRequestReadsLevelsModelAndScale) {
    struct Row {
        std::vector<std::string> Arguments;
        std::vector<std::int32_t> Levels;
        Engine::Upscale::UpscaleModel Model;
        std::int32_t Scale;
    };
    using Engine::Upscale::UpscaleModel;
    const std::vector<Row> rows = {
        {{"--upscale-textures"}, {3, 4, 5, 6, 7, 8}, UpscaleModel::General, 2},
        {{"--upscale-textures=7,3,3"}, {7, 3, 3}, UpscaleModel::General, 2},
        {{"--upscale-textures", "--hd-model=ANIME", "--hd-scale=4"}, {3, 4, 5, 6, 7, 8}, UpscaleModel::Anime, 4},
        {{"--upscale-textures= 5", "--hd-model=1"}, {5}, UpscaleModel::Anime, 2},
    };
    for (const Row& row : rows) {
        const HdTextures::HdOptions options = ReadHdOptions(Table(row.Arguments));
        EXPECT_EQ(options.levels, row.Levels);
        EXPECT_EQ(options.model, row.Model);
        EXPECT_EQ(options.scale, row.Scale);
        EXPECT_EQ(options.source, Engine::Upscale::UpscalerSource::Default());
    }
    EXPECT_THROW(ReadHdOptions(Table({"--upscale-textures=3,,7"})), Qor::FormatException);
    EXPECT_THROW(ReadHdOptions(Table({"--upscale-textures", "--hd-model=photo"})), Qor::ArgumentException);
}

TEST(OneShotModesTests, HdFrontPrintsProgressOnlyWhenItChangesAndEndsByTheJob) {
    // Each state lasts many polls; the first is the record's own initial state, so that whether a
    // poll comes before the job's first change does not matter.
    const auto steps = [](HdProgress& progress) {
        progress.Set(HdPhase::Downloading, 0, 0);
        std::this_thread::sleep_for(250ms);
        progress.Set(HdPhase::Exporting, 1, 5);
        std::this_thread::sleep_for(250ms);
        progress.Set(HdPhase::Exporting, 1, 5);
        std::this_thread::sleep_for(250ms);
        progress.Set(HdPhase::Exporting, 4, 5);
        std::this_thread::sleep_for(250ms);
        return std::string("2 textures made");
    };
    {
        OutputCapture output;
        EXPECT_EQ(RunHdJob(steps, 10ms), 0);
        EXPECT_EQ(output.Out.Text, "Downloading 0/0 MB\nExporting 1/5\nExporting 4/5\nHD textures: 2 textures made\n");
        EXPECT_EQ(output.Error.Text, "");
    }
    {
        OutputCapture output;
        EXPECT_EQ(RunHdJob([](HdProgress&) -> std::string { throw Qor::IOException("disk full"); }, 1s), 1);
        EXPECT_EQ(output.Out.Text, "");
        EXPECT_EQ(output.Error.Text, "HD textures failed: disk full\n");
    }
}

TEST(OneShotModesTests, ProgramRunEndsWithTheMessageAndCodeBeforeAnyWindow) {
    ProgramFolders folders;
    Tests::DataFolderBuilder data;
    data.SpriteArchive().FontArchive();
    struct Row {
        bool WithData;
        std::vector<std::string> Arguments;
        int Code;
        std::string Error;
    };
    const std::string notFound =
        "QOR data not found: install QOR (GOG/Steam), put this folder in it, set QOR_DATA_DIR, or name it as qor in "
        "qor_paths.cfg next to the program.\n";
    const std::vector<Row> rows = {
        {false, {}, 1, notFound},
        {false, {"--export-assets=out"}, 1, notFound},
        {true, {"--level=961"}, 1,
         "The 1996 beta demo not found: set QOR_BETA_DIR, or name it as beta in qor_paths.cfg next to the "
         "program.\n"},
        {true, {"--level=3", "--level=3"}, 1, "--level: given twice\n"},
        {true, {"--upscale-textures", "--hd-scale=3"}, 1, "--hd-scale: 2 or 4\n"},
        {true, {"--upscale-textures=3,x"}, 1, "--upscale-textures: Not an integer: 'x'\n"},
        {true, {"--upscale-textures", "--hd-model=photo"}, 1, "--hd-model: Requested value 'photo' was not found.\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.Arguments));
        Tests::ScopedEnvironmentVariable dataFolder("QOR_DATA_DIR", row.WithData ? data.Root().c_str() : nullptr);
        OutputCapture output;
        EXPECT_EQ(RunProgram(row.Arguments), row.Code);
        EXPECT_EQ(output.Error.Text, row.Error);
        EXPECT_EQ(output.Out.Text, "");
    }
    // The HD job never started for the rejected requests: it would have made the user folder.
    EXPECT_FALSE(Directory::Exists(folders.tree / "user"));
}

} // namespace
} // namespace Qor::Game::Flow
