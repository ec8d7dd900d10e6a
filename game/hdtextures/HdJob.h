#pragma once
// An HD textures run in the background: the generator runs on a thread of its own while the
// options page reads the shared progress every frame and sets the shared cancel flag when the
// user leaves. The page never waits for the thread; the process does, before it ends: every job
// still running is cancelled and waited for by the game's teardown or, for any other way out, by
// an at-exit hook, so that no job thread runs while static objects are destroyed.

#include "game/hdtextures/HdOptions.h"
#include "game/hdtextures/HdProgress.h"

#include <atomic>
#include <memory>
#include <string>

namespace Qor::Formats {
class QorData;
}

namespace Qor::Game::HdTextures {

class HdJob {
public:
    HdJob(std::shared_ptr<HdProgress> progress, std::shared_ptr<std::atomic<bool>> cancel);

    // The run's phase and counts; ends in Done, Failed or Cancelled.
    std::shared_ptr<HdProgress> progress;
    // The request to stop: store true (an atomic exchange); a finished job ignores it.
    std::shared_ptr<std::atomic<bool>> cancel;

    // Starts a run of the generator over the data and the user folder on a new thread and returns
    // the job at once. The thread holds its own shares and copies. When no thread can be started,
    // the thread library's std::system_error leaves.
    static std::shared_ptr<HdJob> Start(std::shared_ptr<const Formats::QorData> data, std::string userFolder,
                                        HdOptions options);

    // The thread's body: runs the generator with a token sharing the job's flag; a cancelled run
    // ends in Cancelled, any other failure writes "HD textures failed: {}" to the error writer and
    // ends in Failed with the message's first line.
    static void RunThread(const std::shared_ptr<HdJob>& job, const std::shared_ptr<const Formats::QorData>& data,
                          const std::string& userFolder, const HdOptions& options);

    // Waits until the thread of every job started so far has ended.
    static void WaitAll();
    // Sets the cancel flag of every job whose thread still runs, then waits for them all.
    static void StopAll();
};

} // namespace Qor::Game::HdTextures
