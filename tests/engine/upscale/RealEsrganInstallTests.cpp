#include "engine/upscale/RealEsrgan.h"
#include "engine/upscale/StandInTool.h"
#include "fixtures/FileHttpServer.h"
#include "fixtures/TempFolder.h"
#include "runtime/core/Exceptions.h"
#include "runtime/io/Directory.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace Qor::Engine::Upscale::Tests {
namespace {

using Qor::Tests::FileHttpServer;
using Qor::Tests::TempFolder;

// The tests' archives are named and laid out as the tool's Linux release archive.
constexpr const char* ArchiveName = "realesrgan-ncnn-vulkan-20220424-ubuntu.zip";
// Compared with UpscalerSource::Default together with the digest below. The digest belongs to this
// one archive, so the two have to change together.
constexpr const char* LinuxArchive =
    "https://github.com/xinntao/Real-ESRGAN/releases/download/v0.2.5.0/realesrgan-ncnn-vulkan-20220424-ubuntu.zip";
constexpr const char* LinuxArchiveSha256 = "e5aa6eb131234b87c0c51f82b89390f5e3e642b7b70f2b9bbe95b6a285a40c96";

// Everything in a folder, as names relative to it, sorted.
std::vector<std::string> Contents(const std::string& folder) {
    std::vector<std::string> names;
    // A refused install may never have created the folder. The empty list lets ExpectNothingKept
    // pass in that case.
    if (!Directory::Exists(folder)) {
        return names;
    }
    for (const std::string& file : Directory::GetFiles(folder, "*", true)) {
        // Cuts off the folder and the separator after it: "/u/t/models/a" in "/u/t" becomes
        // "models/a". The folder must therefore be given without a trailing slash, or the first
        // letter of each name is lost.
        names.push_back(file.substr(folder.size() + 1));
    }
    return names;
}

// The expected message of an exception thrown by the call, checked for its type.
template <typename Exception> std::string MessageOf(const std::function<void()>& call) {
    // The wanted type is caught first, and types derived from it match as well. Both other
    // outcomes record a failure and return an empty string, so the caller's comparison with its
    // expected message fails too and the test goes on.
    try {
        call();
    } catch (const Exception& error) {
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "another exception: " << error.what();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// A tool archive (the stand-in and a model file) in a folder of its own, served by a loopback server.
class RealEsrganInstallTests : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_archives = new TempFolder();
        s_archive = *s_archives / ArchiveName;
        // The archive has to be complete before its digest and length are taken, because the tests
        // compare installs with these two values.
        PackTool(s_archive, s_archives->Path());
        s_digest = Sha256Sum(s_archive);
        s_length = File::GetLength(s_archive);
        s_server = new FileHttpServer(s_archives->Path());
    }
    static void TearDownTestSuite() {
        // The server goes before the folder whose files it serves.
        delete s_server;
        delete s_archives;
        // Cleared so that no pointer dangles between two passes of the suite, as when googletest
        // repeats the tests in one process.
        s_server = nullptr;
        s_archives = nullptr;
    }

    // Neither of the two levels exists at the start of a test, so an install has to create both.
    std::string ToolFolder() const { return m_user / "tools/realesrgan"; }

    // A failed install leaves neither the fetched archive nor the record of an install behind.
    static void ExpectNothingKept(const std::string& toolFolder) {
        for (const std::string& name : Contents(toolFolder)) {
            // The marker is looked for anywhere in the name, so a temporary file is found whatever
            // stands before or after it. Other files, such as an unpacked program, may remain
            // after a failure: without the record they do not count as an install.
            EXPECT_EQ(name.find(".qor-tmp"), std::string::npos) << name;
            EXPECT_NE(name, ToolFiles::InstalledDigest);
        }
    }

    // Pointers, so that the folder and the server are made and destroyed in the suite's own set-up
    // and tear-down, not during static initialisation.
    static TempFolder* s_archives;
    static FileHttpServer* s_server;
    static std::string s_archive;
    static std::string s_digest;
    static std::int64_t s_length;
    TempFolder m_user;
};

TempFolder* RealEsrganInstallTests::s_archives = nullptr;
FileHttpServer* RealEsrganInstallTests::s_server = nullptr;
std::string RealEsrganInstallTests::s_archive;
std::string RealEsrganInstallTests::s_digest;
std::int64_t RealEsrganInstallTests::s_length = 0;

TEST_F(RealEsrganInstallTests, SourceFromSettings) {
    EXPECT_EQ(UpscalerSource::FromSettings("", ""), UpscalerSource::Default());
    EXPECT_EQ(UpscalerSource::Default(), (UpscalerSource{LinuxArchive, LinuxArchiveSha256}));
    const std::string digest(64, 'a');
    const std::string upper(64, 'A');
    struct Row {
        std::string url, sha256;
        UpscalerSource expected;
    };
    // An address of one's own without a digest keeps the digest empty and does not borrow the
    // built-in one, which belongs to another archive. The opposite case, a digest alone, is
    // combined with the built-in address. Letters are lowered, but blanks stay.
    const std::vector<Row> rows = {
        {"/tools/r.zip", upper, {"/tools/r.zip", digest}},
        {"", digest, {UpscalerSource::Default().url, digest}},
        {"/tools/r.zip", "", {"/tools/r.zip", ""}},
        {"/tools/r.zip", " " + upper + " ", {"/tools/r.zip", " " + digest + " "}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(UpscalerSource::FromSettings(row.url, row.sha256), row.expected) << row.url << " " << row.sha256;
    }
}

TEST_F(RealEsrganInstallTests, BuiltInSourceWithoutDigestFetchesNothing) {
    const UpscalerSource& builtIn = UpscalerSource::FromSettings("", "");
    // The refusal can be seen only in a build whose default digest is empty, so any other build
    // skips the rest.
    if (!builtIn.sha256.empty()) {
        GTEST_SKIP() << "this build is configured with a built-in digest (QOR_UPSCALER_SHA256)";
    }
    EXPECT_EQ(MessageOf<InvalidDataException>([&] { RealEsrgan::Install(ToolFolder(), builtIn, {}, {}); }),
              fmt::format("upscaler_sha256 needed for {}", builtIn.url));
    // The refusal comes before the tool folder is created.
    EXPECT_FALSE(Directory::Exists(ToolFolder()));
}

TEST_F(RealEsrganInstallTests, BuiltInDigestRefusesAnotherArchiveOfTheSameName) {
    // The stand-in's archive is no release archive, whatever its name: the built-in digest, taken
    // with a local address, refuses it and keeps nothing.
    const UpscalerSource source{s_archive, UpscalerSource::Default().sha256};
    // The message gives the source, then the digest computed from the fetched file, then the one
    // that was asked for.
    EXPECT_EQ(MessageOf<InvalidDataException>([&] { RealEsrgan::Install(ToolFolder(), source, {}, {}); }),
              fmt::format("{}: SHA-256 {}, expected {}", s_archive, s_digest, LinuxArchiveSha256));
    ExpectNothingKept(ToolFolder());
    EXPECT_FALSE(RealEsrgan::IsInstalled(ToolFolder(), source));
}

TEST_F(RealEsrganInstallTests, AddressWithoutDigestIsRefusedEvenOverAnEmptyRecord) {
    const UpscalerSource source = UpscalerSource::FromSettings(s_archive, "");
    const std::string expected = fmt::format("upscaler_sha256 needed for {}", s_archive);
    // The archive exists and could be read; the missing digest alone stops the install.
    EXPECT_EQ(MessageOf<InvalidDataException>([&] { RealEsrgan::Install(ToolFolder(), source, {}, {}); }), expected);

    // A program in the tool folder with an empty record of its digest is not taken as proven.
    Directory::CreateDirectory(ToolFolder());
    PlaceStandIn(ToolFolder());
    // Once trimmed, this record would equal the source's empty digest, so a plain comparison of
    // the two would report the tool as installed.
    File::WriteAllText(Path::Combine(ToolFolder(), ToolFiles::InstalledDigest), "  \r\n");
    EXPECT_FALSE(RealEsrgan::IsInstalled(ToolFolder(), source));
    EXPECT_EQ(MessageOf<InvalidDataException>([&] { RealEsrgan::Install(ToolFolder(), source, {}, {}); }), expected);
}

TEST_F(RealEsrganInstallTests, DigestCaseIsLoweredButSpacesAreKept) {
    std::string upper = s_digest;
    for (char& c : upper) {
        c = String::ToUpperAscii(c);
    }
    const RealEsrgan tool = RealEsrgan::Install(ToolFolder(), UpscalerSource::FromSettings(s_archive, upper), {}, {});
    // The record holds the lowered digest, the same form that FromSettings produces, so a later
    // lookup matches whichever case the setting uses.
    EXPECT_EQ(File::ReadAllText(Path::Combine(ToolFolder(), ToolFiles::InstalledDigest)), s_digest);

    // The same digest with blanks around it is not trimmed: it never matches, installed or fetched.
    const UpscalerSource spaced = UpscalerSource::FromSettings(s_archive, " " + s_digest + " ");
    // The program and a valid record are in place from the install above, so this result comes
    // from the blanks alone.
    EXPECT_FALSE(RealEsrgan::IsInstalled(ToolFolder(), spaced));
    EXPECT_EQ(MessageOf<InvalidDataException>([&] { RealEsrgan::Install(ToolFolder(), spaced, {}, {}); }),
              fmt::format("{}: SHA-256 {}, expected {}", s_archive, s_digest, spaced.sha256));
}

TEST_F(RealEsrganInstallTests, ToolScaleAndModelName) {
    // The general model runs at 4 even when 2 is asked for, so its pictures come out twice as
    // large as wanted. The anime model takes the scale as it is.
    EXPECT_EQ(RealEsrgan::ToolScale(UpscaleModel::General, 2), 4);
    EXPECT_EQ(RealEsrgan::ToolScale(UpscaleModel::General, 4), 4);
    EXPECT_EQ(RealEsrgan::ToolScale(UpscaleModel::Anime, 2), 2);
    EXPECT_EQ(RealEsrgan::ToolScale(UpscaleModel::Anime, 4), 4);
    EXPECT_EQ(RealEsrgan::ModelName(UpscaleModel::General), "realesrgan-x4plus");
    EXPECT_EQ(RealEsrgan::ModelName(UpscaleModel::Anime), "realesr-animevideov3");
    EXPECT_EQ(RealEsrgan::ExePath("/u/tools/realesrgan"), "/u/tools/realesrgan/realesrgan-ncnn-vulkan");
}

TEST_F(RealEsrganInstallTests, InstallsFromEveryKindOfSource) {
    struct Row {
        const char* kind;
        std::string url;
    };
    const std::vector<Row> rows = {
        {"plain path", s_archive},
        {"file URI", "file://" + s_archive},
        {"loopback server", s_server->FileAddress(ArchiveName)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        TempFolder user;
        const std::string toolFolder = user / "tools/realesrgan";
        const UpscalerSource source = UpscalerSource::FromSettings(row.url, s_digest);
        // The server is shared by the whole suite, so its count may already be above zero; only
        // the difference is meaningful.
        const std::int32_t requestsBefore = s_server->Requests(ArchiveName);
        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        const auto record = [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); };

        const RealEsrgan tool = RealEsrgan::Install(toolFolder, source, record, {});
        EXPECT_EQ(tool.ExecutablePath(), RealEsrgan::ExePath(toolFolder));
        EXPECT_TRUE(IsExecutable(tool.ExecutablePath()));
        // The list is exact: it also proves that the fetched archive is gone after a successful
        // install.
        EXPECT_EQ(Contents(toolFolder), (std::vector<std::string>{"installed.sha256", "models/realesrgan-x4plus.param",
                                                                  "realesrgan-ncnn-vulkan"}));
        EXPECT_EQ(File::ReadAllText(Path::Combine(toolFolder, ToolFiles::InstalledDigest)), s_digest);
        ASSERT_FALSE(progress.empty());
        // Only the last report is pinned, with the done and total bytes both equal to the
        // archive's length. How many reports come before it depends on the block size.
        EXPECT_EQ(progress.back(), std::make_pair(s_length, s_length));
        EXPECT_TRUE(RealEsrgan::IsInstalled(toolFolder, source));

        // Installed for this digest: nothing is fetched again.
        progress.clear();
        EXPECT_EQ(RealEsrgan::Install(toolFolder, source, record, {}).ExecutablePath(), tool.ExecutablePath());
        // For the path and the file URI there is no request count to look at, so the silent
        // progress callable is what shows that nothing was copied again.
        EXPECT_TRUE(progress.empty());
        if (row.url == s_server->FileAddress(ArchiveName)) {
            // One request for two installs.
            EXPECT_EQ(s_server->Requests(ArchiveName), requestsBefore + 1);
        }
    }
}

TEST_F(RealEsrganInstallTests, FailedInstallsKeepNoArchiveAndNoRecord) {
    // An archive that would write beside the tool folder, with its own correct digest.
    const std::string escaping = *s_archives / "escaping.zip";
    // Seen from tools/realesrgan, "../x" is tools/x, which the end of the loop looks for. The
    // entry follows a valid program, so the install must not count as done even if that program
    // was unpacked first.
    PackZip(escaping, {{ToolFiles::Executable, StandInProgram}, {"../x", StandInProgram}});
    const std::string wrong(64, '0');
    // Cancelling from inside the progress callable puts the cancel in the middle of the transfer
    // without any timing. The callable holds a copy of the token, so this relies on copies sharing
    // one cancelled state.
    const auto cancelAtFirstBlock = [](const CancellationToken& token) {
        return [token](std::int64_t, std::int64_t) { token.Cancel(); };
    };

    // Which exception a row expects.
    using Is = bool (*)(const std::exception&);
    // Lambdas without captures convert to plain function pointers, which lets a row hold its check
    // as a value. The casts accept derived exceptions too; the exact message compared later
    // narrows the match.
    const Is invalidData = [](const std::exception& e) { return dynamic_cast<const InvalidDataException*>(&e) != nullptr; };
    const Is canceled = [](const std::exception& e) {
        return dynamic_cast<const OperationCanceledException*>(&e) != nullptr;
    };
    const Is io = [](const std::exception& e) { return dynamic_cast<const IOException*>(&e) != nullptr; };
    const Is notFound = [](const std::exception& e) {
        return dynamic_cast<const FileNotFoundException*>(&e) != nullptr;
    };
    struct Row {
        const char* kind;
        std::string url;
        std::string sha256;
        bool cancel;
        Is is;
        std::string expected;
    };
    const std::string served = s_server->FileAddress(ArchiveName);
    const std::string missing = s_server->FileAddress("missing.zip");
    const std::string absent = *s_archives / "none.zip";
    // A failed download is reported under its address, not under the name of a temporary file. The
    // escaping archive is given its correct digest, so that it passes the check and fails only
    // while being unpacked.
    const std::vector<Row> rows = {
        {"wrong digest", s_archive, wrong, false, invalidData,
         fmt::format("{}: SHA-256 {}, expected {}", s_archive, s_digest, wrong)},
        {"wrong digest downloaded", served, wrong, false, invalidData,
         fmt::format("{}: SHA-256 {}, expected {}", served, s_digest, wrong)},
        {"cancelled copy", s_archive, s_digest, true, canceled, "The operation was canceled."},
        {"cancelled download", served, s_digest, true, canceled, "The operation was canceled."},
        {"missing on the server", missing, s_digest, false, io, fmt::format("{}: HTTP 404", missing)},
        {"missing local file", absent, s_digest, false, notFound, fmt::format("Could not find file '{}'", absent)},
        {"entry outside the folder", escaping, Sha256Sum(escaping), false, io,
         "Extracting Zip entry would have resulted in a file outside the specified destination directory."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        TempFolder user;
        const std::string toolFolder = user / "tools/realesrgan";
        // Created before the progress callable, which copies it. Install gets the same token, so a
        // cancel made in the callable reaches the running transfer.
        const CancellationToken token = row.cancel ? CancellationToken::Create() : CancellationToken();
        const ByteProgress progress = row.cancel ? ByteProgress(cancelAtFirstBlock(token)) : ByteProgress();
        const UpscalerSource source{row.url, row.sha256};
        try {
            RealEsrgan::Install(toolFolder, source, progress, token);
            // This records the failure without leaving the block, so the checks after the catch
            // still run for the row.
            ADD_FAILURE() << "installed";
        } catch (const std::exception& error) {
            EXPECT_TRUE(row.is(error)) << error.what();
            EXPECT_EQ(error.what(), row.expected);
        }
        // These checks apply to every row, whether it failed while fetching, comparing or
        // unpacking.
        ExpectNothingKept(toolFolder);
        EXPECT_FALSE(File::Exists(user / "tools/x"));
        EXPECT_FALSE(RealEsrgan::IsInstalled(toolFolder, source));
    }
}

} // namespace
} // namespace Qor::Engine::Upscale::Tests
