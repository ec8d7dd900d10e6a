#pragma once
// The count behind splitting long frames over several command buffers on Direct3D 12: each draw
// item weighs 4 and a command buffer takes items while 68 more still fit in 2048, that is at
// most 496 items.

#include <cstdint>

namespace Qor::Engine::Render {

class CommandBufferSplit {
public:
    static constexpr std::int32_t ItemWeight = 4;
    static constexpr std::int32_t Reserve = 68;
    static constexpr std::int32_t Limit = 2048;

    // Counts the next item; true when it must go into a new command buffer, which it then starts.
    bool Next() {
        std::int32_t before = Count;
        Count = before + ItemWeight;
        if (before + Reserve <= Limit) {
            return false;
        }
        Count = ItemWeight;
        return true;
    }

    void Reset() { Count = 0; }
    std::int32_t Weight() const { return Count; }

private:
    std::int32_t Count = 0;
};

} // namespace Qor::Engine::Render
