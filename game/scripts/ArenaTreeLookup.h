#pragma once
// Finds an arena's collision tree and lowest height by name for the runtime's geometry queries.
// Nearly every query of a tick names the current or the second arena, so the last two names
// asked for are remembered with where their entries lie in the runtime's dictionaries, and a
// repeated name costs a string comparison instead of a hash lookup. Unknown names are
// remembered too. The dictionaries are filled once when the runtime is made; should an entry be
// added to either later, the remembered places are forgotten (an addition may move them).

#include "game/collision/Bsp.h"
#include "runtime/text/Dictionary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Qor::Game::Scripts {

class ArenaTreeLookup {
public:
    using Trees = Dictionary<std::string, std::shared_ptr<Collision::Bsp>>;
    using Floors = Dictionary<std::string, float>;

    // Where an arena's entries lie; null for a missing one. Valid until either dictionary changes.
    struct Entry {
        const std::shared_ptr<Collision::Bsp>* Tree = nullptr;
        const float* Floor = nullptr;
    };

    ArenaTreeLookup(const Trees& trees, const Floors& floors) : trees_(trees), floors_(floors) {}

    Entry Find(const std::string& arena) {
        for (Slot& slot : slots_) {
            if (slot.Filled && slot.Name == arena && slot.TreeCount == trees_.Count() &&
                slot.FloorCount == floors_.Count()) {
                return slot.Found;
            }
        }
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % slots_.size();
        slot.Name = arena;
        slot.Found = Entry{trees_.Find(arena), floors_.Find(arena)};
        slot.TreeCount = trees_.Count();
        slot.FloorCount = floors_.Count();
        slot.Filled = true;
        return slot.Found;
    }

    // The arena's tree, or null.
    Collision::Bsp* TreeOf(const std::string& arena) {
        const Entry found = Find(arena);
        return found.Tree ? found.Tree->get() : nullptr;
    }

private:
    struct Slot {
        std::string Name;
        Entry Found;
        std::int32_t TreeCount = 0;
        std::int32_t FloorCount = 0;
        bool Filled = false;
    };

    const Trees& trees_;
    const Floors& floors_;
    std::array<Slot, 2> slots_;
    std::size_t next_ = 0;
};

} // namespace Qor::Game::Scripts
