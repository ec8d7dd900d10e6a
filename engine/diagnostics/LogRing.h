#pragma once
// The log: the process's most recent printed lines, kept in a ring for the developer console, and
// the log file that receives every line as it is printed. Lines reach it through the two log
// writers that Install puts in place of the console's writers, so printing is logging.

#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Qor::Engine::Diagnostics {

class LogRing {
public:
    // An empty ring without a file; once it holds the capacity, each new line drops the oldest.
    explicit LogRing(std::int32_t capacity);
    LogRing(const LogRing&) = delete;
    LogRing& operator=(const LogRing&) = delete;

    // The process's ring, made on the first call: that call wraps the console's output and error
    // writers in log writers feeding it and installs the terminate handler. Later calls return the
    // ring and ignore the capacity. Not synchronised: the first call comes before other threads.
    static LogRing& Install(std::int32_t capacity);

    // Appends one line (and writes it to the open file, flushed); called by the log writers.
    void Add(std::string_view line);
    // As Add, unless the ring's lock stays taken for the whole timeout: then nothing and false.
    bool TryAdd(std::string_view line, std::chrono::milliseconds timeout);

    // The last count lines, oldest first, into the caller's list (whose storage is reused); all
    // lines when there are fewer, none for a count of 0 or less.
    void TailInto(std::int32_t count, std::vector<std::string>& lines) const;
    std::vector<std::string> Tail(std::int32_t count) const;
    // Empties the ring; the file keeps what it has.
    void Clear();

    // Creates (or empties) the file and writes the ring's lines into it first; every later line
    // follows. Replaces a file already open. Throws IOException "Could not open PATH" when the file
    // cannot be created, leaving everything as it was.
    void OpenFile(const std::string& path);
    void CloseFile();

    std::int32_t Capacity() const { return m_capacity; }

private:
    void AddLocked(std::string_view line);

    const std::int32_t m_capacity;
    // Timed, so that the terminate handler never waits for ever on a lock a dying thread holds.
    mutable std::timed_mutex m_mutex;
    std::deque<std::string> m_lines;
    std::unique_ptr<std::ofstream> m_file;
};

} // namespace Qor::Engine::Diagnostics
