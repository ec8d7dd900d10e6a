#pragma once
// The solid boxes of script objects, which the script runtime reports around a moving box, and
// the sweep of a box against them. An object that offers solid boxes implements ISurface, through
// which collision can ask for its surface.

#include "formats/geometry/Box.h"
#include "runtime/math/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Qor::Game::Collision::Solids {

class ISurface {
public:
    virtual ~ISurface() = default;
    // True when the object has a surface that ray tests can hit.
    virtual bool HasSurface() const = 0;
    // The height of the hit of the segment on the given model part, or nothing.
    virtual std::optional<float> RaycastPart(std::int32_t part, Vector3 from, Vector3 to) const = 0;
};

struct Solid {
    // World coordinates.
    Formats::Box Box;
    std::shared_ptr<const ISurface> Surface;
    // 0 blocks, 1 blocks and can be shot, 2 can only be shot: it never blocks a box sweep.
    std::int32_t Kind = 0;
    // The model part the box belongs to.
    std::int32_t Part = 0;
};

inline constexpr std::int32_t ShotOnlyKind = 2;

struct SweepResult {
    // Where the box ends: the contact slid along the face it met; the sweep's end without a hit.
    Vector3 Point;
    bool Hit = false;
};

// Sweeps a box of the given half extents from one point to another, in x and y only, against the
// solids in their order. A solid the box already stands in (in x and y), one whose height range
// does not hold the start, and a shot-only solid do not block. After the first hit the later
// solids are tested along the way to that hit. std::domain_error when the movement along the
// entry axis is not a number.
SweepResult SweepBox(Vector3 from, Vector3 to, Vector3 halfExtents, std::span<const Solid> solids);

} // namespace Qor::Game::Collision::Solids
