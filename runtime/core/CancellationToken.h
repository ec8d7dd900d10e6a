#pragma once
// A shared cancel flag that long tasks check between steps.

#include "runtime/core/Exceptions.h"

#include <atomic>
#include <memory>

namespace Qor {

class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<std::atomic<bool>> flag) : m_flag(std::move(flag)) {}

    static CancellationToken Create() { return CancellationToken(std::make_shared<std::atomic<bool>>(false)); }

    // An empty token never reads as cancelled.
    bool IsCancellationRequested() const { return m_flag && m_flag->load(); }
    void Cancel() const {
        if (m_flag) {
            m_flag->store(true);
        }
    }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) {
            throw OperationCanceledException(Messages::Canceled);
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace Qor
