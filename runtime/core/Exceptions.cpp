/*
 * Keeps the out-of-range throw in one place for its callers.
 */
#include "runtime/core/Exceptions.h"

namespace Qor {

void ThrowOutOfRange() {
    throw std::out_of_range(Messages::OutOfRange);
}

} // namespace Qor
