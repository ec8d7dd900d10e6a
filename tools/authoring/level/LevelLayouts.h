#pragma once
// Level-shaped descriptions for tests and benchmarks, made from a seed.
//
// "Rooms on storeys": 16 rooms (about 36 to 48 units square, 10 high) on three storeys 14 units
// apart, laid on a grid of 3 x 2 cells 64 units apart (six rooms on the ground storey, five on
// each storey above). Neighbouring rooms of a storey are joined by corridors (6 wide, 7 high)
// through door openings; each storey above is reached by a run of stairs climbing through a
// stair well in the ceiling of a room below. Rooms hold pillars, crates (some turned) and, in
// every other room, a ramp up to a platform. Faces are split into panels, whose size sets the
// triangle count.

#include "tools/authoring/level/LevelDescription.h"

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Qor::Authoring {

struct LevelLayout {
    LevelDescription Description;
    // Points on the room floors, clear of pillars, crates, stairs and ramps, where an object can
    // stand: at the floor's height, in room order.
    std::vector<Vector3> Spots;
    // The corners of the box holding every solid.
    Vector3 Min;
    Vector3 Max;
};

struct RoomsOnStoreysOptions {
    std::int32_t Seed = 1;
    float PanelSize = 4;
    std::int32_t CratesPerRoom = 8;
};

class LevelLayouts {
public:
    // Compiles to 20,000 - 30,000 triangles.
    static RoomsOnStoreysOptions LevelSized(std::int32_t seed = 1);
    // Compiles to 30,000 - 40,000 triangles (too many for an MTO file's 16-bit indices).
    static RoomsOnStoreysOptions LargeSized(std::int32_t seed = 1);
    // A few thousand triangles, for quick tests.
    static RoomsOnStoreysOptions SmallSized(std::int32_t seed = 1);

    static LevelLayout RoomsOnStoreys(const RoomsOnStoreysOptions& options);
};

} // namespace Qor::Authoring
