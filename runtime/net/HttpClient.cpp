#include "runtime/net/HttpClient.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/io/TemporaryFile.h"
#include "runtime/text/String.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

namespace Qor::Net {
namespace {

constexpr long ConnectTimeoutSeconds = 60;
// A transfer that moves less than one byte per second for this long has timed out.
constexpr long StallTimeoutSeconds = 30;
constexpr long StatusOk = 200;


struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPointer = std::unique_ptr<CURL, CurlDeleter>;
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiPointer = std::unique_ptr<CURLM, MultiDeleter>;

// How often a request that waits for the network looks at its cancellation flag.
constexpr int CancellationPollMilliseconds = 50;

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string RequestUrl(const RequestTarget& target) {
    return fmt::format("{}://{}:{}{}", target.Secure ? "https" : "http", target.Host, target.Port,
                       target.PathAndQuery);
}

// Why a callback stopped a transfer.
enum class Stop { None, NotOk, Canceled, WriteFailed, CallbackFailed, BadHeader };

// What the header lines of the current response said. A status line starts a new response (an
// interim 1xx one is followed by the real one); the empty line ends the header.
struct ResponseHeader {
    bool complete = false;
    std::optional<std::string> contentLength;
};

// The state one request's callbacks share with the caller.
struct Transfer {
    Transfer(CURL* curl, std::ostream& output, const ProgressCallback& progress, const CancellationToken& token)
        : curl(curl), output(output), progress(progress), token(token) {}
    CURL* curl;
    std::ostream& output;
    const ProgressCallback& progress;
    const CancellationToken& token;
    int64_t received = 0;
    Stop stop = Stop::None;
    ResponseHeader header;
    std::exception_ptr error;
};

int64_t ContentLength(CURL* curl) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
        return 0;
    }
    return length;
}

long ResponseStatus(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

constexpr std::string_view ContentLengthField = "content-length:";

// One header line. Two Content-Length fields that disagree leave the body's end unknown: the
// response is refused like a broken connection.
size_t ReceiveHeaderLine(char* data, size_t, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    const std::string_view line(data, count);
    if (line.starts_with("HTTP/")) {
        transfer.header = ResponseHeader{};
    } else if (line == "\r\n" || line == "\n") {
        transfer.header.complete = true;
    } else if (line.size() > ContentLengthField.size() &&
               String::EqualsIgnoreCase(line.substr(0, ContentLengthField.size()), ContentLengthField)) {
        std::string value = String::Trim(line.substr(ContentLengthField.size()));
        if (transfer.header.contentLength && *transfer.header.contentLength != value) {
            transfer.stop = Stop::BadHeader;
            return 0;
        }
        transfer.header.contentLength = std::move(value);
    }
    return count;
}

// One block of the body (at most BlockSize bytes): checked for cancellation, written, reported.
// A redirect's body (often a short page) is read and dropped, so that the response completes and
// its target becomes known; the body of any other response but 200 is not wanted, the status
// decides what happens next.
size_t ReceiveBlock(char* data, size_t, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    if (transfer.token.IsCancellationRequested()) {
        transfer.stop = Stop::Canceled;
        return 0;
    }
    const long status = ResponseStatus(transfer.curl);
    if (IsRedirect(status)) {
        return count;
    }
    if (status != StatusOk) {
        transfer.stop = Stop::NotOk;
        return 0;
    }
    try {
        transfer.output.write(data, static_cast<std::streamsize>(count));
    } catch (...) {
        transfer.output.setstate(std::ios::badbit);
    }
    if (!transfer.output) {
        transfer.stop = Stop::WriteFailed;
        return 0;
    }
    transfer.received += static_cast<int64_t>(count);
    if (transfer.progress) {
        try {
            transfer.progress(transfer.received, ContentLength(transfer.curl));
        } catch (...) {
            transfer.error = std::current_exception();
            transfer.stop = Stop::CallbackFailed;
            return 0;
        }
    }
    return count;
}

// Called by libcurl while it waits: a cancellation also ends a connect or a read that hangs.
int CheckCancellation(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->token.IsCancellationRequested() ? 1 : 0;
}

void SetOptions(CURL* curl, Transfer& transfer, const HttpOptions& options) {
    curl_easy_setopt(curl, CURLOPT_USERAGENT, HttpClient::UserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.CaFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, options.CaFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(HttpClient::BlockSize));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ReceiveBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReceiveHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancellation);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

// Runs one request to its end. Unlike a plain blocking perform, whose callbacks may go quiet for a
// second while nothing arrives, it wakes every CancellationPollMilliseconds to read the flag, so a
// cancelled request that hangs ends at once. A cancellation ends it as a callback abort would.
CURLcode Perform(CURLM* multi, CURL* curl, const CancellationToken& token) {
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    for (int running = 1; running != 0;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            break;
        }
        if (token.IsCancellationRequested()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, CancellationPollMilliseconds, nullptr);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl && result == CURLE_OK) {
            result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi, curl);
    return result;
}

[[noreturn]] void ThrowTransferError(const std::string& address, const std::string& detail) {
    throw IOException(fmt::format("{}: {}", address, detail));
}

// Turns the way a request ended into an exception, or into its status when a response came.
long Finish(CURLcode code, const Transfer& transfer, const std::string& address) {
    if (transfer.error) {
        std::rethrow_exception(transfer.error);
    }
    if (transfer.stop == Stop::Canceled || (code == CURLE_ABORTED_BY_CALLBACK && transfer.token.IsCancellationRequested())) {
        throw OperationCanceledException(Messages::Canceled);
    }
    if (transfer.stop == Stop::WriteFailed) {
        ThrowTransferError(address, "write failed");
    }
    // A response whose header was cut off, or that gave two lengths, is no response at all.
    if (transfer.stop == Stop::BadHeader || (code == CURLE_OK && !transfer.header.complete)) {
        ThrowTransferError(address, HttpClient::ErrorText(CURLE_RECV_ERROR));
    }
    if (code != CURLE_OK && transfer.stop != Stop::NotOk) {
        ThrowTransferError(address, HttpClient::ErrorText(code));
    }
    return ResponseStatus(transfer.curl);
}

// The address a redirect response sends the request to, when it may be followed: only http and
// https, and never from https down to http.
std::optional<RequestTarget> RedirectTarget(CURL* curl, const RequestTarget& current) {
    char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) {
        return std::nullopt;
    }
    const std::optional<Uri> next = Uri::TryCreate(location);
    if (!next || (next->Scheme() != "http" && next->Scheme() != "https")) {
        return std::nullopt;
    }
    RequestTarget target = HttpClient::CheckScheme(*next);
    if (current.Secure && !target.Secure) {
        return std::nullopt;
    }
    return target;
}

// An output stream buffer that hands every block to a temporary file.
class TemporaryFileBuffer : public std::streambuf {
public:
    explicit TemporaryFileBuffer(TemporaryFile& file) : m_file(file) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        m_file.Write(std::span(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(count)));
        return m_file.Error() == 0 ? count : 0;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    TemporaryFile& m_file;
};

} // namespace

RequestTarget HttpClient::CheckScheme(const Uri& uri) {
    if (uri.Scheme() != "http" && uri.Scheme() != "https") {
        throw ArgumentException(fmt::format("{}: not http(s)", uri.ToString()));
    }
    return RequestTarget{uri.Host(), uri.Port(), uri.Path() + uri.Query(), uri.Scheme() == "https"};
}

void HttpClient::Get(const Uri& uri, std::ostream& output, const ProgressCallback& progress,
                     const CancellationToken& token, const HttpOptions& options) {
    RequestTarget target = CheckScheme(uri);
    const std::string address = uri.ToString();
    Initialize();
    const CurlPointer curl(curl_easy_init());
    const MultiPointer multi(curl_multi_init());
    if (!curl || !multi) {
        ThrowTransferError(address, ErrorText(CURLE_FAILED_INIT));
    }
    Transfer transfer(curl.get(), output, progress, token);
    SetOptions(curl.get(), transfer, options);

    for (int redirects = 0;; ++redirects) {
        const std::string url = RequestUrl(target);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        transfer.stop = Stop::None;
        transfer.header = ResponseHeader{};
        const long status = Finish(Perform(multi.get(), curl.get(), token), transfer, address);
        if (status == StatusOk) {
            break;
        }
        std::optional<RequestTarget> next = IsRedirect(status) ? RedirectTarget(curl.get(), target) : std::nullopt;
        if (!next) {
            ThrowTransferError(address, fmt::format("HTTP {}", status));
        }
        if (redirects >= MaxRedirects) {
            ThrowTransferError(address, "too many redirects");
        }
        target = std::move(*next);
    }
    // The body is complete; a cancellation that came with its last block still counts.
    token.ThrowIfCancellationRequested();
}

void HttpClient::DownloadFile(const std::string& address, const std::string& path, const ProgressCallback& progress,
                              const CancellationToken& token, const HttpOptions& options) {
    token.ThrowIfCancellationRequested();
    const Uri uri(address);
    const WriteTarget target = PlaceWriteTarget(Path::ToNative(path).string());
    if (target.InPlace) {
        // A device or pipe has nothing to keep: the body goes straight in.
        std::ofstream file = File::Create(path);
        Get(uri, file, progress, token, options);
        file.close();
        if (!file) {
            ThrowTransferError(uri.ToString(), "write failed");
        }
        return;
    }
    // Downloaded whole: the target is replaced only by a complete body.
    const auto notCreated = [&] { return IOException(fmt::format("Could not create file '{}'", path)); };
    if (target.Error != 0) {
        throw notCreated();
    }
    TemporaryFile file(target.Path);
    if (file.Error() != 0) {
        throw notCreated();
    }
    TemporaryFileBuffer buffer(file);
    std::ostream stream(&buffer);
    Get(uri, stream, progress, token, options);
    file.SetMode(target.Mode);
    file.Commit(target.Path, true);
    if (file.Error() != 0) {
        ThrowTransferError(uri.ToString(), "write failed");
    }
}

void HttpClient::Initialize() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string HttpClient::ErrorText(int curlCode) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OPERATION_TIMEDOUT:
        return "timed out";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "host not found";
    case CURLE_COULDNT_CONNECT:
        return "can't connect";
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return "connection lost";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
        return "secure connection failed";
    default:
        return fmt::format("curl error {}: {}", curlCode, curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    }
}

} // namespace Qor::Net
