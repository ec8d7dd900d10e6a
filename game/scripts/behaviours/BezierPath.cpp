/*
 * Turns control points into a dense polyline and answers questions in distance rather than curve
 * parameter. The constructor fills samples and lengths in step, one length for each sample and
 * never decreasing; PointAt's binary search and NearestDistance's interpolation both rely on that.
 */
#include "game/scripts/behaviours/BezierPath.h"

#include <algorithm>
#include <limits>

namespace Qor::Game::Scripts {

namespace {

Vector3 Bernstein(Vector3 b0, Vector3 b1, Vector3 b2, Vector3 b3, float t) {
    const float u = 1.0f - t;
    return b0 * (u * u * u) + b1 * (3.0f * u * u * t) + b2 * (3.0f * u * t * t) + b3 * (t * t * t);
}

} // namespace

BezierPath::BezierPath(const std::vector<Vector3>& points) {
    if (points.empty()) {
        return;
    }
    samples.push_back(points.front());
    lengths.push_back(0.0f);
    const std::size_t n = points.size();
    if (n < 2) {
        return;
    }
    // Five points give 4 * 64 + 1 = 257 samples.
    samples.reserve(SamplesPerSegment * (n - 1) + 1);
    lengths.reserve(samples.capacity());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The tangents run parallel to the chord between the neighbours; the ends use themselves.
        const Vector3 before = points[i == 0 ? 0 : i - 1];
        const Vector3 after = points[i + 2 < n ? i + 2 : n - 1];
        const Vector3 b0 = points[i];
        const Vector3 b3 = points[i + 1];
        // At a shared point both segments take a quarter of the same neighbour chord, so direction
        // and speed match and the path has no kink. For points 0, 10 and 20 on a line, the handles
        // around 10 lie at 5 and 15.
        const Vector3 b1 = b0 + (b3 - before) * 0.25f;
        const Vector3 b2 = b3 - (after - b0) * 0.25f;
        // Starts at 1 because the segment's first point is already stored as the previous sample.
        for (std::int32_t j = 1; j <= SamplesPerSegment; ++j) {
            const Vector3 sample = Bernstein(b0, b1, b2, b3, static_cast<float>(j) / SamplesPerSegment);
            lengths.push_back(lengths.back() + Vector3::Distance(samples.back(), sample));
            samples.push_back(sample);
        }
    }
}

Vector3 BezierPath::PointAt(float distance) const {
    if (samples.empty()) {
        return {};
    }
    const float s = std::clamp(distance, 0.0f, TotalLength());
    // Finds the first sample at or beyond s. With lengths 0, 4 and 10, a distance of 7 lies
    // halfway between the second and third samples.
    const auto found = std::lower_bound(lengths.begin(), lengths.end(), s);
    std::size_t k = static_cast<std::size_t>(found - lengths.begin());
    if (k < lengths.size() && lengths[k] == s) {
        return samples[k];
    }
    const std::size_t j = k == 0 ? 0 : k - 1;
    k = std::min(k, samples.size() - 1);
    const float span = lengths[k] - lengths[j];
    const float fraction = span == 0.0f ? 0.0f : (s - lengths[j]) / span;
    return samples[j] + (samples[k] - samples[j]) * fraction;
}

float BezierPath::NearestDistance(Vector3 point) const {
    if (samples.size() < 2) {
        return 0.0f;
    }
    float best = std::numeric_limits<float>::infinity();
    float answer = 0.0f;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        const Vector3 chord = samples[i + 1] - samples[i];
        const float squared = Vector3::Dot(chord, chord);
        // Projects the point onto the chord and keeps the result within its ends; repeated samples
        // have no length and count as their start.
        const float fraction =
            squared == 0.0f ? 0.0f : std::clamp(Vector3::Dot(point - samples[i], chord) / squared, 0.0f, 1.0f);
        const Vector3 offset = point - (samples[i] + chord * fraction);
        const float distance = Vector3::Dot(offset, offset);
        // Squared distances suffice for comparing, and on a tie the earlier stretch of the path
        // wins.
        if (distance < best) {
            best = distance;
            answer = lengths[i] + fraction * (lengths[i + 1] - lengths[i]);
        }
    }
    return answer;
}

} // namespace Qor::Game::Scripts
