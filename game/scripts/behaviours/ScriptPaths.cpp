/*
 * Evaluates keyframed curves straight from the script bytes, without building key objects. Each
 * read turns a path offset, a key number and a field offset into a byte index through FieldIndex,
 * and Keyframe picks a segment and blends its two keys per axis.
 */
#include "game/scripts/behaviours/ScriptPaths.h"

#include "runtime/core/Exceptions.h"

#include <limits>

namespace Qor::Game::Scripts::ScriptPaths {
namespace {

// Field offsets count from the start of the path, so they include the 4-byte key count: the time
// of key 1 lies at 4 + 40 = 44.
constexpr std::int32_t TimeOffset = 4;
constexpr std::int32_t PositionOffset = 8;
constexpr std::int32_t InTangentOffset = 20;
constexpr std::int32_t OutTangentOffset = 32;

// The byte index of a field of a key; an index beyond the int range is out of range as well.
std::int32_t FieldIndex(std::int32_t path, std::int64_t key, std::int32_t field) {
    // Summed in 64 bits so that a large key number cannot wrap into a valid index. Path 100, key
    // 2, position gives 100 + 8 + 80 = 188.
    std::int64_t index = static_cast<std::int64_t>(path) + field + key * KeySize;
    if (index < 0 || index > std::numeric_limits<std::int32_t>::max()) {
        ThrowOutOfRange();
    }
    return static_cast<std::int32_t>(index);
}

Vector3 VectorAt(Formats::ByteSpan data, std::int32_t index) {
    return {Formats::Bytes::SingleAt(data, index), Formats::Bytes::SingleAt(data, index + 4),
            Formats::Bytes::SingleAt(data, index + 8)};
}

std::int32_t TimeOf(Formats::ByteSpan data, std::int32_t path, std::int64_t key) {
    return Formats::Bytes::Int32At(data, FieldIndex(path, key, TimeOffset));
}

float Hermite(float p0, float p1, float m0, float m1, float u) {
    // The tangents apply to the whole segment, not to a time unit. At u = 0 the result is p0, at u
    // = 1 the terms cancel to p0 + span = p1.
    float span = p1 - p0;
    return p0 + m0 * u + (3 * span - 2 * m0 - m1) * u * u + (m0 + m1 - 2 * span) * u * u * u;
}

} // namespace

std::uint32_t Count(Formats::ByteSpan data, std::int32_t path) { return Formats::Bytes::UInt32At(data, path); }

// On the last key this is the path's end time.
std::int32_t Duration(Formats::ByteSpan data, std::int32_t path, std::int32_t key) { return TimeOf(data, path, key); }

Vector3 Keyframe(Formats::ByteSpan data, std::int32_t path, float time) {
    std::int64_t count = Count(data, path);
    std::int64_t k = count - 2;
    // With key times 0, 10, 30 and 60, time 30 stops at k = 1 and gives u = 1, the same point as
    // the start of the next segment. Time 90 stays at k = 2 with u = 2.
    while (k >= 1 && !(static_cast<float>(TimeOf(data, path, k)) < time)) {
        --k;
    }
    if (k < 1) {
        k = 0;
    }
    auto t0 = static_cast<float>(TimeOf(data, path, k));
    auto t1 = static_cast<float>(TimeOf(data, path, k + 1));
    // Two keys with equal times would divide by zero; the start key is used instead.
    float u = t0 == t1 ? 0.0f : (time - t0) / (t1 - t0);
    Vector3 p0 = VectorAt(data, FieldIndex(path, k, PositionOffset));
    Vector3 p1 = VectorAt(data, FieldIndex(path, k + 1, PositionOffset));
    Vector3 m0 = VectorAt(data, FieldIndex(path, k, OutTangentOffset));
    Vector3 m1 = VectorAt(data, FieldIndex(path, k + 1, InTangentOffset));
    return {Hermite(p0.X, p1.X, m0.X, m1.X, u), Hermite(p0.Y, p1.Y, m0.Y, m1.Y, u), Hermite(p0.Z, p1.Z, m0.Z, m1.Z, u)};
}

} // namespace Qor::Game::Scripts::ScriptPaths
