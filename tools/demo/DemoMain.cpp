// qor-demo-data DIR [--seed=N]: writes the demo campaign's data folder into DIR.

#include "tools/demo/DemoCampaign.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view Usage = "Usage: qor-demo-data DIR [--seed=N]\n";

// Accepts decimal digits only: a sign, a space or an empty text fails. seed is set only on
// success, so a failed parse leaves the caller's value as it was.
bool ParseSeed(std::string_view text, std::uint64_t& seed) {
    if (text.empty()) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        // The bound is tested before multiplying, so value * 10 + 9 always fits in 64 bits. The
        // largest seed accepted is 18446744073709551609.
        if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    seed = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Qor::Demo::CampaignOptions options;
    options.FontFolder = QOR_DEMO_FONT_FOLDER;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // This test has to come before the one for a leading dash, which would otherwise reject
        // the seed as unknown. If the option is repeated, the last one counts.
        if (argument.starts_with("--seed=")) {
            if (!ParseSeed(argument.substr(7), options.Seed)) {
                fmt::print(stderr, "--seed={}: not a whole number\n{}", argument.substr(7), Usage);
                return 2;
            }
        } else if (argument.starts_with("-") || !options.Folder.empty()) {
            fmt::print(stderr, "Unknown argument {}\n{}", argument, Usage);
            return 2;
        } else {
            options.Folder = argument;
        }
    }
    // Also catches an empty DIR argument. Usage errors end with 2, a failed write with 1.
    if (options.Folder.empty()) {
        fmt::print(stderr, "{}", Usage);
        return 2;
    }
    options.Progress = [](const std::string& line) {
        fmt::print("{}\n", line);
        // Without the flush, progress lines could sit in the buffer until the end when the output
        // goes to a pipe or a file.
        std::fflush(stdout);
    };
    const auto start = std::chrono::steady_clock::now();
    try {
        const Qor::Demo::CampaignReport report = Qor::Demo::WriteCampaign(options);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        fmt::print("Demo campaign in {}: {} files, {:.1f} MB, {:.1f} s\n", options.Folder, report.Files,
                   static_cast<double>(report.Bytes) / 1e6, static_cast<double>(ms.count()) / 1000);
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}\n", error.what());
        return 1;
    }
    return 0;
}
