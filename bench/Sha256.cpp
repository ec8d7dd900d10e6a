// Throughput of SHA-256 over 256 MiB with each block function, beside the system's own tools
// (openssl dgst -sha256 and coreutils sha256sum) hashing the same bytes from a temporary file
// in the same run. Compare the bytes_per_second columns.

#include "runtime/hashing/Sha256.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Two paths hash the same bytes: HashWith feeds the in-memory buffer to the hasher, while
// HashWithTool spawns a command on a file holding that buffer, so its time also includes process
// start and file reading. Buffer and file are function-local statics, built on first use and
// shared by the benchmarks. Each completed benchmark reports iterations times MessageSize, which
// makes the rates comparable.
extern char** environ;

namespace {

using Qor::Security::Sha256;

constexpr std::size_t MessageSize = 256u << 20;

const std::vector<std::uint8_t>& Message() {
    static const std::vector<std::uint8_t> message = [] {
        std::vector<std::uint8_t> bytes(MessageSize);
        std::uint32_t x = 12345;
        for (std::uint8_t& b : bytes) {
            // Unsigned arithmetic wraps modulo 2^32. The top byte is kept because the low bits of
            // such a generator repeat after short periods: the first x is 3554416254, giving byte
            // 211.
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        return bytes;
    }();
    return message;
}

// The message written once to a private temporary file, removed when the program ends.
class MessageFile {
public:
    MessageFile() {
        // mkstemp overwrites the six X characters in place, so path_ must be writable and
        // afterwards holds the real name.
        path_ = (std::filesystem::temp_directory_path() / "qor-bench-sha256-XXXXXX").string();
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            std::abort();
        }
        const auto& message = Message();
        std::size_t written = 0;
        // write may accept fewer bytes than asked, so each pass resumes at the offset reached.
        while (written < message.size()) {
            const ssize_t n = write(fd, message.data() + written, message.size() - written);
            if (n <= 0) {
                std::abort();
            }
            written += static_cast<std::size_t>(n);
        }
        close(fd);
    }
    ~MessageFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const MessageFile& File() {
    static const MessageFile file;
    return file;
}

void HashWith(benchmark::State& state, Sha256::Compression compression) {
    if (!Sha256::IsAvailable(compression)) {
        state.SkipWithError("the processor has no SHA extensions");
        return;
    }
    const auto& message = Message();
    for (auto _ : state) {
        // A fresh hasher per iteration makes every digest cover exactly one message.
        Sha256 hasher(compression);
        hasher.Update(message);
        benchmark::DoNotOptimize(hasher.Finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MessageSize));
}

// Runs a tool on the message file with its output discarded; false when it did not succeed.
bool RunTool(std::vector<std::string> arguments) {
    arguments.push_back(File().Path());
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        // These pointers refer into the strings of arguments, so they are taken only after the
        // path is appended, as growing the vector could move them.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool ended by a signal counts as failed, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void HashWithTool(benchmark::State& state, const std::vector<std::string>& command) {
    // Creating the file and the first read of it stay outside the timed loop.
    File();
    RunTool(command); // warm the page cache
    for (auto _ : state) {
        if (!RunTool(command)) {
            state.SkipWithError("the tool failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MessageSize));
}

void ShaExtensions(benchmark::State& state) { HashWith(state, Sha256::Compression::ShaExtensions); }
void Portable(benchmark::State& state) { HashWith(state, Sha256::Compression::Portable); }
void OpensslDgst(benchmark::State& state) { HashWithTool(state, {"openssl", "dgst", "-sha256"}); }
void CoreutilsSha256sum(benchmark::State& state) { HashWithTool(state, {"sha256sum"}); }

// Wall time is needed because a tool's work runs in a child process, outside this process's CPU
// time.
BENCHMARK(ShaExtensions)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(OpensslDgst)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Portable)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(CoreutilsSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);

} // namespace

BENCHMARK_MAIN();
