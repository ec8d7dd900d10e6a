#pragma once
// A smooth path through a few control points: a chain of cubic Bezier segments, each sampled at
// 64 steps into a polyline with the length flown to every sample, so that a follower can move
// along it at a constant speed.

#include "runtime/math/Vector3.h"

#include <cstdint>
#include <vector>

namespace Qor::Game::Scripts {

class BezierPath {
public:
    static constexpr std::int32_t SamplesPerSegment = 64;

    // The path through the points; fewer than two give a single sample (or none).
    explicit BezierPath(const std::vector<Vector3>& points);

    // The point at the distance along the path (clamped to the path).
    Vector3 PointAt(float distance) const;
    // The distance along the path of its point nearest to the point; 0 with fewer than two samples.
    float NearestDistance(Vector3 point) const;
    float TotalLength() const { return lengths.empty() ? 0.0f : lengths.back(); }

    std::vector<Vector3> samples;
    std::vector<float> lengths;
};

} // namespace Qor::Game::Scripts
