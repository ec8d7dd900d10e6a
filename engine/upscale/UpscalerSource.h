#pragma once
// Where the upscaler's release archive comes from and the digest it must have.

#include <string>
#include <string_view>

namespace Qor::Engine::Upscale {

struct UpscalerSource {
    // An http or https address, a file URI, or a plain local path.
    std::string url;
    // The archive's SHA-256 as 64 lower-case hex digits; empty when none is known, which makes
    // the install refuse the source.
    std::string sha256;

    bool operator==(const UpscalerSource&) const = default;

    // The built-in source: two build settings (QOR_UPSCALER_URL, QOR_UPSCALER_SHA256).
    static const UpscalerSource& Default();

    // The source the settings upscaler_url and upscaler_sha256 choose: a given digest (lowered,
    // not trimmed) goes with the given address or, when that is empty, the built-in one; an
    // address without a digest stays without one; both empty give the built-in source.
    static UpscalerSource FromSettings(std::string_view url, std::string_view sha256);
};

} // namespace Qor::Engine::Upscale
