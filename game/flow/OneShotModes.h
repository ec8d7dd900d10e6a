#pragma once
// The program's one-job modes, which run instead of the game and end it: the download test, the
// HD-textures job and the asset export. Each prints its own result and gives the exit code.

#include "game/flow/GameOptions.h"
#include "game/hdtextures/HdOptions.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace Qor::Formats {
class QorData;
}
namespace Qor::Game::HdTextures {
class HdProgress;
}

namespace Qor::Game::Flow {

// Downloads the address into a fresh temporary file and prints its length and SHA-256; 0 when it
// arrived, 1 after "Download failed: {}" for an I/O failure. The file is never left behind.
int RunDownloadTest(const std::string& url);

// The export of the textures, images and models for mod makers into the folder: prints
// "Exported to {}: {}" with the folder and the export's summary and gives 0. The export's
// exceptions pass out.
int RunExportAssets(const Formats::QorData& data, const std::string& folder);

// The HD-textures request of the option table: the level list of upscale-textures (the default
// levels when empty), hd-model and hd-scale over the defaults. A piece of the list or a scale that
// is no integer throws FormatException, a model that is neither a name nor an integer
// ArgumentException.
HdTextures::HdOptions ReadHdOptions(const OptionTable& table);

// Checks the request's scale ("--hd-scale: 2 or 4" and 1 otherwise) and runs the HD-textures job
// of the user folder with it.
int RunUpscaleTextures(const std::shared_ptr<const Formats::QorData>& data, const OptionTable& table);

// A run of the HD-textures generator: fills the progress as it goes and returns its summary.
using HdJob = std::function<std::string(HdTextures::HdProgress& progress)>;

// Runs the job on its own thread and waits for it, printing the progress text every poll when it
// changed; 0 after "HD textures: {}" with the summary, 1 after "HD textures failed: {}".
int RunHdJob(const HdJob& job, std::chrono::nanoseconds poll = std::chrono::seconds(1));

} // namespace Qor::Game::Flow
