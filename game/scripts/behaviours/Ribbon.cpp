#include "game/scripts/behaviours/Ribbon.h"

namespace Qor::Game::Scripts {

namespace {

constexpr float kLowEdge = 0.5f;
constexpr float kHighEdge = 15.5f;
// The along coordinates of the oldest segment, the newest one and those between.
constexpr std::pair<float, float> kFirstSegment{0.5f, 16.0f};
constexpr std::pair<float, float> kLastSegment{32.0f, 47.5f};
constexpr std::pair<float, float> kMiddleSegment{16.0f, 32.0f};

} // namespace

void Ribbon::Push(Vector3 point) {
    if (points.size() >= MaxPoints) {
        points.pop_front();
    }
    points.push_back(point);
}

void Ribbon::BuildStrip(std::vector<StripVertex>& out) {
    out.clear();
    // The ribbon holds its five newest points; a list filled past that from outside is cut back
    // here, so the edge table is never overrun.
    while (points.size() > MaxPoints) {
        points.pop_front();
    }
    const std::size_t n = points.size();
    if (n < 2) {
        return;
    }
    const auto count = static_cast<std::int32_t>(n);
    for (std::int32_t i = 0; i < count; ++i) {
        // The two newest points stand one unit up and down; older ones taper in whole steps,
        // which for a ribbon of at most five points collapses them onto the point.
        const float half = i >= count - 2 ? 1.0f : static_cast<float>((i + 6 - count) / 4);
        const Vector3 p = points[static_cast<std::size_t>(i)];
        edges[static_cast<std::size_t>(i)] = {p - Vector3{0, 0, half}, p + Vector3{0, 0, half}};
    }
    out.reserve(6 * (n - 1));
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const auto [u0, u1] = i == 0 ? kFirstSegment : (i == count - 2 ? kLastSegment : kMiddleSegment);
        const auto& [low0, high0] = edges[static_cast<std::size_t>(i)];
        const auto& [low1, high1] = edges[static_cast<std::size_t>(i + 1)];
        out.push_back({low0, kLowEdge, u0});
        out.push_back({high0, kHighEdge, u0});
        out.push_back({high1, kHighEdge, u1});
        out.push_back({low0, kLowEdge, u0});
        out.push_back({low1, kLowEdge, u1});
        out.push_back({high1, kHighEdge, u1});
    }
}

std::vector<Ribbon::StripVertex> Ribbon::Points() {
    std::vector<StripVertex> strip;
    BuildStrip(strip);
    return strip;
}

} // namespace Qor::Game::Scripts
