/*
 * Settles address and digest as a pair, so that a digest from the build settings is not applied to
 * an archive from another address.
 */
#include "engine/upscale/UpscalerSource.h"

#include "runtime/text/String.h"

#ifndef QOR_UPSCALER_URL
#define QOR_UPSCALER_URL ""
#endif
#ifndef QOR_UPSCALER_SHA256
#define QOR_UPSCALER_SHA256 ""
#endif

namespace Qor::Engine::Upscale {

const UpscalerSource& UpscalerSource::Default() {
    static const UpscalerSource source{QOR_UPSCALER_URL, String::ToLowerInvariant(QOR_UPSCALER_SHA256)};
    return source;
}

UpscalerSource UpscalerSource::FromSettings(std::string_view url, std::string_view sha256) {
    if (!sha256.empty()) {
        return UpscalerSource{url.empty() ? Default().url : std::string(url), String::ToLowerInvariant(sha256)};
    }
    if (!url.empty()) {
        // The built-in digest describes the built-in archive, so it is not borrowed here.
        return UpscalerSource{std::string(url), {}};
    }
    return Default();
}

} // namespace Qor::Engine::Upscale
