#include "runtime/core/CancellationToken.h"
#include "runtime/core/Exceptions.h"
#include "runtime/net/HttpClient.h"
#include "runtime/process/ProcessRunner.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Qor::Net {
namespace {

constexpr const char* Python = "/usr/bin/python3";
constexpr const char* OpenSsl = "/usr/bin/openssl";

// The bytes the test server sends for a body of the given size.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A private folder for the test's files, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        char path[] = "/tmp/qor-http-XXXXXX";
        if (::mkdtemp(path) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = path;
    }
    ~TempFolder() {
        ProcessStartInfo remove;
        remove.FileName = "/bin/rm";
        remove.ArgumentList = {"-rf", m_path};
        if (auto runner = ProcessRunner::Start(remove)) {
            runner->WaitForExit();
        }
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a helper program to its end and returns its exit code.
uint32_t RunToEnd(const std::string& program, std::vector<std::string> arguments) {
    ProcessStartInfo info;
    info.FileName = program;
    info.ArgumentList = std::move(arguments);
    info.RedirectStandardOutput = true;
    info.RedirectStandardError = true;
    auto runner = ProcessRunner::Start(info);
    if (!runner) {
        return 1;
    }
    runner->ReadOutput();
    runner->ReadErrorOutput();
    runner->WaitForExit();
    return runner->ExitCode();
}

// The test server (plain and TLS) as a child process; killed with its process group on destruction.
class TestServer {
public:
    TestServer(const std::string& certificate, const std::string& key) {
        ProcessStartInfo info;
        info.FileName = Python;
        info.ArgumentList = {QOR_SOURCE_DIR "/tests/fixtures/HttpTestServer.py", certificate, key};
        info.RedirectStandardOutput = true;
        m_runner = ProcessRunner::Start(info);
        if (!m_runner) {
            throw std::runtime_error("the test server did not start");
        }
        m_runner->OnOutput = [this](const std::optional<std::string>& line) {
            std::lock_guard lock(m_mutex);
            if (line && line->rfind("PORTS ", 0) == 0) {
                std::istringstream(line->substr(6)) >> m_plainPort >> m_tlsPort;
            }
            m_ended = !line;
            m_changed.notify_all();
        };
        m_runner->ReadOutput();
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_plainPort != 0 || m_ended; });
        if (m_plainPort == 0 || m_tlsPort == 0) {
            lock.unlock();
            Stop();
            throw std::runtime_error("the test server did not report its ports");
        }
    }
    ~TestServer() { Stop(); }

    std::string Http(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", m_plainPort, path); }
    std::string Https(const std::string& path) const { return fmt::format("https://127.0.0.1:{}{}", m_tlsPort, path); }

private:
    void Stop() {
        m_runner->Kill(true);
        m_runner->WaitForExit();
    }
    std::unique_ptr<ProcessRunner> m_runner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_plainPort = 0;
    int m_tlsPort = 0;
    bool m_ended = false;
};

class HttpClientTests : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Requests to the local servers never go through a proxy of the environment.
        ::setenv("no_proxy", "*", 1);
        ::setenv("NO_PROXY", "*", 1);
        s_folder = new TempFolder();
        s_certificate = s_folder->File("cert.pem");
        const std::string key = s_folder->File("key.pem");
        ASSERT_EQ(RunToEnd(OpenSsl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                "-keyout", key, "-out", s_certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                                "-addext", "subjectAltName=IP:127.0.0.1"}),
                  0u);
        s_server = new TestServer(s_certificate, key);
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_folder;
        s_server = nullptr;
        s_folder = nullptr;
    }

    void SetUp() override { ASSERT_NE(s_server, nullptr) << "the test server is not running"; }

    static HttpOptions TrustTestCertificate() { return HttpOptions{s_certificate}; }

    static std::string GetText(const std::string& address, const HttpOptions& options = TrustTestCertificate()) {
        std::ostringstream body;
        HttpClient::Get(Uri(address), body, {}, {}, options);
        return body.str();
    }

    // The message of the IOException a download of the address throws.
    static std::string FailureOf(const std::string& address, const HttpOptions& options = TrustTestCertificate()) {
        try {
            GetText(address, options);
        } catch (const IOException& e) {
            return e.what();
        }
        return "no failure";
    }

    static inline TempFolder* s_folder = nullptr;
    static inline TestServer* s_server = nullptr;
    static inline std::string s_certificate;
    TempFolder m_files;
};

struct ProgressLog {
    std::vector<std::pair<int64_t, int64_t>> calls;
    ProgressCallback Callback() {
        return [this](int64_t received, int64_t total) { calls.emplace_back(received, total); };
    }
};

TEST_F(HttpClientTests, DownloadsTheBodyWithProgressInBlocks) {
    for (const std::string& address : {s_server->Http("/bytes/300000"), s_server->Https("/bytes/300000")}) {
        SCOPED_TRACE(address);
        const std::string path = m_files.File("body.bin");
        ProgressLog progress;
        HttpClient::DownloadFile(address, path, progress.Callback(), {}, TrustTestCertificate());
        EXPECT_EQ(ReadFile(path), Pattern(300000));
        ASSERT_FALSE(progress.calls.empty());
        int64_t previous = 0;
        for (const auto& [received, total] : progress.calls) {
            EXPECT_GT(received, previous);
            EXPECT_LE(received - previous, static_cast<int64_t>(HttpClient::BlockSize));
            EXPECT_EQ(total, 300000);
            previous = received;
        }
        EXPECT_EQ(previous, 300000);
    }
}

TEST_F(HttpClientTests, SendsAgentPathAndQueryButNotFragmentOrUserInfo) {
    const std::string port = s_server->Http("").substr(std::string("http://127.0.0.1:").size());
    const std::string request = GetText(fmt::format("http://user:secret@127.0.0.1:{}/request?x=1#part", port));
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /request?x=1 HTTP/1.1");
    EXPECT_NE(request.find("\r\nUser-Agent: qor-sdl"), std::string::npos) << request;
    EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
    EXPECT_NE(GetText(s_server->Https("/request")).find("\r\nUser-Agent: qor-sdl"), std::string::npos);
}

TEST_F(HttpClientTests, EveryStatusButOkFails) {
    for (const int status : {404, 204, 206, 500}) {
        const std::string address = s_server->Http(fmt::format("/status/{}", status));
        EXPECT_EQ(FailureOf(address), fmt::format("{}: HTTP {}", address, status));
    }
}

TEST_F(HttpClientTests, FollowsRedirectsBetweenHttpAndHttps) {
    for (const int status : {301, 302, 303, 307, 308}) {
        EXPECT_EQ(GetText(s_server->Http(fmt::format("/redirect/{}?to=/bytes/1000", status))), Pattern(1000));
    }
    const std::string toHttps = s_server->Http("/redirect/302?to=" + s_server->Https("/bytes/5000"));
    EXPECT_EQ(GetText(toHttps), Pattern(5000));
    const std::string withinHttps = s_server->Https("/redirect/301?to=" + s_server->Https("/bytes/70"));
    EXPECT_EQ(GetText(withinHttps), Pattern(70));
}

TEST_F(HttpClientTests, RefusesRedirectsDownToHttpOrToOtherSchemes) {
    const std::string down = s_server->Https("/redirect/302?to=" + s_server->Http("/bytes/10"));
    EXPECT_EQ(FailureOf(down), down + ": HTTP 302");
    // Also when the step down comes later in the chain.
    const std::string chain = s_server->Http("/redirect/302?to=" + s_server->Https("/redirect/307?to=") +
                                             s_server->Http("/bytes/10"));
    EXPECT_EQ(FailureOf(chain), Uri(chain).ToString() + ": HTTP 307");
    const std::string ftp = s_server->Http("/redirect/301?to=ftp://127.0.0.1/file");
    EXPECT_EQ(FailureOf(ftp), ftp + ": HTTP 301");
    const std::string loop = s_server->Http("/loop");
    EXPECT_EQ(FailureOf(loop), loop + ": too many redirects");
}

TEST_F(HttpClientTests, ChecksCertificatesAgainstTrustedAuthorities) {
    const std::string address = s_server->Https("/bytes/10");
    EXPECT_EQ(FailureOf(address, HttpOptions{}), address + ": secure connection failed");
    EXPECT_EQ(GetText(address), Pattern(10));
}

TEST_F(HttpClientTests, BodyWithoutLengthAndEmptyBody) {
    ProgressLog progress;
    std::ostringstream body;
    HttpClient::Get(Uri(s_server->Http("/nolength/100000")), body, progress.Callback(), {});
    EXPECT_EQ(body.str(), Pattern(100000));
    ASSERT_FALSE(progress.calls.empty());
    for (const auto& call : progress.calls) {
        EXPECT_EQ(call.second, 0);
    }
    EXPECT_EQ(progress.calls.back().first, 100000);

    const std::string path = m_files.File("empty.bin");
    ProgressLog none;
    HttpClient::DownloadFile(s_server->Http("/empty"), path, none.Callback(), {});
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_TRUE(none.calls.empty());
}

TEST_F(HttpClientTests, ReportsClosedPortsAndLostConnections) {
    // A port that is bound but not listening refuses connections, and nobody else can take it.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string closed = fmt::format("http://127.0.0.1:{}/", ntohs(address.sin_port));
    EXPECT_EQ(FailureOf(closed), closed + ": can't connect");
    ::close(socket);

    const std::string reset = s_server->Http("/reset");
    EXPECT_EQ(FailureOf(reset), reset + ": connection lost");
}

TEST_F(HttpClientTests, ShortBodyIsALostConnectionAndKeepsTheOldFile) {
    const std::string address = s_server->Http("/drop/100000/3000");
    const std::string path = m_files.File("partial.bin");
    std::ofstream(path) << "old content";
    try {
        HttpClient::DownloadFile(address, path, {}, {});
        ADD_FAILURE() << "a truncated body was accepted";
    } catch (const IOException& e) {
        EXPECT_EQ(std::string(e.what()), address + ": connection lost");
    }
    EXPECT_EQ(ReadFile(path), "old content");
}

TEST_F(HttpClientTests, RedirectsWithAPageAndRelativeTargetsAreFollowed) {
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(GetText(s_server->Http(fmt::format("/redirectpage/{}?to=/bytes/1000", status))), Pattern(1000));
    }
    // Relative to /redirectpage/307, so the request goes to /bytes/1000.
    EXPECT_EQ(GetText(s_server->Http("/redirectpage/307?to=../bytes/1000")), Pattern(1000));
    EXPECT_EQ(GetText(s_server->Https("/redirectpage/307?to=../bytes/3000")), Pattern(3000));
    const std::string path = m_files.File("moved.bin");
    HttpClient::DownloadFile(s_server->Http("/redirectpage/302?to=" + s_server->Https("/bytes/70000")), path, {}, {},
                             TrustTestCertificate());
    EXPECT_EQ(ReadFile(path), Pattern(70000));
    // Every hop is still checked.
    const std::string down = s_server->Https("/redirectpage/302?to=" + s_server->Http("/bytes/10"));
    EXPECT_EQ(FailureOf(down), down + ": HTTP 302");
}

TEST_F(HttpClientTests, ResponsesCutInTheirHeaderOrWithTwoLengthsFailAndKeepTheOldFile) {
    for (const char* name : {"/cuthead", "/lengths/10/20"}) {
        const std::string address = s_server->Http(name);
        SCOPED_TRACE(address);
        const std::string old = m_files.File("old.bin");
        std::ofstream(old) << "old content";
        const std::string none = m_files.File("none.bin");
        for (const std::string& path : {old, none}) {
            try {
                HttpClient::DownloadFile(address, path, {}, {});
                ADD_FAILURE() << "a broken response was accepted";
            } catch (const IOException& e) {
                EXPECT_EQ(std::string(e.what()), address + ": connection lost");
            }
        }
        EXPECT_EQ(ReadFile(old), "old content");
        EXPECT_FALSE(FileExists(none));
    }
    // The same length twice says nothing new.
    EXPECT_EQ(GetText(s_server->Http("/lengths/10/10")), Pattern(10));
}

TEST_F(HttpClientTests, LongerBodyThanAnnouncedIsAccepted) {
    const std::string body = GetText(s_server->Http("/long/2000/5000"));
    EXPECT_EQ(body, Pattern(2000));
}

TEST_F(HttpClientTests, CancellationBeforeTheStartTouchesNothing) {
    const CancellationToken token = CancellationToken::Create();
    token.Cancel();
    const std::string path = m_files.File("never.bin");
    EXPECT_THROW(HttpClient::DownloadFile("not an address", path, {}, token), OperationCanceledException);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(HttpClientTests, CancellationStopsTheDownloadBeforeTheNextBlock) {
    const CancellationToken token = CancellationToken::Create();
    const std::string path = m_files.File("cancelled.bin");
    int64_t receivedAtCancel = 0;
    auto cancelAtFirstBlock = [&](int64_t received, int64_t) {
        receivedAtCancel = received;
        token.Cancel();
    };
    try {
        HttpClient::DownloadFile(s_server->Http("/bytes/2000000"), path, cancelAtFirstBlock, token);
        ADD_FAILURE() << "not cancelled";
    } catch (const OperationCanceledException& e) {
        EXPECT_STREQ(e.what(), "The operation was canceled.");
    }
    EXPECT_GT(receivedAtCancel, 0);
    EXPECT_FALSE(FileExists(path));

    // A cancellation that comes with the last block still counts.
    const CancellationToken last = CancellationToken::Create();
    std::ostringstream body;
    EXPECT_THROW(HttpClient::Get(Uri(s_server->Http("/bytes/100")), body, [&](int64_t, int64_t) { last.Cancel(); },
                                 last),
                 OperationCanceledException);
    EXPECT_EQ(body.str(), Pattern(100));
}

TEST_F(HttpClientTests, CancellationFromAnotherThreadEndsAStalledRead) {
    const CancellationToken token = CancellationToken::Create();
    std::thread canceller([token] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token.Cancel();
    });
    std::ostringstream body;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpClient::Get(Uri(s_server->Http("/stall")), body, {}, token), OperationCanceledException);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(body.str(), Pattern(10));
}

TEST_F(HttpClientTests, CancellationEndsEveryHangWithinASecond) {
    for (const char* name : {"/stall", "/stallhead", "/stallredirect"}) {
        SCOPED_TRACE(name);
        const CancellationToken token = CancellationToken::Create();
        std::chrono::steady_clock::time_point cancelled;
        std::thread canceller([token, &cancelled] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancelled = std::chrono::steady_clock::now();
            token.Cancel();
        });
        const std::string path = m_files.File("hung.bin");
        EXPECT_THROW(HttpClient::DownloadFile(s_server->Http(name), path, {}, token), OperationCanceledException);
        const auto ended = std::chrono::steady_clock::now();
        canceller.join();
        EXPECT_LT(ended - cancelled, std::chrono::seconds(1));
        EXPECT_FALSE(FileExists(path));
    }
}

TEST_F(HttpClientTests, OtherSchemesBadAddressesAndUncreatableFiles) {
    const std::string path = m_files.File("old.bin");
    std::ofstream(path) << "old content";
    try {
        HttpClient::DownloadFile("FTP://Server/pkg.zip", path, {}, {});
        ADD_FAILURE() << "ftp accepted";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "ftp://server/pkg.zip: not http(s)");
    }
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_THROW(HttpClient::DownloadFile("http:nothing", path, {}, {}), FormatException);
    try {
        HttpClient::DownloadFile(s_server->Http("/bytes/1"), m_files.File("missing/folder/x"), {}, {});
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const IOException& e) {
        EXPECT_EQ(std::string(e.what()), "Could not create file '" + m_files.File("missing/folder/x") + "'");
    }
}

TEST_F(HttpClientTests, FailuresOfTheStreamAndTheProgressCallableReachTheCaller) {
    const std::string address = s_server->Http("/bytes/1000");
    std::ostream broken(nullptr);
    try {
        HttpClient::Get(Uri(address), broken, {}, {});
        ADD_FAILURE() << "the write failure was not reported";
    } catch (const IOException& e) {
        EXPECT_EQ(std::string(e.what()), address + ": write failed");
    }
    std::ostringstream body;
    auto failing = [](int64_t, int64_t) { throw std::logic_error("progress failed"); };
    EXPECT_THROW(HttpClient::Get(Uri(address), body, failing, {}), std::logic_error);
}

TEST_F(HttpClientTests, CheckSchemeBuildsTheRequestTarget) {
    const RequestTarget secure = HttpClient::CheckScheme(Uri("https://User@[::1]/a b?q=1#f"));
    EXPECT_EQ(secure.Host, "[::1]");
    EXPECT_EQ(secure.Port, 443);
    EXPECT_EQ(secure.PathAndQuery, "/a%20b?q=1");
    EXPECT_TRUE(secure.Secure);
    const RequestTarget plain = HttpClient::CheckScheme(Uri("http://host:8080"));
    EXPECT_EQ(plain.Port, 8080);
    EXPECT_EQ(plain.PathAndQuery, "/");
    EXPECT_FALSE(plain.Secure);
    EXPECT_THROW(HttpClient::CheckScheme(Uri("file:///x")), ArgumentException);
}

TEST_F(HttpClientTests, ErrorTextsOfTransferFailures) {
    EXPECT_EQ(HttpClient::ErrorText(28), "timed out");
    EXPECT_EQ(HttpClient::ErrorText(6), "host not found");
    EXPECT_EQ(HttpClient::ErrorText(7), "can't connect");
    EXPECT_EQ(HttpClient::ErrorText(56), "connection lost");
    EXPECT_EQ(HttpClient::ErrorText(60), "secure connection failed");
    EXPECT_EQ(HttpClient::ErrorText(3).rfind("curl error 3: ", 0), 0u);
}

} // namespace
} // namespace Qor::Net
