/*
 * Holds a run's status as one record that writers replace and readers copy under the same mutex.
 * Set and CountOne publish a record; Text and Finished each take their own Snapshot and work on
 * that copy, so formatting happens outside the lock. Two such calls in a row may therefore see
 * different phases.
 */
#include "game/hdtextures/HdProgress.h"

#include <fmt/format.h>

#include <string_view>

namespace Qor::Game::HdTextures {
namespace {

// Shifting right by 20 divides by 1,048,576, so 1,572,864 bytes show as 1.
constexpr int MegabyteShift = 20;

} // namespace

void HdProgress::Set(HdPhase phase, std::int64_t done, std::int64_t total, std::string message) {
    // Built before the lock is taken, so the mutex is held just for the move.
    Record record{phase, done, total, std::move(message)};
    std::lock_guard lock(m_mutex);
    m_record = std::move(record);
}

void HdProgress::CountOne(HdPhase phase, std::int64_t total) {
    std::lock_guard lock(m_mutex);
    // With done at 2 in the same phase this publishes 3; coming from another phase it publishes 1.
    // The message is emptied either way.
    const std::int64_t before = m_record.phase == phase ? m_record.done : 0;
    m_record = Record{phase, before + 1, total, {}};
}

HdProgress::Record HdProgress::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_record;
}

std::string HdProgress::Text() const { return Text(Snapshot()); }

bool HdProgress::Finished() const {
    const HdPhase phase = Snapshot().phase;
    return phase == HdPhase::Done || phase == HdPhase::Failed || phase == HdPhase::Cancelled;
}

std::string HdProgress::Text(const Record& record) {
    switch (record.phase) {
    case HdPhase::Downloading:
        // Whole megabytes, rounded toward minus infinity.
        return fmt::format("Downloading {}/{} MB", record.done >> MegabyteShift, record.total >> MegabyteShift);
    case HdPhase::ReadingLevel:
        return fmt::format("Reading level {}", record.done);
    case HdPhase::Exporting:
        return fmt::format("Exporting {}/{}", record.done, record.total);
    case HdPhase::Upscaling:
        return fmt::format("Upscaling {}/{}", record.done, record.total);
    case HdPhase::Saving:
        return fmt::format("Saving {}/{}", record.done, record.total);
    case HdPhase::Done:
        return fmt::format("Done: {} made", record.done);
    case HdPhase::Cancelled:
        return "Cancelled";
    case HdPhase::Failed:
        break;
    }
    // Failed, and any phase value outside the table.
    return fmt::format("Failed: {}", std::string_view(record.message).substr(0, MessageBytesShown));
}

} // namespace Qor::Game::HdTextures
