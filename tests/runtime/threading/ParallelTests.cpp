/*
 * Tests how Parallel::For spreads a half-open index range over threads, and how failures in a body
 * reach the caller. AffinityLimit narrows the processors so that the number of workers is known,
 * Gathering forces bodies to overlap, and ThreadRecorder collects the threads that ran them.
 * WorkersOf combines the last two to count workers reliably, because without the forced overlap
 * one fast thread could take every index. A limit must be in place before the loop under test
 * starts and must outlive it.
 */
#include "runtime/threading/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <sched.h>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Qor::Threading {
namespace {

using namespace std::chrono_literals;

// Restricts the calling thread to the first `count` processors of its current affinity mask
// and restores the mask on destruction.
class AffinityLimit {
public:
    // With a mask of processors 2, 5 and 7, a count of 2 selects 2 and 5. A count of 4 finds only
    // three, so nothing is changed and Applied() stays false.
    explicit AffinityLimit(int count) {
        // Cleared first so that a failed query leaves an empty mask; no processor is then taken
        // and the limit is not applied.
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof(saved_), &saved_);
        cpu_set_t limited;
        CPU_ZERO(&limited);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &limited);
                ++taken;
            }
        }
        applied_ = taken == count && sched_setaffinity(0, sizeof(limited), &limited) == 0;
    }
    // Restores only what was really changed. It also runs when a test leaves early through a skip
    // or a failed assertion.
    ~AffinityLimit() {
        if (applied_) {
            sched_setaffinity(0, sizeof(saved_), &saved_);
        }
    }
    bool Applied() const { return applied_; }

private:
    cpu_set_t saved_;
    bool applied_ = false;
};

// Must stand directly in a test body: the skip returns from the enclosing function, and the
// declared object has to live until the end of the enclosing scope to keep the limit active.
#define LIMIT_PROCESSORS(name, count)                                                  \
    AffinityLimit name(count);                                                         \
    if (!name.Applied()) {                                                             \
        GTEST_SKIP() << "cannot restrict this process to " << (count) << " processors"; \
    }

// Holds every body until `expected` of them run at the same time, then lets all go. Bodies
// after the first `expected` pass straight through. Returns false after a long wait, so a
// loop with too few workers fails instead of hanging.
class Gathering {
public:
    explicit Gathering(int expected) : expected_(expected) {}

    bool Arrive() {
        std::unique_lock lock(mutex_);
        // With 2 expected, the first arrival counts 1 and waits; the second counts 2, wakes it,
        // and both return true. The count never goes down, so the gate stays open.
        if (++arrived_ >= expected_) {
            released_.notify_all();
            return true;
        }
        // The predicate guards against spurious wake-ups, and its last value is the result, so
        // false means the time ran out before enough bodies arrived.
        return released_.wait_for(lock, 30s, [this] { return arrived_ >= expected_; });
    }

private:
    const int expected_;
    int arrived_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
};

// Collects distinct thread ids; the lock is needed because bodies insert concurrently and std::set
// does not allow that unguarded.
class ThreadRecorder {
public:
    void Record() {
        const std::lock_guard lock(mutex_);
        ids_.insert(std::this_thread::get_id());
    }
    // Returns a copy made under the lock, so the caller can read it without holding the mutex.
    std::set<std::thread::id> Ids() {
        const std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    std::mutex mutex_;
    std::set<std::thread::id> ids_;
};

TEST(ParallelTests, AnEmptyOrReversedRangeCallsNothing) {
    int calls = 0;
    Parallel::For(5, 5, [&](std::int32_t) { ++calls; });
    Parallel::For(5, -3, [&](std::int32_t) { ++calls; });
    // An empty body is accepted here because there is no index to call it for; with a non-empty
    // range it throws, as the last test shows.
    Parallel::For(5, 5, Parallel::Body{});
    EXPECT_EQ(calls, 0);
}

TEST(ParallelTests, ASingleIndexRunsOnTheCallingThread) {
    // Plain vectors are enough, since the only call is expected on this thread.
    std::vector<std::thread::id> threads;
    std::vector<std::int32_t> indexes;
    Parallel::For(-7, -6, [&](std::int32_t i) {
        threads.push_back(std::this_thread::get_id());
        indexes.push_back(i);
    });
    EXPECT_EQ(indexes, std::vector<std::int32_t>{-7});
    EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST(ParallelTests, EveryIndexRunsExactlyOnce) {
    constexpr std::int32_t from = -500;
    constexpr std::int32_t to = 1500;
    std::vector<std::atomic<int>> calls(to - from);
    ThreadRecorder threads;
    Parallel::For(from, to, [&](std::int32_t i) {
        // Shifts the index to a slot from 0: -500 uses slot 0 and 1499 uses slot 1999.
        calls[static_cast<std::size_t>(i - from)].fetch_add(1);
        threads.Record();
    });
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].load(), 1) << "index " << static_cast<std::int64_t>(i) + from;
    }
    // Only an upper bound holds, because quick workers may finish the range before others get an
    // index.
    EXPECT_LE(threads.Ids().size(), static_cast<std::size_t>(Parallel::ProcessorCount()));
}

TEST(ParallelTests, TheRangeCanEndAtTheLargestIndex) {
    constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
    std::atomic<int> calls{0};
    std::atomic<std::int64_t> sum{0};
    // The end is exclusive, so the last index is the maximum minus 1. A 32-bit counter stepping
    // past the end would overflow here. The distances to the end run from 40 down to 1 and sum to
    // 820.
    Parallel::For(last - 40, last, [&](std::int32_t i) {
        calls.fetch_add(1);
        sum.fetch_add(std::int64_t{last} - i);
    });
    EXPECT_EQ(calls.load(), 40);
    EXPECT_EQ(sum.load(), 40 * 41 / 2);
}

// Runs a loop whose first bodies wait for each other, so it shows how many workers run at once.
std::set<std::thread::id> WorkersOf(std::int32_t count, int expected) {
    Gathering gathering(expected);
    ThreadRecorder threads;
    std::atomic<int> calls{0};
    std::atomic<bool> allGathered{true};
    Parallel::For(0, count, [&](std::int32_t) {
        threads.Record();
        // fetch_add returns the count before this call, so exactly the first `expected` calls wait
        // at the gate and later ones skip it.
        if (calls.fetch_add(1) < expected && !gathering.Arrive()) {
            allGathered = false;
        }
    });
    EXPECT_TRUE(allGathered.load()) << "fewer than " << expected << " bodies ran at once";
    EXPECT_EQ(calls.load(), count);
    return threads.Ids();
}

TEST(ParallelTests, OneWorkerPerProcessorTheCallerIncluded) {
    const int processors = Parallel::ProcessorCount();
    // Each waiting body occupies one worker, so the gate opens only if that many threads run at
    // once. The minimum covers machines with more processors than the 1000 indexes.
    const std::set<std::thread::id> workers = WorkersOf(1000, std::min(1000, processors));
    EXPECT_EQ(workers.size(), static_cast<std::size_t>(std::min(1000, processors)));
    EXPECT_TRUE(workers.contains(std::this_thread::get_id()));
}

TEST(ParallelTests, TheWorkerCountFollowsTheAffinityMask) {
    {
        // The block ends this limit and restores the full mask before the next one is taken.
        LIMIT_PROCESSORS(limit, 2);
        EXPECT_EQ(Parallel::ProcessorCount(), 2);
        EXPECT_EQ(WorkersOf(1000, 2).size(), 2u);
    }
    {
        LIMIT_PROCESSORS(limit, 1);
        EXPECT_EQ(Parallel::ProcessorCount(), 1);
        const std::set<std::thread::id> workers = WorkersOf(100, 1);
        EXPECT_EQ(workers, std::set<std::thread::id>{std::this_thread::get_id()});
    }
}

TEST(ParallelTests, FewerIndexesThanProcessorsStartOneWorkerPerIndex) {
    // With fewer processors, three bodies could not overlap and the gate would wait until it timed
    // out.
    if (Parallel::ProcessorCount() < 3) {
        GTEST_SKIP() << "needs at least 3 processors";
    }
    EXPECT_EQ(WorkersOf(3, 3).size(), 3u);
}

TEST(ParallelTests, AfterAFailureNoFurtherIndexIsTaken) {
    // One processor leaves the caller as the sole worker, which makes the order fixed and the
    // unguarded vector valid.
    LIMIT_PROCESSORS(limit, 1);
    std::vector<std::int32_t> called;
    try {
        Parallel::For(0, 10, [&](std::int32_t i) {
            called.push_back(i);
            if (i == 3) {
                throw std::runtime_error("index 3");
            }
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "index 3");
    }
    EXPECT_EQ(called, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(ParallelTests, TheFailureIsRethrownAfterEveryRunningBodyHasFinished) {
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::vector<std::atomic<int>> calls(100000);
    int finishedAtCatch = -1;
    try {
        Parallel::For(0, 100000, [&](std::int32_t i) {
            started.fetch_add(1);
            calls[static_cast<std::size_t>(i)].fetch_add(1);
            if (i == 50) {
                // The failing body counts itself before throwing; otherwise the two totals would
                // differ by one even when all bodies are done.
                finished.fetch_add(1);
                throw std::invalid_argument("fifty");
            }
            // Slows the loop so that the failure at index 50 takes effect long before the range is
            // used up.
            std::this_thread::sleep_for(20us);
            finished.fetch_add(1);
        });
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "fifty");
        // Read at once in the handler: a body still running now would be counted as started but
        // not as finished.
        finishedAtCatch = finished.load();
    }
    EXPECT_EQ(finishedAtCatch, started.load());
    EXPECT_LT(started.load(), 100000);
    // Indexes skipped after the failure have 0 calls, so the check is for at most one.
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& c) { return c.load() <= 1; }));
}

TEST(ParallelTests, OfTwoFailuresExactlyOneReachesTheCaller) {
    LIMIT_PROCESSORS(limit, 2);
    Gathering bothRunning(2);
    std::atomic<int> thrown{0};
    std::string message;
    try {
        Parallel::For(0, 2, [&](std::int32_t i) {
            // Both bodies must be running before either throws; otherwise the first failure could
            // keep the second index from being taken, and only one would throw.
            bothRunning.Arrive();
            thrown.fetch_add(1);
            throw std::runtime_error("body " + std::to_string(i));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    EXPECT_EQ(thrown.load(), 2);
    // Either body may fail first, so both messages are valid.
    EXPECT_TRUE(message == "body 0" || message == "body 1") << message;
}

TEST(ParallelTests, AnEmptyBodyThrowsBadFunctionCall) {
    EXPECT_THROW(Parallel::For(0, 1000, Parallel::Body{}), std::bad_function_call);
}

} // namespace
} // namespace Qor::Threading
