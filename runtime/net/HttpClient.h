#pragma once
// A blocking HTTP(S) GET that streams a 200 response's body into an output stream, and a download
// of an address into a file built on it.
//
// Requests go through libcurl with the agent "qor-sdl", certificates always verified, and redirects
// followed only to http and https addresses, never from https down to http (a refused redirect is
// reported by its status, like any other response that is not 200). A response whose header is cut
// off, or that carries two different Content-Length fields, is a lost connection.

#include "runtime/core/CancellationToken.h"
#include "runtime/net/Uri.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace Qor::Net {

// The number of body bytes received so far and the announced content length (0 when none).
using ProgressCallback = std::function<void(int64_t received, int64_t total)>;

// What a request is sent to.
struct RequestTarget {
    std::string Host;
    int32_t Port = 0;
    std::string PathAndQuery;
    bool Secure = false;
};

struct HttpOptions {
    // A file of trusted certificates used in place of the system's; empty: the system's.
    std::string CaFile;
};

class HttpClient {
public:
    static constexpr const char* UserAgent = "qor-sdl";
    static constexpr size_t BlockSize = 65536;
    static constexpr int MaxRedirects = 10;

    // The request target of an http or https address; another scheme throws ArgumentException.
    static RequestTarget CheckScheme(const Uri& uri);

    // Writes the whole body of a 200 response to the stream; throws IOException "{address}: {detail}"
    // otherwise, and OperationCanceledException when the token is cancelled.
    static void Get(const Uri& uri, std::ostream& output, const ProgressCallback& progress,
                    const CancellationToken& token, const HttpOptions& options = {});

    // Downloads the address into the file, written whole: the body goes to a temporary file beside
    // it that replaces the file only when the body is complete, so a failed or cancelled download
    // leaves the old file (or none) where the download was to go. A link is followed as by
    // File::WriteAllBytes; a device or pipe is written in place.
    static void DownloadFile(const std::string& address, const std::string& path, const ProgressCallback& progress,
                             const CancellationToken& token, const HttpOptions& options = {});

    // Sets up the transfer library and its TLS library once per process (every request does it
    // first). A caller that registers an at-exit function which waits for transfers on other
    // threads calls this before, so that the libraries' own clean-up runs after that function.
    static void Initialize();

    // The detail text of a failed transfer, from libcurl's result code.
    static std::string ErrorText(int curlCode);
};

} // namespace Qor::Net
