// The ride status lines of the level screen's profile output.

#include "game/scripts/ScriptRuntime.h"

#include "game/scripts/behaviours/Bomber.h"
#include "runtime/core/Console.h"

#include <fmt/format.h>

namespace Qor::Game::Scripts {

// Prints nothing without ride state. The ride line and the bomber line are independent, so either
// can appear alone.
void ScriptRuntime::PrintRideStatus() const {
    if (!Rides)
        return;
    if (Rides->ride)
        Qor::Console::WriteLine(fmt::format("riding {}", Rides->ride->TypeName));
    if (Rides->bomber) {
        // The lock is a flag of the ridden object, so a bomber without a ride prints false.
        const bool locked = Rides->ride && (Rides->ride->Flags & Scripts::Rides::LockedFlag) != 0;
        Qor::Console::WriteLine(fmt::format("bomber view {:.1f}, locked {}, bombs {}", Rides->bomber->view,
                                            locked ? "true" : "false", Rides->bomber->bombs));
    }
}

} // namespace Qor::Game::Scripts
