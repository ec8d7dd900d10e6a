// Starts an HD textures job and returns from main while the upscaler still runs, as a program
// does that ends with a job in the background.
//
// Usage: qor_hdjob_exit DATA_FOLDER USER_FOLDER UPSCALER_URL UPSCALER_SHA256
//
// Returns 0 once the tool's first start is recorded (stand-in-starts.txt in the tool folder),
// 2 for a wrong command line, 3 when the tool has not started within 60 seconds.

#include "formats/data/QorData.h"
#include "game/hdtextures/HdGenerator.h"
#include "game/hdtextures/HdJob.h"
#include "runtime/io/File.h"
#include "runtime/io/Path.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: qor_hdjob_exit DATA USER URL SHA256\n");
        return 2;
    }
    using namespace Qor::Game::HdTextures;
    HdOptions options = HdOptions::Default();
    options.levels = {3};
    options.source = {argv[3], argv[4]};
    const std::string starts = Qor::Path::Combine(HdGenerator::ToolFolder(argv[2]), "stand-in-starts.txt");
    const std::shared_ptr<HdJob> job =
        HdJob::Start(std::make_shared<const Qor::Formats::QorData>(argv[1]), argv[2], options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Qor::File::Exists(starts)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return 3;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
