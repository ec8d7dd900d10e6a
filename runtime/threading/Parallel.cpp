#include "runtime/threading/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace Qor::Threading {

namespace {

// The state one loop shares between its workers. The index counter is 64 bits wide so that the
// workers' last fetches past the end cannot wrap around even when the range ends at the
// largest 32-bit index.
class Loop {
public:
    Loop(std::int32_t from, std::int32_t to, const Parallel::Body& body) : next_(from), end_(to), body_(body) {}

    // Takes indexes until none is left or a body has failed.
    void Work() {
        for (;;) {
            const std::int64_t index = next_.fetch_add(1);
            if (index >= end_) {
                return;
            }
            try {
                body_(static_cast<std::int32_t>(index));
            } catch (...) {
                Fail(std::current_exception());
            }
        }
    }

    // Makes every worker's next fetch its last.
    void Stop() { next_.exchange(end_); }

    void RethrowFirstFailure() const {
        if (firstFailure_) {
            std::rethrow_exception(firstFailure_);
        }
    }

private:
    void Fail(std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        if (!firstFailure_) {
            firstFailure_ = std::move(failure);
        }
        Stop();
    }

    std::atomic<std::int64_t> next_;
    const std::int64_t end_;
    const Parallel::Body& body_;
    std::mutex mutex_;
    std::exception_ptr firstFailure_;
};

void JoinAll(std::vector<std::thread>& threads) {
    for (std::thread& t : threads) {
        t.join();
    }
}

} // namespace

void Parallel::For(std::int32_t from, std::int32_t to, const Body& body) {
    if (from >= to) {
        return;
    }
    const std::int64_t count = std::int64_t{to} - from;
    const auto workers = static_cast<int>(std::min<std::int64_t>(count, ProcessorCount()));
    Loop loop(from, to, body);
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<std::size_t>(workers - 1));
        for (int i = 1; i < workers; ++i) {
            threads.emplace_back([&loop] { loop.Work(); });
        }
    } catch (...) {
        // A thread could not be started: stop those that were and report the failure.
        loop.Stop();
        JoinAll(threads);
        throw;
    }
    loop.Work();
    JoinAll(threads);
    loop.RethrowFirstFailure();
}

int Parallel::ProcessorCount() {
    // The mask grows until it can hold every processor of the machine.
    for (int size = 1024; size <= (1 << 20); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr) {
            return 1;
        }
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
        const bool tooSmall = result != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (!tooSmall) {
            return count > 0 ? count : 1;
        }
    }
    return 1;
}

} // namespace Qor::Threading
