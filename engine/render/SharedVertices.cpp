/*
 * Turns a plain vertex list into distinct vertices and indices in one pass, using a hash map from
 * a vertex's bits to its place among the distinct ones.
 */
#include "engine/render/SharedVertices.h"

#include <bit>
#include <cstring>
#include <unordered_map>

namespace Qor::Engine::Render {
namespace {

// A vertex's bits: every attribute compared as stored, so that -0 and 0 stay apart.
struct VertexBits {
    std::uint64_t Words[3] = {};

    explicit VertexBits(const Vertex& v) { std::memcpy(Words, &v, sizeof(Vertex)); }
    friend bool operator==(const VertexBits&, const VertexBits&) = default;
};
// The constructor copies sizeof(Vertex) bytes into three words, so a larger Vertex would overrun
// them.
static_assert(sizeof(VertexBits) == sizeof(Vertex));

struct VertexBitsHash {
    // Collisions cost only time, as the map still compares all the bits.
    std::size_t operator()(const VertexBits& bits) const {
        std::uint64_t h = bits.Words[0] * 0x9E3779B97F4A7C15ull;
        h = (std::rotl(h, 29) ^ bits.Words[1]) * 0xBF58476D1CE4E5B9ull;
        h = (std::rotl(h, 31) ^ bits.Words[2]) * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

} // namespace

SharedVertices ShareVertices(std::span<const Vertex> vertices) {
    SharedVertices shared;
    shared.Indices.reserve(vertices.size());
    std::unordered_map<VertexBits, std::uint32_t, VertexBitsHash> places;
    places.reserve(vertices.size());
    for (const Vertex& v : vertices) {
        const auto next = static_cast<std::uint32_t>(shared.Vertices.size());
        // An equal vertex keeps its first index: the list A, B, A gives vertices A, B and indices
        // 0, 1, 0.
        const auto [place, added] = places.try_emplace(VertexBits(v), next);
        if (added) {
            shared.Vertices.push_back(v);
        }
        shared.Indices.push_back(place->second);
    }
    return shared;
}

} // namespace Qor::Engine::Render
