#include "game/hdtextures/HdJob.h"

#include "formats/data/QorData.h"
#include "game/hdtextures/HdGenerator.h"
#include "runtime/core/CancellationToken.h"
#include "runtime/core/Console.h"
#include "runtime/core/Exceptions.h"
#include "runtime/process/ProcessRunner.h"

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace Qor::Game::HdTextures {
namespace {

constexpr const char* FailedLine = "HD textures failed: {}";

// The job threads of the process. Made once and never destroyed, so that the at-exit hook finds
// it whatever else is gone; the hook is registered after the statics a run uses are built, so it
// runs before they are destroyed.
class JobThreads {
public:
    static JobThreads& Instance() {
        static JobThreads* threads = new JobThreads();
        return *threads;
    }

    // Starts the body on a new thread that is remembered with the job's cancel flag.
    void Start(std::shared_ptr<std::atomic<bool>> cancel, std::function<void()> body) {
        std::lock_guard lock(m_mutex);
        RegisterExitHook();
        ReapEnded();
        Running& running = m_running.emplace_back();
        running.cancel = std::move(cancel);
        running.ended = std::make_shared<std::atomic<bool>>(false);
        try {
            running.thread = std::thread([body = std::move(body), ended = running.ended] {
                body();
                ended->store(true);
            });
        } catch (...) {
            m_running.pop_back();
            throw;
        }
    }

    void JoinAll(bool cancel) {
        std::list<Running> taken;
        {
            std::lock_guard lock(m_mutex);
            if (cancel) {
                for (Running& running : m_running) {
                    running.cancel->exchange(true);
                }
            }
            taken.swap(m_running);
        }
        for (Running& running : taken) {
            running.thread.join();
        }
    }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // Joins the threads that have ended, so that finished jobs do not pile up.
    void ReapEnded() {
        for (auto it = m_running.begin(); it != m_running.end();) {
            if (it->ended->load()) {
                it->thread.join();
                it = m_running.erase(it);
            } else {
                ++it;
            }
        }
    }

    void RegisterExitHook() {
        if (m_hookRegistered) {
            return;
        }
        // The tool's clean-up list is built (and its own hook registered) first, so that it
        // outlives every job that this hook waits for.
        ProcessRunner::CleanupList::Remove(ProcessRunner::CleanupList::Add([] {}));
        Console::Error();
        if (std::atexit([] { HdJob::StopAll(); }) == 0) {
            m_hookRegistered = true;
        }
    }

    std::mutex m_mutex;
    std::list<Running> m_running;
    bool m_hookRegistered = false;
};

std::string FirstLine(std::string_view message) {
    const std::size_t end = message.find('\n');
    return std::string(end == std::string_view::npos ? message : message.substr(0, end));
}

} // namespace

HdJob::HdJob(std::shared_ptr<HdProgress> progress, std::shared_ptr<std::atomic<bool>> cancel)
    : progress(std::move(progress)), cancel(std::move(cancel)) {}

std::shared_ptr<HdJob> HdJob::Start(std::shared_ptr<const Formats::QorData> data, std::string userFolder,
                                    HdOptions options) {
    auto job = std::make_shared<HdJob>(std::make_shared<HdProgress>(), std::make_shared<std::atomic<bool>>(false));
    JobThreads::Instance().Start(job->cancel, [job, data = std::move(data), userFolder = std::move(userFolder),
                                               options = std::move(options)] {
        RunThread(job, data, userFolder, options);
    });
    return job;
}

void HdJob::RunThread(const std::shared_ptr<HdJob>& job, const std::shared_ptr<const Formats::QorData>& data,
                      const std::string& userFolder, const HdOptions& options) {
    const CancellationToken token(job->cancel);
    try {
        HdGenerator::Run(*data, userFolder, options, *job->progress, token);
    } catch (const OperationCanceledException&) {
        job->progress->Set(HdPhase::Cancelled, 0, 0);
    } catch (const std::exception& failure) {
        Console::Error().WriteLine(fmt::format(FailedLine, failure.what()));
        job->progress->Set(HdPhase::Failed, 0, 0, FirstLine(failure.what()));
    }
}

void HdJob::WaitAll() { JobThreads::Instance().JoinAll(false); }

void HdJob::StopAll() { JobThreads::Instance().JoinAll(true); }

} // namespace Qor::Game::HdTextures
