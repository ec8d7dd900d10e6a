/*
 * Runs a download check, an asset export or an HD-texture job to its end and gives a process exit
 * code for it. A texture request starts as the option table, becomes an HdOptions, passes a scale
 * check and reaches Game::UpscaleTextures, which adds the upscaler's source from the user's
 * settings. RunHdJob then runs the generator on a second thread while the calling thread prints;
 * the HdProgress object is what the two threads share.
 */
#include "game/flow/OneShotModes.h"

#include "formats/data/QorData.h"
#include "game/flow/Game.h"
#include "game/flow/OptionError.h"
#include "game/run/Settings.h"
#include "game/run/ValueText.h"
#include "game/hdtextures/HdGenerator.h"
#include "game/hdtextures/HdProgress.h"
#include "game/assets/AssetExport.h"
#include "runtime/core/CancellationToken.h"
#include "runtime/core/Console.h"
#include "runtime/core/Environment.h"
#include "runtime/core/Exceptions.h"
#include "runtime/hashing/Sha256.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"
#include "runtime/io/TemporaryFile.h"
#include "runtime/net/HttpClient.h"
#include "runtime/text/NumberParsing.h"
#include "runtime/text/String.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <future>
#include <string_view>

namespace Qor::Game::Flow {

namespace {

// The order must follow UpscaleModel, because ReadModel casts the number found for a name straight
// to that enum.
constexpr std::array<std::string_view, 2> ModelNames = {"General", "Anime"};
// Serves both the check and its error text, so the two cannot disagree.
constexpr std::array<std::int32_t, 2> AllowedScales = {2, 4};
// The name the download test's temporary file is made after, in the temporary folder.
constexpr std::string_view DownloadFileName = "qor-download-test";

Engine::Upscale::UpscaleModel ReadModel(const std::string& value) {
    const auto number = TryParseEnum(value, ModelNames, true);
    if (!number) {
        // ReadOption catches this kind and puts the option's name in front: "--hd-model: Requested
        // value 'x' was not found."
        throw Qor::ArgumentException(fmt::format("Requested value '{}' was not found.", value));
    }
    return static_cast<Engine::Upscale::UpscaleModel>(*number);
}

} // namespace

int RunDownloadTest(const std::string& url) {
    // Made exclusively under a fresh name, so that no other program's file is ever taken over.
    TemporaryFile file(Path::Combine(Path::GetTempPath(), std::string(DownloadFileName)));
    // Checked outside the try block, so a temporary file that cannot be made leaves as an
    // exception instead of becoming exit code 1.
    if (file.Error() != 0) {
        throw Qor::IOException(
            fmt::format("No temporary file in {}: {}", Path::GetTempPath(), std::strerror(file.Error())));
    }
    try {
        Net::HttpClient::DownloadFile(url, file.Name(), {}, CancellationToken());
        // Length and digest are taken from the file on disk, so the test covers the writing as
        // well as the transfer. The stream belongs to the try block and is therefore closed before
        // the temporary file object is destroyed.
        std::ifstream stream = File::OpenRead(file.Name());
        const std::int64_t length = File::GetLength(file.Name());
        const std::string digest = Convert::ToHexString(Security::Sha256::HashStream(stream));
        Console::WriteLine(fmt::format("Downloaded {} bytes, SHA-256 {}", length, digest));
        return 0;
    } catch (const Qor::IOException& failure) {
        Console::Error().WriteLine(fmt::format("Download failed: {}", failure.what()));
        return 1;
    }
}

int RunExportAssets(const Formats::QorData& data, const std::string& folder) {
    // Nothing is caught here: a missing or broken game file ends the program run with its message.
    const std::string summary = Mods::AssetExport::Run(data, folder);
    Console::WriteLine(fmt::format("Exported to {}: {}", folder, summary));
    return 0;
}

HdTextures::HdOptions ReadHdOptions(const OptionTable& table) {
    HdTextures::HdOptions options = HdTextures::HdOptions::Default();
    std::string value;
    if (table.TryGetValue("upscale-textures", value) && !value.empty()) {
        // The defaults are dropped only once a list is given: "3,7" leaves exactly levels 3 and 7,
        // in that order, while the bare option keeps the default levels.
        options.levels.clear();
        for (const std::string& piece : String::Split(value, ',')) {
            options.levels.push_back(ReadOption("upscale-textures", [&] { return Int32::Parse(piece); }));
        }
    }
    if (table.TryGetValue("hd-model", value)) {
        options.model = ReadOption("hd-model", [&] { return ReadModel(value); });
    }
    if (table.TryGetValue("hd-scale", value)) {
        // Only the number's form is tested here; RunUpscaleTextures decides whether the scale is
        // allowed.
        options.scale = ReadOption("hd-scale", [&] { return Int32::Parse(value); });
    }
    return options;
}

int RunUpscaleTextures(const std::shared_ptr<const Formats::QorData>& data, const OptionTable& table) {
    const HdTextures::HdOptions options = ReadHdOptions(table);
    // A scale of 3 parses well but stops here, before the settings are read or a thread is
    // started.
    if (std::find(AllowedScales.begin(), AllowedScales.end(), options.scale) == AllowedScales.end()) {
        Console::Error().WriteLine(fmt::format("--hd-scale: {}", fmt::join(AllowedScales, " or ")));
        return 1;
    }
    return Game::UpscaleTextures(data, options);
}

int RunHdJob(const HdJob& job, std::chrono::nanoseconds poll) {
    HdTextures::HdProgress progress;
    // The launch policy matters: a deferred task would never become ready and the loop below would
    // not end. The progress is declared before the future, whose destructor waits for the thread,
    // so the job cannot outlive it even if printing throws.
    std::future<std::string> task = std::async(std::launch::async, [&job, &progress] { return job(progress); });
    std::string last;
    // The wait ends early when the job finishes. A job shorter than one poll prints no progress,
    // and a text set after the last poll is not shown.
    while (task.wait_for(poll) != std::future_status::ready) {
        std::string text = progress.Text();
        if (text != last) {
            Console::WriteLine(text);
            last = std::move(text);
        }
    }
    try {
        // An exception thrown in the job is rethrown by get() on this thread, which is why the
        // call stands inside the try block.
        Console::WriteLine(fmt::format("HD textures: {}", task.get()));
        return 0;
    } catch (const std::exception& failure) {
        Console::Error().WriteLine(fmt::format("HD textures failed: {}", failure.what()));
        return 1;
    }
}

int Game::UpscaleTextures(const std::shared_ptr<const Formats::QorData>& data, const HdTextures::HdOptions& options) {
    const auto variable = Environment::GetEnvironmentVariable("QOR_USER_DIR");
    // The environment variable takes precedence; the folder is searched for only when it is not
    // set.
    const std::string userFolder = variable ? *variable : FindUserFolder();
    const Flow::Settings settings = Flow::Settings::Load(Flow::Settings::PathIn(userFolder));
    HdTextures::HdOptions request = options;
    // Replaces whatever source the caller's options held, in a copy, so the settings decide where
    // the upscaler comes from.
    request.source = Engine::Upscale::UpscalerSource::FromSettings(settings.UpscalerUrl, settings.UpscalerSha256);
    // Nothing sets the token: the run ends by itself, and the front waits for it.
    return RunHdJob([&data, &userFolder, &request](HdTextures::HdProgress& progress) {
        // Capturing by reference works because RunHdJob returns only after the job's thread has
        // finished.
        return HdTextures::HdGenerator::Run(*data, userFolder, request, progress, CancellationToken());
    });
}

} // namespace Qor::Game::Flow
