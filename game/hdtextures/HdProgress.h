#pragma once
// Where an HD textures run, its worker threads and the reader of its status meet: the phase with
// its two counts and a message, under a mutex, and the status text made from them.

#include "game/hdtextures/HdPhase.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace Qor::Game::HdTextures {

class HdProgress {
public:
    // The four fields as one value.
    struct Record {
        HdPhase phase = HdPhase::Downloading;
        std::int64_t done = 0;
        std::int64_t total = 0;
        // The run's summary when Done, the first line of the error when Failed, otherwise empty.
        std::string message;

        bool operator==(const Record&) const = default;
    };

    // Failure messages are shown cut to this many bytes.
    static constexpr std::size_t MessageBytesShown = 24;

    HdProgress() = default;
    HdProgress(const HdProgress&) = delete;
    HdProgress& operator=(const HdProgress&) = delete;

    // Replaces all four fields at once.
    void Set(HdPhase phase, std::int64_t done, std::int64_t total, std::string message = {});

    // Counts one more item done in the phase, from 0 when the phase is not the current one. The
    // count and its publication are one step, so that workers finishing together never leave an
    // older count showing.
    void CountOne(HdPhase phase, std::int64_t total);

    Record Snapshot() const;

    // The status line of the current phase, such as "Downloading 1/5 MB" or "Exporting 3/40".
    std::string Text() const;

    // True once the run has ended: Done, Failed or Cancelled.
    bool Finished() const;

    // The status line of a record.
    static std::string Text(const Record& record);

private:
    mutable std::mutex m_mutex;
    Record m_record;
};

} // namespace Qor::Game::HdTextures
