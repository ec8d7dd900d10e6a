#pragma once
// Runs one external program with its output streams read line by line on reader threads, waits for
// it with a time limit and kills it together with every process it started.
//
// Each child leads a process group of its own, so that killing the whole tree signals that group.
// Arguments reach the child's argv unchanged; the program file is never looked up on a search path.
// The ended child is reaped only when its runner goes, so its process id and group stay its own.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <csignal>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Qor {

struct ProcessStartInfo {
    std::string FileName; // the program file; a relative path is taken from the current folder
    std::vector<std::string> ArgumentList;
    std::string WorkingDirectory; // empty: the parent's
    bool RedirectStandardOutput = false;
    bool RedirectStandardError = false;
    bool CreateNoWindow = false; // a child never gets a window of its own here
};

class ProcessRunner {
public:
    // Receives each line without its line break, and once an empty value when the stream ends.
    using LineCallback = std::function<void(const std::optional<std::string>&)>;

    // The exit code of a child ended by Kill; a child ended by another signal reports 128 + signal.
    static constexpr uint32_t KilledExitCode = 0xFFFFFFFFu;

    LineCallback OnOutput;
    LineCallback OnError;

    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // A runner whose child is running, or empty when a pipe or the process cannot be created.
    // ArgumentException, before anything starts, when the program name, an argument or the
    // working folder holds a NUL character.
    static std::unique_ptr<ProcessRunner> Start(const ProcessStartInfo& info);

    // Start the reader of standard output or standard error; set the callable first.
    void ReadOutput();
    void ReadErrorOutput();

    // True when the child has ended within the time; a negative time waits without limit.
    bool WaitFor(int32_t milliseconds);

    // Waits for the child, then joins both readers; rethrows the first exception a line callable threw.
    void WaitForExit();

    // Ends the child (or its whole process group) without waiting. Once the child has ended, only
    // the whole-tree kill does something: it ends what is left of the group.
    void Kill(bool wholeTree);

    // Joins the readers and releases the pipes; rethrows the first exception a line callable threw.
    // The destructor closes and reaps the child: at once when it has ended or was killed, and when
    // it still runs, on a thread of its own once it ends, so that no zombie is left.
    void Close();

    bool HasExited() const { return m_hasExited; }
    uint32_t ExitCode() const { return m_exitCode; }
    pid_t ProcessId() const { return m_pid; }

    // Clean-ups that run when the program exits, in the order they were added.
    class CleanupList {
    public:
        static uint32_t Add(std::function<void()> cleanup);
        static void Remove(uint32_t id);

    private:
        struct State {
            std::mutex mutex;
            std::map<uint32_t, std::function<void()>> cleanups;
            uint32_t nextId = 1;
            bool runAtExitRegistered = false;
        };
        static State& Instance();
        static void RunAll();
    };

private:
    class Reader {
    public:
        void Start(int fd, LineCallback callback);
        void Join();
        std::exception_ptr TakeError();
        ~Reader();

    private:
        void Run(int fd, LineCallback callback);
        std::thread m_thread;
        std::exception_ptr m_error;
    };

    ProcessRunner() = default;
    void RecordStatus(const siginfo_t& info);
    void Reap() noexcept;
    void StartReader(Reader& reader, int& fd, const LineCallback& callback);
    void JoinReaders();
    void CloseQuietly() noexcept;

    pid_t m_pid = -1;
    int m_outputFd = -1;
    int m_errorFd = -1;
    bool m_outputStarted = false;
    bool m_errorStarted = false;
    Reader m_outputReader;
    Reader m_errorReader;
    bool m_killRequested = false;
    bool m_hasExited = false;
    bool m_reaped = false;
    uint32_t m_exitCode = 0;
};

} // namespace Qor
