#include "runtime/core/Exceptions.h"
#include "runtime/process/ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Qor {
namespace {

constexpr const char* Shell = "/bin/sh";

// Lines of one stream, with "<end>" for the end-of-stream call.
class LineLog {
public:
    ProcessRunner::LineCallback Callback() {
        return [this](const std::optional<std::string>& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line ? *line : "<end>");
        };
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

ProcessStartInfo ShellScript(const std::string& script, std::vector<std::string> arguments = {}) {
    ProcessStartInfo info;
    info.FileName = Shell;
    info.ArgumentList = {"-c", script, "sh"};
    info.ArgumentList.insert(info.ArgumentList.end(), arguments.begin(), arguments.end());
    info.RedirectStandardOutput = true;
    info.RedirectStandardError = true;
    info.CreateNoWindow = true;
    return info;
}

// Runs the script to its end and returns its standard-output lines.
std::vector<std::string> OutputOf(const ProcessStartInfo& info, uint32_t* exitCode = nullptr) {
    auto runner = ProcessRunner::Start(info);
    if (!runner) {
        ADD_FAILURE() << "did not start";
        return {};
    }
    LineLog output;
    runner->OnOutput = output.Callback();
    runner->ReadOutput();
    runner->WaitForExit();
    if (exitCode) {
        *exitCode = runner->ExitCode();
    }
    return output.Lines();
}

// Processes of a group that have not ended yet (zombies waiting for their parent do not count).
int LiveProcessesInGroup(pid_t group) {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return -1;
    }
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        if (!std::getline(stat, text)) {
            continue;
        }
        // pid (comm) state ppid pgrp ...; the command name may hold blanks, so start after ")".
        std::istringstream fields(text.substr(text.rfind(')') + 1));
        char state = 0;
        long parent = 0;
        long processGroup = 0;
        if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z' && state != 'X') {
            ++count;
        }
    }
    ::closedir(proc);
    return count;
}

// Ends the child's whole group when a test stops early, so that no process is left behind.
struct KillOnExit {
    ProcessRunner& runner;
    ~KillOnExit() {
        runner.Kill(true);
        runner.WaitFor(-1);
    }
};

TEST(ProcessRunnerTests, SplitsOutputAtEveryKindOfLineBreak) {
    EXPECT_EQ(OutputOf(ShellScript("printf 'a\\r\\nb\\rc\\n\\nd'")),
              (std::vector<std::string>{"a", "b", "c", "", "d", "<end>"}));
    // A CR LF split across two reads is still one break.
    EXPECT_EQ(OutputOf(ShellScript("printf 'x\\r'; sleep 0.2; printf '\\ny\\n'")),
              (std::vector<std::string>{"x", "y", "<end>"}));
    EXPECT_EQ(OutputOf(ShellScript("true")), (std::vector<std::string>{"<end>"}));
}

TEST(ProcessRunnerTests, ReadsBothStreamsOnTheirOwnReaders) {
    auto runner = ProcessRunner::Start(ShellScript("echo out1; echo err1 >&2; echo out2"));
    ASSERT_TRUE(runner);
    LineLog output;
    LineLog errors;
    runner->OnOutput = output.Callback();
    runner->OnError = errors.Callback();
    runner->ReadOutput();
    runner->ReadErrorOutput();
    runner->WaitForExit();
    EXPECT_EQ(output.Lines(), (std::vector<std::string>{"out1", "out2", "<end>"}));
    EXPECT_EQ(errors.Lines(), (std::vector<std::string>{"err1", "<end>"}));
    EXPECT_THROW(runner->ReadOutput(), InvalidOperationException);
}

TEST(ProcessRunnerTests, PassesArgumentsUnchanged) {
    const std::vector<std::string> arguments = {"a b", "say \"hi\"", "trail\\", "", "tab\there", "back\\\\slash"};
    std::vector<std::string> expected;
    for (const std::string& argument : arguments) {
        expected.push_back("[" + argument + "]");
    }
    expected.push_back("<end>");
    EXPECT_EQ(OutputOf(ShellScript("for a; do printf '[%s]\\n' \"$a\"; done", arguments)), expected);
}

TEST(ProcessRunnerTests, UsesWorkingFolderAndParentEnvironment) {
    char folderTemplate[] = "/tmp/qor-process-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(folderTemplate, resolved), nullptr);
    ::setenv("QOR_PROCESS_TEST_VALUE", "seen by the child", 1);
    ProcessStartInfo info = ShellScript("pwd -P; printf '%s\\n' \"$QOR_PROCESS_TEST_VALUE\"");
    info.WorkingDirectory = folderTemplate;
    EXPECT_EQ(OutputOf(info), (std::vector<std::string>{resolved, "seen by the child", "<end>"}));
    ::rmdir(folderTemplate);
}

TEST(ProcessRunnerTests, StartReturnsEmptyWhenTheProcessCannotBeCreated) {
    ProcessStartInfo missing;
    missing.FileName = "/nonexistent/program";
    missing.RedirectStandardOutput = true;
    EXPECT_FALSE(ProcessRunner::Start(missing));

    // No search path: a bare name is looked for in the current folder only.
    ProcessStartInfo bare;
    bare.FileName = "sh";
    EXPECT_FALSE(ProcessRunner::Start(bare));

    ProcessStartInfo badFolder = ShellScript("true");
    badFolder.WorkingDirectory = "/nonexistent/folder";
    EXPECT_FALSE(ProcessRunner::Start(badFolder));
}

TEST(ProcessRunnerTests, RelativeProgramIsTakenFromTheCurrentFolder) {
    char folderTemplate[] = "/tmp/qor-process-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    ASSERT_EQ(::symlink(Shell, (folder + "/tool").c_str()), 0);
    ::mkdir((folder + "/work").c_str(), 0700);
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    ProcessStartInfo info = ShellScript("echo ran");
    info.FileName = "tool";
    info.WorkingDirectory = "work"; // the program is still found from the parent's folder
    const std::vector<std::string> lines = OutputOf(info);
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"ran", "<end>"}));
    ::unlink((folder + "/tool").c_str());
    ::rmdir((folder + "/work").c_str());
    ::rmdir(folder.c_str());
}

TEST(ProcessRunnerTests, ReportsExitCodesOfExitsAndSignals) {
    uint32_t code = 0;
    OutputOf(ShellScript("exit 7"), &code);
    EXPECT_EQ(code, 7u);
    OutputOf(ShellScript("kill -TERM $$"), &code);
    EXPECT_EQ(code, 128u + SIGTERM);
    OutputOf(ShellScript("kill -KILL $$"), &code);
    EXPECT_EQ(code, 128u + SIGKILL);
}

TEST(ProcessRunnerTests, WaitForPollsWaitsAndTimesOut) {
    auto runner = ProcessRunner::Start(ShellScript("sleep 0.3; exit 3"));
    ASSERT_TRUE(runner);
    const KillOnExit guard{*runner};
    EXPECT_FALSE(runner->WaitFor(0));
    EXPECT_FALSE(runner->WaitFor(20));
    EXPECT_FALSE(runner->HasExited());
    EXPECT_TRUE(runner->WaitFor(-1));
    EXPECT_TRUE(runner->HasExited());
    EXPECT_EQ(runner->ExitCode(), 3u);
    EXPECT_TRUE(runner->WaitFor(0));
}

TEST(ProcessRunnerTests, KillGivesItsExitCodeAndDoesNothingOnceEnded) {
    auto running = ProcessRunner::Start(ShellScript("exec sleep 100"));
    ASSERT_TRUE(running);
    const KillOnExit guard{*running};
    running->Kill(false);
    running->WaitForExit();
    EXPECT_EQ(running->ExitCode(), ProcessRunner::KilledExitCode);

    auto ended = ProcessRunner::Start(ShellScript("exit 5"));
    ASSERT_TRUE(ended);
    while (LiveProcessesInGroup(ended->ProcessId()) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended->Kill(true);
    EXPECT_TRUE(ended->HasExited());
    EXPECT_EQ(ended->ExitCode(), 5u);
}

TEST(ProcessRunnerTests, KillOfTheTreeEndsEveryProcessOfTheGroup) {
    auto runner = ProcessRunner::Start(ShellScript("sleep 100 & sleep 100"));
    ASSERT_TRUE(runner);
    const KillOnExit guard{*runner};
    const pid_t group = runner->ProcessId();
    LineLog output;
    runner->OnOutput = output.Callback();
    runner->ReadOutput();
    // Both sleeps run (the shell itself may have become the second one).
    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LiveProcessesInGroup(group) < 2 && std::chrono::steady_clock::now() < started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(LiveProcessesInGroup(group), 2);
    runner->Kill(true);
    // The background sleep held the output pipe: the reader ends only because it died too.
    runner->WaitForExit();
    EXPECT_EQ(runner->ExitCode(), ProcessRunner::KilledExitCode);
    EXPECT_EQ(output.Lines(), (std::vector<std::string>{"<end>"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LiveProcessesInGroup(group) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(LiveProcessesInGroup(group), 0);
}

TEST(ProcessRunnerTests, KillOfTheTreeAfterTheChildEndedEndsWhatIsLeftOfTheGroup) {
    auto runner = ProcessRunner::Start(ShellScript("sleep 100 & exit 4"));
    ASSERT_TRUE(runner);
    const KillOnExit guard{*runner};
    const pid_t group = runner->ProcessId();
    LineLog output;
    runner->OnOutput = output.Callback();
    runner->ReadOutput();
    ASSERT_TRUE(runner->WaitFor(-1));
    EXPECT_EQ(runner->ExitCode(), 4u);
    EXPECT_EQ(LiveProcessesInGroup(group), 1);
    // The background sleep holds the output pipe; without the kill the reader would wait for it.
    runner->Kill(true);
    runner->WaitForExit();
    EXPECT_EQ(runner->ExitCode(), 4u);
    EXPECT_EQ(output.Lines(), (std::vector<std::string>{"<end>"}));
    EXPECT_EQ(LiveProcessesInGroup(group), 0);
}

// Children of this process that have ended and wait to be reaped.
int ZombieChildren() {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string text;
        if (!std::getline(stat, text)) {
            continue;
        }
        std::istringstream fields(text.substr(text.rfind(')') + 1));
        char state = 0;
        long parent = 0;
        if (fields >> state >> parent && parent == ::getpid() && state == 'Z') {
            ++count;
        }
    }
    if (proc) {
        ::closedir(proc);
    }
    return count;
}

// True while the process exists, a zombie included: only reaping removes it.
bool ProcessExists(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(ProcessRunnerTests, DroppedRunnersLeaveNoZombie) {
    std::vector<pid_t> children;
    for (int i = 0; i < 50; ++i) {
        ProcessStartInfo info;
        info.FileName = "/bin/sleep";
        info.ArgumentList = {i % 2 == 0 ? "0.2" : "100"};
        auto runner = ProcessRunner::Start(info);
        ASSERT_TRUE(runner);
        children.push_back(runner->ProcessId());
        if (i % 2 == 1) {
            runner->Kill(i % 4 == 1);
        }
    }
    // The killed children are reaped at once, the others once they end by themselves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto anyLeft = [&] { return std::any_of(children.begin(), children.end(), ProcessExists); };
    while (anyLeft() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(anyLeft());
    EXPECT_EQ(ZombieChildren(), 0);
}

TEST(ProcessRunnerTests, NulCharactersAreRefusedBeforeAnythingStarts) {
    const std::string withNul("abc\0--x", 7);
    ProcessStartInfo argument = ShellScript("exit 0", {withNul});
    ProcessStartInfo program = ShellScript("exit 0");
    program.FileName = std::string(Shell) + std::string("\0x", 2);
    ProcessStartInfo folder = ShellScript("exit 0");
    folder.WorkingDirectory = std::string("/tmp\0/etc", 9);
    for (const ProcessStartInfo& info : {argument, program, folder}) {
        EXPECT_THROW(ProcessRunner::Start(info), ArgumentException);
    }
    EXPECT_EQ(ZombieChildren(), 0);
}

TEST(ProcessRunnerTests, ExceptionOfALineCallableReachesTheOwningThread) {
    // Far more output than a pipe holds: the child must not block once the callable has failed.
    auto runner = ProcessRunner::Start(ShellScript("i=0; while [ $i -lt 20000 ]; do echo line $i; i=$((i+1)); done"));
    ASSERT_TRUE(runner);
    int calls = 0;
    runner->OnOutput = [&calls](const std::optional<std::string>&) {
        ++calls;
        throw std::runtime_error("callable failed");
    };
    runner->ReadOutput();
    EXPECT_THROW(
        {
            try {
                runner->WaitForExit();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "callable failed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runner->ExitCode(), 0u);
}

TEST(ProcessRunnerTests, DestroyingARunnerJoinsItsReaders) {
    LineLog output;
    {
        auto runner = ProcessRunner::Start(ShellScript("sleep 0.1; echo late"));
        ASSERT_TRUE(runner);
        runner->OnOutput = output.Callback();
        runner->ReadOutput();
        runner->WaitFor(-1);
    }
    EXPECT_EQ(output.Lines(), (std::vector<std::string>{"late", "<end>"}));
    // A runner whose reader was never started just releases its pipes.
    auto unread = ProcessRunner::Start(ShellScript("echo unread"));
    ASSERT_TRUE(unread);
    unread->WaitFor(-1);
    unread.reset();
}

TEST(ProcessRunnerTests, CleanupsRunAtExitInOrderUnlessRemoved) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        const int out = fds[1];
        auto write = [out](const char* text) { return [out, text] { (void)!::write(out, text, 1); }; };
        ProcessRunner::CleanupList::Add(write("1"));
        const uint32_t removed = ProcessRunner::CleanupList::Add(write("2"));
        ProcessRunner::CleanupList::Add(write("3"));
        ProcessRunner::CleanupList::Remove(removed);
        ProcessRunner::CleanupList::Remove(9999);
        // A clean-up may remove itself while the list runs.
        uint32_t self = 0;
        self = ProcessRunner::CleanupList::Add([out, &self] {
            ProcessRunner::CleanupList::Remove(self);
            (void)!::write(out, "4", 1);
        });
        std::exit(0);
    }
    ::close(fds[1]);
    std::string received;
    char buffer[16];
    ssize_t count = 0;
    while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<size_t>(count));
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(received, "134");
}

} // namespace
} // namespace Qor
