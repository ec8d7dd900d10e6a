#pragma once
// Runs a write in a child process whose files may not grow beyond a limit, so that the write
// fails part of the way through, as on a full disk.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Qor::Tests {

// The write's result in the child: true when it reported success.
inline bool WriteUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& write) {
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (child == 0) {
        // Without this the first write beyond the limit kills the process instead of failing.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::_exit(write() ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child did not end normally";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Qor::Tests
