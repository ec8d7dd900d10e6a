#include "runtime/process/ProcessRunner.h"

#include "runtime/core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Qor {
namespace {

constexpr size_t ReadBlockSize = 4096;
constexpr auto PollInterval = std::chrono::milliseconds(2);
constexpr const char* NulInText = "The program name, an argument or the working folder holds a NUL character.";

bool HoldsNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// A NUL would end the text where the system reads it: the child would get a shorter argument.
void RefuseNulCharacters(const ProcessStartInfo& info) {
    if (HoldsNul(info.FileName) || HoldsNul(info.WorkingDirectory) ||
        std::any_of(info.ArgumentList.begin(), info.ArgumentList.end(), HoldsNul)) {
        throw ArgumentException(NulInText);
    }
}

// Waits for a child on a thread of its own, so that a child still running when its runner goes
// leaves no zombie behind once it ends.
void ReapLater(pid_t pid) noexcept {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to be had: the child is reaped when this process ends.
    }
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Splits a byte stream into lines: CR LF, a lone CR and a lone LF each end one line, also when CR
// and LF arrive in different blocks. Bytes are passed through without decoding.
class LineSplitter {
public:
    template <typename Deliver> void Feed(const char* data, size_t size, Deliver&& deliver) {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n' && m_lastWasCarriageReturn) {
                m_lastWasCarriageReturn = false;
                continue;
            }
            m_lastWasCarriageReturn = c == '\r';
            if (c == '\r' || c == '\n') {
                deliver(m_line);
                m_line.clear();
            } else {
                m_line += c;
            }
        }
    }
    template <typename Deliver> void Finish(Deliver&& deliver) {
        if (!m_line.empty()) {
            deliver(m_line);
            m_line.clear();
        }
    }

private:
    std::string m_line;
    bool m_lastWasCarriageReturn = false;
};

// The pipes of one redirected stream: the parent reads, the child writes.
struct Pipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read = fds[0];
        write = fds[1];
        return true;
    }
    void Close() {
        CloseFd(read);
        CloseFd(write);
    }
};

std::string AbsoluteProgramPath(const std::string& fileName) {
    if (fileName.empty() || fileName.front() == '/') {
        return fileName;
    }
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return fileName;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data()) + "/" + fileName;
}

// Spawn attributes and file actions, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        m_attributesReady = ::posix_spawnattr_init(&m_attributes) == 0;
        m_actionsReady = ::posix_spawn_file_actions_init(&m_actions) == 0;
    }
    ~SpawnSetup() {
        if (m_attributesReady) {
            ::posix_spawnattr_destroy(&m_attributes);
        }
        if (m_actionsReady) {
            ::posix_spawn_file_actions_destroy(&m_actions);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // A new process group led by the child, default signal handling and an empty signal mask.
    bool Prepare(const ProcessStartInfo& info, const Pipe& output, const Pipe& error) {
        if (!m_attributesReady || !m_actionsReady) {
            return false;
        }
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        bool ok = ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                                   POSIX_SPAWN_SETSIGDEF) == 0 &&
                  ::posix_spawnattr_setpgroup(&m_attributes, 0) == 0 &&
                  ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
                  ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0;
        if (ok && output.write >= 0) {
            ok = ::posix_spawn_file_actions_adddup2(&m_actions, output.write, STDOUT_FILENO) == 0;
        }
        if (ok && error.write >= 0) {
            ok = ::posix_spawn_file_actions_adddup2(&m_actions, error.write, STDERR_FILENO) == 0;
        }
        if (ok && !info.WorkingDirectory.empty()) {
            ok = ::posix_spawn_file_actions_addchdir_np(&m_actions, info.WorkingDirectory.c_str()) == 0;
        }
        return ok;
    }

    const posix_spawnattr_t* Attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes{};
    posix_spawn_file_actions_t m_actions{};
    bool m_attributesReady = false;
    bool m_actionsReady = false;
};

std::optional<pid_t> Spawn(const ProcessStartInfo& info, const Pipe& output, const Pipe& error) {
    SpawnSetup setup;
    if (!setup.Prepare(info, output, error)) {
        return std::nullopt;
    }
    const std::string program = AbsoluteProgramPath(info.FileName);
    std::vector<char*> argv;
    argv.reserve(info.ArgumentList.size() + 2);
    argv.push_back(const_cast<char*>(info.FileName.c_str()));
    for (const std::string& argument : info.ArgumentList) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ) != 0) {
        return std::nullopt;
    }
    return pid;
}

} // namespace

// ---- Start ----

std::unique_ptr<ProcessRunner> ProcessRunner::Start(const ProcessStartInfo& info) {
    RefuseNulCharacters(info);
    Pipe output;
    Pipe error;
    if ((info.RedirectStandardOutput && !output.Open()) || (info.RedirectStandardError && !error.Open())) {
        output.Close();
        error.Close();
        return nullptr;
    }
    const std::optional<pid_t> pid = Spawn(info, output, error);
    // The child holds its own copies of the write ends: the read ends see the stream's end once
    // the child and everything it started have closed them.
    CloseFd(output.write);
    CloseFd(error.write);
    if (!pid) {
        output.Close();
        error.Close();
        return nullptr;
    }
    std::unique_ptr<ProcessRunner> runner(new ProcessRunner());
    runner->m_pid = *pid;
    runner->m_outputFd = output.read;
    runner->m_errorFd = error.read;
    return runner;
}

// ---- Readers ----

void ProcessRunner::Reader::Start(int fd, LineCallback callback) {
    m_thread = std::thread([this, fd, callback = std::move(callback)]() mutable { Run(fd, std::move(callback)); });
}

void ProcessRunner::Reader::Run(int fd, LineCallback callback) {
    // A callable that throws gets no further lines; the pipe is still drained so that the child
    // never blocks on a full pipe, and the exception is handed to the owning thread.
    auto deliver = [&](const std::optional<std::string>& line) {
        if (!callback || m_error) {
            return;
        }
        try {
            callback(line);
        } catch (...) {
            m_error = std::current_exception();
        }
    };
    LineSplitter splitter;
    char buffer[ReadBlockSize];
    while (fd >= 0) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        splitter.Feed(buffer, static_cast<size_t>(count), [&](const std::string& line) { deliver(line); });
    }
    splitter.Finish([&](const std::string& line) { deliver(line); });
    deliver(std::nullopt);
    CloseFd(fd);
}

void ProcessRunner::Reader::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::exception_ptr ProcessRunner::Reader::TakeError() {
    std::exception_ptr error = m_error;
    m_error = nullptr;
    return error;
}

ProcessRunner::Reader::~Reader() { Join(); }

void ProcessRunner::StartReader(Reader& reader, int& fd, const LineCallback& callback) {
    reader.Start(fd, callback);
    fd = -1;
}

void ProcessRunner::ReadOutput() {
    if (m_outputStarted) {
        throw InvalidOperationException("The output reader has already been started.");
    }
    m_outputStarted = true;
    StartReader(m_outputReader, m_outputFd, OnOutput);
}

void ProcessRunner::ReadErrorOutput() {
    if (m_errorStarted) {
        throw InvalidOperationException("The error reader has already been started.");
    }
    m_errorStarted = true;
    StartReader(m_errorReader, m_errorFd, OnError);
}

void ProcessRunner::JoinReaders() {
    m_outputReader.Join();
    m_errorReader.Join();
    std::exception_ptr error = m_outputReader.TakeError();
    std::exception_ptr errorOfErrors = m_errorReader.TakeError();
    if (!error) {
        error = errorOfErrors;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

// ---- Waiting and killing ----

void ProcessRunner::RecordStatus(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        m_exitCode = static_cast<uint32_t>(info.si_status);
    } else {
        const int signal = info.si_status;
        m_exitCode = m_killRequested && signal == SIGKILL ? KilledExitCode : 128u + static_cast<uint32_t>(signal);
    }
    m_hasExited = true;
}

// The end is observed without reaping the child: until the runner goes, the ended child keeps its
// process id, and with it the id of its group, from being taken by another process, so that a
// whole-tree kill after the end still reaches the group and nothing else.
bool ProcessRunner::WaitFor(int32_t milliseconds) {
    if (m_hasExited) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const int flags = WEXITED | WNOWAIT | (milliseconds < 0 ? 0 : WNOHANG);
    for (;;) {
        siginfo_t info{};
        const int result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, flags);
        if (result == 0 && info.si_pid == m_pid) {
            RecordStatus(info);
            return true;
        }
        if (result < 0 && errno != EINTR) {
            // The child is not ours to wait for any more (it was reaped elsewhere).
            m_hasExited = true;
            m_reaped = true;
            return true;
        }
        if (result == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(PollInterval, deadline - now));
        }
    }
}

void ProcessRunner::WaitForExit() {
    WaitFor(-1);
    JoinReaders();
}

// With the whole tree, the group is signalled even when the child itself has ended: a process it
// started may still run and hold the output pipes.
void ProcessRunner::Kill(bool wholeTree) {
    const bool ended = m_hasExited || WaitFor(0);
    if (m_reaped || (ended && !wholeTree)) {
        return;
    }
    if (!ended) {
        m_killRequested = true;
    }
    ::kill(wholeTree ? -m_pid : m_pid, SIGKILL);
}

// Reaps the child: at once when it has ended or was killed, on a thread of its own while it runs.
void ProcessRunner::Reap() noexcept {
    if (m_reaped || m_pid <= 0) {
        return;
    }
    m_reaped = true;
    if (!m_hasExited && !m_killRequested && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
        ReapLater(m_pid);
        return;
    }
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// ---- Release ----

void ProcessRunner::Close() {
    CloseFd(m_outputFd);
    CloseFd(m_errorFd);
    OnOutput = nullptr;
    OnError = nullptr;
    JoinReaders();
}

void ProcessRunner::CloseQuietly() noexcept {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report it; WaitForExit and Close hand it to the owner.
    }
}

ProcessRunner::~ProcessRunner() {
    CloseQuietly();
    Reap();
}

// ---- Clean-up list ----

ProcessRunner::CleanupList::State& ProcessRunner::CleanupList::Instance() {
    static State state;
    return state;
}

uint32_t ProcessRunner::CleanupList::Add(std::function<void()> cleanup) {
    State& state = Instance();
    std::lock_guard lock(state.mutex);
    if (!state.runAtExitRegistered) {
        // Registered after the list itself was built, so it runs before the list is destroyed.
        std::atexit(&CleanupList::RunAll);
        state.runAtExitRegistered = true;
    }
    const uint32_t id = state.nextId++;
    state.cleanups.emplace(id, std::move(cleanup));
    return id;
}

void ProcessRunner::CleanupList::Remove(uint32_t id) {
    State& state = Instance();
    std::function<void()> removed;
    {
        std::lock_guard lock(state.mutex);
        const auto found = state.cleanups.find(id);
        if (found == state.cleanups.end()) {
            return;
        }
        removed = std::move(found->second);
        state.cleanups.erase(found);
    }
}

void ProcessRunner::CleanupList::RunAll() {
    State& state = Instance();
    std::map<uint32_t, std::function<void()>> copy;
    {
        std::lock_guard lock(state.mutex);
        copy = state.cleanups;
    }
    for (auto& [id, cleanup] : copy) {
        try {
            cleanup();
        } catch (...) {
            // The program is ending; a failed clean-up must not stop the others.
        }
    }
}

} // namespace Qor
