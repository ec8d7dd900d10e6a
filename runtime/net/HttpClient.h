#pragma once
// A blocking HTTP(S) GET that streams a 200 response's body into an output stream, and a download
// of an address into a file built on it.
//
// Requests go through libcurl with the agent "qor-sdl", certificates always verified, and redirects
// followed only to http and https addresses, never from https down to http (a refused redirect is
// reported by its status, like any other response that is not 200).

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

    // Downloads the address into the file (created or truncated first); a failed download leaves
    // the bytes received so far in the file.
    static void DownloadFile(const std::string& address, const std::string& path, const ProgressCallback& progress,
                             const CancellationToken& token, const HttpOptions& options = {});

    // The detail text of a failed transfer, from libcurl's result code.
    static std::string ErrorText(int curlCode);
};

} // namespace Qor::Net
