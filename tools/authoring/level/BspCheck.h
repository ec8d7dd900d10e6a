#pragma once
// Checks an arena's collision tree against the rules a compiled level keeps: every node reached
// once from the root, every triangle listed by exactly one node, lying in that node's plane
// within 1e-4, on the right side of every ancestor's plane (front: distance >= -1e-4, back:
// distance <= 1e-4), and in range 0 when it faces along the node's normal, range 1 when it faces
// against it (its facing as TriangleFacing.h has it, the side the game draws).

#include "formats/geometry/Arena.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Qor::Authoring {

struct BspCheckResult {
    // The first faults found, in words, at most MaxFaults of them.
    std::vector<std::string> Faults;
    // All faults found.
    std::int64_t FaultCount = 0;

    static constexpr std::size_t MaxFaults = 20;

    bool Passed() const { return FaultCount == 0; }
    // The faults on one line each, with the count of those left out.
    std::string Describe() const;
};

class BspCheck {
public:
    static constexpr double Tolerance = 1e-4;

    static BspCheckResult Check(const Formats::Arena& arena);
};

} // namespace Qor::Authoring
