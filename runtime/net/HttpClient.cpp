#include "runtime/net/HttpClient.h"

#include "runtime/core/Exceptions.h"
#include "runtime/io/File.h"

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

void InitializeCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPointer = std::unique_ptr<CURL, CurlDeleter>;

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string RequestUrl(const RequestTarget& target) {
    return fmt::format("{}://{}:{}{}", target.Secure ? "https" : "http", target.Host, target.Port,
                       target.PathAndQuery);
}

// Why the body callback stopped a transfer.
enum class Stop { None, NotOk, Canceled, WriteFailed, CallbackFailed };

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

// One block of the body (at most BlockSize bytes): checked for cancellation, written, reported.
// The body of any response but 200 is not wanted; the status decides what happens next.
size_t ReceiveBlock(char* data, size_t, size_t count, void* context) {
    Transfer& transfer = *static_cast<Transfer*>(context);
    if (ResponseStatus(transfer.curl) != StatusOk) {
        transfer.stop = Stop::NotOk;
        return 0;
    }
    if (transfer.token.IsCancellationRequested()) {
        transfer.stop = Stop::Canceled;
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
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckCancellation);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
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
    InitializeCurl();
    const CurlPointer curl(curl_easy_init());
    if (!curl) {
        ThrowTransferError(address, ErrorText(CURLE_FAILED_INIT));
    }
    Transfer transfer(curl.get(), output, progress, token);
    SetOptions(curl.get(), transfer, options);

    for (int redirects = 0;; ++redirects) {
        const std::string url = RequestUrl(target);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        transfer.stop = Stop::None;
        const long status = Finish(curl_easy_perform(curl.get()), transfer, address);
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
    std::ofstream file = File::Create(path);
    Get(uri, file, progress, token, options);
    file.close();
    if (!file) {
        ThrowTransferError(uri.ToString(), "write failed");
    }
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
