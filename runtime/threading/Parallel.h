#pragma once
// A parallel loop over an integer range on up to one worker per processor, the calling thread
// being one of them.

#include <cstdint>
#include <functional>

namespace Qor::Threading {

class Parallel {
public:
    using Body = std::function<void(std::int32_t)>;

    // Calls body once for every index in [from, to), on min(to - from, ProcessorCount())
    // workers, and returns when all have ended. Indexes run in no fixed order. When a body
    // throws, no further indexes are taken; bodies already running finish, and the first
    // exception is rethrown here after every worker has been joined. An empty body throws
    // std::bad_function_call at its first index. The bodies must write disjoint data or lock.
    static void For(std::int32_t from, std::int32_t to, const Body& body);

    // The logical processors this process may run on (its affinity mask); at least 1.
    static int ProcessorCount();
};

} // namespace Qor::Threading
